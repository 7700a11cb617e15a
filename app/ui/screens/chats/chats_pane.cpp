/*
 * Shows the chats under a header with the title, the hotel line and the search field, and turns
 * typing, taps and pulls into calls on the pane's state. Each change of that state runs redraw,
 * which picks one body: a blank, a skeleton, an error, an empty notice or the list. The first four
 * are built anew each time, while a list already on show is kept and its rows are bound again, so
 * its place survives. The chats controller may be null and is asked for afresh in each method that
 * uses it, not stored.
 */
#include "ui/screens/chats/chats_pane.h"

#include "l10n/format.h"
#include "state/app_state.h"
#include "state/chats/chats_pane_state.h"
#include "ui/icons.h"
#include "ui/screens/chats/chat_tile.h"
#include "ui/screens/language_follower.h"
#include "ui/screens/shell/shell_scope.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/refresh_area.h"
#include "ui/widgets/search_field.h"
#include "ui/widgets/skeleton.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/tappable_row.h"
#include "ui/widgets/text_view.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The small chip that tells automatic translation is on.
class TranslateChip final : public QWidget {
public:
    explicit TranslateChip(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("autoTranslate"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The chip's width depends on the text, so the layout must be told as well as the painter.
    void setText(const QString& text)
    {
        m_text = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        // Padding 8, glyph 14, gap 4 and padding 8 make 34 beside the text: a text 60 wide gives a
        // chip of 94 by 24. paintEvent uses the same numbers, so they must change together.
        return {8 + 14 + 4 + QFontMetrics(theme::font(11.5, 600)).horizontalAdvance(m_text) + 8, 24};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ChatColors& cc = ThemeX::cc();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(cc.brandSoft);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Right to left mirrors the chip: at a width of 94 the glyph starts at 72 instead of 8.
        const QRectF glyph(rtl ? width() - 8 - 14 : 8, (height() - 14) / 2.0, 14, 14);
        icons::paint(p, QStringLiteral("translate"), cc.onBrandSoft, glyph);
        p.setPen(cc.onBrandSoft);
        p.setFont(theme::font(11.5, 600));
        // Both branches leave the text the same room. At a width of 94 it gets 60, from x 26 when
        // reading left to right and from x 8 otherwise.
        const QRect text = rtl ? QRect(8, 0, width() - 8 - 14 - 4 - 8, height()) : QRect(8 + 14 + 4, 0, width() - 34, height());
        p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), m_text);
    }

private:
    QString m_text;
};

// The last row while more chats can come: a spinner, or the retry of a page
// that failed.
class FooterRow final : public QWidget {
public:
    explicit FooterRow(std::function<void()> retry)
    {
        setObjectName(QStringLiteral("chatsFooter"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 8, 0, 12);
        spinner = new Spinner(20, 2.0, this);
        col->addWidget(spinner, 0, Qt::AlignHCenter);
        failed = new LoadMoreFailed(std::move(retry), this);
        col->addWidget(failed);
    }
    // Just one of the two shows at a time. Neither is hidden at construction, so a new row needs
    // this call before it is seen; buildEntry makes it through bindEntry.
    void setFailed(bool f)
    {
        spinner->setVisible(!f);
        failed->setVisible(f);
    }
    Spinner* spinner;
    LoadMoreFailed* failed;
};

} // namespace

ChatsPane::ChatsPane(AppState& app, QWidget* parent) : QWidget(parent), m_app(app), m_state(new ChatsPaneState(app, this))
{
    buildUi();
    wire();
    // The title's text must be set before redraw, because the header and the list both take their
    // accessible names from it.
    retranslate();
    redraw();
}

