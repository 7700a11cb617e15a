#pragma once
// What the settings need of the desktop's list of start-up programs: the
// desktop shell answers it (it stands above the session, so the settings
// reach it through this face). None in a run without a desktop shell.
class AutostartControl {
public:
    // The one of the running program (set by the start-up); may be null.
    static AutostartControl* I;

    virtual ~AutostartControl() = default;
    // Installed as a store package: the store starts the program, there is
    // no entry of ours to switch.
    virtual bool storePackage() const = 0;
    // Whether the user turned the entry off in the desktop's own start-up list.
    virtual bool autostartBlockedByWindows() const = 0;
    // Writes or removes the entry; with approve, switching on also lifts a
    // switch-off in the desktop's list. True when the entry now says what
    // was asked.
    virtual bool setAutostart(bool on, bool approve) = 0;
};
