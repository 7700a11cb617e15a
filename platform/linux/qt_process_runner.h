/*
 * Runs programs for ProcessRunner, either awaited to their exit or detached from this process,
 * with failures returned as values.
 */
#pragma once
// Programs run through QProcess.
#include "platform/process_runner.h"

namespace platform {

class QtProcessRunner final : public ProcessRunner {
public:
    QCoro::Task<ProcessResult> run(QString program, QStringList arguments) override;
    Status startDetached(const QString& program, const QStringList& arguments) override;
};

} // namespace platform
