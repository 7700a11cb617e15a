#pragma once
// The settings section without its widgets. The page keeps nothing of its
// own but the signed-in devices: everything else is read from the session
// and the preferences whenever either changes, and what the page shows for
// a record is decided here (viewFor), so the rules can be read and tested
// in one place.
#include "models/account.h"
#include "state/optimistic_changes.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class AppState;
class AutostartControl;

class SettingsScreenState final : public QObject {
    Q_OBJECT
public:
    // What the page shows for a user's record (none while it is fetched).
    struct View {
        bool switchButton = false; // more than one hotel
        bool planRow = false;
        bool reviewsRow = false;
        // The administration pages the role opens, by their text key, in order.
        QStringList adminLinks;
        bool showOriginal = false;
        bool notifications = false;
        // The notification sections under the master switch ("chat",
        // "requests", "orders"), only while it is on.
        QStringList pushSwitches;
        bool devices = false;

        friend bool operator==(const View&, const View&) = default;
    };
    static View viewFor(const std::optional<models::Me>& me, bool notificationsPref);
    // The administration links of a role id, in order (none for roles 3 to 6).
    static QStringList adminLinksFor(qint64 roleId);
    // The master notification switch: off while the user's server switch is off.
    static bool masterValue(const models::PushPrefs& push, bool notificationsPref);
    // A phone for "android" and "ios", a computer for the desktops, a
    // generic device for anything else (exact, case-sensitive).
    static QString deviceIcon(const QString& platform);
    // A staff account carries a staff id; without one it is the hotel's own.
    static bool staffAccount(const models::Me& me) { return me.staffId.has_value(); }

    // autostart: the desktop's start-up list; null where there is none.
    SettingsScreenState(AppState& app, AutostartControl* autostart, QObject* parent = nullptr);

    View view() const;
    // None until the first answer; empty after a failed load.
    const std::optional<QList<models::AppDevice>>& devices() const { return m_devices; }
    // Raised with every new device list.
    int devicesVersion() const { return m_devicesVersion; }

    // The autostart row: shown outside a store package, where the desktop
    // has a start-up list at all.
    bool autostartShown() const;
    // Stored on while the desktop's list has the entry switched off.
    bool autostartBlocked() const;
    bool autostartValue() const;

    // The device list, when the record grants "settings"; a failure leaves
    // an empty list without a message.
    QCoro::Task<> loadDevices();
    // Ends another device's session (after the user confirmed), then loads
    // the list again; a refusal comes as failed() and the list stays.
    QCoro::Task<> endDevice(models::AppDevice device);
    // One of the user's notification switches; a refusal comes as failed()
    // (the session has already put the switch back).
    QCoro::Task<> setPush(QString key, bool on);
    // The master switch: the preference and the server's switch together;
    // when the server refuses, the preference goes back too.
    QCoro::Task<> setMaster(bool on);
    // Writes the start-up entry (lifting the desktop's switch-off); only
    // when that worked does the preference follow, else notice "autostart_failed".
    void setAutostart(bool on);

signals:
    void changed();
    void failed(std::exception_ptr error);
    void notice(const QString& key, bool error);

private:
    AppState& m_app;
    AutostartControl* m_autostart;
    std::optional<QList<models::AppDevice>> m_devices;
    int m_devicesGeneration = 0;
    int m_devicesVersion = 0;
    OptimisticChanges<QString, bool> m_master;
};
