/*
 * Stacks a header over an empty state, both made without text, and fills them in retranslate,
 * which runs once at construction and again through the language follower.
 */
#include "ui/screens/section_placeholder.h"

#include "l10n/l10n.h"
#include "ui/screens/language_follower.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/screen_header.h"

#include <QVBoxLayout>

namespace shell {

SectionPlaceholder::SectionPlaceholder(AppState& state, QString titleKey, QString icon, QWidget* parent)
    : QWidget(parent), m_titleKey(std::move(titleKey))
{
    setObjectName(QStringLiteral("sectionPlaceholder"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_header = new ScreenHeader(QString(), this);
    col->addWidget(m_header);
    m_empty = new EmptyState(std::move(icon), QString(), QString(), nullptr, this);
    col->addWidget(m_empty, 1);
    retranslate();
    new screens::LanguageFollower(this, state, [this] { retranslate(); });
}

void SectionPlaceholder::retranslate()
{
    const L10nContext l(this);
    // The member holds the text key, not the translated title, so the title can be looked up
    // afresh each time the language changes.
    m_header->setTitle(l.t(m_titleKey));
    m_empty->setTitle(l.t(QStringLiteral("section_pending_title")));
    m_empty->setBody(l.t(QStringLiteral("section_pending_body")));
}

} // namespace shell
