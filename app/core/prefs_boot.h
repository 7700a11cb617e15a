#pragma once
// Opening the preferences at start-up. The program must start whatever state
// the file is in: a file that no longer parses is moved aside (to
// "preferences.json.bad", replacing an older one) and the user starts over
// with defaults; a file that merely could not be read this time (rights, a
// read error) is left exactly as it is for the next start; and when nothing
// can be opened the run goes on with defaults held in memory.
#include "core/prefs_store.h"

#include <QString>

#include <memory>

namespace prefs_boot {

// The per-user application data folder the preferences live in.
QString preferencesFolder();

// Never fails: the store in preferencesFolder(), or an in-memory one.
std::shared_ptr<PrefsStore> openPreferences();
std::shared_ptr<PrefsStore> openPreferences(const QString& folder);

struct Quarantine {
    bool moved = false; // a preferences file was moved aside
    QString error;      // why the move failed; empty on success
    bool ok() const { return error.isEmpty(); }
};

// Moves "<folder>/preferences.json" to "<folder>/preferences.json.bad",
// replacing an older ".bad" file, so only the latest unreadable file remains.
// Nothing changes when there is no preferences file.
Quarantine quarantinePreferencesFile(const QString& folder);

} // namespace prefs_boot
