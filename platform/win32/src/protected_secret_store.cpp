/*
 * Turns a key into a file path and moves small values between memory and that file, encrypted on
 * the way out and decrypted on the way in. Every public operation goes through filePath first, and
 * an empty path from it ends the operation as an invalid name. A write makes the folder, seals the
 * value, fills a temporary file and renames it; a read checks the size, loads the bytes and
 * unseals them. The object holds nothing but the folder, so each call works from what is on disk
 * at that moment.
 */
#include "win32/protected_secret_store.h"

#include "win32/handle.h"
#include "win32/program.h"
#include "win32/text.h"

#include <windows.h>
#include <dpapi.h>

#include <atomic>
#include <vector>

namespace platform::win32 {

namespace {

// Keeps a key inside the store's folder: separators and colons are not in the allowed set, and
// refusing a leading dot rules out "." and "..".
bool plainName(std::string_view key)
{
    if (key.empty() || key.size() > 64 || key.front() == '.')
        return false;
    for (const char c : key) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                             c == '-' || c == '.';
        if (!allowed)
            return false;
    }
    return true;
}

bool isFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so the directory bit alone would also look set for
    // a path that does not exist.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Works upwards first, then creates on the way back. For "C:\a\b" it recurses to "C:\a", whose
// parent "C:" ends in a colon and stops the climb.
Status createFolders(const std::wstring& folder)
{
    if (folder.empty() || isFolder(folder))
        return {};
    const std::wstring parent = folderOf(folder);
    if (!parent.empty() && parent != folder && parent.back() != L':') {
        const Status made = createFolders(parent);
        if (!made)
            return made;
    }
    // Another process may create the folder between the check above and this call, so an existing
    // one counts as done.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return Status::failure(GetLastError(), "create data folder");
    return {};
}

// Frees a blob the data protection calls allocated, wiping it first when it
// held the plaintext.
class LocalBlob {
public:
    explicit LocalBlob(bool secret) : m_secret(secret) {}
    // A copy would free the same memory a second time.
    LocalBlob(const LocalBlob&) = delete;
    LocalBlob& operator=(const LocalBlob&) = delete;
    ~LocalBlob()
    {
        if (!blob.pbData)
            return;
        // The wipe must come before LocalFree, while the memory still belongs to this object.
        if (m_secret)
            SecureZeroMemory(blob.pbData, blob.cbData);
        LocalFree(blob.pbData);
    }
    DATA_BLOB blob{};

private:
    bool m_secret;
};

// CREATE_NEW refuses a name already in use, so an existing file is never overwritten here.
Status writeWholeFile(const std::wstring& path, const BYTE* data, DWORD size)
{
    Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return Status::failure(GetLastError(), "create token file");
    DWORD written = 0;
    // A short write that left no error code is reported as ERROR_WRITE_FAULT, so the failure does
    // not carry code 0.
    if (size > 0 && (!WriteFile(file.get(), data, size, &written, nullptr) || written != size))
        return Status::failure(written != size && GetLastError() == ERROR_SUCCESS ? ERROR_WRITE_FAULT : GetLastError(),
                               "write token file");
    // The bytes are forced to disk before the caller renames the file over the old entry.
    if (!FlushFileBuffers(file.get()))
        return Status::failure(GetLastError(), "flush token file");
    if (!file.close())
        return Status::failure(GetLastError(), "close token file");
    return {};
}

// The process id and a counter keep concurrent writes apart: the first write of "tv_token" in
// process 1234 uses "tv_token.protected.tmp-1234-1". Staying in the same folder keeps the later
// move a plain rename on one volume.
std::wstring temporaryPathBeside(const std::wstring& path)
{
    static std::atomic<unsigned> counter{0};
    return path + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L'-' + std::to_wstring(++counter);
}

} // namespace

Result<ProtectedSecretStore> ProtectedSecretStore::inFolder(std::string_view folder)
{
    std::optional<std::wstring> wide = wideFromUtf8(folder);
    if (!wide || wide->empty())
        return Status::failure(ERROR_INVALID_NAME, "data folder");
    return ProtectedSecretStore(std::move(*wide));
}

