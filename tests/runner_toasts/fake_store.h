#pragma once
// A store that a test scripts: requests wait until the test answers them, and
// every answer arrives from a thread of the store's own (one thread, so the
// order of progress reports and completions is kept), as a real store's would.
#include "store_update.h"

#include <QMutex>
#include <QThreadPool>

#include <deque>
#include <optional>

namespace test {

class FakeStore final : public runner::store_update::StoreBackend {
public:
    using StoreFailure = runner::store_update::StoreFailure;

    FakeStore();
    ~FakeStore() override;

    // The next request of that kind fails to start with this failure.
    void failNextCheckStart(StoreFailure failure) { m_checkStartFailure = std::move(failure); }
    void failNextInstallStart(StoreFailure failure) { m_installStartFailure = std::move(failure); }

    int pendingChecks() const { return static_cast<int>(m_checks.size()); }
    int pendingInstalls() const { return static_cast<int>(m_installs.size()); }
    // Answers the pending check at index (oldest first).
    void answerCheck(runner::store_update::CheckAnswer answer, int index = 0);
    // Reports progress of the oldest pending install.
    void reportProgress(double value);
    void answerInstall(runner::store_update::InstallAnswer answer);
    // Waits until every answer given so far has left the store's thread.
    void drain();

    int restartRegistrations() const { return m_restarts; }
    int ownerWindowsSet() const { return m_ownerSets; }
    QWidget* ownerWindow() const { return m_owner; }
    // The update lists that installs were asked for, in order.
    const std::vector<runner::store_update::UpdateList>& installRequests() const { return m_installRequests; }

    void setOwnerWindow(QWidget* window) override;
    std::optional<StoreFailure> checkForUpdates(CheckDone done) override;
    std::optional<StoreFailure> downloadAndInstall(runner::store_update::UpdateList updates, Progress progress,
                                                   InstallDone done) override;
    void registerForRestart() override { ++m_restarts; }

    // A backend for the updater that forwards to this store, so the test keeps
    // the store (and can answer) after the updater is gone.
    std::unique_ptr<runner::store_update::StoreBackend> handle();

private:
    struct Install {
        Progress progress;
        InstallDone done;
    };
    QThreadPool m_thread;
    std::optional<StoreFailure> m_checkStartFailure;
    std::optional<StoreFailure> m_installStartFailure;
    std::deque<CheckDone> m_checks;
    std::deque<Install> m_installs;
    std::vector<runner::store_update::UpdateList> m_installRequests;
    int m_restarts = 0;
    int m_ownerSets = 0;
    QWidget* m_owner = nullptr;
};

} // namespace test
