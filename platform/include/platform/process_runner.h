#pragma once
// Running other programs: one awaited with its exit code and error output,
// or one started to outlive this process. Programs are named by absolute
// path: nothing is looked up through PATH or the current folder.
#include "platform/status.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace platform {

struct ProcessResult {
    bool started = false;
    int exitCode = -1; // -1 when it did not start or did not exit normally
    QByteArray errorOutput;
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual QCoro::Task<ProcessResult> run(QString program, QStringList arguments) = 0;
    // Its output is not read; it keeps running after this process ends.
    virtual Status startDetached(const QString& program, const QStringList& arguments) = 0;
};

} // namespace platform
