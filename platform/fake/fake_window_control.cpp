/*
 * Models a main window as a few flags and a rectangle. Commands pass through op(), which logs them
 * and decides whether they fail, and flags change only on success. Events reach the listener
 * through fire() or a vetoed close.
 */
#include "platform/fake_window_control.h"

namespace platform {

// name selects the failure and call is the logged text, so "veto" fails both "veto on" and "veto
// off". A missing window is reported ahead of any named failure.
Status FakeWindowControl::op(const QString& name, const QString& call)
{
    calls << call;
    if (!present)
        return Status::failure(QStringLiteral("no main window"));
    if (failing.contains(name))
        return Status::failure(QStringLiteral("%1 failed").arg(name));
    return {};
}

Status FakeWindowControl::ensureReady() { return op(QStringLiteral("ready"), QStringLiteral("ready")); }

Status FakeWindowControl::setCloseVeto(bool veto)
{
    Status s = op(QStringLiteral("veto"), veto ? QStringLiteral("veto on") : QStringLiteral("veto off"));
    if (s)
        closeVetoed = veto;
    return s;
}

Status FakeWindowControl::show()
{
    Status s = op(QStringLiteral("show"), QStringLiteral("show"));
    if (s)
        visible = true;
    return s;
}

Status FakeWindowControl::hide()
{
    Status s = op(QStringLiteral("hide"), QStringLiteral("hide"));
    if (s) {
        visible = false;
        focused = false;
    }
    return s;
}

Status FakeWindowControl::focus()
{
    Status s = op(QStringLiteral("focus"), QStringLiteral("focus"));
    // Focusing a hidden or minimized window reports success but leaves focused unchanged.
    if (s && visible && !minimized)
        focused = true;
    return s;
}

Status FakeWindowControl::restore()
{
    Status s = op(QStringLiteral("restore"), QStringLiteral("restore"));
    if (s)
        minimized = false;
    return s;
}

Status FakeWindowControl::minimize()
{
    Status s = op(QStringLiteral("minimize"), QStringLiteral("minimize"));
    if (s) {
        // A hidden window counts as visible once minimized, though it cannot hold focus.
        visible = true;
        minimized = true;
        focused = false;
    }
    return s;
}

Status FakeWindowControl::close()
{
    Status s = op(QStringLiteral("close"), QStringLiteral("close"));
    if (!s)
        return s;
    // A vetoed close still returns success: the window stays open and the listener is told
    // instead.
    if (closeVetoed) {
        if (m_listener)
            m_listener->onWindowEvent(WindowEvent::Close);
        return {};
    }
    closed = true;
    visible = false;
    return {};
}

std::optional<QRect> FakeWindowControl::frameRect() const
{
    // A plain query, so it is neither logged nor subject to the failing names.
    if (!present)
        return std::nullopt;
    return rect;
}

Status FakeWindowControl::setFrameRect(const QRect& r)
{
    Status s = op(QStringLiteral("place"), QStringLiteral("place %1,%2 %3x%4")
                                               .arg(r.x())
                                               .arg(r.y())
                                               .arg(r.width())
                                               .arg(r.height()));
    if (s)
        rect = r;
    return s;
}

// Only notifies; a test that needs matching flags must set them itself.
void FakeWindowControl::fire(WindowEvent event)
{
    if (m_listener)
        m_listener->onWindowEvent(event);
}

// Acts as the user's click rather than a program command, so it bypasses op(): nothing is logged
// and no named failure applies.
void FakeWindowControl::pressClose()
{
    if (closeVetoed) {
        fire(WindowEvent::Close);
        return;
    }
    closed = true;
    visible = false;
}

} // namespace platform
