#pragma once
// The one session object. The root view rebuilds on its changes and picks
// the splash, the sign-in screen or the home shell from its status.
//
// A session starts from a saved token (boot) or a new one (login), asks the
// server for the user's record ("me") until it answers, connects the live
// links, and ends locally on sign-out, on an answer 401 to the current token
// or when a re-check after a refused link finds the token dead. Everything
// that waits counts on the generation: it is raised whenever a session ends
// and when the hotel is switched, and a result that comes back under another
// generation than the one it was asked under is dropped.
//
// While a session runs, the live events of the hub keep the screens live
// without polling: they become unread counters (one counters request per
// burst), refresh ticks for requests, orders and rooms, desktop
// notifications for new guest requests, orders and chat messages, and
// updates of the chat list. Requests to open a notification's target reach
// the home shell through opens() and pendingOpen().
#include "core/api.h"
#include "core/app_settings.h"
#include "core/local_notifier.h"
#include "core/push.h"
#include "core/realtime.h"
#include "core/token_store.h"
#include "models/account.h"
#include "models/work.h"
#include "platform/clock.h"
#include "state/chats_controller.h"

#include <QCoroTask>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

enum class AuthStatus { booting, loggedOut, loggedIn };

// "AuthStatus.booting" and so on.
QString authStatusText(AuthStatus status);

// The application's lifecycle state as the root view reports it.
enum class AppLifecycle { resumed, inactive, hidden, paused, detached };

class SwitchGate;

class AppState final : public QObject {
    Q_OBJECT
public:
    // The session object of the running application (set by the start-up).
    static AppState* I;

    // The client version sent with "me" and "login".
    static constexpr const char* kClientVersion = TAVIO_CLIENT_VERSION;
    static constexpr int kStartTimeoutMs = 12'000;
    static constexpr int kLogoutTimeoutMs = 5'000;
    static constexpr int kPushInitTimeoutMs = 10'000;
    // A burst of events costs one counters request, this long after its first event.
    static constexpr int kCountsDelayMs = 600;
    // New-item feed runs wait this long, so that a burst costs one run (and
    // at most one more for what came during it).
    static constexpr int kFeedDelayMs = 250;
    static constexpr int kFeedLimit = 5;
    static constexpr std::int64_t kPushRefreshMs = 3'600'000;

    // The server client and the hub are created here, on serviceOrigin, and
    // live as long as the session object. The push service of this build is
    // NoPushService.
    AppState(AppSettings& settings, TokenStore& tokenStore, QString serviceOrigin = Api::serviceOrigin(),
             QObject* parent = nullptr);
    AppState(AppSettings& settings, TokenStore& tokenStore, QString serviceOrigin, std::unique_ptr<PushService> push,
             QObject* parent = nullptr);
    ~AppState() override;

    AppSettings& settings() const { return m_settings; }
    TokenStore& tokenStore() const { return m_tokenStore; }
    Api& api() const { return *m_api; }
    Realtime& realtime() const { return *m_realtime; }
    PushService& push() const { return *m_push; }
    // The desktop notifications; set its services before boot().
    LocalNotifier& notifier() const { return *m_notifier; }
    // The chat list of the current hotel; null when no session runs or the
    // user may not see chats. Replaced with every hotel (chatsChanged()).
    ChatsController* chats() const { return m_chats; }

    AuthStatus status() const { return m_status; }
    const std::optional<models::Me>& me() const { return m_me; }
    // Signed in, the user's record not there yet.
    bool starting() const { return m_status == AuthStatus::loggedIn && !m_me; }
    // The company of the user's record; null without a record.
    const models::Company* company() const { return m_me ? &m_me->company : nullptr; }
    // The preference "language", else the system language resolved to a supported one.
    QString language() const;
    // How this device is named in the account's list of devices.
    static QString deviceName();
    // The session epoch: raised whenever a session ends or the hotel changes.
    quint64 generation() const { return m_generation; }

    // The start's retry state: failed attempts since the last success, and
    // whether an attempt is under way.
    int startAttempts() const { return m_startAttempts; }
    bool startInFlight() const { return m_startInFlight; }
    bool startRetryPending() const { return m_startRetry.isActive(); }
    bool loggingOut() const { return m_loggingOut; }
    // Re-checks after refused links since the session started.
    int refusedAttempts() const { return m_refusedAttempts; }

    // Milliseconds before retrying a failed start after n failed attempts:
    // 2, 4, 8, 16, then 30 seconds.
    static std::int64_t startRetryDelay(int n);
    // Milliseconds before the re-check after the n-th refused link: 1, 2, 4,
    // 8, 16, 32, then 60 seconds.
    static std::int64_t refusedCheckDelay(int n);

    // Reads the saved token and starts from it. Called once by the start-up.
    QCoro::Task<> boot();
    // Signs in. Raises the server's ApiException, or "bad_response" when the
    // answer carries no token or no live session; nothing is stored then.
    QCoro::Task<> login(QString email, QString password);
    // Ends the session here, then tells the server without waiting. Never raises.
    QCoro::Task<> logout();
    // Switches to another hotel of the account. Raises before anything changed.
    QCoro::Task<> switchObject(qint64 companyId);
    // Fetches the user's record again. Raises on failure.
    QCoro::Task<> reloadMe();
    // Accepts the service's changed terms. Raises when the server refuses.
    QCoro::Task<> acceptTerms();
    // Stores the language ("" follows the system) and tells the server.
    QCoro::Task<> setLanguage(QString code);
    // Turns one of the user's notification switches ("on", "chat",
    // "requests", "orders") on or off at once; when the server refuses, the
    // switch returns and the failure is raised.
    QCoro::Task<> setPushPref(QString key, bool on);
    // Retries a pending start at once, the schedule starting over.
    QCoro::Task<> retryStartNow();

