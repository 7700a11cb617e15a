#include "keep_awake_dbus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>

namespace platform {
namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

} // namespace

DBusKeepAwake::DBusKeepAwake(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus)) {}

DBusKeepAwake::~DBusKeepAwake()
{
    // The service also drops our request when our bus connection closes, but
    // say so while we can.
    if (m_cookie && m_bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
        call << *m_cookie;
        m_bus.send(call);
    }
}

void DBusKeepAwake::setOn(bool on)
{
    m_wanted = on;
    apply();
}

void DBusKeepAwake::apply()
{
    if (m_busy)
        return; // settled when the call on its way comes back
    if (m_wanted == m_cookie.has_value()) {
        emit settled();
        return;
    }
    if (!m_bus.isConnected()) {
        qDebug().noquote() << "keep awake failed: no session bus";
        m_wanted = false;
        emit settled();
        return;
    }

    QDBusMessage call;
    const bool inhibit = m_wanted;
    if (inhibit) {
        call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
        call << QStringLiteral("Tavio") << QStringLiteral("Keeping the display on for new requests");
    } else {
        call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
        call << *m_cookie;
        // Lifted as far as we are concerned, whatever the service answers.
        m_cookie.reset();
    }
    m_busy = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, inhibit](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        m_busy = false;
        if (inhibit) {
            QDBusPendingReply<uint> reply = *w;
            if (reply.isError()) {
                qDebug().noquote() << "keep awake failed:" << reply.error().message();
                // Not retried on its own: the next request tries again.
                m_wanted = false;
            } else {
                m_cookie = reply.value();
            }
        } else {
            QDBusPendingReply<> reply = *w;
            if (reply.isError())
                qDebug().noquote() << "keep awake release failed:" << reply.error().message();
        }
        apply();
    });
}

} // namespace platform
