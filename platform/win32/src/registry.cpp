/*
 * Reads, writes and deletes values under HKEY_CURRENT_USER, with each key given as a path below
 * that root. No key handle is opened or closed here, because the registry calls take the path
 * themselves. A result other than ERROR_SUCCESS becomes a failed Status holding the Windows error
 * code and a short label, so callers can test for codes such as ERROR_FILE_NOT_FOUND.
 */
#include "win32/registry.h"

namespace platform::win32::registry {

namespace {

// Joins operation and value name into a label such as "write Name". Characters from 0x80 up become
// '?', which keeps the label plain ASCII.
std::string what(const char* operation, const wchar_t* name)
{
    std::string text = operation;
    text += ' ';
    for (const wchar_t* c = name; *c; ++c)
        text += (*c < 0x80) ? static_cast<char>(*c) : '?';
    return text;
}

} // namespace

Status setString(const wchar_t* key, const wchar_t* name, std::wstring_view value)
{
    // The view need not end in a terminator, so a terminated copy is made for the call.
    const std::wstring data(value);
    // REG_SZ data counts its terminator: "abc" is (3 + 1) * 2 = 8 bytes.
    const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    const LSTATUS r = RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, data.c_str(), bytes);
    if (r != ERROR_SUCCESS)
        return Status::failure(static_cast<std::uint32_t>(r), what("write", name));
    return {};
}

Status setBinary(const wchar_t* key, const wchar_t* name, const std::vector<BYTE>& data)
{
    const LSTATUS r = RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_BINARY, data.data(),
                                      static_cast<DWORD>(data.size()));
    if (r != ERROR_SUCCESS)
        return Status::failure(static_cast<std::uint32_t>(r), what("write", name));
    return {};
}

Status deleteValue(const wchar_t* key, const wchar_t* name)
{
    const LSTATUS r = RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name);
    if (r != ERROR_SUCCESS)
        return Status::failure(static_cast<std::uint32_t>(r), what("delete", name));
    return {};
}

// The capacity is a hard limit: a longer value fails with ERROR_MORE_DATA and is not retried.
Result<std::vector<BYTE>> readBinary(const wchar_t* key, const wchar_t* name, DWORD capacity)
{
    std::vector<BYTE> data(capacity);
    DWORD size = capacity;
    const LSTATUS r = RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_BINARY, nullptr, data.data(), &size);
    if (r != ERROR_SUCCESS)
        return Status::failure(static_cast<std::uint32_t>(r), what("read", name));
    // The call has set size to the bytes really read, so the unused tail goes.
    data.resize(size);
    return data;
}

Result<DWORD> readDword(const wchar_t* key, const wchar_t* name)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    // The type filter makes a value of another type fail instead of filling the DWORD with its
    // bytes.
    const LSTATUS r = RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (r != ERROR_SUCCESS)
        return Status::failure(static_cast<std::uint32_t>(r), what("read", name));
    return value;
}

// Asks for the size, then reads, and starts over up to four times if the value outgrew the buffer
// in between.
Result<std::wstring> readString(const wchar_t* key, const wchar_t* name)
{
    DWORD size = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        LSTATUS r = RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, nullptr, &size);
        if (r != ERROR_SUCCESS)
            return Status::failure(static_cast<std::uint32_t>(r), what("read", name));
        std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        r = RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, value.data(), &got);
        if (r == ERROR_MORE_DATA) { // it grew meanwhile
            size = got;
            continue;
        }
        if (r != ERROR_SUCCESS)
            return Status::failure(static_cast<std::uint32_t>(r), what("read", name));
        value.resize(got / sizeof(wchar_t));
        // The byte count includes the terminator, which must not become part of the string.
        while (!value.empty() && value.back() == L'\0')
            value.pop_back();
        return value;
    }
    return Status::failure(ERROR_MORE_DATA, what("read", name));
}

} // namespace platform::win32::registry