    void setLifecycle(AppLifecycle state);
    // The main window's focus and visibility, from the desktop shell.
    void setWindowFocused(bool focused, bool hidden = false);
    bool windowFocused() const { return m_windowFocused; }
    bool windowHidden() const { return m_windowHidden; }
    // Whether the main window has the focus and is not hidden.
    bool lookingAtApp() const { return m_windowFocused && !m_windowHidden; }

    // --- Live data ---------------------------------------------------------
    // The unread counters (chats, requests, orders); 0 at first and after
    // every reset. They drive the navigation badges and the tray.
    const models::Counts& counts() const { return m_counts; }
    // Raised by one to make a screen reload quietly; never reset.
    int requestsTick() const { return m_requestsTick; }
    int ordersTick() const { return m_ordersTick; }
    int roomsTick() const { return m_roomsTick; }
    // The rooms administration raises the rooms tick after each load.
    void raiseRoomsTick();

    // The conversation on screen (set and cleared by the home shell): its
    // notifications stay quiet while the user looks at the window.
    const std::optional<ChatKey>& openChat() const { return m_openChat; }
    std::optional<qint64> openChatRoom() const;
    void setOpenChat(std::optional<ChatKey> chat);

    // The unsent text of each conversation's composer; cleared with every
    // hotel. Kept per conversation: a room's shared chat and its guests'
    // chats each have their own.
    const QHash<ChatKey, QString>& composerDrafts() const { return m_drafts; }
    QString composerDraft(const ChatKey& chat) const { return m_drafts.value(chat); }
    // An empty text removes the draft.
    void setComposerDraft(const ChatKey& chat, const QString& text);

    // The last open request not yet taken by the home shell.
    const std::optional<PushOpen>& pendingOpen() const { return m_pendingOpen; }
    // The home shell takes the pending open for routing.
    void openHandled();
    // Hands an open to the home shell's routing exactly as a notification tap does.
    void requestOpen(PushOpen open);

    // Fetches the counters; never raises. An answer is applied only when no
    // newer counters request began and the session is the same.
    QCoro::Task<> refreshCounts();
    // A counters refresh within 600 ms; while one is pending, nothing more.
    void scheduleCounts();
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

    // Clears the embedded browser's stored web sessions when a session ends
    // (the browser pieces live beside the program's logic, so the start-up
    // hands the function in). Never fails.
    void setEmbeddedSessionsClearer(std::function<QCoro::Task<>()> clear) { m_clearEmbedded = std::move(clear); }

    // Stops every timer, link and request; idempotent, the destructor calls it.
    void dispose();

signals:
    // Anything the root view reads changed (status, record, language).
    void changed();
    void statusChanged(AuthStatus status);
    void lookingAtAppChanged(bool looking);
    // The navigator goes back to its first page: the session ended or the
    // hotel changed under the pages on show.
    void popToRootRequested();

    void countsChanged(const models::Counts& counts);
    void requestsTickChanged(int tick);
    void ordersTickChanged(int tick);
    void roomsTickChanged(int tick);
    void openChatChanged();
    // The chat list controller was replaced (or is gone).
    void chatsChanged();
    // The broadcast stream of open requests for the home shell's routing.
    void opens(const PushOpen& open);

private:
    void setStatus(AuthStatus status);
    void setMe(std::optional<models::Me> me);

    QCoro::Task<> tryStart();
    QCoro::Task<> runScheduledStart();
    void scheduleStartRetry();
    void startSession(models::Me me);
    void resetData();
    void connectRealtime();
    void endSession();
    void onUnauthorized();
    void onRefused();
    QCoro::Task<> recheckAfterRefusal(quint64 generation);
    void sendLanguage();

    // --- Call points of the live data, the notifier, the push service and
    // the embedded browser (each filled by its own feature).
    void onEvent(const RtEvent& event);
    void onReconnect();
    void subscribeNotifierTaps();
    QCoro::Task<> initNotifier();
    QCoro::Task<> initPushService();
    void requestNotificationPermission();
    void cancelAllNotifications();
    void registerPush();
    void refreshPushToken();
    void forgetPushRegistration();
    void flushPendingOpen();
    void dropPendingOpen();
    void resetLiveData();
    void startLiveData();
    void stopLiveData();
    void rebuildChatList();
    void disposeChatList();
    void clearEmbeddedSessions();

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

    AppSettings& m_settings;
    TokenStore& m_tokenStore;
    QString m_serviceOrigin;
    platform::Clock& m_clock;
    Api* m_api;
    Realtime* m_realtime;
    SwitchGate* m_switchGate;
    std::unique_ptr<PushService> m_push;
    LocalNotifier* m_notifier;
    QPointer<ChatsController> m_chats;
    std::function<QCoro::Task<>()> m_clearEmbedded;

    AuthStatus m_status = AuthStatus::booting;
    std::optional<models::Me> m_me;
    // Raised with every record set: a feed run compares it to know that the
    // record it started under is still the one in force.
    quint64 m_recordSerial = 0;
    quint64 m_generation = 0;
    bool m_windowFocused = false;
    bool m_windowHidden = false;

    int m_startAttempts = 0;
    bool m_startInFlight = false;
    platform::SingleTimer m_startRetry;
    bool m_loggingOut = false;
    bool m_switching = false;
    bool m_booted = false;
    bool m_disposed = false;

    int m_refusedAttempts = 0;
    platform::SingleTimer m_refusedCheck;
    // The generation whose refused links are being re-checked: one re-check
    // at a time, whatever the number of refusals.
    std::optional<quint64> m_recheckFor;

    QMetaObject::Connection m_eventSubscription;
    QMetaObject::Connection m_reconnectSubscription;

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
