#pragma once
// A secure store for tests: a map in memory whose reads, writes and deletes can
// each be made to fail, answering in a later event-loop turn as the real
// keyring does.
#include "platform/secret_store.h"

#include <QHash>
#include <QStringList>

namespace platform {

class FakeSecretStore final : public SecretStore {
public:
    QCoro::Task<ReadResult> read(QString key) override;
    QCoro::Task<Result> write(QString key, QString value) override;
    QCoro::Task<Result> remove(QString key) override;

    // The entries as stored; tests may seed or inspect them.
    QHash<QString, QString> entries;

    // Failure injection: each operation of that kind fails while set.
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    // No keyring at all: every operation fails.
    void setUnavailable(bool unavailable) { failReads = failWrites = failRemoves = unavailable; }

    // Every operation in the order made: "read <key>", "write <key>",
    // "remove <key>" (values are not recorded).
    QStringList calls;
};

} // namespace platform
