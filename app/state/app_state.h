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
#include "core/api.h"
#include "core/app_settings.h"
#include "core/realtime.h"
#include "core/token_store.h"
#include "models/account.h"
#include "platform/clock.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <cstdint>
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

    // The server client and the hub are created here, on serviceOrigin, and
    // live as long as the session object.
    AppState(AppSettings& settings, TokenStore& tokenStore, QString serviceOrigin = Api::serviceOrigin(),
             QObject* parent = nullptr);
    ~AppState() override;

    AppSettings& settings() const { return m_settings; }
    TokenStore& tokenStore() const { return m_tokenStore; }
    Api& api() const { return *m_api; }
    Realtime& realtime() const { return *m_realtime; }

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

    AppSettings& m_settings;
    TokenStore& m_tokenStore;
    QString m_serviceOrigin;
    Api* m_api;
    Realtime* m_realtime;
    SwitchGate* m_switchGate;

    AuthStatus m_status = AuthStatus::booting;
    std::optional<models::Me> m_me;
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
};
