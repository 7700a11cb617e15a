/*
 * Lays out the chats section as list, hairline and conversation pane in one row. Changing the
 * layout mode only hides or shows the last two, so an open conversation outlives a spell in the
 * narrow layout. Showing a chat compares its key with the one on show and replaces the view only
 * when they differ; the select hint shares the pane's layout and is visible just when no chat is
 * chosen.
 */
#include "ui/screens/chats/chats_body.h"

#include "l10n/l10n.h"
#include "ui/screens/chats/chat_view.h"
#include "ui/screens/chats/chats_pane.h"
#include "ui/screens/language_follower.h"
#include "ui/theme.h"
#include "ui/widgets/empty_state.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace shell {
namespace {

// Fills itself with one colour role of the theme in force.
class RoleFill final : public QWidget {
public:
    // The role is a pointer to a member of ChatColors, not a colour, so each paint reads the theme
    // then in force and a theme change needs only an update.
    RoleFill(QColor ChatColors::*role, QWidget* parent) : QWidget(parent), m_role(role)
    {
        connect(&theme::Manager::I(), &theme::Manager::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), ThemeX::cc().*m_role);
    }

private:
    QColor ChatColors::*m_role;
};

} // namespace

ChatsBody::ChatsBody(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("chatsBody"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_list = new ChatsPane(state, this);
    m_list->setObjectName(QStringLiteral("chatsListPlace"));
    row->addWidget(m_list);
    m_divider = new RoleFill(&ChatColors::hairline, this);
    m_divider->setObjectName(QStringLiteral("chatsDivider"));
    m_divider->setFixedWidth(1);
    row->addWidget(m_divider);
    m_pane = new RoleFill(&ChatColors::pageBg, this);
    m_pane->setObjectName(QStringLiteral("chatPane"));
    auto* paneCol = new QVBoxLayout(m_pane);
    paneCol->setContentsMargins(0, 0, 0, 0);
    m_select = new EmptyState(QStringLiteral("forum"), QString(), QString(), nullptr, m_pane);
    m_select->setObjectName(QStringLiteral("selectChat"));
    paneCol->addWidget(m_select);
    row->addWidget(m_pane, 1);
    retranslate();
    new screens::LanguageFollower(this, state, [this] { retranslate(); });
    // Starts narrow, where the width is not used. The call touches the list, the divider and the
    // pane, so it has to come after all three are made.
    setLayoutMode(false, 320);
}

QWidget* ChatsBody::listPlace() const { return m_list; }

ChatView* ChatsBody::chatView() const { return m_view.data(); }

void ChatsBody::setLayoutMode(bool wide, int listWidth)
{
    m_wide = wide;
    if (wide) {
        m_list->setFixedWidth(listWidth);
    } else {
        // setFixedWidth pins both the minimum and the maximum, say to 320, so both must be
        // released or the list would keep that width in the narrow layout.
        m_list->setMinimumWidth(0);
        m_list->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    m_divider->setVisible(wide);
    m_pane->setVisible(wide);
}

void ChatsBody::showChat(const std::optional<models::Chat>& chat)
{
    const std::optional<ChatKey> key = chat ? std::optional(ChatKey::of(*chat)) : std::nullopt;
    m_list->setSelected(key);
    // The same key alone is not enough: m_view clears itself when its view is deleted elsewhere,
    // and then the same chat needs a new one. With no chat there is nothing to rebuild.
    if (key == m_shown && (m_view || !key))
        return;
    m_shown = key;
    // Another chat is another conversation: a view (and controller) of its own.
    delete m_view;
    m_view = nullptr;
    if (chat) {
        m_view = new ChatView(m_state, *chat, false, m_pane);
        m_pane->layout()->addWidget(m_view);
    }
    m_select->setVisible(!chat);
}

void ChatsBody::retranslate()
{
    const L10nContext l(this);
    m_select->setTitle(l.t(QStringLiteral("select_chat")));
    m_select->setBody(l.t(QStringLiteral("select_chat_hint")));
}

} // namespace shell
