/*
 * Builds failed Status values and renders them as label, system text and code, for example "write
 * Name: Access is denied (5)".
 */
#include "win32/status.h"

#include "win32/text.h"

#include <cstdio>

namespace platform::win32 {

Status Status::failure(std::uint32_t code, std::string what)
{
    Status s;
    s.m_failed = true;
    s.m_code = code;
    s.m_what = std::move(what);
    return s;
}

std::string Status::message() const
{
    if (ok())
        return {};
    // HRESULTs read best in hexadecimal, Win32 errors in decimal.
    char code[16];
    // The top bit picks the form; the longest result, ten characters and a terminator, fits the
    // buffer.
    std::snprintf(code, sizeof code, (m_code & 0x80000000u) ? "0x%08X" : "%u", static_cast<unsigned>(m_code));
    std::string text = m_what.empty() ? std::string("failed") : m_what;
    text += ": ";
    text += errorText(m_code);
    text += " (";
    text += code;
    text += ')';
    return text;
}

} // namespace platform::win32
