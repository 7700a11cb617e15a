#pragma once
// Opening on a freedesktop desktop: addresses through the desktop's URL
// handlers (xdg-open underneath), files shown through the file manager's
// org.freedesktop.FileManager1 service, else by opening their folder.
#include "platform/desktop_open.h"

namespace platform {

class LinuxDesktopOpen final : public DesktopOpen {
public:
    bool openUrl(const QUrl& url) override;
    bool revealFile(const QString& path) override;
};

} // namespace platform
