/*
 * Converts between UTF-8 and UTF-16, turns system error codes into readable text and wipes
 * secrets. Both conversions are strict: malformed input gives nullopt instead of replacement
 * characters, while empty input gives an empty string.
 */
#include "win32/text.h"

#include <windows.h>

#include <climits>

namespace platform::win32 {

std::optional<std::wstring> wideFromUtf8(std::string_view text)
{
    // The API rejects a zero length, so empty text is answered before the call.
    if (text.empty())
        return std::wstring();
    if (text.size() > INT_MAX)
        return std::nullopt;
    const int size = static_cast<int>(text.size());
    // Without an output buffer this call just counts; given an explicit length, it counts no
    // terminator.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (n <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), n) != n)
        return std::nullopt;
    return wide;
}

std::optional<std::string> utf8FromWide(std::wstring_view text)
{
    if (text.empty())
        return std::string();
    if (text.size() > INT_MAX)
        return std::nullopt;
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::nullopt;
    std::string utf8(static_cast<std::size_t>(n), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, utf8.data(), n, nullptr, nullptr) != n)
        return std::nullopt;
    return utf8;
}

std::string errorText(std::uint32_t code)
{
    wchar_t* buffer = nullptr;
    // The system allocates the buffer, so the argument is really the address of the pointer, and
    // LocalFree has to release it.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (n > 0 && buffer)
        text.assign(buffer, n);
    if (buffer)
        LocalFree(buffer);
    // System messages end in a full stop and line break; without them the text fits inside a
    // longer line.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    const std::optional<std::string> utf8 = utf8FromWide(text);
    if (!utf8 || utf8->empty())
        return "unknown error";
    return *utf8;
}

void wipe(std::string& secret)
{
    // Zeroing comes before clear, which by itself resets the length and leaves the bytes in
    // memory.
    if (!secret.empty())
        SecureZeroMemory(secret.data(), secret.size());
    secret.clear();
}

} // namespace platform::win32