void ChatsPane::buildUi()
{
    setObjectName(QStringLiteral("chatsPane"));
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("chatsHeader"));
    auto* head = new QVBoxLayout(header);
    head->setContentsMargins(16, 14, 16, 12);
    head->setSpacing(10);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    m_titleBlock = new ui::TappableRow(header);
    m_titleBlock->setObjectName(QStringLiteral("hotelLine"));
    auto* block = new QVBoxLayout(m_titleBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(2);
    m_title = TextView::line(QString(), m_titleBlock);
    m_title->setObjectName(QStringLiteral("chatsTitle"));
    m_title->setTextFont(theme::font(22, 700, -0.3));
    block->addWidget(m_title);
    auto* hotelRow = new QHBoxLayout();
    hotelRow->setSpacing(2);
    m_hotel = TextView::line(QString(), m_titleBlock);
    m_hotel->setObjectName(QStringLiteral("hotelName"));
    m_hotel->setRole(QStringLiteral("textMuted"));
    m_hotel->setTextFont(theme::font(13));
    hotelRow->addWidget(m_hotel, 0);
    m_expand = new IconView(QStringLiteral("expand_more"), 16, QStringLiteral("textMuted"), m_titleBlock);
    hotelRow->addWidget(m_expand, 0, Qt::AlignVCenter);
    hotelRow->addStretch(1);
    block->addLayout(hotelRow);
    titleRow->addWidget(m_titleBlock, 1);
    m_translateChip = new TranslateChip(header);
    titleRow->addWidget(m_translateChip, 0, Qt::AlignTop);
    head->addLayout(titleRow);

    m_search = ui::searchField(header, 18);
    m_search->setObjectName(QStringLiteral("chatSearch"));
    // Its own clear button stands beside the key hint.
    m_search->setClearButtonEnabled(false);
    // Keeps typed text from running under the key hint or the clear button, which lie over the
    // field's end. The event filter moves this margin to the other side for right to left.
    m_search->setTextMargins(0, 0, 52, 0);
    // The hint and the clear button are in no layout, so the filter places them whenever the field
    // changes size or direction.
    m_search->installEventFilter(this);
    auto* hint = new QLabel(QStringLiteral("Ctrl K"), m_search);
    hint->setObjectName(QStringLiteral("searchKeyHint"));
    hint->setTextFormat(Qt::PlainText);
    hint->setAlignment(Qt::AlignCenter);
    hint->setFont(theme::font(11, 600));
    theme::setColorRole(hint, "textMuted");
    // A click on the hint falls through to the field and puts the cursor there.
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_keyHint = hint;
    m_clear = new QToolButton(m_search);
    m_clear->setObjectName(QStringLiteral("searchClear"));
    m_clear->setIcon(icons::icon(QStringLiteral("close"), ThemeX::cc().textMuted, 16));
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setFixedSize(24, 24);
    theme::setKind(m_clear, "icon");
    m_clear->hide();
    head->addWidget(m_search);
    col->addWidget(header);

    auto* divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("chatsDividerLine"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    col->addWidget(divider);

    auto* bodyHost = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(bodyHost);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    col->addWidget(bodyHost, 1);
}

void ChatsPane::wire()
{
    connect(m_state, &ChatsPaneState::changed, this, &ChatsPane::redraw);
    connect(m_state, &ChatsPaneState::scrollToTopRequested, this, [this] {
        // After the frame in which the new rows appear.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Looked up when the queued call runs, since a redraw in between may have replaced
                // the list with another body.
                if (m_list)
                    m_list->verticalScrollBar()->setValue(0);
            },
            Qt::QueuedConnection);
    });
    connect(&m_app, &AppState::changed, this, &ChatsPane::renderHeader);
    connect(m_titleBlock, &QAbstractButton::clicked, this, &ChatsPane::openObjectSwitcher);
    connect(&theme::Manager::I(), &theme::Manager::changed, this, &ChatsPane::redraw);
    // The hint and the clear button share one place, so exactly one is shown, depending on whether
    // there is text.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_keyHint->setVisible(text.isEmpty());
        m_clear->setVisible(!text.isEmpty());
        m_state->setQuery(text);
    });
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_search->clear(); // tells the controller the empty text
        m_search->setFocus(Qt::OtherFocusReason);
    });
    // retranslate reaches the lasting header widgets and the list's name. The texts of the other
    // bodies are set as they are built, so the redraw is needed to renew them.
    new screens::LanguageFollower(this, m_app, [this] {
        retranslate();
        redraw();
    });
    // The scope is found only once the pane stands inside the shell; otherwise showEvent tries
    // again.
    if (ShellScope* scope = ShellScope::of(this)) {
        scope->searchFocus()->attach(m_search);
        m_attached = true;
    }
}

void ChatsPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The flag is set only after an attach, so each show retries until a scope is found and the
    // field is attached once.
    if (!m_attached) {
        if (ShellScope* scope = ShellScope::of(this)) {
            scope->searchFocus()->attach(m_search);
            m_attached = true;
        }
    }
}

void ChatsPane::retranslate()
{
    const L10nContext l(this);
    m_title->setText(l.t(QStringLiteral("nav_chats")));
    if (m_list)
        m_list->setAccessibleName(m_title->text());
    m_search->setPlaceholderText(l.t(QStringLiteral("search_room")));
    m_search->setAccessibleName(l.t(QStringLiteral("search_room")));
    m_clear->setToolTip(l.t(QStringLiteral("clear")));
    m_clear->setAccessibleName(l.t(QStringLiteral("clear")));
    // The cast holds because buildUi puts nothing but a TranslateChip here; the header declares a
    // plain QWidget as the class is local to this file.
    static_cast<TranslateChip*>(m_translateChip)->setText(l.t(QStringLiteral("auto_translate")));
    m_translateChip->setToolTip(l.t(QStringLiteral("translate_on_hint")));
}

