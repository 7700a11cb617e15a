#pragma once
// Helpers of the Windows tests: a registry of their own, temporary folders,
// raw files and registry values, and the probe program beside the tests.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace win32test {

// Points this process's HKEY_CURRENT_USER at a fresh key of its own while it
// lives, so the tests read and write the real key paths without touching the
// prefix's user hive or each other's values; the key is deleted at the end.
class RegistrySandbox {
public:
    RegistrySandbox();
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;
    ~RegistrySandbox();

private:
    std::wstring m_name;
    HKEY m_key = nullptr;
};

// A value as the registry holds it.
struct RawValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};
std::optional<RawValue> rawValue(const wchar_t* key, const wchar_t* name);
void setRawValue(const wchar_t* key, const wchar_t* name, DWORD type, const std::vector<BYTE>& data);

// Sets (or, with null, unsets) an environment variable of this process and
// puts the earlier value back at the end.
class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const wchar_t* value);
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment();

private:
    std::wstring m_name;
    std::optional<std::wstring> m_before;
};

// A new folder in the temporary folder, removed with its contents at the end.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();
    const std::wstring& path() const { return m_path; }
    std::wstring file(const std::wstring& name) const { return m_path + L'\\' + name; }

private:
    std::wstring m_path;
};

void makeFolder(const std::wstring& path);
bool exists(const std::wstring& path);
void writeFile(const std::wstring& path, const std::string& bytes);
std::optional<std::string> readFile(const std::wstring& path);
std::vector<std::wstring> folderEntries(const std::wstring& folder);

// The probe program built beside the tests.
std::wstring probeProgram();

std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& wide);

} // namespace win32test
