/*
 * Gives the tests throwaway surroundings: a redirected registry, temporary folders, environment
 * variables that are put back, and plain file and registry access. The classes make their change
 * in the constructor and undo it in the destructor, so a test cleans up even when it stops early.
 * Setup that fails is reported as a test failure and not thrown. The raw helpers go straight to
 * the Windows API, which lets tests check results without the code under test; only path, text and
 * environment lookups are borrowed from it.
 */
#include "support.h"

#include "win32/program.h"
#include "win32/text.h"

#include <gtest/gtest.h>

#include <atomic>

namespace win32test {

namespace {

// Process id, time since start-up and a counter, such as 4120-98765-1. The id keeps parallel test
// programs apart, and the counter keeps apart two names made in the same tick.
std::wstring uniqueSuffix()
{
    static std::atomic<unsigned> counter{0};
    return std::to_wstring(GetCurrentProcessId()) + L'-' + std::to_wstring(GetTickCount64()) + L'-' +
           std::to_wstring(++counter);
}

// Works from the leaves up, because RemoveDirectoryW accepts only empty folders. Errors are
// ignored; what cannot be deleted stays behind.
void removeTree(const std::wstring& path)
{
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            // Each folder lists itself and its parent; following them would recurse without end or
            // delete outside the tree. In a do-while, continue still runs FindNextFileW, so the
            // loop moves on.
            if (name == L"." || name == L"..")
                continue;
            const std::wstring child = path + L'\\' + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(child);
            else
                DeleteFileW(child.c_str());
        } while (FindNextFileW(find, &entry));
        // The search must be closed before the folder is removed, since an open search handle
        // keeps it in use.
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

} // namespace

RegistrySandbox::RegistrySandbox() : m_name(L"Software\\TavioTests\\" + uniqueSuffix())
{
    // The key is made below the real HKEY_CURRENT_USER, as the redirection only follows when this
    // has worked. It then holds for the whole process, but not for programs it starts.
    const LSTATUS created = RegCreateKeyExW(HKEY_CURRENT_USER, m_name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                            &m_key, nullptr);
    if (created != ERROR_SUCCESS)
        ADD_FAILURE() << "cannot create the test key: " << created;
    else if (const LSTATUS r = RegOverridePredefKey(HKEY_CURRENT_USER, m_key); r != ERROR_SUCCESS)
        ADD_FAILURE() << "cannot redirect HKEY_CURRENT_USER: " << r;
}

RegistrySandbox::~RegistrySandbox()
{
    // The redirection must be lifted first: m_name is relative to the real HKEY_CURRENT_USER, and
    // while redirected it would be looked up inside the sandbox itself and not be found.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (m_key)
        RegCloseKey(m_key);
    RegDeleteTreeW(HKEY_CURRENT_USER, m_name.c_str());
}

// Gives nullopt when the key or the value is missing or cannot be read; a value without data gives
// an empty vector instead.
std::optional<RawValue> rawValue(const wchar_t* key, const wchar_t* name)
{
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return std::nullopt;
    RawValue value;
    DWORD size = 0;
    // The first query has no buffer and asks just for the size; the second fetches that many
    // bytes.
    LSTATUS r = RegQueryValueExW(k, name, nullptr, &value.type, nullptr, &size);
    if (r == ERROR_SUCCESS) {
        value.data.resize(size);
        r = RegQueryValueExW(k, name, nullptr, &value.type, value.data.data(), &size);
        value.data.resize(size);
    }
    RegCloseKey(k);
    if (r != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// RegSetKeyValueW makes the key if it is missing, so tests can plant a value in an empty sandbox.
// A failed assertion leaves this function but does not stop the calling test.
void setRawValue(const wchar_t* key, const wchar_t* name, DWORD type, const std::vector<BYTE>& data)
{
    const LSTATUS r = RegSetKeyValueW(HKEY_CURRENT_USER, key, name, type, data.data(), static_cast<DWORD>(data.size()));
    ASSERT_EQ(r, ERROR_SUCCESS);
}

// The old value is read in the initialiser list, before the body overwrites it.
ScopedEnvironment::ScopedEnvironment(const wchar_t* name, const wchar_t* value)
    : m_name(name), m_before(platform::win32::environmentVariable(name))
{
    if (!SetEnvironmentVariableW(name, value))
        ADD_FAILURE() << "cannot set " << utf8(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    // A null value deletes the variable, so one that did not exist before is gone again and not
    // left empty.
    SetEnvironmentVariableW(m_name.c_str(), m_before ? m_before->c_str() : nullptr);
}

TempFolder::TempFolder()
{
    wchar_t base[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, base);
    // GetTempPathW returns the length without the zero and a path ending in a backslash, so the
    // name can follow directly.
    m_path = std::wstring(base, n) + L"tavio-test-" + uniqueSuffix();
    if (!CreateDirectoryW(m_path.c_str(), nullptr))
        ADD_FAILURE() << "cannot create a temporary folder: " << GetLastError();
}

TempFolder::~TempFolder() { removeTree(m_path); }

// Makes one level only: the parent must exist, so nested folders are made from the top down. A
// folder that is already there is fine.
void makeFolder(const std::wstring& path)
{
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        ADD_FAILURE() << "cannot create " << utf8(path) << ": " << GetLastError();
}

// True for files and folders alike.
bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// CREATE_ALWAYS empties an existing file first, so shorter contents leave no old bytes at the end.
void writeFile(const std::wstring& path, const std::string& bytes)
{
    const HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << utf8(path);
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    ASSERT_EQ(written, bytes.size());
}

// A file that cannot be opened gives nullopt, an empty one an empty string.
std::optional<std::string> readFile(const std::wstring& path)
{
    const HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with 0 bytes, so both conditions are needed. A file
    // of 5000 bytes arrives as 4096, then 904, then 0.
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(f);
    return bytes;
}

// A missing folder and an empty one both give an empty list; use exists to tell them apart.
std::vector<std::wstring> folderEntries(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
}

// The probe must lie in the same folder as the test program.
std::wstring probeProgram()
{
    const auto self = platform::win32::programPath();
    return platform::win32::folderOf(self ? self.value() : std::wstring()) + L"\\tavio_probe.exe";
}

// Text that cannot be converted becomes a question mark, so a failure message can still be
// printed.
std::wstring wide(const std::string& utf8) { return platform::win32::wideFromUtf8(utf8).value_or(L"?"); }
std::string utf8(const std::wstring& wide) { return platform::win32::utf8FromWide(wide).value_or("?"); }

} // namespace win32test
