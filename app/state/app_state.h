#pragma once
// The one session object. The root view rebuilds on its changes and picks
// the splash, the sign-in screen or the home shell from its status.
#include "core/app_settings.h"
#include "core/token_store.h"
#include "models/account.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

enum class AuthStatus { booting, loggedOut, loggedIn };

// "AuthStatus.booting" and so on.
QString authStatusText(AuthStatus status);

class AppState final : public QObject {
    Q_OBJECT
public:
    // The session object of the running application (set by the start-up).
    static AppState* I;

    AppState(AppSettings& settings, TokenStore& tokenStore, QObject* parent = nullptr);
    ~AppState() override;

    AppSettings& settings() const { return m_settings; }
    TokenStore& tokenStore() const { return m_tokenStore; }

    AuthStatus status() const { return m_status; }
    const std::optional<models::Me>& me() const { return m_me; }
    // Signed in, the user's record not there yet.
    bool starting() const { return m_status == AuthStatus::loggedIn && !m_me; }
    // The preference "language", else the system language resolved to a supported one.
    QString language() const;
    // The session epoch: raised whenever a session ends or the hotel changes.
    quint64 generation() const { return m_generation; }

    // Reads the saved token and starts from it. Called once by the start-up.
    QCoro::Task<> boot();

    // Whether the main window has the focus and is not hidden.
    bool lookingAtApp() const { return m_windowFocused && !m_windowHidden; }
    void setWindowFocused(bool focused, bool hidden = false);

signals:
    // Anything the root view reads changed (status, record, language).
    void changed();
    void statusChanged(AuthStatus status);
    void lookingAtAppChanged(bool looking);

protected:
    void setStatus(AuthStatus status);
    void setMe(std::optional<models::Me> me);

private:
    // Starts the session from a saved or new token: asks the server for the
    // user's record and connects the live links.
    void startSession();

    AppSettings& m_settings;
    TokenStore& m_tokenStore;
    AuthStatus m_status = AuthStatus::booting;
    std::optional<models::Me> m_me;
    std::optional<QString> m_token;
    quint64 m_generation = 0;
    bool m_windowFocused = false;
    bool m_windowHidden = false;
};
