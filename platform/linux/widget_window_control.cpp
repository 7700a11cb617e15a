/*
 * Controls the main window through direct widget calls and turns its events into listener calls.
 * The window is looked up on first use and then remembered, and actions report failure while it
 * does not exist. Events enter through deliver, which answers the close veto at once but queues
 * the listener call for a later turn of the event loop.
 */
#include "widget_window_control.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace platform {
namespace {

Status noWindow() { return Status::failure(QStringLiteral("no main window")); }

} // namespace

// Both name and title must match exactly; the first match wins.
QWidget* findMainWindow(const QString& objectName, const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == objectName && w->windowTitle() == title)
            return w;
    }
    return nullptr;
}

WidgetWindowControl::WidgetWindowControl(QObject* parent) : QObject(parent) {}

QWidget* WidgetWindowControl::window() const
{
    // QPointer turns null when the widget is destroyed, so a window created later is found again.
    // Name and title are checked only during the search; a later title change does not lose the
    // window.
    if (!m_window)
        m_window = findMainWindow();
    return m_window;
}

bool WidgetWindowControl::deliver(WindowEvent event)
{
    const bool vetoed = event == WindowEvent::Close && m_veto;
    if (event == WindowEvent::Close && !vetoed)
        return false; // the window closes; nobody is asked
    // The listener is read when the queued call runs, not now, so one replaced or cleared in
    // between is respected. The pointer guards against this object being gone by then.
    QPointer<WidgetWindowControl> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, event] {
            if (self && self->m_listener)
                self->m_listener->onWindowEvent(event);
        },
        Qt::QueuedConnection);
    return vetoed;
}

Status WidgetWindowControl::ensureReady() { return window() ? Status() : noWindow(); }

Status WidgetWindowControl::setCloseVeto(bool veto)
{
    if (!window())
        return noWindow();
    m_veto = veto;
    return {};
}

Status WidgetWindowControl::show()
{
    QWidget* w = window();
    if (!w)
        return noWindow();
    w->show();
    return {};
}

Status WidgetWindowControl::hide()
{
    QWidget* w = window();
    if (!w)
        return noWindow();
    w->hide();
    return {};
}

Status WidgetWindowControl::focus()
{
    QWidget* w = window();
    if (!w)
        return noWindow();
    // raise() changes the stacking and activateWindow() asks for the keyboard focus. Neither
    // undoes minimising; that is restore()'s part.
    w->raise();
    w->activateWindow();
    return {};
}

Status WidgetWindowControl::restore()
{
    QWidget* w = window();
    if (!w)
        return noWindow();
    // Clearing only the minimised flag brings a window that was maximised
    // before back maximised.
    if (w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    return {};
}

Status WidgetWindowControl::minimize()
{
    QWidget* w = window();
    if (!w)
        return noWindow();
    w->showMinimized();
    return {};
}

Status WidgetWindowControl::close()
{
    QWidget* w = window();
    if (!w)
        return noWindow();
    // With the veto on, a refused close is the expected outcome and counts as success, since the
    // listener is told and decides. Without it, a refusal is an error.
    if (!w->close() && !m_veto)
        return Status::failure(QStringLiteral("the main window refused to close"));
    return {};
}

bool WidgetWindowControl::isVisible() const
{
    QWidget* w = window();
    // Qt counts a minimised window as visible, so callers that need it on screen must check
    // isMinimized() too.
    return w && w->isVisible();
}

bool WidgetWindowControl::isMinimized() const
{
    QWidget* w = window();
    return w && w->isMinimized();
}

bool WidgetWindowControl::isMaximized() const
{
    QWidget* w = window();
    return w && w->isMaximized();
}

bool WidgetWindowControl::isFocused() const
{
    QWidget* w = window();
    return w && w->isActiveWindow();
}

std::optional<QRect> WidgetWindowControl::frameRect() const
{
    QWidget* w = window();
    if (!w)
        return std::nullopt;
    // Mirrors setFrameRect: a window at (100, 50) with 800x600 contents gives exactly that
    // rectangle, without the frame's thickness.
    return QRect(w->pos(), w->size());
}

Status WidgetWindowControl::setFrameRect(const QRect& rect)
{
    QWidget* w = window();
    if (!w)
        return noWindow();
    // pos() and move() are the frame's corner, size() and resize() the
    // contents: both are known before the window is first shown, so a saved
    // rectangle comes back without growing by the frame at every start.
    w->move(rect.topLeft());
    w->resize(rect.size());
    return {};
}

QList<QRect> WidgetWindowControl::workAreas() const
{
    QList<QRect> areas;
    // The primary screen comes first, so callers can take the first area as the default. The list
    // is empty when there is no screen.
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas << primary->availableGeometry();
    for (QScreen* s : QGuiApplication::screens()) {
        if (s != primary)
            areas << s->availableGeometry();
    }
    return areas;
}

} // namespace platform
