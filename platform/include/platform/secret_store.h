#pragma once
// The per-user secure store: small secrets (the session token) kept encrypted
// by the desktop for the current user. Operations are awaited; an
// implementation serialises its own operations, so a write followed by a
// delete lands in that order.
//
// Errors carry a description of what failed, never the secret.
#include <QString>

#include <QCoroTask>

namespace platform {

class SecretStore {
public:
    struct ReadResult {
        enum class Status { Found, Missing, Failed };
        Status status = Status::Missing;
        QString value; // when Found (an empty text is a value too)
        QString error; // when Failed
    };

    struct Result {
        bool ok = true;
        QString error;
    };

    virtual ~SecretStore() = default;

    virtual QCoro::Task<ReadResult> read(QString key) = 0;
    virtual QCoro::Task<Result> write(QString key, QString value) = 0;
    // Removing an entry that does not exist succeeds.
    virtual QCoro::Task<Result> remove(QString key) = 0;
};

} // namespace platform
