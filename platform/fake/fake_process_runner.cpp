/*
 * Logs each launch, then answers with the preset outcome, or forwards run() to a real runner if
 * one is set.
 */
#include "platform/fake_process_runner.h"

namespace platform {

QCoro::Task<ProcessResult> FakeProcessRunner::run(QString program, QStringList arguments)
{
    // Must precede the moves below, which empty both arguments.
    runs.append({program, arguments});
    if (m_real)
        co_return co_await m_real->run(std::move(program), std::move(arguments));
    co_return result;
}

Status FakeProcessRunner::startDetached(const QString& program, const QStringList& arguments)
{
    detached.append({program, arguments});
    if (failDetached)
        return Status::failure(QStringLiteral("cannot start %1").arg(program));
    return {};
}

} // namespace platform
