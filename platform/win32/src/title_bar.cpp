/*
 * Sets a window's title bar theme and colours through DWM, and reads the user's light or dark
 * choice for apps from the registry. The attribute setter and the log are passed in as functions,
 * so a caller can put its own in place of dwmSetWindowAttribute and debugLog.
 */
#include "win32/title_bar.h"

#include "win32/main_window.h"
#include "win32/registry.h"
#include "win32/status.h"
#include "win32/text.h"

#include <dwmapi.h>

#include <string>

namespace platform::win32 {

HRESULT dwmSetWindowAttribute(HWND window, DWORD attribute, const void* value, DWORD size)
{
    return DwmSetWindowAttribute(window, attribute, value, size);
}

void debugLog(std::string_view line)
{
    std::wstring text = wideFromUtf8(line).value_or(L"(unreadable log line)");
    // OutputDebugStringW adds no line break of its own.
    text += L'\n';
    OutputDebugStringW(text.c_str());
}

// Sets dark mode, caption colour and text colour in that order, and the first failure ends the
// chain. Just a dark mode failure is logged; the colours fail silently.
void applyTitleBar(HWND window, bool dark, std::uint32_t barArgb, std::uint32_t textArgb, const SetWindowAttribute& set,
                   const DebugLog& log)
{
    if (!window)
        return;
    // DWM reads a four-byte BOOL here, so the address of a bool would not do.
    const BOOL darkMode = dark ? TRUE : FALSE;
    const HRESULT hr = set(window, kDarkModeAttribute, &darkMode, sizeof darkMode);
    if (FAILED(hr)) {
        if (log)
            log("title bar theme failed: " +
                Status::failure(static_cast<std::uint32_t>(hr), "dark mode").message());
        return;
    }
    const DWORD bar = colorRef(barArgb);
    if (FAILED(set(window, kCaptionColorAttribute, &bar, sizeof bar)))
        return;
    const DWORD text = colorRef(textArgb);
    (void)set(window, kTextColorAttribute, &text, sizeof text);
}

void applyTitleBar(bool dark, std::uint32_t barArgb, std::uint32_t textArgb, const SetWindowAttribute& set,
                   const DebugLog& log)
{
    applyTitleBar(findMainWindow(), dark, barArgb, textArgb, set, log);
}

std::optional<bool> appsUseLightTheme()
{
    const Result<DWORD> value = registry::readDword(kPersonalizeKey, kAppsUseLightThemeName);
    if (!value)
        return std::nullopt;
    return value.value() != 0;
}

void updateTheme(HWND window, const SetWindowAttribute& set)
{
    const std::optional<bool> light = appsUseLightTheme();
    // An unreadable setting leaves the title bar as it is instead of guessing a theme.
    if (!light || !window)
        return;
    // The registry value speaks of light and the attribute of dark, hence the inversion.
    const BOOL dark = *light ? FALSE : TRUE;
    (void)set(window, kDarkModeAttribute, &dark, sizeof dark);
}

} // namespace platform::win32
