/*
 * Links the shell with the sections inside it. The shell pushes its width and current section in
 * through setters that signal real changes only, and a section asks for another one through the
 * callback given at construction. The search field is held weakly and watched for Escape while
 * attached.
 */
#include "ui/screens/shell/shell_scope.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

void SearchFocus::attach(QWidget* field)
{
    // The replaced field must lose the filter, or its key presses would still arrive here. Passing
    // null only detaches.
    if (m_field)
        m_field->removeEventFilter(this);
    m_field = field;
    if (field)
        field->installEventFilter(this);
}

bool SearchFocus::hasFocus() const { return m_field && m_field->hasFocus(); }

void SearchFocus::request()
{
    if (m_field && m_field->isVisible())
        m_field->setFocus(Qt::ShortcutFocusReason);
    emit focusRequested();
}

void SearchFocus::release()
{
    if (m_field && m_field->hasFocus())
        m_field->clearFocus();
}

bool SearchFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_field->hasFocus()) {
        release();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

ShellScope::ShellScope(QWidget* host, std::function<void(const QString&)> select)
    : QObject(host), m_searchFocus(new SearchFocus(this)), m_select(std::move(select))
{
    setObjectName(QStringLiteral("shellScope"));
}

ShellScope* ShellScope::of(const QWidget* context)
{
    // The nearest scope wins, starting at context itself. Searching direct children only keeps a
    // scope deeper in some other branch from matching.
    for (const QWidget* w = context; w; w = w->parentWidget())
        if (auto* scope = w->findChild<ShellScope*>(QString(), Qt::FindDirectChildrenOnly))
            return scope;
    return nullptr;
}

void ShellScope::selectSection(const QString& key)
{
    if (m_select)
        m_select(key);
}

void ShellScope::setWide(bool wide)
{
    if (wide == m_wide)
        return;
    m_wide = wide;
    emit wideChanged(wide);
}

void ShellScope::setSection(const QString& key)
{
    if (key == m_section)
        return;
    // Stored before the signal, so a slot calling section() reads the new key.
    m_section = key;
    emit sectionChanged(key);
}