ProtectedSecretStore::ProtectedSecretStore(std::wstring folder) : m_folder(std::move(folder))
{
    // Stops at three characters so that "C:\" keeps its separator; "C:" alone would mean the
    // current folder of that drive.
    while (m_folder.size() > 3 && (m_folder.back() == L'\\' || m_folder.back() == L'/'))
        m_folder.pop_back();
}

std::wstring ProtectedSecretStore::filePath(std::string_view key) const
{
    if (!plainName(key))
        return {};
    // Widening char by char is correct only because plainName lets nothing but ASCII through.
    return m_folder + L'\\' + std::wstring(key.begin(), key.end()) + kProtectedFileSuffix;
}

ProtectedSecretStore::ReadResult ProtectedSecretStore::read(std::string_view key) const
{
    ReadResult result;
    const std::wstring path = filePath(key);
    if (path.empty()) {
        result.found = Found::Failed;
        result.error = Status::failure(ERROR_INVALID_NAME, "token key");
        return result;
    }
    const auto fail = [&result](DWORD code, const char* what) {
        result.found = Found::Failed;
        result.error = Status::failure(code, what);
        return result;
    };

    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        // A missing path counts too, since the folder does not exist before the first write.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            result.found = Found::Missing;
            return result;
        }
        return fail(error, "open token file");
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size))
        return fail(GetLastError(), "token file size");
    // Checked before the buffer is allocated, and it also keeps the later casts to DWORD from
    // cutting the size.
    if (size.QuadPart > static_cast<LONGLONG>(kMostProtectedBytes))
        return fail(ERROR_FILE_TOO_LARGE, "token file size");
    std::vector<BYTE> sealed(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    if (!sealed.empty() && (!ReadFile(file.get(), sealed.data(), static_cast<DWORD>(sealed.size()), &got, nullptr) ||
                            got != sealed.size()))
        return fail(got != sealed.size() && GetLastError() == ERROR_SUCCESS ? ERROR_READ_FAULT : GetLastError(),
                    "read token file");
    // While open, this handle makes the system refuse to replace or delete the file, so it is
    // closed before the decryption.
    file.close();

    DATA_BLOB in{static_cast<DWORD>(sealed.size()), sealed.data()};
    LocalBlob plain(true);
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain.blob))
        return fail(GetLastError(), "unprotect token");
    // The length comes from the blob, so zero bytes inside the value survive. This copy belongs to
    // the caller; the blob's own plaintext is wiped when plain ends.
    result.value.assign(reinterpret_cast<const char*>(plain.blob.pbData), plain.blob.cbData);
    result.found = Found::Yes;
    return result;
}

Status ProtectedSecretStore::write(std::string_view key, std::string_view value)
{
    const std::wstring path = filePath(key);
    if (path.empty())
        return Status::failure(ERROR_INVALID_NAME, "token key");
    // Half of the read limit, 32768 bytes, leaves as much again for what the encryption adds, so
    // that read does not refuse the file as too large.
    if (value.size() > kMostProtectedBytes / 2)
        return Status::failure(ERROR_FILE_TOO_LARGE, "token size");
    const Status folder = createFolders(m_folder);
    if (!folder)
        return folder;

    // The value is read in place: no copy of the plaintext is made here.
    DATA_BLOB in{static_cast<DWORD>(value.size()), reinterpret_cast<BYTE*>(const_cast<char*>(value.data()))};
    LocalBlob sealed(false);
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed.blob))
        return Status::failure(GetLastError(), "protect token");

    const std::wstring temporary = temporaryPathBeside(path);
    const Status written = writeWholeFile(temporary, sealed.blob.pbData, sealed.blob.cbData);
    if (!written) {
        // The handle was closed when writeWholeFile returned, so its exclusive open no longer
        // blocks this delete.
        DeleteFileW(temporary.c_str());
        return written;
    }
    // Until this rename the old entry stays untouched, and a failure leaves it in place.
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Saved first, because DeleteFileW may overwrite the thread's error code.
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        return Status::failure(error, "replace token file");
    }
    return {};
}

Status ProtectedSecretStore::remove(std::string_view key)
{
    const std::wstring path = filePath(key);
    if (path.empty())
        return Status::failure(ERROR_INVALID_NAME, "token key");
    if (!DeleteFileW(path.c_str())) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return {};
        return Status::failure(error, "delete token file");
    }
    return {};
}

} // namespace platform::win32
