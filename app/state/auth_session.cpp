#include "state/auth_session.h"

#include "base/async.h"
#include "core/api.h"
#include "core/app_settings.h"
#include "core/realtime.h"
#include "core/token_store.h"
#include "l10n/hotel_time.h"
#include "models/coerce.h"
#include "state/app_state.h"
#include "state/hotel_prefs.h"
#include "state/live_data.h"

#include <QDebug>
#include <QHostInfo>
#include <QPointer>

#include <algorithm>
#include <exception>

using models::Json;
using models::Me;

namespace {

// The server forgets the old token; on a client of its own, so that closing
// the session's client cannot disturb it nor the next session's requests.
// The client is a child of the state, so that a state that ends first ends
// the request with it. Best effort.
QCoro::Task<> sendLogout(QPointer<Api> api)
{
    try {
        const QString action = QStringLiteral("logout");
        Json body = Json::object();
        Json query = Json::object();
        co_await api->act(action, std::move(body), std::move(query), AppState::kLogoutTimeoutMs);
    } catch (...) {
        // Signing out never fails for the user.
    }
    if (api)
        api->deleteLater();
}

} // namespace

QString authStatusText(AuthStatus status)
{
    switch (status) {
    case AuthStatus::booting: return QStringLiteral("AuthStatus.booting");
    case AuthStatus::loggedOut: return QStringLiteral("AuthStatus.loggedOut");
    case AuthStatus::loggedIn: return QStringLiteral("AuthStatus.loggedIn");
    }
    return {};
}

Me AuthSession::recordOf(const Json& answer)
{
    Me me = Me::fromJson(answer);
    if (me.session == 0)
        throw ApiException(0, QStringLiteral("bad_response"));
    return me;
}

AuthSession::AuthSession(AppState& app) : m_app(app)
{
    m_app.api().setUnauthorizedHandler([this](const QString&) { onUnauthorized(); });
    m_app.realtime().setOnRefused([this] { onRefused(); });
}

bool AuthSession::starting() const { return m_status == AuthStatus::loggedIn && !m_me; }

QString AuthSession::deviceName()
{
    const QString host = QHostInfo::localHostName().trimmed();
    const QString system = QStringLiteral("Linux");
    return host.isEmpty() ? system : system + QStringLiteral(" · ") + host;
}

std::int64_t AuthSession::startRetryDelay(int n)
{
    const int step = std::clamp(n, 0, 4);
    return std::min<std::int64_t>(std::int64_t(2) << step, 30) * 1000;
}

std::int64_t AuthSession::refusedCheckDelay(int n)
{
    const int step = std::clamp(n, 0, 6);
    return std::min<std::int64_t>(std::int64_t(1) << step, 60) * 1000;
}

void AuthSession::setStatus(AuthStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit m_app.statusChanged(status);
}

void AuthSession::setMe(std::optional<Me> me)
{
    m_me = std::move(me);
    ++m_recordSerial;
    HotelTime::setZone(m_me ? m_me->company.timezone : QString());
}

void AuthSession::setRecord(Me me) { setMe(std::move(me)); }

void AuthSession::switchHotel(Me me)
{
    ++m_generation;
    setMe(std::move(me));
}

// --- Boot and the start ---------------------------------------------------------

QCoro::Task<> AuthSession::boot()
{
    if (m_booted || m_app.isDisposed())
        co_return;
    m_booted = true;
    QPointer<AuthSession> self = this;

    LiveData& live = m_app.live();
    live.subscribeNotifierTaps();
    try {
        co_await live.initNotifier();
    } catch (const std::exception& e) {
        qDebug().noquote() << "notifications init failed:" << e.what();
    }
    if (!self || m_app.isDisposed())
        co_return;
    try {
        co_await live.initPushService();
    } catch (const std::exception& e) {
        qDebug().noquote() << "push init failed:" << e.what();
    }
    if (!self || m_app.isDisposed())
        co_return;

    std::optional<QString> token;
    try {
        token = co_await m_app.tokenStore().read();
    } catch (...) {
        token.reset(); // an unreadable store counts as no token
    }
    if (!self || m_app.isDisposed())
        co_return;
    if (!token) {
        setStatus(AuthStatus::loggedOut);
        emit m_app.changed();
        co_return;
    }
    m_app.api().setToken(token);
    // Signed in at once: the shell shows while the user's record is fetched.
    // The request goes out first, so that it travels while the shell is
    // built; its answer is read only once the shell stands (one thread).
    setStatus(AuthStatus::loggedIn);
    QCoro::Task<> start = tryStart();
    emit m_app.changed();
    co_await std::move(start);
    if (!self)
        co_return;
    emit m_app.changed();
}

