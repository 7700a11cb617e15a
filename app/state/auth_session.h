#pragma once
// The life of a session behind AppState. A session starts from a saved token
// (boot) or a new one (login), asks the server for the user's record ("me")
// until it answers, connects the live links, and ends locally on sign-out,
// on an answer 401 to the current token or when a re-check after a refused
// link finds the token dead.
//
// It holds the status, the user's record and the generation: the generation
// is raised whenever a session ends and when the hotel is switched, and
// whatever waits drops a result that comes back under another generation
// than the one it was asked under.
#include "models/account.h"
#include "platform/clock.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class AppState;

enum class AuthStatus { booting, loggedOut, loggedIn };

// "AuthStatus.booting" and so on.
QString authStatusText(AuthStatus status);

class AuthSession final : public QObject {
    Q_OBJECT
public:
    explicit AuthSession(AppState& app);

    AuthStatus status() const { return m_status; }
    const std::optional<models::Me>& me() const { return m_me; }
    // Signed in, the user's record not there yet.
    bool starting() const;
    quint64 generation() const { return m_generation; }
    // Raised with every record set: a feed run compares it to know that the
    // record it started under is still the one in force.
    quint64 recordSerial() const { return m_recordSerial; }

    // The start's retry state: failed attempts since the last success, and
    // whether an attempt is under way or waits.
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
    // How this device is named in the account's list of devices.
    static QString deviceName();
    // The record of an answer ("me", "login", "switch"); raises
    // "bad_response" unless it names a live session.
    static models::Me recordOf(const models::Json& answer);

    QCoro::Task<> boot();
    QCoro::Task<> login(QString email, QString password);
    QCoro::Task<> logout();
    QCoro::Task<> retryStartNow();
    QCoro::Task<> reloadMe();

    // The hotel switch's answer: the record of the other hotel, under a new
    // generation.
    void switchHotel(models::Me me);
    // A changed record of the same hotel (terms, push switches).
    void setRecord(models::Me me);
    // (Re)connects the hub's links for the record and token in force.
    void connectRealtime();
    // Stops the timers and the hub's subscriptions.
    void dispose();

private:
    void setStatus(AuthStatus status);
    void setMe(std::optional<models::Me> me);
    QCoro::Task<> tryStart();
    QCoro::Task<> runScheduledStart();
    void scheduleStartRetry();
    void startSession(models::Me me);
    void endSession();
    void onUnauthorized();
    void onRefused();
    QCoro::Task<> recheckAfterRefusal(quint64 generation);
    void disconnectRealtime();

    AppState& m_app;
    AuthStatus m_status = AuthStatus::booting;
    std::optional<models::Me> m_me;
    quint64 m_recordSerial = 0;
    quint64 m_generation = 0;
    bool m_booted = false;

    int m_startAttempts = 0;
    bool m_startInFlight = false;
    platform::SingleTimer m_startRetry;
    bool m_loggingOut = false;

    int m_refusedAttempts = 0;
    platform::SingleTimer m_refusedCheck;
    // The generation whose refused links are being re-checked: one re-check
    // at a time, whatever the number of refusals.
    std::optional<quint64> m_recheckFor;

    QMetaObject::Connection m_eventSubscription;
    QMetaObject::Connection m_reconnectSubscription;
};
