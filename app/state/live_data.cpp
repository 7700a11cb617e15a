#include "state/live_data.h"

#include "base/async.h"
#include "core/api.h"
#include "core/app_settings.h"
#include "core/local_notifier.h"
#include "core/time_limit.h"
#include "l10n/format.h"
#include "l10n/l10n.h"
#include "models/coerce.h"
#include "state/app_state.h"
#include "state/auth_session.h"

#include <QDebug>

#include <algorithm>
#include <stdexcept>

using models::Json;
using models::Me;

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

LiveData::LiveData(AppState& app) : m_app(app), m_clock(platform::Clock::current()) {}

void LiveData::setOpenChat(std::optional<ChatKey> chat)
{
    if (m_openChat == chat)
        return;
    m_openChat = std::move(chat);
    emit m_app.openChatChanged();
}

void LiveData::setComposerDraft(const ChatKey& chat, const QString& text)
{
    if (text.isEmpty())
        m_drafts.remove(chat);
    else
        m_drafts.insert(chat, text);
}

void LiveData::setCounts(const models::Counts& counts)
{
    if (m_counts == counts)
        return;
    m_counts = counts;
    emit m_app.countsChanged(m_counts);
}

void LiveData::raiseRequestsTick() { emit m_app.requestsTickChanged(++m_requestsTick); }

void LiveData::raiseOrdersTick() { emit m_app.ordersTickChanged(++m_ordersTick); }

void LiveData::raiseRoomsTick() { emit m_app.roomsTickChanged(++m_roomsTick); }

// Events of the hub: chat notifications of the notify link, row pushes of the
// data feed.
void LiveData::onEvent(const RtEvent& event)
{
    if (m_app.isDisposed())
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
void LiveData::onReconnect()
{
    if (m_app.isDisposed())
        return;
    async::spawn(refreshCounts(), QStringLiteral("counters"));
    if (m_chats)
        async::spawn(m_chats->refresh(), QStringLiteral("chat list refresh"));
    raiseRequestsTick();
    raiseOrdersTick();
    raiseRoomsTick();
}

QCoro::Task<> LiveData::refreshCounts()
{
    if (m_app.isDisposed())
        co_return;
    QPointer<LiveData> self = this;
    const quint64 generation = m_app.generation();
    const int sequence = ++m_countsSeq;
    models::Counts counts;
    try {
        const QString action = QStringLiteral("counters");
        const auto read = [](Json&& answer) { return models::Counts::fromJson(models::asMap(answer)); };
        counts = co_await m_app.api().actRead(action, read);
    } catch (...) {
        co_return; // the next event or reconnect tries again
    }
    if (!self || m_app.isDisposed() || sequence != m_countsSeq || generation != m_app.generation() ||
        m_app.status() != AuthStatus::loggedIn)
        co_return;
    setCounts(counts);
}

void LiveData::scheduleCounts()
{
    if (m_app.isDisposed())
        return;
    m_countsTimer.startIfIdle(AppState::kCountsDelayMs,
                              [this] { async::spawn(refreshCounts(), QStringLiteral("counters")); });
}

void LiveData::onChatNotification(const Json& object)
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
    if (listed && m_openChat && m_openChat->matches(*listed) && m_app.lookingAtApp())
        return;
    if (!desktopNotify())
        return;
    if (m_app.me() && !m_app.me()->push.chat)
        return;
    async::spawn(notifyChat(listed, *monitorId, guestId, lastMsg), QStringLiteral("chat notification"));
}

QCoro::Task<> LiveData::notifyChat(std::optional<models::Chat> listed, qint64 monitorId, QString guestId,
                                   std::optional<QString> lastMsg)
{
    QPointer<LiveData> self = this;
    const quint64 generation = m_app.generation();
    std::optional<models::Chat> chat = std::move(listed);
    if (!chat && m_chats) {
        QPointer<ChatsController> list = m_chats.data();
        co_await list->refresh();
        // A notification of a session or hotel that ended meanwhile is not raised.
        if (!self || m_app.isDisposed() || generation != m_app.generation())
            co_return;
        chat = m_chats ? m_chats->find(monitorId, guestId) : std::nullopt;
        if (chat && m_openChat && m_openChat->matches(*chat) && m_app.lookingAtApp())
            co_return;
    }
    const L10n texts(m_app.language());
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
    const QString channel = QStringLiteral("messages");
    const bool sound = m_app.settings().sound();
    co_await m_app.notifier().show(body, channel, open, sound, id, title);
}

