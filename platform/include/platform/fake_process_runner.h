#pragma once
// Running programs in tests: every request recorded; awaited runs answer
// with a scripted result, or are handed to a real runner when one is given
// (so an archive can really be unpacked while nothing is started detached).
#include "platform/process_runner.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace platform {

class FakeProcessRunner final : public ProcessRunner {
public:
    explicit FakeProcessRunner(ProcessRunner* real = nullptr) : m_real(real) {}

    QCoro::Task<ProcessResult> run(QString program, QStringList arguments) override;
    Status startDetached(const QString& program, const QStringList& arguments) override;

    struct Call {
        QString program;
        QStringList arguments;
    };
    QList<Call> runs;
    QList<Call> detached;
    // Answer for run() when no real runner is given.
    ProcessResult result{true, 0, {}};
    bool failDetached = false;

private:
    ProcessRunner* m_real;
};

} // namespace platform
