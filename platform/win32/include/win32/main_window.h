#pragma once
// The program's main window as other code finds it: by its window class and
// title, the pair a second instance and the title-bar colours look for.
#include <windows.h>

namespace platform::win32 {

inline constexpr wchar_t kMainWindowClass[] = L"TAVIO_MAIN_WINDOW";
inline constexpr wchar_t kMainWindowTitle[] = L"Tavio";

// The main window (FindWindowW by class and title), or null when there is none.
HWND findMainWindow();
// Brings a window to the user: restored when it is minimised, else shown;
// then put in the foreground. Nothing for a null window.
void raiseWindow(HWND window);

} // namespace platform::win32
