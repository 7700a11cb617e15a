/*
 * Runs other programs through QProcess, either awaited in a coroutine or left running on their
 * own. Both ways insist on an absolute path, so PATH is not searched, and both report failure in
 * the returned value.
 */
#include "qt_process_runner.h"

#include <QCoroProcess>
#include <QFileInfo>
#include <QProcess>

namespace platform {
namespace {

bool absolute(const QString& program) { return QFileInfo(program).isAbsolute(); }

} // namespace

// The parameters are taken by value because the coroutine may be suspended after the caller's
// expression ends, when references could dangle.
QCoro::Task<ProcessResult> QtProcessRunner::run(QString program, QStringList arguments)
{
    ProcessResult result;
    if (!absolute(program)) {
        result.errorOutput = "not an absolute path: " + program.toUtf8();
        co_return result;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    if (!co_await qCoro(process).start(program, arguments)) {
        result.errorOutput = process.errorString().toUtf8();
        co_return result;
    }
    result.started = true;
    // -1 sets no time limit: a program that hangs keeps this coroutine suspended.
    co_await qCoro(process).waitForFinished(-1);
    result.errorOutput = process.readAllStandardError();
    // After a crash exitCode stays as ProcessResult set it, and QProcess's own description fills
    // in when the program wrote nothing to standard error.
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    else if (result.errorOutput.isEmpty())
        result.errorOutput = process.errorString().toUtf8();
    co_return result;
}

Status QtProcessRunner::startDetached(const QString& program, const QStringList& arguments)
{
    if (!absolute(program))
        return Status::failure(QStringLiteral("not an absolute path: %1").arg(program));
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached())
        return Status::failure(QStringLiteral("cannot start %1: %2").arg(program, process.errorString()));
    return {};
}

} // namespace platform
