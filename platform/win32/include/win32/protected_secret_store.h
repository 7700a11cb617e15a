#pragma once
// Small secrets (the session token "tv_token") protected for the current
// user by the system's data protection (CryptProtectData, no UI), each kept
// in a file "<key>.protected" of the program's per-user data folder. A write
// lands whole or not at all: the new file is written beside the old one and
// moved over it. A missing entry and a failed read are told apart, so the
// caller can fall back only where it should.
#include "win32/status.h"

#include <string>
#include <string_view>

namespace platform::win32 {

inline constexpr wchar_t kProtectedFileSuffix[] = L".protected";
// No entry this store keeps comes near it; a larger file is not read.
inline constexpr unsigned long kMostProtectedBytes = 64 * 1024;

class ProtectedSecretStore {
public:
    enum class Found { Yes, Missing, Failed };
    struct ReadResult {
        Found found = Found::Missing;
        std::string value; // UTF-8, when found; an empty text is a value too
        Status error;      // when failed
    };

    // folder: the program's per-user data folder, UTF-8; created on the first write.
    static Result<ProtectedSecretStore> inFolder(std::string_view folder);
    explicit ProtectedSecretStore(std::wstring folder);

    // Keys are file names: letters, digits, "_", "-" and "." (not first).
    ReadResult read(std::string_view key) const;
    Status write(std::string_view key, std::string_view value);
    // Removing an entry that is not there succeeds.
    Status remove(std::string_view key);

    // The entry's file; "" for a key that is not a plain name.
    std::wstring filePath(std::string_view key) const;

private:
    std::wstring m_folder;
};

} // namespace platform::win32
