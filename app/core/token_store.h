#pragma once
// Keeps the session token across runs in the desktop's secure store, under the
// entry "tv_token". A token that earlier versions left in the preferences
// (key "tv_token") is still found, and that copy goes away as soon as the
// secure store holds a token or the session ends.
//
// Nothing here fails outward: without a keyring the token is kept for the
// running session only, and the next start asks the user to sign in again.
#include "core/prefs_store.h"
#include "platform/secret_store.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class TokenStore final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* entryName = "tv_token";

    TokenStore(std::shared_ptr<PrefsStore> prefs, std::shared_ptr<platform::SecretStore> secrets,
               QObject* parent = nullptr);

    // The saved token, or none. An empty text is a token.
    QCoro::Task<std::optional<QString>> read();
    QCoro::Task<void> write(QString token);
    QCoro::Task<void> clear();

private:
    std::shared_ptr<PrefsStore> m_prefs;
    std::shared_ptr<platform::SecretStore> m_secrets;
    // Set when the secure store refused the latest token: it then lives here,
    // for this run only, and is never written to the preferences in the clear.
    std::optional<QString> m_sessionOnly;
    // Raised by every write and clear, so that a write finishing after a later
    // clear cannot bring its token back.
    quint64 m_generation = 0;
};
