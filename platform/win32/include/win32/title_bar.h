#pragma once
// The main window's title bar follows the application's theme: dark or light
// (DWM attribute 20), the caption colour (35) and the caption text colour
// (36). Systems before Windows 11 lack the two colours, so their failures
// are expected and stay silent; a failed dark mode is worth a log line.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace platform::win32 {

inline constexpr DWORD kDarkModeAttribute = 20;     // DWMWA_USE_IMMERSIVE_DARK_MODE
inline constexpr DWORD kCaptionColorAttribute = 35; // DWMWA_CAPTION_COLOR
inline constexpr DWORD kTextColorAttribute = 36;    // DWMWA_TEXT_COLOR

inline constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
inline constexpr wchar_t kAppsUseLightThemeName[] = L"AppsUseLightTheme";

// DwmSetWindowAttribute's shape.
using SetWindowAttribute = std::function<HRESULT(HWND, DWORD attribute, const void* value, DWORD size)>;
// A line for the debug log, UTF-8.
using DebugLog = std::function<void(std::string_view line)>;

// The system's DwmSetWindowAttribute.
HRESULT dwmSetWindowAttribute(HWND window, DWORD attribute, const void* value, DWORD size);
// Writes to the debugger's output (OutputDebugStringW).
void debugLog(std::string_view line);

// An ARGB colour as a colour reference 0x00BBGGRR: red in the low byte,
// green next, blue third, the top byte 0 (alpha dropped).
constexpr std::uint32_t colorRef(std::uint32_t argb)
{
    return ((argb >> 16) & 0xFFu) | (argb & 0xFF00u) | ((argb & 0xFFu) << 16);
}

// Applies the colours to window: the dark mode as a 4-byte BOOL (a failure
// is logged as "title bar theme failed: <error>" and ends it), then the
// caption colour and, only when that worked, the text colour. A null window:
// nothing.
void applyTitleBar(HWND window, bool dark, std::uint32_t barArgb, std::uint32_t textArgb,
                   const SetWindowAttribute& set = dwmSetWindowAttribute, const DebugLog& log = debugLog);

// The same for the program's main window (findMainWindow); nothing without one.
void applyTitleBar(bool dark, std::uint32_t barArgb, std::uint32_t textArgb,
                   const SetWindowAttribute& set = dwmSetWindowAttribute, const DebugLog& log = debugLog);

// The user's "AppsUseLightTheme" (a REG_DWORD under the current user's
// Personalize key): true for light, false for dark, nothing when it cannot
// be read or is another type.
std::optional<bool> appsUseLightTheme();
// Gives window the frame the user prefers for applications: dark when
// "AppsUseLightTheme" is 0, light for any other value; an unreadable value
// changes nothing.
void updateTheme(HWND window, const SetWindowAttribute& set = dwmSetWindowAttribute);

} // namespace platform::win32
