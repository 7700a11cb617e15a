#include "win32/program.h"

#include <vector>

namespace platform::win32 {

namespace {

constexpr LONG kNoPackage = 15700; // APPMODEL_ERROR_NO_PACKAGE
// The longest path the system's wide calls take, with room for its terminator.
constexpr DWORD kLongestPath = 32768;

} // namespace

DWORD WINAPI systemModuleFileName(HMODULE module, LPWSTR buffer, DWORD size)
{
    return GetModuleFileNameW(module, buffer, size);
}

Result<std::wstring> programPath(const ModuleFileName& moduleFileName)
{
    for (DWORD size = MAX_PATH;; size *= 2) {
        std::vector<wchar_t> buffer(size);
        SetLastError(ERROR_SUCCESS);
        const DWORD n = moduleFileName(nullptr, buffer.data(), size);
        if (n == 0)
            return Status::failure(GetLastError(), "program path");
        // A full buffer means the path may have been cut: some systems say
        // so with ERROR_INSUFFICIENT_BUFFER, older ones only by filling it.
        if (n < size && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return std::wstring(buffer.data(), n);
        if (size >= kLongestPath)
            return Status::failure(ERROR_INSUFFICIENT_BUFFER, "program path");
    }
}

std::wstring folderOf(std::wstring_view path)
{
    const std::size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring_view::npos)
        return {};
    return std::wstring(path.substr(0, cut));
}

std::optional<std::wstring> environmentVariable(const wchar_t* name)
{
    DWORD size = 256;
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::wstring value(size, L'\0');
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetEnvironmentVariableW(name, value.data(), size);
        if (n == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                return std::nullopt;
            return std::wstring(); // set, but empty
        }
        if (n < size) {
            value.resize(n);
            return value;
        }
        size = n; // the size it needs, terminator included; it may grow meanwhile
    }
    return std::nullopt;
}

PackageFullNameQuery systemPackageQuery()
{
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel)
        return nullptr;
    return reinterpret_cast<PackageFullNameQuery>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetCurrentPackageFullName")));
}

bool hasPackageIdentity(PackageFullNameQuery query)
{
    if (!query)
        return false;
    UINT32 length = 0;
    return query(&length, nullptr) != kNoPackage;
}

bool storePackage()
{
    static const bool packaged = hasPackageIdentity(systemPackageQuery());
    return packaged;
}

} // namespace platform::win32
