#pragma once
// The desktop's start-up entries for tests: the autostart entry in memory,
// the launcher entry as a small file in a folder the test chooses (so its
// presence can be checked as on disk), the installed version recorded; each
// kind of write can be made to fail.
#include "platform/startup_entries.h"

#include <QStringList>

namespace platform {

class FakeStartupEntries final : public StartupEntries {
public:
    // shortcutFolder: where the launcher entry file goes.
    explicit FakeStartupEntries(QString shortcutFolder = {});

    std::optional<AutostartEntry> autostart() const override { return entry; }
    Status writeAutostart(const QString& program, bool on) override;
    Status approveAutostart() override;
    QString shortcutPath() const override;
    Status writeShortcut(const QString& program, const QString& workingFolder) override;
    Status writeInstalledVersion(const QString& version) override;

    std::optional<AutostartEntry> entry;
    QString autostartProgram; // program of the last autostart write
    std::optional<QString> installedVersion;
    bool failAutostart = false;
    bool failApprove = false;
    bool failShortcut = false;
    bool failVersion = false;
    // "autostart on <program>", "autostart off <program>", "approve",
    // "shortcut <program> <folder>", "version <v>", in order (failed ones too).
    QStringList calls;

private:
    QString m_folder;
};

} // namespace platform