bool ChatsPane::hotelLineTappable() const
{
    const auto& me = m_app.me();
    // False without account data, and with a single object there is nothing to switch to.
    return me && me->objects.size() > 1;
}

void ChatsPane::openObjectSwitcher()
{
    // Asked again here because this is public and can be called without a tap; the switcher itself
    // may not have been set.
    if (hotelLineTappable() && m_objectSwitcher)
        m_objectSwitcher();
}

void ChatsPane::renderHeader()
{
    const auto& me = m_app.me();
    m_hotel->setText(me ? me->company.name : QString());
    const bool tappable = hotelLineTappable();
    m_expand->setVisible(tappable);
    m_titleBlock->setTappable(tappable);
    // A tappable line is announced as one control, title and hotel together. A plain heading gets
    // no name of its own.
    m_titleBlock->setAccessibleName(tappable ? m_title->text() + QStringLiteral(", ") + m_hotel->text() : QString());
    m_translateChip->setVisible(me && me->plan.translate);
    const ChatColors& cc = ThemeX::cc();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, cc.headerBg);
    setPalette(pal);
    // No member holds the divider, so it is found by the object name given in buildUi. It needs
    // its own Window colour, or it would inherit the pane's and not stand out.
    if (auto* divider = findChild<QWidget*>(QStringLiteral("chatsDividerLine"))) {
        QPalette line = divider->palette();
        line.setColor(QPalette::Window, cc.hairline);
        divider->setPalette(line);
    }
    // The style sheet holds the colour as text, so it is written again on each call to follow the
    // theme.
    m_keyHint->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 5px; padding: 0 4px; }")
                                 .arg(theme::css(cc.hairline)));
}

bool ChatsPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange)) {
        const bool rtl = m_search->layoutDirection() == Qt::RightToLeft;
        const QSize hint = m_keyHint->sizeHint() + QSize(4, 0);
        // Leaves at least 8 pixels of the field's height free. With a field 40 high and a hint 18
        // high this is 20, placed at y 10; a hint 48 wide in a field 300 wide starts at x 244.
        const int h = std::min(hint.height() + 2, m_search->height() - 8);
        const int x = rtl ? 8 : m_search->width() - 8 - hint.width();
        m_keyHint->setGeometry(x, (m_search->height() - h) / 2, hint.width(), h);
        const int cx = rtl ? 6 : m_search->width() - 6 - m_clear->width();
        m_clear->move(cx, (m_search->height() - m_clear->height()) / 2);
        m_search->setTextMargins(rtl ? 52 : 0, 0, rtl ? 0 : 52, 0);
    }
    // The event is only observed: the field still gets it for its own handling.
    return QWidget::eventFilter(watched, event);
}

void ChatsPane::setSelected(std::optional<ChatKey> chat)
{
    if (chat == m_selected)
        return;
    m_selected = std::move(chat);
    // Only rows already built need a new binding; the others read m_selected when they are built.
    // Binding every built row clears the old highlight and sets the new one in one pass.
    if (m_list)
        for (int i : m_list->builtIndexes())
            bindEntry(m_list->builtWidget(i), i);
}

ChatTile* ChatsPane::tileOf(const ChatKey& chat) const
{
    if (!m_list)
        return nullptr;
    // The footer is among the built rows too, and the cast skips it.
    for (int i : m_list->builtIndexes())
        if (auto* tile = qobject_cast<ChatTile*>(m_list->builtWidget(i)); tile && chat.matches(tile->chat()))
            return tile;
    return nullptr;
}

