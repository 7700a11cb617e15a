#pragma once
// Keep-awake through the desktop's screen-saver service on the session bus
// (org.freedesktop.ScreenSaver): Inhibit while on, UnInhibit with the same
// cookie when off. Calls are asynchronous, so a slow or missing service never
// blocks the window thread; requests made meanwhile are settled when the
// answer arrives.
#include "platform/keep_awake.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

namespace platform {

class DBusKeepAwake final : public QObject, public KeepAwake {
    Q_OBJECT
public:
    explicit DBusKeepAwake(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~DBusKeepAwake() override;

    void setOn(bool on) override;

    // The service granted the request and it has not been lifted yet.
    bool isInhibited() const { return m_cookie.has_value(); }
    // No call is on its way.
    bool isSettled() const { return !m_busy; }

signals:
    void settled();

private:
    void apply();

    QDBusConnection m_bus;
    bool m_wanted = false;
    bool m_busy = false;
    std::optional<uint> m_cookie;
};

} // namespace platform
