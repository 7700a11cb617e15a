#pragma once
// The program's entries outside its window for an installation from the
// archive, all under HKEY_CURRENT_USER: the "Tavio" value of the Run key
// that starts it at sign-in, the user's switch for it in the system's
// start-up list (StartupApproved), the Start-menu shortcut, and the
// "DisplayVersion" shown in the list of installed programs. A store package
// gets none of them: every write is then skipped and reported as not done.
#include "win32/status.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kStartupApprovedKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
inline constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tavio";
inline constexpr wchar_t kEntryValueName[] = L"Tavio";
inline constexpr wchar_t kDisplayVersionName[] = L"DisplayVersion";
inline constexpr wchar_t kUninstallerName[] = L"uninstall.exe";
// The most of the StartupApproved value that is read.
inline constexpr DWORD kApprovalCapacity = 64;

struct AutostartEntry {
    bool on = true;        // the Run value is there
    bool approved = true;  // the user has not switched it off in the start-up list
    friend bool operator==(const AutostartEntry&, const AutostartEntry&) = default;
};

class StartupEntries {
public:
    // The running program, with its package identity.
    static Result<StartupEntries> forThisProgram();
    StartupEntries(std::wstring programPath, bool storePackage);

    const std::wstring& programPath() const { return m_program; }
    // The program's path in UTF-8, as the launcher entry's marker records it.
    std::string programPathUtf8() const;
    bool storePackage() const { return m_storePackage; }

    // The Run value's text: the quoted program path and " --autostart".
    static std::wstring runValueText(std::wstring_view program);

    // The entry when the Run value is there; nothing without it.
    std::optional<AutostartEntry> autostart() const;
    // on: the Run value is written; off: deleted, a missing one counting as
    // deleted. The StartupApproved value is left as it is.
    Status writeAutostart(bool on);
    // The user switched the entry off in the start-up list: the
    // StartupApproved value reads as binary data of 1 to 64 bytes whose first
    // byte is odd. Anything else (no value, another type, a longer value, a
    // failed read) is not blocked.
    bool autostartBlocked() const;
    // Turns the user's switch back on (0x02 and 11 zero bytes), only when it
    // is off; an entry not blocked is left untouched.
    Status approveAutostart();

    // The Start-menu shortcut's path, UTF-8; "" when the folder is unknown.
    std::string shortcutPath() const;
    // Writes the shortcut to the program, started in its folder, then asks
    // the shell to refresh its icons. The folder must exist.
    Status writeShortcut();

    // Sets "DisplayVersion" to version when the installer's "uninstall.exe"
    // lies beside the program; without it nothing is written and nothing failed.
    Status syncInstalledVersion(std::string_view version);

private:
    Status skippedForPackage() const;

    std::wstring m_program;
    bool m_storePackage = false;
};

} // namespace platform::win32
