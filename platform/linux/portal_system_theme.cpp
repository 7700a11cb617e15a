/*
 * Keeps the desktop's dark preference in m_dark, fed from two sources on the session bus. The
 * constructor sends one Read for the starting value and subscribes to SettingChanged for later
 * ones. Both pass through unwrap and fromColorScheme before changed() is emitted. Without a bus
 * neither is set up, and the preference is never updated.
 */
#include "portal_system_theme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace platform {
namespace {
constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

// The portal wraps the value in one or two variants, depending on its version.
std::optional<uint> unwrap(QVariant v)
{
    // A 1 inside two variants takes two passes to reach; the limit of three bounds the work on
    // deeper nesting. What is left must convert to a number, else the result is none.
    for (int i = 0; i < 3 && v.canConvert<QDBusVariant>(); ++i)
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint value = v.toUInt(&ok);
    return ok ? std::optional<uint>(value) : std::nullopt;
}
} // namespace

std::optional<bool> PortalSystemTheme::fromColorScheme(std::optional<uint> value)
{
    // 1 gives true, while 0 and 2 both give false; none comes only from a missing value.
    if (!value)
        return std::nullopt;
    return *value == 1;
}

PortalSystemTheme::PortalSystemTheme(QObject* parent) : SystemTheme(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Asked without waiting: the window's first picture never waits on the
    // portal (which the bus may first have to start). The answer arrives as
    // a change.
    QDBusMessage read = QDBusMessage::createMethodCall(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                                                       QLatin1String(kPortalInterface), QStringLiteral("Read"));
    read << QLatin1String(kNamespace) << QLatin1String(kKey);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 500), this);
    // An error or a 500 ms timeout leaves m_dark untouched. With this as parent and context, an
    // answer arriving after destruction is dropped.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QVariant> reply = *w;
        if (reply.isError())
            return;
        const std::optional<bool> dark = fromColorScheme(unwrap(reply.value()));
        if (dark != m_dark) {
            m_dark = dark;
            emit changed();
        }
    });
    bus.connect(QLatin1String(kPortalService), QLatin1String(kPortalPath), QLatin1String(kPortalInterface), QStringLiteral("SettingChanged"),
                this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void PortalSystemTheme::onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value)
{
    // The portal sends this signal for other settings too, so both namespace and key must match.
    if (ns != QLatin1String(kNamespace) || key != QLatin1String(kKey))
        return;
    m_dark = fromColorScheme(unwrap(value.variant()));
    emit changed();
}

} // namespace platform
