#include "state/app_state.h"

#include "l10n/l10n.h"

#include <QPointer>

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

AppState::AppState(AppSettings& settings, TokenStore& tokenStore, QObject* parent)
    : QObject(parent), m_settings(settings), m_tokenStore(tokenStore)
{
    connect(&m_settings, &AppSettings::languageChanged, this, &AppState::changed);
}

AppState::~AppState()
{
    if (I == this)
        I = nullptr;
}

QString AppState::language() const
{
    const QString chosen = m_settings.language();
    if (!chosen.isEmpty())
        return chosen;
    return L10n::systemLanguage();
}

void AppState::setStatus(AuthStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged(status);
    emit changed();
}

void AppState::setMe(std::optional<models::Me> me)
{
    m_me = std::move(me);
    emit changed();
}

void AppState::setWindowFocused(bool focused, bool hidden)
{
    const bool before = lookingAtApp();
    m_windowFocused = focused;
    m_windowHidden = hidden;
    if (before != lookingAtApp())
        emit lookingAtAppChanged(lookingAtApp());
}

QCoro::Task<> AppState::boot()
{
    QPointer<AppState> self = this;
    std::optional<QString> token = co_await m_tokenStore.read();
    if (!self)
        co_return;
    if (!token) {
        setStatus(AuthStatus::loggedOut);
        co_return;
    }
    m_token = std::move(token);
    // Signed in at once: the shell shows while the user's record is fetched.
    setStatus(AuthStatus::loggedIn);
    startSession();
}

void AppState::startSession()
{
    // The session's start with "me", its retries and the live links are the
    // session lifecycle's; until it runs, the shell shows its settings only.
}
