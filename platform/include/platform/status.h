#pragma once
// The outcome of a desktop operation that can fail: nothing on success, else
// a description of what failed (never a secret), for the debug log.
#include <QString>

#include <utility>

namespace platform {

class Status {
public:
    Status() = default;
    static Status failure(QString error) { return Status(std::move(error)); }

    bool ok() const { return m_error.isEmpty(); }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return m_error; }

private:
    explicit Status(QString error) : m_error(error.isEmpty() ? QStringLiteral("unknown error") : std::move(error)) {}
    QString m_error;
};

} // namespace platform
