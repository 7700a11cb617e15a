#pragma once
// Hands addresses and files to the desktop: the default browser, mail or
// telephony handler for an address, the file manager for a file's folder.
// Tests install a recording fake, so no test ever launches a program.
//
// The application decides what may be opened (safe schemes, dangerous files);
// an implementation only carries the decision out.
#include <QString>
#include <QUrl>

namespace platform {

class DesktopOpen {
public:
    virtual ~DesktopOpen() = default;

    // Opens an address (or a local file's address) with the program the
    // desktop associates with it. Returns whether the desktop accepted it.
    virtual bool openUrl(const QUrl& url) = 0;
    // Shows the folder that holds the file, with the file selected where the
    // file manager can do that. Never opens or runs the file itself.
    // Returns whether the desktop accepted it.
    virtual bool revealFile(const QString& path) = 0;

    // The implementation in effect: the one installed by the composition root,
    // else one that opens nothing (a program without a desktop session).
    static DesktopOpen& current();
    // Installs an implementation; nullptr goes back to opening nothing. The
    // caller keeps ownership.
    static void install(DesktopOpen* open);
};

// Opens nothing and says so.
class NoDesktopOpen final : public DesktopOpen {
public:
    bool openUrl(const QUrl&) override { return false; }
    bool revealFile(const QString&) override { return false; }
};

} // namespace platform
