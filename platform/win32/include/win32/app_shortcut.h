#pragma once
// The Start-menu shortcut that gives the program its identity on the
// desktop: a shell link to the program with the application's user-model
// identifier and the class identifier of its notification activator.
#include "win32/status.h"

#include <windows.h>
#include <shobjidl.h>

#include <functional>
#include <string>

namespace platform::win32 {

inline constexpr wchar_t kAppUserModelId[] = L"Tavio.App";
// {3d1f6a52-8c47-4b0e-9a1e-5c2b7f4d9e61}
inline constexpr GUID kToastActivatorClsid = {0x3d1f6a52, 0x8c47, 0x4b0e, {0x9a, 0x1e, 0x5c, 0x2b, 0x7f, 0x4d, 0x9e, 0x61}};
// The application user-model property set {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}:
// property 5 names the application, property 26 its notification activator.
inline constexpr GUID kAppUserModelPropertySet = {0x9f4c2855, 0x9f79, 0x4b39, {0xa8, 0xd0, 0xe1, 0xd4, 0x2d, 0xe1, 0xd5, 0xf3}};
inline constexpr PROPERTYKEY kAppUserModelIdKey = {kAppUserModelPropertySet, 5};
inline constexpr PROPERTYKEY kToastActivatorKey = {kAppUserModelPropertySet, 26};

inline constexpr wchar_t kShortcutFileName[] = L"Tavio.lnk";

// Makes the shell link object the shortcut is written through.
using ShellLinkFactory = std::function<HRESULT(IShellLinkW** link)>;
// The system's shell link (CoCreateInstance of the ShellLink class).
HRESULT createShellLink(IShellLinkW** link);

// Writes the shell link file lnkPath to target, started in workingFolder,
// with the two identity properties; no icon, arguments or description, so it
// shows the program's own icon. COM is set up apartment-threaded for the
// call and the three interfaces are released on every path. The first step
// that fails ends it with that step's code.
Status writeAppShortcut(const std::wstring& lnkPath, const std::wstring& target, const std::wstring& workingFolder,
                        const ShellLinkFactory& create = createShellLink);

// "%APPDATA%\Microsoft\Windows\Start Menu\Programs"; "" when APPDATA is not set.
std::wstring startMenuProgramsFolder();
// The shortcut in that folder; "" when the folder is unknown.
std::wstring startMenuShortcutPath();

// "<system folder>\ie4uinit.exe"; "" when the system folder is unknown.
std::wstring shellIconRefreshTool();
// Starts that tool with "-show", so the shell picks up the new shortcut's
// icon; not waited for, and its failure is of no consequence.
void refreshShellIcons();

} // namespace platform::win32
