#include "win32/main_window.h"

namespace platform::win32 {

HWND findMainWindow() { return FindWindowW(kMainWindowClass, kMainWindowTitle); }

void raiseWindow(HWND window)
{
    if (!window)
        return;
    // SW_RESTORE puts a window that was maximised before it was minimised
    // back to maximised; SW_SHOW leaves a visible window's placement alone.
    ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window);
}

} // namespace platform::win32