QCoro::Task<> AuthSession::tryStart()
{
    Api& api = m_app.api();
    if (m_startInFlight || !api.token() || m_app.isDisposed())
        co_return;
    QPointer<AuthSession> self = this;
    m_startInFlight = true;
    m_startRetry.stop();
    const quint64 generation = m_generation;

    bool unauthorized = false;
    try {
        Json query = Json::object();
        query["version"] = AppState::kClientVersion;
        const QString action = QStringLiteral("me");
        const Json answer = co_await api.act(action, std::nullopt, query, AppState::kStartTimeoutMs);
        if (!self)
            co_return;
        // The session ended or changed hotel meanwhile, or a reload of the
        // record started it: this answer is not wanted any more.
        if (generation != m_generation || !starting()) {
            m_startInFlight = false;
            co_return;
        }
        startSession(recordOf(answer));
        m_startAttempts = 0;
        if (m_app.settings().notifications())
            m_app.live().requestNotificationPermission();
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
    if (generation != m_generation || m_app.isDisposed())
        co_return;
    if (unauthorized) {
        if (m_status == AuthStatus::loggedIn && !m_loggingOut)
            endSession();
        co_return;
    }
    scheduleStartRetry();
}

void AuthSession::scheduleStartRetry()
{
    m_startRetry.stop();
    const int n = m_startAttempts++;
    m_startRetry.start(startRetryDelay(n),
                       [this] { async::spawn(runScheduledStart(), QStringLiteral("session start")); });
}

QCoro::Task<> AuthSession::runScheduledStart()
{
    QPointer<AuthSession> self = this;
    co_await tryStart();
    if (self)
        emit m_app.changed();
}

QCoro::Task<> AuthSession::retryStartNow()
{
    if (!starting() || m_startInFlight || m_app.isDisposed())
        co_return;
    QPointer<AuthSession> self = this;
    m_startAttempts = 0;
    emit m_app.changed();
    co_await tryStart();
    if (self)
        emit m_app.changed();
}

void AuthSession::startSession(Me me)
{
    if (me.session == 0)
        throw ApiException(0, QStringLiteral("bad_response"));
    const bool languageDiffers = me.lang != m_app.language();
    setMe(std::move(me));
    setStatus(AuthStatus::loggedIn);
    m_refusedAttempts = 0;
    m_startRetry.stop();
    LiveData& live = m_app.live();
    live.reset();
    connectRealtime();
    live.start();
    live.registerPush();
    if (languageDiffers)
        m_app.hotel().sendLanguage();
}

void AuthSession::connectRealtime()
{
    disconnectRealtime();
    Realtime& realtime = m_app.realtime();
    LiveData& live = m_app.live();
    m_eventSubscription = connect(&realtime, &Realtime::stream, &live, &LiveData::onEvent);
    m_reconnectSubscription = connect(&realtime, &Realtime::reconnects, &live, &LiveData::onReconnect);
    const std::optional<QString> token = m_app.api().token();
    if (token && m_me)
        realtime.connect(m_me->has(QStringLiteral("chats")), m_me->company.id, *token, m_me->wsUrl);
}

void AuthSession::disconnectRealtime()
{
    QObject::disconnect(m_eventSubscription);
    QObject::disconnect(m_reconnectSubscription);
}

// --- Sign-in and the end of a session -------------------------------------------

QCoro::Task<> AuthSession::login(QString email, QString password)
{
    QPointer<AuthSession> self = this;
    Api& api = m_app.api();
    api.setToken(std::nullopt);
    Json body = Json::object();
    body["email"] = email.trimmed().toStdString();
    body["password"] = password.toStdString();
    // The service knows its desktop clients by this value; this build speaks
    // the same protocol.
    body["platform"] = "windows";
    body["device"] = deviceName().toStdString();
    body["version"] = AppState::kClientVersion;
    body["lang"] = m_app.language().toStdString();
    const QString action = QStringLiteral("login");
    const Json answer = co_await api.act(action, body);
    if (!self || m_app.isDisposed())
        co_return;

    // The whole answer is checked before anything is kept: an answer without a
    // token or a live session leaves the user signed out with a message,
    // rather than signed in to a session that cannot start.
    const std::optional<QString> token = models::asStr(models::member(answer, "token"));
    if (!token || token->isEmpty())
        throw ApiException(0, QStringLiteral("bad_response"));
    Me me = recordOf(answer);

    api.setToken(token);
    co_await m_app.tokenStore().write(*token);
    if (!self || m_app.isDisposed())
        co_return;
    setStatus(AuthStatus::loggedIn);
    startSession(std::move(me));
    emit m_app.changed();
    m_app.live().requestNotificationPermission();
    m_app.live().flushPendingOpen();
}

void AuthSession::endSession()
{
    ++m_generation;
    m_startRetry.stop();
    m_startAttempts = 0;
    m_refusedCheck.stop();
    m_recheckFor.reset();
    LiveData& live = m_app.live();
    live.forgetPushRegistration();
    live.dropPendingOpen();
    m_app.realtime().disconnect();
    disconnectRealtime();
    async::spawn(m_app.tokenStore().clear(), QStringLiteral("token clear"));
    m_app.api().setToken(std::nullopt);
    setMe(std::nullopt);
    live.disposeChatList();
    live.stop();
    setStatus(AuthStatus::loggedOut);
    live.cancelAllNotifications();
    live.clearEmbeddedSessions();
    emit m_app.popToRootRequested();
    emit m_app.changed();
}

void AuthSession::onUnauthorized()
{
    if (m_status == AuthStatus::loggedIn && !m_loggingOut && !m_app.isDisposed())
        endSession();
}

QCoro::Task<> AuthSession::logout()
{
    if (m_loggingOut || m_app.isDisposed())
        co_return;
    m_loggingOut = true;
    const std::optional<QString> token = m_app.api().token();
    try {
        endSession();
        if (token) {
            auto* client = new Api(m_app.serviceOrigin(), &m_app);
            client->setToken(*token);
            async::spawn(sendLogout(client), QStringLiteral("logout"));
        }
    } catch (...) {
        m_loggingOut = false;
        throw;
    }
    m_loggingOut = false;
}

// --- Refused links -----------------------------------------------------------------

void AuthSession::onRefused()
{
    if (m_app.isDisposed() || m_status != AuthStatus::loggedIn)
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

QCoro::Task<> AuthSession::recheckAfterRefusal(quint64 generation)
{
    QPointer<AuthSession> self = this;
    const auto done = [this, generation] {
        if (m_recheckFor == generation)
            m_recheckFor.reset();
    };
    if (generation != m_generation || m_status != AuthStatus::loggedIn || m_app.isDisposed()) {
        done();
        co_return;
    }
    bool unauthorized = false;
    try {
        // A dead token ends the session here through the 401 rule.
        const QString action = QStringLiteral("me");
        co_await m_app.api().act(action);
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
    if (!unauthorized && generation == m_generation && m_status == AuthStatus::loggedIn && !m_app.isDisposed())
        connectRealtime();
    done();
}

// --- The record ----------------------------------------------------------------------

QCoro::Task<> AuthSession::reloadMe()
{
    QPointer<AuthSession> self = this;
    const quint64 generation = m_generation;
    const QString action = QStringLiteral("me");
    const Json answer = co_await m_app.api().act(action);
    if (!self || generation != m_generation || m_app.isDisposed())
        co_return;
    Me me = recordOf(answer);
    if (!m_me) {
        // The record the start is still waiting for: the session starts.
        if (m_status == AuthStatus::loggedIn)
            startSession(std::move(me));
        emit m_app.changed();
        co_return;
    }
    const bool hotelChanged = m_me->company.id != me.company.id;
    setMe(std::move(me));
    if (hotelChanged) {
        m_app.live().reset();
        connectRealtime();
    }
    emit m_app.changed();
}

void AuthSession::dispose()
{
    m_startRetry.stop();
    m_refusedCheck.stop();
    disconnectRealtime();
}
