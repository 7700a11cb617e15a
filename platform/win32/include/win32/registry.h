#pragma once
// Values of the current user's registry hive (HKEY_CURRENT_USER), read and
// written by key path and value name through RegGetValueW, RegSetKeyValueW
// and RegDeleteKeyValueW. Keys are created as needed on write.
#include "win32/status.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform::win32::registry {

// REG_SZ; the data size counts the terminating zero: twice the characters plus 2.
Status setString(const wchar_t* key, const wchar_t* name, std::wstring_view value);
Status setBinary(const wchar_t* key, const wchar_t* name, const std::vector<BYTE>& data);
// Fails with ERROR_FILE_NOT_FOUND when neither the value nor its key exists.
Status deleteValue(const wchar_t* key, const wchar_t* name);

// A REG_BINARY value of at most capacity bytes; any other type, a longer
// value or a missing one is a failure with the system's code.
Result<std::vector<BYTE>> readBinary(const wchar_t* key, const wchar_t* name, DWORD capacity);
// A REG_DWORD value; any other type is a failure.
Result<DWORD> readDword(const wchar_t* key, const wchar_t* name);
// A REG_SZ value of any length, without its terminating zero.
Result<std::wstring> readString(const wchar_t* key, const wchar_t* name);

} // namespace platform::win32::registry
