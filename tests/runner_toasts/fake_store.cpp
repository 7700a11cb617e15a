/*
 * Holds the callbacks of each started request in a queue until a test takes them out and passes
 * them, with an answer, to the thread pool. The queues change in the calling thread; only the
 * callbacks run on the pool. A failure set beforehand is returned to the next request of its kind,
 * which is then not queued and gets no callback. Forwarder lets another owner use the same store.
 */
#include "fake_store.h"

namespace test {

using namespace runner::store_update;

FakeStore::FakeStore() { m_thread.setMaxThreadCount(1); }

FakeStore::~FakeStore() { m_thread.waitForDone(); }

void FakeStore::setOwnerWindow(QWidget* window)
{
    ++m_ownerSets;
    m_owner = window;
}

std::optional<StoreFailure> FakeStore::checkForUpdates(CheckDone done)
{
    if (m_checkStartFailure) {
        auto failure = std::move(*m_checkStartFailure);
        // Moving out of an optional leaves it engaged, so without the reset every later check
        // would fail too.
        m_checkStartFailure.reset();
        return failure;
    }
    m_checks.push_back(std::move(done));
    return std::nullopt;
}

std::optional<StoreFailure> FakeStore::downloadAndInstall(UpdateList updates, Progress progress, InstallDone done)
{
    if (m_installStartFailure) {
        auto failure = std::move(*m_installStartFailure);
        m_installStartFailure.reset();
        return failure;
    }
    m_installRequests.push_back(std::move(updates));
    m_installs.push_back(Install{std::move(progress), std::move(done)});
    return std::nullopt;
}

void FakeStore::answerCheck(CheckAnswer answer, int index)
{
    CheckDone done = std::move(m_checks.at(static_cast<std::size_t>(index)));
    m_checks.erase(m_checks.begin() + index);
    m_thread.start([done = std::move(done), answer = std::move(answer)]() mutable { done(std::move(answer)); });
}

void FakeStore::reportProgress(double value)
{
    // Copied, not moved: the install stays pending and can report again before its answer.
    Progress progress = m_installs.front().progress;
    m_thread.start([progress, value] { progress(value); });
}

void FakeStore::answerInstall(InstallAnswer answer)
{
    InstallDone done = std::move(m_installs.front().done);
    m_installs.pop_front();
    m_thread.start([done = std::move(done), answer = std::move(answer)]() mutable { done(std::move(answer)); });
}

void FakeStore::drain() { m_thread.waitForDone(); }

namespace {
// Holds a plain reference, so the store must outlive every handle given out; destroying a handle
// leaves the store as it was.
class Forwarder final : public StoreBackend {
public:
    explicit Forwarder(FakeStore& store) : m_store(store) {}
    void setOwnerWindow(QWidget* window) override { m_store.setOwnerWindow(window); }
    std::optional<StoreFailure> checkForUpdates(CheckDone done) override { return m_store.checkForUpdates(std::move(done)); }
    std::optional<StoreFailure> downloadAndInstall(UpdateList updates, Progress progress, InstallDone done) override
    {
        return m_store.downloadAndInstall(std::move(updates), std::move(progress), std::move(done));
    }
    void registerForRestart() override { m_store.registerForRestart(); }

private:
    FakeStore& m_store;
};
} // namespace

std::unique_ptr<StoreBackend> FakeStore::handle() { return std::make_unique<Forwarder>(*this); }

} // namespace test
