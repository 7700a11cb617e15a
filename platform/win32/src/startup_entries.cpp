/*
 * Keeps the current user's autostart entry and Start menu shortcut for one program path, plus the
 * version in its uninstall entry. The writers first check for a store package and answer
 * ERROR_NOT_SUPPORTED there, writing nothing; the reads make no such check. Autostart rests on two
 * registry values: the run entry sets it up, and the approval value can still block it, so turning
 * it on may take both writeAutostart and approveAutostart.
 */
#include "win32/startup_entries.h"

#include "win32/app_shortcut.h"
#include "win32/program.h"
#include "win32/registry.h"
#include "win32/text.h"

#include <vector>

namespace platform::win32 {

Result<StartupEntries> StartupEntries::forThisProgram()
{
    Result<std::wstring> program = win32::programPath();
    if (!program)
        return program.status();
    return StartupEntries(std::move(program.value()), win32::storePackage());
}

StartupEntries::StartupEntries(std::wstring programPath, bool storePackage)
    : m_program(std::move(programPath)), m_storePackage(storePackage)
{
}

std::string StartupEntries::programPathUtf8() const { return utf8FromWide(m_program).value_or(std::string()); }

// The quotes keep a path with spaces together as one argument, as in "C:\My App\a.exe"
// --autostart.
std::wstring StartupEntries::runValueText(std::wstring_view program)
{
    std::wstring text = L"\"";
    text += program;
    text += L"\" --autostart";
    return text;
}

Status StartupEntries::skippedForPackage() const
{
    return Status::failure(ERROR_NOT_SUPPORTED, "left to the store package");
}

std::optional<AutostartEntry> StartupEntries::autostart() const
{
    // Any read failure counts as no entry, not just a missing value.
    if (!registry::readString(kRunKey, kEntryValueName))
        return std::nullopt;
    return AutostartEntry{true, !autostartBlocked()};
}

Status StartupEntries::writeAutostart(bool on)
{
    if (m_storePackage)
        return skippedForPackage();
    if (on)
        return registry::setString(kRunKey, kEntryValueName, runValueText(m_program));
    const Status deleted = registry::deleteValue(kRunKey, kEntryValueName);
    // An absent value is already the wanted state, so switching off twice succeeds.
    if (!deleted && deleted.code() == ERROR_FILE_NOT_FOUND)
        return {};
    return deleted;
}

bool StartupEntries::autostartBlocked() const
{
    const Result<std::vector<BYTE>> data = registry::readBinary(kStartupApprovedKey, kEntryValueName, kApprovalCapacity);
    // Bit 0 of the first byte means blocked: 0x03 blocks, 0x02 does not. A failed or empty read
    // counts as not blocked.
    return data && !data.value().empty() && (data.value().front() & 1) != 0;
}

Status StartupEntries::approveAutostart()
{
    if (m_storePackage)
        return skippedForPackage();
    if (!autostartBlocked())
        return {};
    std::vector<BYTE> approved(12, 0);
    // Bit 0 is clear in 0x02, so autostartBlocked answers false after this write.
    approved[0] = 0x02;
    return registry::setBinary(kStartupApprovedKey, kEntryValueName, approved);
}

std::string StartupEntries::shortcutPath() const
{
    return utf8FromWide(startMenuShortcutPath()).value_or(std::string());
}

Status StartupEntries::writeShortcut()
{
    if (m_storePackage)
        return skippedForPackage();
    const std::wstring shortcut = startMenuShortcutPath();
    if (shortcut.empty())
        return Status::failure(ERROR_ENVVAR_NOT_FOUND, "start menu folder");
    const Status written = writeAppShortcut(shortcut, m_program, folderOf(m_program));
    if (written)
        refreshShellIcons();
    return written;
}

Status StartupEntries::syncInstalledVersion(std::string_view version)
{
    if (m_storePackage)
        return skippedForPackage();
    const std::wstring uninstaller = folderOf(m_program) + L'\\' + kUninstallerName;
    const DWORD attributes = GetFileAttributesW(uninstaller.c_str());
    // Without an uninstaller file beside the program there is no entry to update, and that counts
    // as success.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    const std::optional<std::wstring> text = wideFromUtf8(version);
    if (!text)
        return Status::failure(ERROR_NO_UNICODE_TRANSLATION, "installed version");
    return registry::setString(kUninstallKey, kDisplayVersionName, *text);
}

} // namespace platform::win32
