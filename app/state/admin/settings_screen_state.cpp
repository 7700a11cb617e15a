/*
 * Derives what the settings page shows from the user's record and the stored preferences, and
 * carries out its changes. The view is computed afresh on request, so only the device list needs a
 * generation and a version here. The master switch combines two stores, the local preference and
 * the server's push switch, and setMaster() picks its path by whether the preference has to change
 * at all. The coroutines test a QPointer to this object after a wait before they touch it again.
 */
#include "state/admin/settings_screen_state.h"

#include "base/async.h"
#include "core/app_settings.h"
#include "models/coerce.h"
#include "state/app_state.h"
#include "state/autostart_control.h"

#include <QPointer>

using models::AppDevice;
using models::Json;

AutostartControl* AutostartControl::I = nullptr;

namespace {

constexpr qint64 kOwnerRole = 1;
constexpr qint64 kReceptionRole = 2;
const QString kMasterKey = QStringLiteral("notifications");

// Built outside the coroutine: GCC 12 cannot take braced JSON inside a
// coroutine's frame.
Json endBody(qint64 id) { return Json{{"id", id}}; }

} // namespace

// The master switch has no field here: the callbacks read and write the preference in the settings
// directly, and ignore the key because there is only one switch. They capture app and not this.
SettingsScreenState::SettingsScreenState(AppState& app, AutostartControl* autostart, QObject* parent)
    : QObject(parent), m_app(app), m_autostart(autostart),
      m_master(
          changes::WhileBusy::KeepNewest, [&app](const QString&) { return std::optional<bool>(app.settings().notifications()); },
          [&app](const QString&, const bool& on) { app.settings().setNotifications(on); })
{
}

QStringList SettingsScreenState::adminLinksFor(qint64 roleId)
{
    if (roleId == kOwnerRole)
        return {QStringLiteral("web_settings"), QStringLiteral("web_buttons"), QStringLiteral("web_rooms"),
                QStringLiteral("web_services"), QStringLiteral("web_staff"),   QStringLiteral("web_objects"),
                QStringLiteral("web_support")};
    if (roleId == kReceptionRole)
        return {QStringLiteral("web_rooms"), QStringLiteral("web_services"), QStringLiteral("web_support")};
    return {};
}

bool SettingsScreenState::masterValue(const models::PushPrefs& push, bool notificationsPref)
{
    // Both must be on: with push.on true and the preference false the master shows off, and
    // viewFor() then lists no switches under it.
    return push.on && notificationsPref;
}

SettingsScreenState::View SettingsScreenState::viewFor(const std::optional<models::Me>& me, bool notificationsPref)
{
    View v;
    // Without a record every flag stays false and both lists stay empty, the notifications card
    // included.
    if (!me)
        return v;
    // One hotel leaves nothing to switch to; the button appears from two.
    v.switchButton = me->objects.size() > 1;
    v.planRow = me->has(QStringLiteral("plan"));
    v.reviewsRow = me->has(QStringLiteral("reviews"));
    v.adminLinks = adminLinksFor(me->roleId);
    v.showOriginal = me->has(QStringLiteral("chats"));
    v.notifications = true;
    if (masterValue(me->push, notificationsPref)) {
        if (me->has(QStringLiteral("chats")))
            v.pushSwitches << QStringLiteral("chat");
        if (me->has(QStringLiteral("requests")))
            v.pushSwitches << QStringLiteral("requests");
        if (me->has(QStringLiteral("orders")))
            v.pushSwitches << QStringLiteral("orders");
    }
    // The list is fetched only with "settings": an owner without it would
    // wait for a list that never comes, so the card is left out.
    v.devices = me->roleId == kOwnerRole && me->has(QStringLiteral("settings"));
    return v;
}

QString SettingsScreenState::deviceIcon(const QString& platform)
{
    if (platform == QLatin1String("android") || platform == QLatin1String("ios"))
        return QStringLiteral("smartphone");
    if (platform == QLatin1String("windows") || platform == QLatin1String("macos") ||
        platform == QLatin1String("linux"))
        return QStringLiteral("computer");
    return QStringLiteral("devices");
}

SettingsScreenState::View SettingsScreenState::view() const
{
    return viewFor(m_app.me(), m_app.settings().notifications());
}

bool SettingsScreenState::autostartShown() const { return m_autostart && !m_autostart->storePackage(); }

