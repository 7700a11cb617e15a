#pragma once
// The secure store on the desktop's keyring (Secret Service), through
// QtKeychain. Its plain-text fallback stays off: when no keyring is there, an
// operation fails and the caller decides (the token then lives in memory).
#include "platform/secret_store.h"

namespace platform {

class KeychainSecretStore final : public SecretStore {
public:
    // Entries are filed under the service name in the keyring.
    explicit KeychainSecretStore(QString service = QStringLiteral("Tavio"));

    QCoro::Task<ReadResult> read(QString key) override;
    QCoro::Task<Result> write(QString key, QString value) override;
    QCoro::Task<Result> remove(QString key) override;

private:
    QString m_service;
};

} // namespace platform
