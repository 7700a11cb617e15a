#include "state/app_state.h"

#include "base/async.h"
#include "l10n/hotel_time.h"
#include "core/time_limit.h"
#include "l10n/format.h"
#include "l10n/l10n.h"
#include "models/coerce.h"

#include <QCoroSignal>
#include <QDebug>
#include <QHostInfo>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>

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
// the session's client cannot disturb it nor the next session's requests.
// The client is a child of the state, so that a state that ends first ends
// the request with it. Best effort.
QCoro::Task<> sendLogout(QPointer<Api> api)
{
    try {
        co_await api->act(QStringLiteral("logout"), Json::object(), Json::object(), AppState::kLogoutTimeoutMs);
    } catch (...) {
        // Signing out never fails for the user.
    }
    if (api)
        api->deleteLater();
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
    : AppState(settings, tokenStore, std::move(serviceOrigin), std::make_unique<NoPushService>(), parent)
{
}

AppState::AppState(AppSettings& settings, TokenStore& tokenStore, QString serviceOrigin,
                   std::unique_ptr<PushService> push, QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_tokenStore(tokenStore),
      m_serviceOrigin(std::move(serviceOrigin)),
      m_clock(platform::Clock::current()),
      m_api(new Api(m_serviceOrigin, this)),
      m_realtime(new Realtime(m_serviceOrigin, this)),
      m_switchGate(new SwitchGate(this)),
      m_push(push ? std::move(push) : std::make_unique<NoPushService>()),
      m_notifier(new LocalNotifier(this))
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
    ++m_recordSerial;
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
        if (token) {
            auto* client = new Api(m_serviceOrigin, this);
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

// --- Live data ----------------------------------------------------------------------
// The live events, counters, refresh ticks, the new-item feed, the chat list,
// the desktop notifier with its taps and opens, the push service and the
// embedded browser's clean-up.

namespace {

// A task whose failure nobody needs to hear of.
QCoro::Task<> ignoringFailure(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

std::optional<QString> textOf(const Json& object, std::string_view key)
{
    return models::asStr(models::member(object, key));
}

} // namespace

std::optional<qint64> AppState::openChatRoom() const
{
    if (!m_openChat)
        return std::nullopt;
    return m_openChat->roomId;
}

void AppState::setOpenChat(std::optional<ChatKey> chat)
{
    if (m_openChat == chat)
        return;
    m_openChat = std::move(chat);
    emit openChatChanged();
}

void AppState::setComposerDraft(const ChatKey& chat, const QString& text)
{
    if (text.isEmpty())
        m_drafts.remove(chat);
    else
        m_drafts.insert(chat, text);
}

void AppState::setCounts(const models::Counts& counts)
{
    if (m_counts == counts)
        return;
    m_counts = counts;
    emit countsChanged(m_counts);
}

void AppState::raiseRequestsTick() { emit requestsTickChanged(++m_requestsTick); }

void AppState::raiseOrdersTick() { emit ordersTickChanged(++m_ordersTick); }

void AppState::raiseRoomsTick() { emit roomsTickChanged(++m_roomsTick); }

// Events of the hub: chat notifications of the notify link, row pushes of the
// data feed.
void AppState::onEvent(const RtEvent& event)
{
    if (m_disposed)
        return;
    const QString type = event.type();
    if (event.channel == QLatin1String("notify")) {
        if (type == QLatin1String("notification"))
            onChatNotification(event.data);
        return;
    }
    if (event.channel != QLatin1String("feed") || type != QLatin1String("row_push"))
        return;
    const QString section = textOf(event.data, "section").value_or(QString());
    const QString action = textOf(event.data, "action").value_or(QString());
    if (section == QLatin1String("monitoring")) {
        raiseRoomsTick();
        return;
    }
    if (section != QLatin1String("receipts") && section != QLatin1String("alarm") &&
        section != QLatin1String("problems"))
        return;
    // Room service, bar and restaurant requests are orders; without a type
    // either list may have changed.
    const std::optional<qint64> receiptType = models::asInt(models::member(event.data, "receipt_type"));
    if (!receiptType) {
        raiseRequestsTick();
        raiseOrdersTick();
    } else if (*receiptType == 2 || *receiptType == 3 || *receiptType == 4) {
        raiseOrdersTick();
    } else {
        raiseRequestsTick();
    }
    raiseRoomsTick();
    scheduleCounts();
    // The feed runs also while notifications are off: it only records then,
    // so that switching them on later announces nothing that is already old.
    if (action == QLatin1String("new"))
        notifyNewFeed();
}

// The hub is online again after a drop: counters, chat list and ticks refresh.
void AppState::onReconnect()
{
    if (m_disposed)
        return;
    async::spawn(refreshCounts(), QStringLiteral("counters"));
    if (m_chats)
        async::spawn(m_chats->refresh(), QStringLiteral("chat list refresh"));
    raiseRequestsTick();
    raiseOrdersTick();
    raiseRoomsTick();
}

QCoro::Task<> AppState::refreshCounts()
{
    if (m_disposed)
        co_return;
    QPointer<AppState> self = this;
    const quint64 generation = m_generation;
    const int sequence = ++m_countsSeq;
    Json answer;
    try {
        answer = co_await m_api->act(QStringLiteral("counters"));
    } catch (...) {
        co_return; // the next event or reconnect tries again
    }
    if (!self || m_disposed || sequence != m_countsSeq || generation != m_generation ||
        m_status != AuthStatus::loggedIn)
        co_return;
    setCounts(models::Counts::fromJson(models::asMap(answer)));
}

void AppState::scheduleCounts()
{
    if (m_disposed)
        return;
    m_countsTimer.startIfIdle(kCountsDelayMs,
                              [this] { async::spawn(refreshCounts(), QStringLiteral("counters")); });
}

void AppState::onChatNotification(const Json& object)
{
    const std::optional<qint64> monitorId = models::asInt(models::member(object, "mid"));
    const QString guestId = textOf(object, "guest_id").value_or(QString());
    const qint64 count = models::asInt(models::member(object, "count")).value_or(0);
    const std::optional<QString> lastMsg = textOf(object, "last_msg");

    if (m_chats)
        m_chats->onNotification(monitorId, guestId, count, lastMsg);
    if (const std::optional<qint64> total = models::asInt(models::member(object, "total_unread"))) {
        // A counters answer still under way is older than this.
        ++m_countsSeq;
        setCounts({*total, m_counts.requests, m_counts.orders});
    }
    if (!monitorId || count <= 0)
        return;
    const std::optional<models::Chat> listed = m_chats ? m_chats->find(monitorId, guestId) : std::nullopt;
    // The user is reading that conversation.
    if (listed && m_openChat && m_openChat->matches(*listed) && lookingAtApp())
        return;
    if (!desktopNotify())
        return;
    if (m_me && !m_me->push.chat)
        return;
    async::spawn(notifyChat(listed, *monitorId, guestId, lastMsg), QStringLiteral("chat notification"));
}

QCoro::Task<> AppState::notifyChat(std::optional<models::Chat> listed, qint64 monitorId, QString guestId,
                                   std::optional<QString> lastMsg)
{
    QPointer<AppState> self = this;
    const quint64 generation = m_generation;
    std::optional<models::Chat> chat = std::move(listed);
    if (!chat && m_chats) {
        QPointer<ChatsController> list = m_chats.data();
        co_await list->refresh();
        // A notification of a session or hotel that ended meanwhile is not raised.
        if (!self || m_disposed || generation != m_generation)
            co_return;
        chat = m_chats ? m_chats->find(monitorId, guestId) : std::nullopt;
        if (chat && m_openChat && m_openChat->matches(*chat) && lookingAtApp())
            co_return;
    }
    const L10n texts(language());
    PushOpen open;
    open.type = QStringLiteral("chat");
    open.monitorId = monitorId;
    open.guestId = guestId;
    QString id;
    QString title;
    if (chat) {
        open.roomId = chat->roomId;
        id = ChatKey::of(*chat).notificationId();
        title = format::roomName(texts, chat->title);
    } else {
        // A monitor id is not a room id: a prefix of its own keeps this card
        // apart from the card of the room that happens to have that number.
        id = QStringLiteral("m") + QString::number(monitorId);
        if (!guestId.isEmpty())
            id += QLatin1Char('-') + guestId;
        title = texts.t(QStringLiteral("room"));
    }
    const QString body =
        lastMsg && !lastMsg->isEmpty() ? *lastMsg : texts.t(QStringLiteral("notif_new_message"));
    co_await m_notifier->show(body, QStringLiteral("messages"), open, m_settings.sound(), id, title);
}

// Notifications are wanted: the preference, the user's own switch, and (with
// a registered push service, which shows them itself otherwise) only while
// the user looks at the window.
bool AppState::desktopNotify() const
{
    if (!m_settings.notifications())
        return false;
    if (m_me && !m_me->push.on)
        return false;
    if (m_push->registered())
        return lookingAtApp();
    return true;
}

void AppState::notifyNewFeed()
{
    if (m_disposed)
        return;
    if (m_feedRunning) {
        m_feedAgain = true;
        return;
    }
    m_feedRunning = true;
    m_feedAgain = false;
    m_feedTimer.start(kFeedDelayMs, [this] { async::spawn(feedRound(), QStringLiteral("new-item feed")); });
}

QCoro::Task<> AppState::feedRound()
{
    QPointer<AppState> self = this;
    co_await takeNewFeed();
    if (!self)
        co_return;
    // Events during the run cause exactly one more run.
    if (m_feedAgain && !m_disposed) {
        m_feedAgain = false;
        m_feedTimer.start(kFeedDelayMs, [this] { async::spawn(feedRound(), QStringLiteral("new-item feed")); });
        co_return;
    }
    m_feedRunning = false;
}

QCoro::Task<> AppState::takeNewFeed()
{
    if (!m_me || m_disposed)
        co_return;
    QPointer<AppState> self = this;
    const quint64 generation = m_generation;
    const quint64 record = m_recordSerial;
    const Me me = *m_me;
    const auto stale = [&] {
        return !self || m_disposed || generation != m_generation || record != m_recordSerial || !m_me;
    };
    Json query = Json::object();
    query["limit"] = kFeedLimit;
    query["status"] = models::RequestStatus::Open;
    try {
        if (me.has(QStringLiteral("requests"))) {
            const Json answer = co_await m_api->act(QStringLiteral("requests"), std::nullopt, query);
            if (stale())
                co_return;
            const QList<models::GuestRequest> list =
                models::recordList<models::GuestRequest>(models::member(answer, "requests"));
            QList<models::GuestRequest> newer;
            qint64 newest = m_lastRequestId;
            for (const models::GuestRequest& r : list) {
                if (r.id > m_lastRequestId)
                    newer.append(r);
                newest = std::max(newest, r.id);
            }
            // The mark only moves forward: an answer whose newest items were
            // finished meanwhile must not make older ones look new again.
            m_lastRequestId = newest;
            const bool primed = std::exchange(m_requestsPrimed, true);
            if (primed && desktopNotify() && me.push.requests) {
                for (auto it = newer.crbegin(); it != newer.crend(); ++it) {
                    co_await notifyRequest(*it);
                    if (stale())
                        co_return;
                }
            }
        }
        if (me.has(QStringLiteral("orders"))) {
            const Json answer = co_await m_api->act(QStringLiteral("orders"), std::nullopt, query);
            if (stale())
                co_return;
            const QList<models::OrderSummary> list =
                models::recordList<models::OrderSummary>(models::member(answer, "orders"));
            QList<models::OrderSummary> newer;
            std::optional<models::Time> latest = m_lastOrderAt;
            for (const models::OrderSummary& o : list) {
                // An order without a creation time is never newer.
                if (!o.at)
                    continue;
                if (!m_lastOrderAt || *o.at > *m_lastOrderAt)
                    newer.append(o);
                if (!latest || *o.at > *latest)
                    latest = o.at;
            }
            // Never backwards, and never back to none when the answer names no time.
            m_lastOrderAt = latest;
            const bool primed = std::exchange(m_ordersPrimed, true);
            if (primed && desktopNotify() && me.push.orders) {
                for (auto it = newer.crbegin(); it != newer.crend(); ++it) {
                    co_await notifyOrder(*it);
                    if (stale())
                        co_return;
                }
            }
        }
    } catch (...) {
        // A failed fetch ends the run; the next event tries again.
    }
}

QCoro::Task<> AppState::notifyRequest(models::GuestRequest request)
{
    const L10n texts(language());
    const QString kind = texts.t(QStringLiteral("req_type_%1").arg(models::RequestType::shown(request.type)));
    const QString title = kind + QStringLiteral(" \u00B7 ") + format::roomName(texts, request.title);
    QString body;
    if (request.locked)
        body = texts.t(QStringLiteral("locked_request"));
    else
        body = request.label.isEmpty() ? request.text : request.label;
    PushOpen open;
    open.type = QStringLiteral("requests");
    open.receiptId = request.id;
    co_await m_notifier->show(body, QStringLiteral("requests"), open, m_settings.sound(),
                              QStringLiteral("r") + QString::number(request.id), title);
}

QCoro::Task<> AppState::notifyOrder(models::OrderSummary order)
{
    const L10n texts(language());
    const QString title = texts.t(QStringLiteral("new_order")) + QStringLiteral(" \u00B7 ") + format::roomName(texts, order.title);
    const QString body = texts.t(QStringLiteral("order_items_n"), {{QStringLiteral("n"), order.itemCount}});
    PushOpen open;
    open.type = QStringLiteral("orders");
    open.orderId = order.id;
    co_await m_notifier->show(body, QStringLiteral("orders"), open, m_settings.sound(),
                              QStringLiteral("o") + order.id, title);
}

// Taps on desktop notifications are routed as open requests.
void AppState::subscribeNotifierTaps()
{
    connect(m_notifier, &LocalNotifier::taps, this, &AppState::onPushOpen, Qt::UniqueConnection);
}

QCoro::Task<> AppState::initNotifier() { co_await m_notifier->init(); }

// The push service (none in this build) starts within a limit of 10 seconds.
QCoro::Task<> AppState::initPushService()
{
    connect(m_push.get(), &PushService::opens, this, &AppState::onPushOpen, Qt::UniqueConnection);
    connect(m_push.get(), &PushService::tokenRefresh, this, &AppState::onTokenRefresh, Qt::UniqueConnection);
    QCoro::Task<> limited = time_limit::within(m_push->init(), kPushInitTimeoutMs, [] {
        return std::make_exception_ptr(std::runtime_error("no answer within 10 s"));
    });
    co_await std::move(limited);
}

void AppState::requestNotificationPermission()
{
    async::spawn(m_notifier->requestPermission(), QStringLiteral("notification permission"));
}

void AppState::cancelAllNotifications()
{
    async::spawn(m_notifier->cancelAll(), QStringLiteral("notifications clear"));
}

// Notes the registration time and registers with the push service.
void AppState::registerPush()
{
    m_pushRegisteredAt = m_clock.now();
    async::spawn(ignoringFailure(m_push->registerWith(*m_api)), QStringLiteral("push registration"));
}

// On resume: registers again when the last attempt is an hour old.
void AppState::refreshPushToken()
{
    if (m_status != AuthStatus::loggedIn || !m_api->token() || m_disposed)
        return;
    const platform::Micros now = m_clock.now();
    if (m_pushRegisteredAt && now - *m_pushRegisteredAt < std::chrono::milliseconds(kPushRefreshMs))
        return;
    m_pushRegisteredAt = now;
    async::spawn(ignoringFailure(m_push->registerWith(*m_api)), QStringLiteral("push registration"));
}

void AppState::onTokenRefresh(const QString& token)
{
    if (m_status != AuthStatus::loggedIn || !m_api->token() || m_disposed)
        return;
    async::spawn(ignoringFailure(m_push->sendToken(*m_api, token)), QStringLiteral("push token"));
}

void AppState::forgetPushRegistration() { m_push->setRegistered(false); }

void AppState::onPushOpen(const PushOpen& open)
{
    m_pendingOpen = open;
    if (m_status == AuthStatus::loggedIn && m_me)
        flushPendingOpen();
}

void AppState::requestOpen(PushOpen open) { onPushOpen(open); }

void AppState::openHandled() { m_pendingOpen.reset(); }

// Publishes an open request that waited for the user's record.
void AppState::flushPendingOpen()
{
    if (m_pendingOpen && m_me)
        emit opens(*m_pendingOpen);
}

void AppState::dropPendingOpen() { m_pendingOpen.reset(); }

// Composer drafts, counters, the feed's memory and the open chat room belong
// to one hotel.
void AppState::resetLiveData()
{
    m_drafts.clear();
    // A counters answer for the previous hotel is dropped.
    ++m_countsSeq;
    setCounts({});
    m_lastRequestId = 0;
    m_lastOrderAt.reset();
    m_requestsPrimed = false;
    m_ordersPrimed = false;
    setOpenChat(std::nullopt);
}

// Counters refreshed and a first (priming) feed run.
void AppState::startLiveData()
{
    async::spawn(refreshCounts(), QStringLiteral("counters"));
    notifyNewFeed();
}

// The counters timer stops; counters and the open chat room are cleared. A
// feed run under way ends at its next stale check.
void AppState::stopLiveData()
{
    m_countsTimer.stop();
    ++m_countsSeq;
    if (m_feedTimer.isActive()) {
        m_feedTimer.stop();
        m_feedRunning = false;
    }
    m_feedAgain = false;
    setCounts({});
    setOpenChat(std::nullopt);
}

// A new chat list for the hotel, when the user may see chats.
void AppState::rebuildChatList()
{
    disposeChatList();
    if (!m_me || !m_me->has(QStringLiteral("chats")) || m_disposed)
        return;
    m_chats = new ChatsController(*m_api, this);
    emit chatsChanged();
    async::spawn(m_chats->load(), QStringLiteral("chat list"));
}

void AppState::disposeChatList()
{
    ChatsController* list = m_chats.data();
    if (!list)
        return;
    m_chats = nullptr;
    list->dispose();
    list->deleteLater();
    emit chatsChanged();
}

// The embedded browser's stored web sessions of the signed-out user go.
void AppState::clearEmbeddedSessions()
{
    if (m_clearEmbedded)
        async::spawn(m_clearEmbedded(), QStringLiteral("clear embedded sessions"));
}

#include "app_state.moc"
