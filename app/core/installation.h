#pragma once
// What the desktop integration knows of this installation, and the program's
// launcher entry among the desktop's applications (the Start-menu shortcut).
#include "platform/startup_entries.h"

#include <QString>

struct Installation {
    QString programPath;       // the running program
    QString dataFolder;        // the per-user application data folder
    bool storePackage = false; // installed and updated by the store

    QString programFolder() const;
    // This process: the running program, the preferences' folder, and no
    // store package (this desktop has no store installations).
    static Installation current();
};

namespace app_link {

// The application's identity, given to the launcher entry and to notifications.
inline constexpr const char* kAppUserModelId = "Tavio.App";
// The file beside the launcher entry that records what it was written for.
inline constexpr const char* kMarkerSuffix = ".target";

// "<program>|Tavio.App|icon2".
QString markerText(const QString& program);

// Writes the launcher entry and its marker unless both are there and the
// marker names this program; so a moved program or a deleted entry is put
// right at the next start. Skipped for a store package; failures are silent
// (without a marker the next start tries again). Returns whether it wrote.
bool ensureStartMenuShortcut(platform::StartupEntries& entries, const Installation& installation);

} // namespace app_link