void ChatsPane::redraw()
{
    renderHeader();
    ChatsController* c = m_state->chats();
    // Without the chats section the pane shows nothing at all, its header
    // and background included.
    setAutoFillBackground(c != nullptr);
    // Direct children only: parts deeper in the header, such as the chip and the clear button,
    // decide their own visibility and must not be shown by this.
    for (QWidget* part : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        part->setVisible(c != nullptr);
    // Chats at hand win over loading and error, so a reload or a failed refresh leaves the list
    // standing instead of replacing it.
    const bool listed = c && !c->chats().isEmpty();
    if (listed) {
        renderList();
        return;
    }
    common::retire(m_body);
    // When a list was on show, m_body is the refresh area around it, so all three pointers go
    // together. A null m_list also tells renderList to build a new one.
    m_body = nullptr;
    m_list = nullptr;
    m_refresh = nullptr;
    const format::Context ctx = format::contextOf(this);
    auto refresh = [this]() -> QCoro::Task<> { co_await m_state->refresh(); };
    if (!c) {
        // A blank widget keeps m_body set, so the lines after the branches need no special case.
        m_body = new QWidget();
    } else if (c->loading()) {
        m_body = new ListSkeleton(8, 44);
    } else if (c->error()) {
        auto* empty = new EmptyState(loadFailedIcon(), ctx.t(QStringLiteral("err_network")), std::nullopt,
                                     EmptyState::retryButton(m_state, [this] { m_state->load(); }));
        m_body = new RefreshableEmpty(refresh, empty);
    } else {
        // An empty result means two things: a search without matches gets a short notice, while an
        // account without chats also gets a hint below it.
        const bool searching = !c->query().isEmpty();
        auto* empty = new EmptyState(QStringLiteral("forum"),
                                     ctx.t(searching ? QStringLiteral("nothing_found") : QStringLiteral("chats_empty")),
                                     searching ? std::nullopt
                                               : std::optional<QString>(ctx.t(QStringLiteral("chats_empty_hint"))));
        m_body = new RefreshableEmpty(refresh, empty);
    }
    m_body->setObjectName(QStringLiteral("chatsBodyState"));
    m_bodyLayout->addWidget(m_body);
}

QWidget* ChatsPane::buildEntry(int index)
{
    ChatsController* c = m_state->chats();
    QWidget* w = nullptr;
    if (c && index < c->chats().size())
        w = new ChatTile(models::Chat{}, false, {});
    else
        w = new FooterRow([this] { m_state->loadMore(); });
    bindEntry(w, index);
    return w;
}

// The casts below are unchecked, so the widget must be of the kind the index calls for: a tile
// below the number of chats, the footer at it.
void ChatsPane::bindEntry(QWidget* widget, int index)
{
    ChatsController* c = m_state->chats();
    if (!c)
        return;
    if (index < c->chats().size()) {
        const models::Chat& chat = c->chats()[index];
        const bool selected = m_selected && m_selected->matches(chat);
        // The tap keeps the key, not the chat: the reference points into the controller's list,
        // which may have changed by then. The chat is looked up at the tap, and if it is gone
        // nothing opens.
        static_cast<ChatTile*>(widget)->bind(chat, selected, [this, key = ChatKey::of(chat)] {
            if (!m_onOpen || !m_state->chats())
                return;
            if (std::optional<models::Chat> found = m_state->chats()->byKey(key))
                m_onOpen(*found);
        });
    } else {
        static_cast<FooterRow*>(widget)->setFailed(c->loadMoreFailed());
    }
}

void ChatsPane::renderList()
{
    ChatsController* c = m_state->chats();
    // A failed page keeps the footer even when no more is reported, as its retry is there. With 20
    // chats and a footer the count is 21, and index 20 is the footer.
    const bool footer = c->more() || c->loadMoreFailed();
    const int count = int(c->chats().size()) + (footer ? 1 : 0);
    if (!m_list) {
        common::retire(m_body);
        m_list = new ui::LazyList();
        m_list->setObjectName(QStringLiteral("chatsList"));
        // It takes the focus, to scroll and refresh by keys: a stop named
        // by the pane's title.
        m_list->setAccessibleName(m_title->text());
        m_list->setMargins(QMargins(8, 6, 8, 8));
        m_list->setRebinder([this](QWidget* widget, int index) {
            ChatsController* chats = m_state->chats();
            const bool tile = chats && index < chats->chats().size();
            // A row can change kind: when a page arrives after 20 chats, index 20 turns from
            // footer to tile. Returning false refuses to reuse the old widget, which bindEntry
            // would otherwise cast to the wrong type.
            if (tile != bool(qobject_cast<ChatTile*>(widget)))
                return false;
            bindEntry(widget, index);
            return true;
        });
        m_refresh = new ui::RefreshArea(m_list);
        m_refresh->setOnRefresh([this]() -> QCoro::Task<> { co_await m_state->refresh(); });
        m_body = m_refresh;
        m_body->setObjectName(QStringLiteral("chatsBodyList"));
        m_bodyLayout->addWidget(m_body);
        // Near the end, and while a short first page leaves the view
        // unfilled: the controller ignores the call while a page loads or
        // when there is no more.
        m_list->setPaging(kMoreAheadPx);
        connect(m_list, &ui::LazyList::moreWanted, this, [this] { m_state->loadMore(); });
        // The entries come last, when the rebinder, the paging and the moreWanted connection
        // stand, so a request made while filling is not missed.
        m_list->setEntries(count, [this](int index) { return buildEntry(index); });
        return;
    }
    if (count != m_list->count())
        m_list->setCount(count);
    // Needed even with an equal count, since a chat may have moved or changed its contents without
    // altering the number of rows.
    m_list->rebuildVisible();
}