bool SettingsScreenState::autostartBlocked() const
{
    // Counts only while the preference is on. Stored on and blocked by the desktop, this is true
    // and autostartValue() false; stored off, both are false.
    return m_autostart && m_app.settings().autostart() && m_autostart->autostartBlockedByWindows();
}

bool SettingsScreenState::autostartValue() const { return m_app.settings().autostart() && !autostartBlocked(); }

QCoro::Task<> SettingsScreenState::loadDevices()
{
    QPointer<SettingsScreenState> self(this);
    // Without the grant nothing is asked and the generation stays, so m_devices keeps what it
    // held.
    if (!m_app.me() || !m_app.me()->has(QStringLiteral("settings")))
        co_return;
    // Numbers this load. If load 1 is still waiting when load 2 begins, the counter reads 2, and
    // the late answer of load 1 fails the comparison below and is dropped, whichever comes first.
    const int g = ++m_devicesGeneration;
    QList<AppDevice> list;
    try {
        const QString action = QStringLiteral("devices");
        const Json answer = co_await m_app.api().act(action);
        list = models::recordList<AppDevice>(models::member(answer, "devices"));
    } catch (...) {
        // The card stays empty: the list is a convenience, not worth a message.
        list.clear();
    }
    if (!self || g != m_devicesGeneration)
        co_return;
    // Set after a failure too, so the optional then holds an empty list, which differs from the
    // none that means no answer yet.
    m_devices = std::move(list);
    ++m_devicesVersion;
    emit changed();
}

QCoro::Task<> SettingsScreenState::endDevice(AppDevice device)
{
    QPointer<SettingsScreenState> self(this);
    try {
        const QString action = QStringLiteral("device_end");
        Json body = endBody(device.id);
        co_await m_app.api().act(action, std::move(body));
    } catch (...) {
        if (self)
            emit failed(std::current_exception());
        co_return;
    }
    // loadDevices() is a member call, so the object must still exist. If that reload fails, the
    // session has ended all the same and the list becomes empty.
    if (!self)
        co_return;
    co_await loadDevices();
}

QCoro::Task<> SettingsScreenState::setPush(QString key, bool on)
{
    QPointer<SettingsScreenState> self(this);
    try {
        co_await m_app.setPushPref(key, on);
    } catch (...) {
        if (self)
            emit failed(std::current_exception());
    }
}

QCoro::Task<> SettingsScreenState::setMaster(bool on)
{
    QPointer<SettingsScreenState> self(this);
    // Asked only when switching on, and not awaited, so an unanswered question does not hold up
    // the save.
    const auto askPermission = [this, on] {
        if (on)
            async::spawn(m_app.notifier().requestPermission(), QStringLiteral("notification permission"));
    };
    // Example: the preference is on and the server's switch off, so the master shows off.
    // Switching it on finds the preference already equal, and only the server has to be told.
    if (m_app.settings().notifications() == on) {
        // Only the server's switch differs (it was off): nothing of ours to put back.
        QCoro::Task<> sending = setPush(QStringLiteral("on"), on);
        // A QCoro task starts running when it is called, so setPush() has already run up to its
        // first wait before the question is asked.
        askPermission();
        co_await std::move(sending);
        co_return;
    }
    // Holds the session through a QPointer because the send may start later, after a change
    // already on its way; with the session gone it sends nothing.
    OptimisticChanges<QString, bool>::Send send = [app = QPointer<AppState>(&m_app), on]() -> QCoro::Task<void> {
        const QString key = QStringLiteral("on");
        if (app)
            co_await app->setPushPref(key, on);
    };
    // The preference is written and the switch sent before the question
    // about permission, as the user flipped them together.
    QCoro::Task<changes::Result> change = m_master.change(kMasterKey, on, std::move(send));
    askPermission();
    const changes::Result r = co_await std::move(change);
    if (self && r.failed())
        emit failed(r.error);
}

void SettingsScreenState::setAutostart(bool on)
{
    // Also guarantees that m_autostart is not null below.
    if (!autostartShown())
        return;
    if (m_autostart->setAutostart(on, true)) {
        // Stored only after the desktop accepted the entry, so a failure leaves the earlier
        // preference in place.
        m_app.settings().setAutostart(on);
        m_app.settings().setAutostartInitialized();
    } else {
        emit notice(QStringLiteral("autostart_failed"), true);
    }
    // Either way the switch shows what the preference and the desktop now say.
    emit changed();
}
