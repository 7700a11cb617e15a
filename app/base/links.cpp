/*
 * Hands a link's text to the desktop only after its scheme passes a fixed list; a refusal and a
 * standard exception both come back as false.
 */
#include "base/links.h"

#include "platform/desktop_open.h"

#include <QDebug>

#include <exception>

namespace links {

bool isSafeExternal(const QUrl& address)
{
    if (!address.isValid())
        return false;
    const QString scheme = address.scheme().toLower();
    // A web address without a host is turned away; mailto and tel addresses have none to check.
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        return !address.host().isEmpty();
    return scheme == QLatin1String("mailto") || scheme == QLatin1String("tel");
}

QCoro::Task<bool> openExternal(QString text)
{
    const QUrl address(text.trimmed());
    if (!address.isValid() || !isSafeExternal(address))
        co_return false;
    try {
        co_return platform::DesktopOpen::current().openUrl(address);
    } catch (const std::exception& e) {
        qDebug().noquote() << "open link failed:" << e.what();
        co_return false;
    }
}

} // namespace links
