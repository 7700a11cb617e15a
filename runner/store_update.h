#pragma once
// Updates through the platform's store, for a program installed as a store
// package: the application asks (over the pop-ups channel) whether updates of
// its packages are available, and has them downloaded and installed with
// progress. The store answers on its own threads; every answer is turned into
// plain values (a count, a state name, an error text) and handed back to the
// window thread, where the callbacks run.
//
// This desktop has no store: production uses NoStore. Tests script a fake
// StoreBackend.
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QWidget;

namespace runner::store_update {

// How the store ended an operation (its own numbering, also written to the log).
enum class OperationStatus : int { Completed = 1, Canceled = 2, Error = 3 };

// A failure reported by the store: its 32-bit result code and message.
struct StoreFailure {
    quint32 code = 0;
    QString message;
};
// Any other failure while an answer was read.
struct OtherFailure {};

// One available update of one of the program's packages.
struct PackageUpdate {
    QString package;
};
using UpdateList = std::vector<PackageUpdate>;

struct CheckAnswer {
    OperationStatus status = OperationStatus::Completed;
    // What asking the finished operation for its results gave.
    std::variant<UpdateList, StoreFailure, OtherFailure> results;
};

struct InstallAnswer {
    OperationStatus status = OperationStatus::Completed;
    // The store's overall state of the installation (see stateName), or what
    // went wrong asking for it.
    std::variant<int, StoreFailure, OtherFailure> results;
};

// The platform's store. A start function returns a failure when the request
// cannot be started; otherwise its done handler runs exactly once and the
// progress handler any number of times before it, on any thread.
class StoreBackend {
public:
    using CheckDone = std::function<void(CheckAnswer)>;
    using Progress = std::function<void(double)>;
    using InstallDone = std::function<void(InstallAnswer)>;

    virtual ~StoreBackend() = default;
    // Called once, before the first request: the window that owns the store's dialogs.
    virtual void setOwnerWindow(QWidget* window) = 0;
    virtual std::optional<StoreFailure> checkForUpdates(CheckDone done) = 0;
    virtual std::optional<StoreFailure> downloadAndInstall(UpdateList updates, Progress progress, InstallDone done) = 0;
    // Asks the system to start the program again when an update replaces it.
    virtual void registerForRestart() = 0;
};

// No store on this desktop: a check fails to start and nothing is ever installed.
class NoStore final : public StoreBackend {
public:
    inline static constexpr quint32 kNotAvailable = 0x80004001u;
    void setOwnerWindow(QWidget*) override {}
    std::optional<StoreFailure> checkForUpdates(CheckDone) override;
    std::optional<StoreFailure> downloadAndInstall(UpdateList, Progress, InstallDone) override;
    void registerForRestart() override {}
};

// The name of a store installation state: 0 "pending" ... 8 "error_wifi_required",
// anything else "error_unknown".
QString stateName(int value);
// "0x%08X", then a blank and the message without trailing blanks when it has one.
QString errorText(const StoreFailure& failure);

// A request's log: the path is taken when the request starts and kept by the
// request alone, so a later request with another path cannot redirect (or
// race with) the lines of one still running. Writable from any thread.
class RequestLog {
public:
    RequestLog() = default;
    explicit RequestLog(QString path) : m_path(std::move(path)) {}
    // One line "HH:MM:SS.mmm [thread] text", appended in one write; an empty
    // path or a file that cannot be opened writes nothing.
    void write(const QString& text) const;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// Hands calls from any thread to a target object's thread, in a later
// event-loop turn. Once the target is detached (or destroyed), calls are
// dropped and post() reports false.
class Poster {
public:
    explicit Poster(QObject* target) : m_target(target) {}
    bool post(std::function<void()> call);
    void detach();

private:
    QMutex m_mutex;
    QObject* m_target;
};

class StoreUpdater final : public QObject {
    Q_OBJECT
public:
    using CheckCallback = std::function<void(qint32 count, QString version, QString error)>;
    using ProgressCallback = std::function<void(double progress)>;
    using InstallCallback = std::function<void(QString state, QString error)>;

    explicit StoreUpdater(std::unique_ptr<StoreBackend> backend, QObject* parent = nullptr);
    ~StoreUpdater() override;

    // The log file of the next requests; empty switches logging off.
    void setLogPath(QString path);
    // The callback runs once on this thread when the store answers (never
    // when the answer cannot be handed over, for instance after destruction).
    void check(QWidget* window, CheckCallback callback);
    // done runs once: at once ("pending", "no_update", or "error_other" when
    // the request cannot start) or when the store is done.
    void install(QWidget* window, ProgressCallback progress, InstallCallback done);

    bool isInstalling() const { return m_installing; }
    // The updates the last delivered check found, or none.
    const std::optional<UpdateList>& keptUpdates() const { return m_updates; }

private:
    void ensureOwner(QWidget* window);
    void deliverCheck(std::optional<UpdateList> updates);
    // Posts a call to this thread; the failure is logged to the request's log.
    static void postTo(const std::shared_ptr<Poster>& poster, const RequestLog& log, std::function<void()> call);

    std::unique_ptr<StoreBackend> m_backend;
    std::shared_ptr<Poster> m_poster;
    QString m_logPath;
    bool m_ownerSet = false;
    bool m_installing = false;
    std::optional<UpdateList> m_updates;
};

} // namespace runner::store_update
