#pragma once
// The program's entries in the desktop outside its own window: the entry
// that starts it when the user signs in to the desktop (with the desktop's
// own switch for it, which the user may turn off in the desktop's start-up
// list), the launcher entry among the desktop's applications, and the
// installed version in the record of installed programs.
#include "platform/status.h"

#include <QString>

#include <optional>

namespace platform {

struct AutostartEntry {
    // The program wants to start with the desktop; false records the user's
    // choice to not start it (the entry stays, so the choice outlives the
    // program's own preferences).
    bool on = true;
    // The desktop's own switch for the entry; false: the user turned it off in
    // the desktop's start-up list.
    bool approved = true;

    friend bool operator==(const AutostartEntry&, const AutostartEntry&) = default;
};

class StartupEntries {
public:
    virtual ~StartupEntries() = default;

    // The autostart entry, or nothing when there is none.
    virtual std::optional<AutostartEntry> autostart() const = 0;
    // Writes the entry to start program with "--autostart" (on) or to not
    // start it (off). The desktop's switch is kept as it is.
    virtual Status writeAutostart(const QString& program, bool on) = 0;
    // Turns the desktop's switch for the entry back on.
    virtual Status approveAutostart() = 0;

    // The launcher entry's file; a marker file may lie beside it.
    virtual QString shortcutPath() const = 0;
    // Writes the launcher entry for program, started in workingFolder, with
    // the application's identity.
    virtual Status writeShortcut(const QString& program, const QString& workingFolder) = 0;

    // Records the installed version shown in the list of installed programs.
    virtual Status writeInstalledVersion(const QString& version) = 0;
};

} // namespace platform
