#pragma once
// The start-up entries on a freedesktop desktop:
// - autostart: "<config>/autostart/tavio.desktop", started with "--autostart";
//   "Hidden=true" records the user's "do not start" (the file stays, so the
//   choice survives the program's preferences), and the desktop's own switch
//   in its start-up list is "X-GNOME-Autostart-enabled";
// - the launcher entry "tavio.desktop" in the user's applications folder;
// - the installed version in a small record file of the application data
//   folder ("uninstall_entry.json"), where the list of installed programs of
//   an archive installation is kept on this desktop.
// Files are written whole and atomically.
#include "platform/startup_entries.h"

#include <QByteArray>

namespace platform {

namespace xdg {

inline constexpr const char* kEntryFileName = "tavio.desktop";
inline constexpr const char* kInstalledRecordFileName = "uninstall_entry.json";

// One argument of an "Exec" value: quoted, with the characters the quoting
// reserves escaped, "%" doubled, then escaped as a desktop-entry string.
// Nothing when the text holds a control character (a line break would end
// the entry's line).
std::optional<QString> execArgument(const QString& text);
// A desktop-entry string value ("\" doubled); nothing for control characters.
std::optional<QString> stringValue(const QString& text);

// The autostart entry's text; nothing when the program's path cannot be written.
std::optional<QByteArray> autostartEntryText(const QString& program, const AutostartEntry& entry);
// The state an autostart entry's text records.
AutostartEntry parseAutostartEntry(const QByteArray& text);
// text with key set to value in its "[Desktop Entry]" group (replaced where
// it stands, else added to the group); every other line stays as it was.
QByteArray withKey(const QByteArray& text, const QByteArray& key, const QByteArray& value);
// The launcher entry's text; nothing when a path cannot be written.
std::optional<QByteArray> shortcutEntryText(const QString& program, const QString& workingFolder);

} // namespace xdg

class XdgStartupEntries final : public StartupEntries {
public:
    struct Folders {
        QString autostart;    // "<config>/autostart"
        QString applications; // the user's applications folder
        QString data;         // the application data folder
        // The folders of this user's desktop.
        static Folders user(const QString& dataFolder);
    };

    explicit XdgStartupEntries(Folders folders);

    std::optional<AutostartEntry> autostart() const override;
    Status writeAutostart(const QString& program, bool on) override;
    Status approveAutostart() override;
    QString shortcutPath() const override;
    Status writeShortcut(const QString& program, const QString& workingFolder) override;
    Status writeInstalledVersion(const QString& version) override;

    QString autostartPath() const;
    QString installedRecordPath() const;

private:
    Status writeAutostartFile(const QString& program, const AutostartEntry& entry);

    Folders m_folders;
};

} // namespace platform
