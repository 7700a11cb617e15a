#pragma once
// The live data and notifications behind AppState. While a session runs, the
// live events of the hub keep the screens live without polling: they become
// unread counters (one counters request per burst), refresh ticks for
// requests, orders and rooms, desktop notifications for new guest requests,
// orders and chat messages, and updates of the chat list. Requests to open a
// notification's target wait here until the home shell takes them. All of it
// belongs to one hotel and is reset with every session start and hotel
// switch.
#include "core/push.h"
#include "core/realtime.h"
#include "models/account.h"
#include "models/work.h"
#include "platform/clock.h"
#include "state/chats/chats_controller.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class AppState;

class LiveData final : public QObject {
    Q_OBJECT
public:
    explicit LiveData(AppState& app);

    const models::Counts& counts() const { return m_counts; }
    int requestsTick() const { return m_requestsTick; }
    int ordersTick() const { return m_ordersTick; }
    int roomsTick() const { return m_roomsTick; }
    ChatsController* chats() const { return m_chats; }
    const std::optional<ChatKey>& openChat() const { return m_openChat; }
    const QHash<ChatKey, QString>& composerDrafts() const { return m_drafts; }
    const std::optional<PushOpen>& pendingOpen() const { return m_pendingOpen; }

    // A counters refresh is due.
    bool countsScheduled() const { return m_countsTimer.isActive(); }
    // What the new-item feed has seen: the newest request id and order time
    // (they only grow), and whether the first answer of each was recorded.
    qint64 lastRequestId() const { return m_lastRequestId; }
    std::optional<models::Time> lastOrderAt() const { return m_lastOrderAt; }
    bool requestsPrimed() const { return m_requestsPrimed; }
    bool ordersPrimed() const { return m_ordersPrimed; }
    // A feed run waits or runs.
    bool feedRunning() const { return m_feedRunning; }
    // The last push registration attempt.
    std::optional<platform::Micros> pushRegisteredAt() const { return m_pushRegisteredAt; }

    void raiseRoomsTick();
    void setOpenChat(std::optional<ChatKey> chat);
    void setComposerDraft(const ChatKey& chat, const QString& text);
    void openHandled();
    void requestOpen(PushOpen open);
    QCoro::Task<> refreshCounts();
    void scheduleCounts();
    void setEmbeddedSessionsClearer(std::function<QCoro::Task<>()> clear) { m_clearEmbedded = std::move(clear); }

    // --- What the session's life asks of the live data.
    // The per-hotel reset: a new chat list, and counters, drafts, the feed's
    // memory and the open chat room cleared.
    void reset();
    // Counters refreshed and a first (priming) feed run.
    void start();
    // The counters timer stops; counters and the open chat room are cleared.
    // A feed run under way ends at its next stale check.
    void stop();
    void disposeChatList();
    // Events of the hub: chat notifications of the notify link, row pushes
    // of the data feed; and the hub online again after a drop.
    void onEvent(const RtEvent& event);
    void onReconnect();
    // The desktop notifier and the push service: their taps become opens.
    void subscribeNotifierTaps();
    QCoro::Task<> initNotifier();
    QCoro::Task<> initPushService();
    void requestNotificationPermission();
    void cancelAllNotifications();
    void registerPush();
    // On resume: registers again when the last attempt is an hour old.
    void refreshPushToken();
    void forgetPushRegistration();
    // Publishes an open request that waited for the user's record.
    void flushPendingOpen();
    void dropPendingOpen();
    // The embedded browser's stored web sessions of the signed-out user go.
    void clearEmbeddedSessions();

private:
    void rebuildChatList();
    void onChatNotification(const models::Json& object);
    QCoro::Task<> notifyChat(std::optional<models::Chat> listed, qint64 monitorId, QString guestId,
                             std::optional<QString> lastMsg);
    bool desktopNotify() const;
    void notifyNewFeed();
    QCoro::Task<> feedRound();
    QCoro::Task<> takeNewFeed();
    QCoro::Task<> notifyRequest(models::GuestRequest request);
    QCoro::Task<> notifyOrder(models::OrderSummary order);
    void onTokenRefresh(const QString& token);
    void onPushOpen(const PushOpen& open);
    void setCounts(const models::Counts& counts);
    void raiseRequestsTick();
    void raiseOrdersTick();

    AppState& m_app;
    platform::Clock& m_clock;
    QPointer<ChatsController> m_chats;
    std::function<QCoro::Task<>()> m_clearEmbedded;

    models::Counts m_counts;
    int m_requestsTick = 0;
    int m_ordersTick = 0;
    int m_roomsTick = 0;
    std::optional<ChatKey> m_openChat;
    QHash<ChatKey, QString> m_drafts;
    std::optional<PushOpen> m_pendingOpen;

    platform::SingleTimer m_countsTimer{m_clock};
    int m_countsSeq = 0;

    qint64 m_lastRequestId = 0;
    std::optional<models::Time> m_lastOrderAt;
    bool m_requestsPrimed = false;
    bool m_ordersPrimed = false;
    bool m_feedRunning = false;
    bool m_feedAgain = false;
    platform::SingleTimer m_feedTimer{m_clock};

    std::optional<platform::Micros> m_pushRegisteredAt;
};
