#include "state/app_state.h"

#include "core/async.h"
#include "core/hotel_time.h"
#include "l10n/l10n.h"
#include "models/coerce.h"

#include <QCoroSignal>
#include <QDebug>
#include <QHostInfo>
#include <QPointer>

#include <exception>
#include <memory>

using models::Json;
using models::Me;

// Lets a hotel switch wait for the one before it: each is sent only once the
// previous answer has been applied, so the hotel on screen is always the one
// the server switched to last.
class SwitchGate final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void opened();
};

namespace {

// The switches of the server action "push".
bool isPushKey(const QString& key)
{
    return key == QLatin1String("on") || key == QLatin1String("chat") || key == QLatin1String("requests") ||
           key == QLatin1String("orders");
}

bool pushValue(const models::PushPrefs& push, const QString& key)
{
    if (key == QLatin1String("on"))
        return push.on;
    if (key == QLatin1String("chat"))
        return push.chat;
    if (key == QLatin1String("requests"))
        return push.requests;
    return push.orders;
}

// A record the session can run on: the server names a live session.
Me readRecord(const Json& answer)
{
    Me me = Me::fromJson(answer);
    if (me.session == 0)
        throw ApiException(0, QStringLiteral("bad_response"));
    return me;
}

QCoro::Task<> discardAnswer(QCoro::Task<Json> call)
{
    co_await std::move(call);
}

// The server forgets the old token; on a client of its own, so that closing
// it cannot disturb the next session's requests. Best effort.
QCoro::Task<> sendLogout(QString origin, QString token)
{
    auto api = std::make_unique<Api>(origin);
    api->setToken(token);
    try {
        co_await api->act(QStringLiteral("logout"), Json::object(), Json::object(), AppState::kLogoutTimeoutMs);
    } catch (...) {
        // Signing out never fails for the user.
    }
    api->close();
}

} // namespace

AppState* AppState::I = nullptr;

QString authStatusText(AuthStatus status)
{
    switch (status) {
    case AuthStatus::booting: return QStringLiteral("AuthStatus.booting");
    case AuthStatus::loggedOut: return QStringLiteral("AuthStatus.loggedOut");
    case AuthStatus::loggedIn: return QStringLiteral("AuthStatus.loggedIn");
    }
    return {};
}

