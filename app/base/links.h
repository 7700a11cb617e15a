#pragma once
// Links the user follows out of the program: the system's browser, mail
// program or telephony handler, and only for kinds of address that cannot
// run anything here (no script, file or custom-handler addresses).
#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace links {

// https and http with a host, mailto and tel; nothing else.
bool isSafeExternal(const QUrl& address);

// Trims and parses the text, and hands a safe address to the desktop
// (platform::DesktopOpen). Whether the desktop took it; false for text that
// does not parse, an unsafe address or a desktop that refused. Never raises.
QCoro::Task<bool> openExternal(QString text);

} // namespace links
