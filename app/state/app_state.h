#pragma once
// The one session object. The root view rebuilds on its changes and picks
// the splash, the sign-in screen or the home shell from its status; the
// screens read and drive the session through it alone.
//
// It owns the services of a session (the server client, the hub, the push
// service, the desktop notifier) and the window's focus, and puts three
// smaller parts behind one face:
// - the session's life (AuthSession): start, retry, sign-in, sign-out, the
//   re-check after refused links; the status, the record and the generation;
// - the hotel and the preferences (HotelPrefs): hotel switch, terms,
//   language, notification switches;
// - the live data and notifications (LiveData): counters, ticks, the
//   new-item feed, chat notifications, the chat list and pending opens.
// The parts talk to each other through it; tests read a part's own state
// through session(), hotel() and live().
#include "core/api.h"
#include "core/app_settings.h"
#include "core/local_notifier.h"
#include "core/push.h"
#include "core/realtime.h"
#include "core/token_store.h"
#include "models/account.h"
#include "models/work.h"
#include "state/auth_session.h"
#include "state/chats/chats_controller.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class HotelPrefs;
class LiveData;

// The application's lifecycle state as the root view reports it.
enum class AppLifecycle { resumed, inactive, hidden, paused, detached };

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

    // The parts behind the face.
    AuthSession& session() const { return *m_session; }
    HotelPrefs& hotel() const { return *m_hotel; }
    LiveData& live() const { return *m_live; }

    AppSettings& settings() const { return m_settings; }
    TokenStore& tokenStore() const { return m_tokenStore; }
    const QString& serviceOrigin() const { return m_serviceOrigin; }
    Api& api() const { return *m_api; }
    Realtime& realtime() const { return *m_realtime; }
    PushService& push() const { return *m_push; }
    // The desktop notifications; set its services before boot().
    LocalNotifier& notifier() const { return *m_notifier; }
    // The chat list of the current hotel; null when no session runs or the
    // user may not see chats. Replaced with every hotel (chatsChanged()).
    ChatsController* chats() const;

    AuthStatus status() const { return m_session->status(); }
    const std::optional<models::Me>& me() const { return m_session->me(); }
    // Signed in, the user's record not there yet.
    bool starting() const { return m_session->starting(); }
    // The company of the user's record; null without a record.
    const models::Company* company() const { return me() ? &me()->company : nullptr; }
    // The preference "language", else the system language resolved to a supported one.
    QString language() const;
    // The session epoch: raised whenever a session ends or the hotel changes.
    quint64 generation() const { return m_session->generation(); }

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
    const models::Counts& counts() const;
    // Raised by one to make a screen reload quietly; never reset.
    int requestsTick() const;
    int ordersTick() const;
    int roomsTick() const;
    // The rooms administration raises the rooms tick after each load.
    void raiseRoomsTick();

    // The conversation on screen (set and cleared by the home shell): its
    // notifications stay quiet while the user looks at the window.
    const std::optional<ChatKey>& openChat() const;
    std::optional<qint64> openChatRoom() const;
    void setOpenChat(std::optional<ChatKey> chat);

    // The unsent text of each conversation's composer; cleared with every
    // hotel. Kept per conversation: a room's shared chat and its guests'
    // chats each have their own.
    QString composerDraft(const ChatKey& chat) const;
    // An empty text removes the draft.
    void setComposerDraft(const ChatKey& chat, const QString& text);

    // The last open request not yet taken by the home shell.
    const std::optional<PushOpen>& pendingOpen() const;
    // The home shell takes the pending open for routing.
    void openHandled();
    // Hands an open to the home shell's routing exactly as a notification tap does.
    void requestOpen(PushOpen open);

    // Fetches the counters; never raises. An answer is applied only when no
    // newer counters request began and the session is the same.
    QCoro::Task<> refreshCounts();
    // A counters refresh within 600 ms; while one is pending, nothing more.
    void scheduleCounts();

    // Clears the embedded browser's stored web sessions when a session ends
    // (the browser pieces live beside the program's logic, so the start-up
    // hands the function in). Never fails.
    void setEmbeddedSessionsClearer(std::function<QCoro::Task<>()> clear);

    // Stops every timer, link and request; idempotent, the destructor calls it.
    void dispose();
    bool isDisposed() const { return m_disposed; }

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
    AppSettings& m_settings;
    TokenStore& m_tokenStore;
    QString m_serviceOrigin;
    Api* m_api;
    Realtime* m_realtime;
    std::unique_ptr<PushService> m_push;
    LocalNotifier* m_notifier;

    bool m_windowFocused = false;
    bool m_windowHidden = false;
    bool m_disposed = false;

    // Made last and ended first: they use the services above.
    std::unique_ptr<LiveData> m_live;
    std::unique_ptr<HotelPrefs> m_hotel;
    std::unique_ptr<AuthSession> m_session;
};
