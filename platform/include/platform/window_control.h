#pragma once
// Control of the program's main window from the application: showing,
// hiding, focusing and closing it, its state, the veto of its close button,
// its outer rectangle and the screens it can be placed on, and the events
// the window reports.
//
// Rectangles are in the desktop's coordinates (logical pixels, across all
// screens, negative left of or above the primary screen). Queries about a
// window that cannot be found answer false or nothing.
#include "platform/status.h"

#include <QList>
#include <QRect>

#include <optional>

namespace platform {

enum class WindowEvent {
    Close,    // the close button was pressed while the close is vetoed
    Focus,    // the window gained the keyboard focus
    Blur,     // the window lost it
    Minimize,
    Restore,  // back from minimised (or another state change that is not a minimise)
    Show,
    Hide,
    Moved,    // a move ended
    Resized,  // a resize ended
};

class WindowListener {
public:
    virtual ~WindowListener() = default;
    virtual void onWindowEvent(WindowEvent event) = 0;
};

class WindowControl {
public:
    virtual ~WindowControl() = default;

    // Finds the main window and gets ready to control it; fails when there is none.
    virtual Status ensureReady() = 0;
    // Whether the main window can be found now.
    virtual bool exists() const = 0;

    // Events are delivered in a later event-loop turn, never inside the
    // window's own event handling. One listener; nullptr removes it.
    virtual void setListener(WindowListener* listener) = 0;
    // While vetoed, the close button reports WindowEvent::Close instead of closing.
    virtual Status setCloseVeto(bool veto) = 0;

    virtual Status show() = 0;
    virtual Status hide() = 0;
    // Raises the window and gives it the keyboard focus.
    virtual Status focus() = 0;
    // Out of the minimised state (a window maximised before comes back maximised).
    virtual Status restore() = 0;
    // Shows the window minimised (at hand in the task bar).
    virtual Status minimize() = 0;
    // Closes the window as the close button would; with the veto lifted the
    // program then ends.
    virtual Status close() = 0;

    virtual bool isVisible() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isMaximized() const = 0;
    virtual bool isFocused() const = 0;

    // Where the window is: the top-left corner of its frame and the size of
    // the window without the frame (the frame's size is the desktop's, and
    // unknown before the window is first shown). Placing a window at the
    // rectangle read from it puts it back exactly.
    virtual std::optional<QRect> frameRect() const = 0;
    virtual Status setFrameRect(const QRect& rect) = 0;
    // The work area of every screen (the screen without panels and docks),
    // the primary screen first.
    virtual QList<QRect> workAreas() const = 0;
};

} // namespace platform
