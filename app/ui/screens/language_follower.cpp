/*
 * Many signals lead to one check, and the callback runs only when the language in force at the
 * widget differs from the stored one.
 */
#include "ui/screens/language_follower.h"

#include "core/app_settings.h"
#include "l10n/l10n.h"
#include "state/app_state.h"

#include <QEvent>
#include <QWidget>

namespace screens {

// Creating the helper does not run the callback, so the owner writes its first texts itself.
LanguageFollower::LanguageFollower(QWidget* widget, AppState& state, std::function<void()> retranslate)
    : QObject(widget), m_widget(widget), m_retranslate(std::move(retranslate)), m_lang(L10n::of(widget).lang())
{
    connect(&state, &AppState::changed, this, &LanguageFollower::check);
    connect(&state.settings(), &AppSettings::changed, this, &LanguageFollower::check);
    widget->installEventFilter(this);
}

bool LanguageFollower::check()
{
    const QString lang = L10n::of(m_widget).lang();
    if (lang == m_lang)
        return false;
    // Stored before the callback runs, so a check made from inside it finds no difference.
    m_lang = lang;
    if (m_retranslate)
        m_retranslate();
    return true;
}

bool LanguageFollower::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        check();
    return QObject::eventFilter(watched, event);
}

} // namespace screens
