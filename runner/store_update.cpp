/*
 * Runs update checks and installs against a store backend that may answer on its own thread, and
 * brings those answers back to the updater's thread. A check that finds updates leaves its list
 * behind, and install() works from that list, so a check has to come first. The backend's
 * callbacks turn an answer into plain values, log it and queue the rest through a shared Poster.
 * They leave the stored list and the installing flag to the queued functions, so neither needs a
 * lock while install() is called on the updater's thread.
 */
#include "store_update.h"

#include "platform/clock.h"

#include <QDateTime>
#include <QFile>
#include <QMetaObject>
#include <QMutexLocker>

#include <chrono>

#include <unistd.h>

namespace runner::store_update {
namespace {

// What a failed hand-over is logged with (the target window is gone).
constexpr int kPostFailedNoTarget = 1;

// Callers rule out an UpdateList first, so whatever is not a StoreFailure here is an OtherFailure,
// which carries no text into the answer.
QString checkErrorFor(const std::variant<UpdateList, StoreFailure, OtherFailure>& results)
{
    if (const auto* failure = std::get_if<StoreFailure>(&results))
        return errorText(*failure);
    return QStringLiteral("exception");
}

} // namespace

// A returned failure means the request never started: the callback is dropped uncalled, and
// StoreUpdater answers its caller from the returned value.
std::optional<StoreFailure> NoStore::checkForUpdates(CheckDone)
{
    return StoreFailure{kNotAvailable, QStringLiteral("No store on this system.")};
}

// With this backend check() stores no list, so StoreUpdater::install() answers "no_update" before
// it would get here.
std::optional<StoreFailure> NoStore::downloadAndInstall(UpdateList, Progress, InstallDone)
{
    return StoreFailure{kNotAvailable, QStringLiteral("No store on this system.")};
}

QString stateName(int value)
{
    switch (value) {
    case 0: return QStringLiteral("pending");
    case 1: return QStringLiteral("downloading");
    case 2: return QStringLiteral("deploying");
    case 3: return QStringLiteral("completed");
    case 4: return QStringLiteral("canceled");
    case 5: return QStringLiteral("error_other");
    case 6: return QStringLiteral("error_low_battery");
    case 7: return QStringLiteral("error_wifi_recommended");
    case 8: return QStringLiteral("error_wifi_required");
    default: return QStringLiteral("error_unknown");
    }
}

QString errorText(const StoreFailure& failure)
{
    // The prefix is added after toUpper(), so its x stays small: code 31 with the message "Busy"
    // and a line break gives "0x0000001F Busy".
    const QString code =
        QStringLiteral("0x") + QString::number(failure.code, 16).toUpper().rightJustified(8, QLatin1Char('0'));
    QString message = failure.message;
    qsizetype end = message.size();
    while (end > 0 && message.at(end - 1).isSpace())
        --end;
    message.truncate(end);
    return message.isEmpty() ? code : code + QLatin1Char(' ') + message;
}

void RequestLog::write(const QString& text) const
{
    // Logging cannot fail a request: with an empty path, or a file that does not open, the line is
    // just dropped.
    if (m_path.isEmpty())
        return;
    const auto now = platform::Clock::current().now();
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const QTime time = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().time();
    // A line looks like "09:05:07.042 [4711] check: request sent". The text is filled in last, so
    // a "%1" inside it is not taken for a place marker.
    const QByteArray line = QStringLiteral("%1:%2:%3.%4 [%5] %6\n")
                                .arg(time.hour(), 2, 10, QLatin1Char('0'))
                                .arg(time.minute(), 2, 10, QLatin1Char('0'))
                                .arg(time.second(), 2, 10, QLatin1Char('0'))
                                .arg(time.msec(), 3, 10, QLatin1Char('0'))
                                .arg(static_cast<qulonglong>(::gettid()))
                                .arg(text)
                                .toUtf8();
    QFile file(m_path);
    // Opened for this line alone; unbuffered, so the line goes out in one
    // append write and lines of several threads never interleave.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    file.write(line);
}

// The call is queued even from the target's own thread, so it runs later from the event loop and
// not inside post(). False means it will not run at all.
bool Poster::post(std::function<void()> call)
{
    QMutexLocker lock(&m_mutex);
    if (!m_target)
        return false;
    // Under the lock: the target is detached under the same lock before it dies.
    return QMetaObject::invokeMethod(m_target, std::move(call), Qt::QueuedConnection);
}

void Poster::detach()
{
    QMutexLocker lock(&m_mutex);
    m_target = nullptr;
}

StoreUpdater::StoreUpdater(std::unique_ptr<StoreBackend> backend, QObject* parent)
    : QObject(parent), m_backend(std::move(backend)), m_poster(std::make_shared<Poster>(this))
{
}

// Callbacks still held by the store keep the Poster alive through their own shared pointer. Once
// detached, their posts fail, so the updater pointer they captured is not used after its death.
StoreUpdater::~StoreUpdater() { m_poster->detach(); }

void StoreUpdater::setLogPath(QString path) { m_logPath = std::move(path); }

void StoreUpdater::ensureOwner(QWidget* window)
{
    // The store keeps the first owner for the life of the process.
    if (m_ownerSet)
        return;
    m_ownerSet = true;
    m_backend->setOwnerWindow(window);
}

void StoreUpdater::postTo(const std::shared_ptr<Poster>& poster, const RequestLog& log, std::function<void()> call)
{
    // The log is copied into the call, so an answer is written to the path its request started
    // with, even if setLogPath() has changed it since.
    const bool posted = poster->post([log, call = std::move(call)] {
        log.write(QStringLiteral("answer on the window thread"));
        call();
    });
    if (!posted)
        log.write(QStringLiteral("post failed %1").arg(kPostFailedNoTarget));
}

void StoreUpdater::check(QWidget* window, CheckCallback callback)
{
    const RequestLog log(m_logPath);
    log.write(QStringLiteral("check: asking the Store"));
    ensureOwner(window);

    auto onDone = [this, poster = m_poster, log, callback](CheckAnswer answer) {
        // The store's thread: read the answer into plain values, then hand over.
        log.write(QStringLiteral("check: completed, status %1").arg(static_cast<int>(answer.status)));
        qint32 count = 0;
        QString error;
        // Stays empty when the check fails, and deliverCheck stores that too: an older list is
        // then no longer offered for install.
        std::optional<UpdateList> updates;
        if (answer.status == OperationStatus::Completed) {
            if (auto* list = std::get_if<UpdateList>(&answer.results)) {
                count = static_cast<qint32>(list->size());
                updates = std::move(*list);
            } else {
                error = checkErrorFor(answer.results);
            }
        } else {
            error = answer.status == OperationStatus::Canceled ? QStringLiteral("canceled") : QStringLiteral("error");
            // Details carried by the answer replace the general word: a canceled check with an
            // OtherFailure reports "exception", not "canceled".
            if (!std::holds_alternative<UpdateList>(answer.results))
                error = checkErrorFor(answer.results);
        }
        const QString version; // the store names no version
        log.write(QStringLiteral("check: count %1 version %2 error %3").arg(count).arg(version, error));
        // The list is stored before the callback runs, so a callback that starts install() at once
        // already finds it.
        postTo(poster, log, [this, callback, count, version, error, updates = std::move(updates)]() mutable {
            deliverCheck(std::move(updates));
            callback(count, version, error);
        });
    };

    // An immediate failure is answered here in place of onDone, still through the queue, so the
    // callback does not run inside check(). The list of an earlier check stays as it was.
    if (const auto failure = m_backend->checkForUpdates(std::move(onDone))) {
        const QString text = errorText(*failure);
        log.write(QStringLiteral("check: threw ") + text);
        postTo(m_poster, log, [callback, text] { callback(0, QString(), text); });
        return;
    }
    log.write(QStringLiteral("check: request sent"));
}

void StoreUpdater::deliverCheck(std::optional<UpdateList> updates)
{
    // A running install keeps the list it was started with.
    if (!m_installing)
        m_updates = std::move(updates);
}

void StoreUpdater::install(QWidget* window, ProgressCallback progress, InstallCallback done)
{
    const RequestLog log(m_logPath);
    // This and the next early answer call done before install() returns. The second caller's
    // progress function is not connected to the running install.
    if (m_installing) {
        done(QStringLiteral("pending"), QString());
        return;
    }
    if (!m_updates || m_updates->empty()) {
        done(QStringLiteral("no_update"), QString());
        return;
    }
    m_backend->registerForRestart();
    // Cleared again in two places, the queued answer and the immediate failure below. If an end of
    // the install missed both, later calls would keep getting "pending".
    m_installing = true;
    log.write(QStringLiteral("install: asking the Store"));
    ensureOwner(window);

    auto onProgress = [poster = m_poster, log, progress](double value) {
        postTo(poster, log, [progress, value] { progress(value); });
    };
    auto onDone = [this, poster = m_poster, log, done](InstallAnswer answer) {
        QString state;
        QString error;
        // Completed only says that the operation ran to its end; the outcome is the number inside.
        // Completed with 6 is reported as "error_low_battery".
        if (answer.status == OperationStatus::Completed) {
            if (const int* overall = std::get_if<int>(&answer.results)) {
                state = stateName(*overall);
            } else if (const auto* failure = std::get_if<StoreFailure>(&answer.results)) {
                state = QStringLiteral("error_other");
                error = errorText(*failure);
            } else {
                state = QStringLiteral("error_other");
                error = QStringLiteral("exception");
            }
        } else {
            // A canceled install stays "canceled" when a StoreFailure comes with it, which only
            // fills in the error text, but an OtherFailure turns it into "error_other".
            state = answer.status == OperationStatus::Canceled ? QStringLiteral("canceled")
                                                               : QStringLiteral("error_other");
            if (const auto* failure = std::get_if<StoreFailure>(&answer.results)) {
                error = errorText(*failure);
            } else if (std::holds_alternative<OtherFailure>(answer.results)) {
                state = QStringLiteral("error_other");
                error = QStringLiteral("exception");
            }
        }
        log.write(QStringLiteral("install: ") + state + QLatin1Char(' ') + error);
        postTo(poster, log, [this, done, state, error] {
            // Cleared before done, so that done may start another install without being told
            // "pending".
            m_installing = false;
            done(state, error);
        });
    };

    // The backend gets its own copy of the list, so after a failure install() can be called again
    // without a new check. Unlike in check(), an immediate failure calls done directly, before
    // install() returns.
    if (const auto failure = m_backend->downloadAndInstall(*m_updates, std::move(onProgress), std::move(onDone))) {
        m_installing = false;
        const QString text = errorText(*failure);
        log.write(QStringLiteral("install: threw ") + text);
        done(QStringLiteral("error_other"), text);
    }
}

} // namespace runner::store_update
