#pragma once
// What this layer knows of the running program: its full path, whether it
// runs with a store package identity, and the environment it was given.
#include "win32/status.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

// GetModuleFileNameW's shape.
using ModuleFileName = std::function<DWORD(HMODULE module, LPWSTR buffer, DWORD size)>;
DWORD WINAPI systemModuleFileName(HMODULE module, LPWSTR buffer, DWORD size);

// The running program's full path as the system resolves it, read into a
// growing buffer, so a path longer than MAX_PATH is never cut.
Result<std::wstring> programPath(const ModuleFileName& moduleFileName = systemModuleFileName);
// The folder part of a path (without the last separator); "" when it has none.
std::wstring folderOf(std::wstring_view path);

// The value of an environment variable of this process, of any length;
// nothing when it is not set.
std::optional<std::wstring> environmentVariable(const wchar_t* name);

// GetCurrentPackageFullName's shape; looked up at run time, since systems
// before package identities lack it.
using PackageFullNameQuery = LONG(WINAPI*)(UINT32* length, PWSTR fullName);
// The system's query, or null when it has none.
PackageFullNameQuery systemPackageQuery();
// Asked with a length of 0 and no buffer, a process without a package
// identity is answered APPMODEL_ERROR_NO_PACKAGE (15700); any other answer
// means a package. Without the query there is no package.
bool hasPackageIdentity(PackageFullNameQuery query);
// This process runs as a store package: asked once and kept for the process.
bool storePackage();

} // namespace platform::win32