AppState::AppState(AppSettings& settings, TokenStore& tokenStore, QString serviceOrigin, QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_tokenStore(tokenStore),
      m_serviceOrigin(std::move(serviceOrigin)),
      m_api(new Api(m_serviceOrigin, this)),
      m_realtime(new Realtime(m_serviceOrigin, this)),
      m_switchGate(new SwitchGate(this))
{
    connect(&m_settings, &AppSettings::languageChanged, this, &AppState::changed);
    m_api->setUnauthorizedHandler([this](const QString&) { onUnauthorized(); });
    m_realtime->setOnRefused([this] { onRefused(); });
}

AppState::~AppState()
{
    dispose();
    if (I == this)
        I = nullptr;
}

// --- Derived values ------------------------------------------------------------

QString AppState::language() const
{
    const QString chosen = m_settings.language();
    if (!chosen.isEmpty())
        return chosen;
    return L10n::systemLanguage();
}

QString AppState::deviceName()
{
    const QString host = QHostInfo::localHostName().trimmed();
    const QString system = QStringLiteral("Linux");
    return host.isEmpty() ? system : system + QStringLiteral(" · ") + host;
}

std::int64_t AppState::startRetryDelay(int n)
{
    const int step = std::clamp(n, 0, 4);
    return std::min<std::int64_t>(std::int64_t(2) << step, 30) * 1000;
}

std::int64_t AppState::refusedCheckDelay(int n)
{
    const int step = std::clamp(n, 0, 6);
    return std::min<std::int64_t>(std::int64_t(1) << step, 60) * 1000;
}

void AppState::setStatus(AuthStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged(status);
}

void AppState::setMe(std::optional<Me> me)
{
    m_me = std::move(me);
    HotelTime::setZone(m_me ? m_me->company.timezone : QString());
}

// --- Boot and the start ---------------------------------------------------------

QCoro::Task<> AppState::boot()
{
    if (m_booted || m_disposed)
        co_return;
    m_booted = true;
    QPointer<AppState> self = this;

    subscribeNotifierTaps();
    try {
        co_await initNotifier();
    } catch (const std::exception& e) {
        qDebug().noquote() << "notifications init failed:" << e.what();
    }
    if (!self || m_disposed)
        co_return;
    try {
        co_await initPushService();
    } catch (const std::exception& e) {
        qDebug().noquote() << "push init failed:" << e.what();
    }
    if (!self || m_disposed)
        co_return;

    std::optional<QString> token;
    try {
        token = co_await m_tokenStore.read();
    } catch (...) {
        token.reset(); // an unreadable store counts as no token
    }
    if (!self || m_disposed)
        co_return;
    if (!token) {
        setStatus(AuthStatus::loggedOut);
        emit changed();
        co_return;
    }
    m_api->setToken(token);
    // Signed in at once: the shell shows while the user's record is fetched.
    setStatus(AuthStatus::loggedIn);
    emit changed();
    co_await tryStart();
    if (!self)
        co_return;
    emit changed();
}

QCoro::Task<> AppState::tryStart()
{
    if (m_startInFlight || !m_api->token() || m_disposed)
        co_return;
    QPointer<AppState> self = this;
    m_startInFlight = true;
    m_startRetry.stop();
    const quint64 generation = m_generation;

    bool unauthorized = false;
    try {
        Json query = Json::object();
        query["version"] = kClientVersion;
        const Json answer = co_await m_api->act(QStringLiteral("me"), std::nullopt, query, kStartTimeoutMs);
        if (!self)
            co_return;
        // The session ended or changed hotel meanwhile, or a reload of the
        // record started it: this answer is not wanted any more.
        if (generation != m_generation || !starting()) {
            m_startInFlight = false;
            co_return;
        }
        startSession(readRecord(answer));
        m_startAttempts = 0;
        if (m_settings.notifications())
            requestNotificationPermission();
        m_startInFlight = false;
        co_return;
    } catch (const ApiException& e) {
        if (!self)
            co_return;
        unauthorized = e.code() == 401;
    } catch (...) {
        if (!self)
            co_return;
    }
    m_startInFlight = false;
    if (generation != m_generation || m_disposed)
        co_return;
    if (unauthorized) {
        if (m_status == AuthStatus::loggedIn && !m_loggingOut)
            endSession();
        co_return;
    }
    scheduleStartRetry();
}

void AppState::scheduleStartRetry()
{
    m_startRetry.stop();
    const int n = m_startAttempts++;
    m_startRetry.start(startRetryDelay(n),
                       [this] { async::spawn(runScheduledStart(), QStringLiteral("session start")); });
}

QCoro::Task<> AppState::runScheduledStart()
{
    QPointer<AppState> self = this;
    co_await tryStart();
    if (self)
        emit changed();
}

QCoro::Task<> AppState::retryStartNow()
{
    if (!starting() || m_startInFlight || m_disposed)
        co_return;
    QPointer<AppState> self = this;
    m_startAttempts = 0;
    emit changed();
    co_await tryStart();
    if (self)
        emit changed();
}

void AppState::startSession(Me me)
{
    if (me.session == 0)
        throw ApiException(0, QStringLiteral("bad_response"));
    const bool languageDiffers = me.lang != language();
    setMe(std::move(me));
    setStatus(AuthStatus::loggedIn);
    m_refusedAttempts = 0;
    m_startRetry.stop();
    resetData();
    connectRealtime();
    startLiveData();
    registerPush();
    if (languageDiffers)
        sendLanguage();
}

void AppState::resetData()
{
    rebuildChatList();
    resetLiveData();
}

void AppState::connectRealtime()
{
    QObject::disconnect(m_eventSubscription);
    QObject::disconnect(m_reconnectSubscription);
    m_eventSubscription = connect(m_realtime, &Realtime::stream, this, &AppState::onEvent);
    m_reconnectSubscription = connect(m_realtime, &Realtime::reconnects, this, &AppState::onReconnect);
    const std::optional<QString> token = m_api->token();
    if (token && m_me)
        m_realtime->connect(m_me->has(QStringLiteral("chats")), m_me->company.id, *token, m_me->wsUrl);
}

// --- Sign-in and the end of a session -------------------------------------------

QCoro::Task<> AppState::login(QString email, QString password)
{
    QPointer<AppState> self = this;
    m_api->setToken(std::nullopt);
    Json body = Json::object();
    body["email"] = email.trimmed().toStdString();
    body["password"] = password.toStdString();
    // The service knows its desktop clients by this value; this build speaks
    // the same protocol.
    body["platform"] = "windows";
    body["device"] = deviceName().toStdString();
    body["version"] = kClientVersion;
    body["lang"] = language().toStdString();
    const Json answer = co_await m_api->act(QStringLiteral("login"), body);
    if (!self || m_disposed)
        co_return;

    // The whole answer is checked before anything is kept: an answer without a
    // token or a live session leaves the user signed out with a message,
    // rather than signed in to a session that cannot start.
    const std::optional<QString> token = models::asStr(models::member(answer, "token"));
    if (!token || token->isEmpty())
        throw ApiException(0, QStringLiteral("bad_response"));
    Me me = readRecord(answer);

    m_api->setToken(token);
    co_await m_tokenStore.write(*token);
    if (!self || m_disposed)
        co_return;
    setStatus(AuthStatus::loggedIn);
    startSession(std::move(me));
    emit changed();
    requestNotificationPermission();
    flushPendingOpen();
}

void AppState::endSession()
{
    ++m_generation;
    m_startRetry.stop();
    m_startAttempts = 0;
    m_refusedCheck.stop();
    m_recheckFor.reset();
    forgetPushRegistration();
    dropPendingOpen();
    m_realtime->disconnect();
    QObject::disconnect(m_eventSubscription);
    QObject::disconnect(m_reconnectSubscription);
    async::spawn(m_tokenStore.clear(), QStringLiteral("token clear"));
    m_api->setToken(std::nullopt);
    setMe(std::nullopt);
    disposeChatList();
    stopLiveData();
    setStatus(AuthStatus::loggedOut);
    cancelAllNotifications();
    clearEmbeddedSessions();
    emit popToRootRequested();
    emit changed();
}

void AppState::onUnauthorized()
{
    if (m_status == AuthStatus::loggedIn && !m_loggingOut && !m_disposed)
        endSession();
}

QCoro::Task<> AppState::logout()
{
    if (m_loggingOut || m_disposed)
        co_return;
    m_loggingOut = true;
    const std::optional<QString> token = m_api->token();
    try {
        endSession();
        if (token)
            async::spawn(sendLogout(m_serviceOrigin, *token), QStringLiteral("logout"));
    } catch (...) {
        m_loggingOut = false;
        throw;
    }
    m_loggingOut = false;
}

// --- Refused links -----------------------------------------------------------------

void AppState::onRefused()
{
    if (m_disposed || m_status != AuthStatus::loggedIn)
        return;
    // Every link of a connect may be refused, and every re-check connects
    // anew: one re-check per refusal would multiply with each round. One
    // re-check at a time covers them all.
    if (m_recheckFor == m_generation)
        return;
    const quint64 generation = m_generation;
    const int n = m_refusedAttempts++;
    m_recheckFor = generation;
    m_refusedCheck.start(refusedCheckDelay(n), [this, generation] {
        async::spawn(recheckAfterRefusal(generation), QStringLiteral("web-socket re-check"));
    });
}

QCoro::Task<> AppState::recheckAfterRefusal(quint64 generation)
{
    QPointer<AppState> self = this;
    const auto done = [this, generation] {
        if (m_recheckFor == generation)
            m_recheckFor.reset();
    };
    if (generation != m_generation || m_status != AuthStatus::loggedIn || m_disposed) {
        done();
        co_return;
    }
    bool unauthorized = false;
    try {
        // A dead token ends the session here through the 401 rule.
        co_await m_api->act(QStringLiteral("me"));
        if (!self)
            co_return;
        co_await reloadMe();
        if (!self)
            co_return;
    } catch (const ApiException& e) {
        if (!self)
            co_return;
        unauthorized = e.code() == 401;
    } catch (...) {
        if (!self)
            co_return;
    }
    if (!unauthorized && generation == m_generation && m_status == AuthStatus::loggedIn && !m_disposed)
        connectRealtime();
    done();
}

// --- Hotel, record, terms, language, switches ------------------------------------------

QCoro::Task<> AppState::switchObject(qint64 companyId)
{
    QPointer<AppState> self = this;
    while (m_switching) {
        co_await qCoro(m_switchGate, &SwitchGate::opened);
        if (!self || m_disposed)
            co_return;
    }
    if (m_disposed)
        co_return;
    m_switching = true;
    const quint64 generation = m_generation;

    std::optional<Me> me;
    std::exception_ptr failure;
    try {
        Json body = Json::object();
        body["company_id"] = companyId;
        const Json answer = co_await m_api->act(QStringLiteral("switch"), body);
        if (!self)
            co_return;
        me = readRecord(answer);
    } catch (...) {
        if (!self)
            co_return;
        failure = std::current_exception();
    }
    // An answer for a session that ended meanwhile changes nothing.
    if (!failure && generation == m_generation && m_status == AuthStatus::loggedIn && !m_disposed) {
        ++m_generation;
        setMe(std::move(me));
        resetData();
        connectRealtime();
        startLiveData();
        cancelAllNotifications();
        emit popToRootRequested();
        emit changed();
    }
    // The next switch is sent only now, under the generation just raised.
    m_switching = false;
    emit m_switchGate->opened();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> AppState::reloadMe()
{
    QPointer<AppState> self = this;
    const quint64 generation = m_generation;
    const Json answer = co_await m_api->act(QStringLiteral("me"));
    if (!self || generation != m_generation || m_disposed)
        co_return;
    Me me = readRecord(answer);
    if (!m_me) {
        // The record the start is still waiting for: the session starts.
        if (m_status == AuthStatus::loggedIn)
            startSession(std::move(me));
        emit changed();
        co_return;
    }
    const bool hotelChanged = m_me->company.id != me.company.id;
    setMe(std::move(me));
    if (hotelChanged) {
        resetData();
        connectRealtime();
    }
    emit changed();
}

QCoro::Task<> AppState::acceptTerms()
{
    QPointer<AppState> self = this;
    const quint64 generation = m_generation;
    const Json answer = co_await m_api->act(QStringLiteral("terms_accept"), Json::object());
    if (!self || generation != m_generation || !m_me || m_disposed)
        co_return;
    if (models::asBool(models::member(answer, "ok"))) {
        setMe(m_me->copyWith({.termsAccepted = true}));
        emit changed();
    }
    try {
        co_await reloadMe();
    } catch (...) {
        // The terms are accepted; the fresh record can come later.
    }
}

QCoro::Task<> AppState::setLanguage(QString code)
{
    // Tells the listeners itself: the application rebuilds in the new language.
    m_settings.setLanguage(code);
    if (m_status == AuthStatus::loggedIn)
        sendLanguage();
    co_return;
}

void AppState::sendLanguage()
{
    Json body = Json::object();
    body["lang"] = language().toStdString();
    async::spawn(discardAnswer(m_api->act(QStringLiteral("push"), body)), QStringLiteral("push language"));
}

QCoro::Task<> AppState::setPushPref(QString key, bool on)
{
    if (!m_me || m_disposed)
        co_return;
    if (!isPushKey(key)) {
        qWarning().noquote() << "push switch" << key << "does not exist";
        co_return;
    }
    QPointer<AppState> self = this;
    const quint64 generation = m_generation;
    const bool previous = pushValue(m_me->push, key);
    setMe(m_me->copyWith({.push = m_me->push.with(key, on)}));
    emit changed();
    try {
        Json body = Json::object();
        body[key.toStdString()] = on;
        co_await m_api->act(QStringLiteral("push"), body);
    } catch (...) {
        // Only this switch goes back, and only while it still shows this
        // change: a later toggle of it, another switch changed meanwhile or
        // another session's record are left as they are.
        if (self && !m_disposed && generation == m_generation && m_me && pushValue(m_me->push, key) == on) {
            setMe(m_me->copyWith({.push = m_me->push.with(key, previous)}));
            emit changed();
        }
        throw;
    }
}

// --- Window and lifecycle ------------------------------------------------------------

void AppState::setLifecycle(AppLifecycle state)
{
    if (state != AppLifecycle::resumed || m_disposed)
        return;
    refreshPushToken();
    if (starting())
        async::spawn(retryStartNow(), QStringLiteral("session start"));
}

void AppState::setWindowFocused(bool focused, bool hidden)
{
    if (m_disposed)
        return;
    const bool gained = focused && !m_windowFocused;
    if (gained && starting())
        async::spawn(retryStartNow(), QStringLiteral("session start"));
    const bool before = lookingAtApp();
    m_windowFocused = focused;
    m_windowHidden = hidden;
    if (before != lookingAtApp())
        emit lookingAtAppChanged(lookingAtApp());
    if (focused)
        m_realtime->kick();
}

void AppState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_startRetry.stop();
    m_refusedCheck.stop();
    stopLiveData();
    QObject::disconnect(m_eventSubscription);
    QObject::disconnect(m_reconnectSubscription);
    m_realtime->dispose();
    disposeChatList();
    m_api->close();
    // Switches waiting for their turn end now.
    m_switching = false;
    emit m_switchGate->opened();
}

// --- Call points --------------------------------------------------------------------
// The live data (counters, refresh ticks, the new-item feed, the chat list),
// the desktop notifier with its taps and opens, the push service and the
// embedded browser's clean-up are built by their own features; the session
// calls them at these points, in this order, as it does today.

// Events of the hub: chat notifications of the notify link, row pushes of the
// data feed.
void AppState::onEvent(const RtEvent&) {}

// The hub is online again after a drop: counters, chat list and ticks refresh.
void AppState::onReconnect() {}

// Taps on desktop notifications are routed as open requests.
void AppState::subscribeNotifierTaps() {}

QCoro::Task<> AppState::initNotifier() { co_return; }

// The push service (none in this build) starts within a limit of 10 seconds.
QCoro::Task<> AppState::initPushService() { co_return; }

void AppState::requestNotificationPermission() {}

void AppState::cancelAllNotifications() {}

// Notes the registration time and registers with the push service.
void AppState::registerPush() {}

// On resume: registers again when the last attempt is an hour old.
void AppState::refreshPushToken() {}

void AppState::forgetPushRegistration() {}

// Publishes an open request that waited for the user's record.
void AppState::flushPendingOpen() {}

void AppState::dropPendingOpen() {}

// Composer drafts, counters, the feed's memory and the open chat room belong
// to one hotel.
void AppState::resetLiveData() {}

// Counters refreshed and a first (priming) feed run.
void AppState::startLiveData() {}

// The counters timer stops; counters and the open chat room are cleared.
void AppState::stopLiveData() {}

// A new chat list for the hotel, when the user may see chats.
void AppState::rebuildChatList() {}

void AppState::disposeChatList() {}

// The embedded browser's stored web sessions of the signed-out user go.
void AppState::clearEmbeddedSessions() {}

#include "app_state.moc"
