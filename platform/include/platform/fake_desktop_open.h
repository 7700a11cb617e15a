#pragma once
// Records what would have been opened, for tests; answers as told.
#include "platform/desktop_open.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace platform {

class FakeDesktopOpen final : public DesktopOpen {
public:
    bool openUrl(const QUrl& url) override;
    bool revealFile(const QString& path) override;

    // Every request in order, refused ones included.
    const QList<QUrl>& opened() const { return m_opened; }
    const QList<QString>& revealed() const { return m_revealed; }
    // What the desktop answers from now on (true at first).
    void setAccepts(bool accepts) { m_accepts = accepts; }
    void clear();

private:
    QList<QUrl> m_opened;
    QList<QString> m_revealed;
    bool m_accepts = true;
};

// Installs a FakeDesktopOpen as DesktopOpen::current() for the scope of a test.
class ScopedFakeDesktopOpen {
public:
    ScopedFakeDesktopOpen() { DesktopOpen::install(&fake); }
    ~ScopedFakeDesktopOpen() { DesktopOpen::install(nullptr); }
    FakeDesktopOpen fake;
};

} // namespace platform