// Notifications are wanted: the preference, the user's own switch, and (with
// a registered push service, which shows them itself otherwise) only while
// the user looks at the window.
bool LiveData::desktopNotify() const
{
    if (!m_app.settings().notifications())
        return false;
    if (m_app.me() && !m_app.me()->push.on)
        return false;
    if (m_app.push().registered())
        return m_app.lookingAtApp();
    return true;
}

void LiveData::notifyNewFeed()
{
    if (m_app.isDisposed())
        return;
    if (m_feedRunning) {
        m_feedAgain = true;
        return;
    }
    m_feedRunning = true;
    m_feedAgain = false;
    m_feedTimer.start(AppState::kFeedDelayMs, [this] { async::spawn(feedRound(), QStringLiteral("new-item feed")); });
}

QCoro::Task<> LiveData::feedRound()
{
    QPointer<LiveData> self = this;
    co_await takeNewFeed();
    if (!self)
        co_return;
    // Events during the run cause exactly one more run.
    if (m_feedAgain && !m_app.isDisposed()) {
        m_feedAgain = false;
        m_feedTimer.start(AppState::kFeedDelayMs, [this] { async::spawn(feedRound(), QStringLiteral("new-item feed")); });
        co_return;
    }
    m_feedRunning = false;
}

QCoro::Task<> LiveData::takeNewFeed()
{
    if (!m_app.me() || m_app.isDisposed())
        co_return;
    QPointer<LiveData> self = this;
    const quint64 generation = m_app.generation();
    const quint64 record = m_app.session().recordSerial();
    const Me me = *m_app.me();
    const auto stale = [&] {
        return !self || m_app.isDisposed() || generation != m_app.generation() || record != m_app.session().recordSerial() || !m_app.me();
    };
    Json query = Json::object();
    query["limit"] = AppState::kFeedLimit;
    query["status"] = models::RequestStatus::Open;
    try {
        if (me.has(QStringLiteral("requests"))) {
            const QString action = QStringLiteral("requests");
            const auto read = [](Json&& answer) {
                return models::recordList<models::GuestRequest>(models::member(answer, "requests"));
            };
            const QList<models::GuestRequest> list = co_await m_app.api().actRead(action, read, std::nullopt, query);
            if (stale())
                co_return;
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
            const QString action = QStringLiteral("orders");
            const auto read = [](Json&& answer) {
                return models::recordList<models::OrderSummary>(models::member(answer, "orders"));
            };
            const QList<models::OrderSummary> list = co_await m_app.api().actRead(action, read, std::nullopt, query);
            if (stale())
                co_return;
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

QCoro::Task<> LiveData::notifyRequest(models::GuestRequest request)
{
    const L10n texts(m_app.language());
    // Named from the type's own value, as the request's card is.
    const QString kind = texts.t(models::RequestType::nameKey(request.type));
    const QString title = kind + QStringLiteral(" \u00B7 ") + format::roomName(texts, request.title);
    QString body;
    if (request.locked)
        body = texts.t(QStringLiteral("locked_request"));
    else
        body = request.label.isEmpty() ? request.text : request.label;
    PushOpen open;
    open.type = QStringLiteral("requests");
    open.receiptId = request.id;
    const QString channel = QStringLiteral("requests");
    const bool sound = m_app.settings().sound();
    const QString id = QStringLiteral("r") + QString::number(request.id);
    co_await m_app.notifier().show(body, channel, open, sound, id, title);
}

QCoro::Task<> LiveData::notifyOrder(models::OrderSummary order)
{
    const L10n texts(m_app.language());
    const QString title = texts.t(QStringLiteral("new_order")) + QStringLiteral(" \u00B7 ") + format::roomName(texts, order.title);
    const QString body = texts.t(QStringLiteral("order_items_n"), {{QStringLiteral("n"), order.itemCount}});
    PushOpen open;
    open.type = QStringLiteral("orders");
    open.orderId = order.id;
    const QString channel = QStringLiteral("orders");
    const bool sound = m_app.settings().sound();
    const QString id = QStringLiteral("o") + order.id;
    co_await m_app.notifier().show(body, channel, open, sound, id, title);
}

// Taps on desktop notifications are routed as open requests.
void LiveData::subscribeNotifierTaps()
{
    connect(&m_app.notifier(), &LocalNotifier::taps, this, &LiveData::onPushOpen, Qt::UniqueConnection);
}

QCoro::Task<> LiveData::initNotifier() { co_await m_app.notifier().init(); }

// The push service (none in this build) starts within a limit of 10 seconds.
QCoro::Task<> LiveData::initPushService()
{
    connect(&m_app.push(), &PushService::opens, this, &LiveData::onPushOpen, Qt::UniqueConnection);
    connect(&m_app.push(), &PushService::tokenRefresh, this, &LiveData::onTokenRefresh, Qt::UniqueConnection);
    QCoro::Task<> limited = time_limit::within(m_app.push().init(), AppState::kPushInitTimeoutMs, [] {
        return std::make_exception_ptr(std::runtime_error("no answer within 10 s"));
    });
    co_await std::move(limited);
}

void LiveData::requestNotificationPermission()
{
    async::spawn(m_app.notifier().requestPermission(), QStringLiteral("notification permission"));
}

void LiveData::cancelAllNotifications()
{
    async::spawn(m_app.notifier().cancelAll(), QStringLiteral("notifications clear"));
}

// Notes the registration time and registers with the push service.
void LiveData::registerPush()
{
    m_pushRegisteredAt = m_clock.now();
    async::spawn(ignoringFailure(m_app.push().registerWith(m_app.api())), QStringLiteral("push registration"));
}

// On resume: registers again when the last attempt is an hour old.
void LiveData::refreshPushToken()
{
    if (m_app.status() != AuthStatus::loggedIn || !m_app.api().token() || m_app.isDisposed())
        return;
    const platform::Micros now = m_clock.now();
    if (m_pushRegisteredAt && now - *m_pushRegisteredAt < std::chrono::milliseconds(AppState::kPushRefreshMs))
        return;
    m_pushRegisteredAt = now;
    async::spawn(ignoringFailure(m_app.push().registerWith(m_app.api())), QStringLiteral("push registration"));
}

void LiveData::onTokenRefresh(const QString& token)
{
    if (m_app.status() != AuthStatus::loggedIn || !m_app.api().token() || m_app.isDisposed())
        return;
    async::spawn(ignoringFailure(m_app.push().sendToken(m_app.api(), token)), QStringLiteral("push token"));
}

void LiveData::forgetPushRegistration() { m_app.push().setRegistered(false); }

void LiveData::onPushOpen(const PushOpen& open)
{
    m_pendingOpen = open;
    if (m_app.status() == AuthStatus::loggedIn && m_app.me())
        flushPendingOpen();
}

void LiveData::requestOpen(PushOpen open) { onPushOpen(open); }

void LiveData::openHandled() { m_pendingOpen.reset(); }

void LiveData::flushPendingOpen()
{
    if (m_pendingOpen && m_app.me())
        emit m_app.opens(*m_pendingOpen);
}

void LiveData::dropPendingOpen() { m_pendingOpen.reset(); }

// A new chat list; composer drafts, counters, the feed's memory and the open
// chat room belong to one hotel.
void LiveData::reset()
{
    rebuildChatList();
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

void LiveData::start()
{
    async::spawn(refreshCounts(), QStringLiteral("counters"));
    notifyNewFeed();
}

void LiveData::stop()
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
void LiveData::rebuildChatList()
{
    disposeChatList();
    if (!m_app.me() || !m_app.me()->has(QStringLiteral("chats")) || m_app.isDisposed())
        return;
    m_chats = new ChatsController(m_app.api(), this);
    emit m_app.chatsChanged();
    async::spawn(m_chats->load(), QStringLiteral("chat list"));
}

void LiveData::disposeChatList()
{
    ChatsController* list = m_chats.data();
    if (!list)
        return;
    m_chats = nullptr;
    list->dispose();
    list->deleteLater();
    emit m_app.chatsChanged();
}

void LiveData::clearEmbeddedSessions()
{
    if (m_clearEmbedded)
        async::spawn(m_clearEmbedded(), QStringLiteral("clear embedded sessions"));
}
