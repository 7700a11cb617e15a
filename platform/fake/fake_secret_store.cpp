/*
 * Imitates a keyring with an in-memory table. Each operation logs its call at once, pauses for one
 * event loop turn, and only then checks its failure switch and touches the table.
 */
#include "platform/fake_secret_store.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>

namespace platform {

namespace {

// Resumes the awaiting coroutine from the event loop, never inside the
// caller's own call.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const
    {
        // Queued even on the same thread, so the coroutine resumes only if the application object
        // exists and its event loop runs.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<SecretStore::ReadResult> FakeSecretStore::read(QString key)
{
    calls.append(QStringLiteral("read ") + key);
    co_await NextTurn{};
    ReadResult result;
    // Read after the pause, so a switch flipped just after the call still takes effect. A missing
    // key is no failure: the result keeps its default status.
    if (failReads) {
        result.status = ReadResult::Status::Failed;
        result.error = QStringLiteral("fake keyring: read refused");
    } else if (const auto it = entries.constFind(key); it != entries.constEnd()) {
        result.status = ReadResult::Status::Found;
        result.value = *it;
    }
    co_return result;
}

QCoro::Task<SecretStore::Result> FakeSecretStore::write(QString key, QString value)
{
    calls.append(QStringLiteral("write ") + key);
    co_await NextTurn{};
    if (failWrites)
        co_return Result{false, QStringLiteral("fake keyring: write refused")};
    entries.insert(key, value);
    co_return Result{};
}

QCoro::Task<SecretStore::Result> FakeSecretStore::remove(QString key)
{
    calls.append(QStringLiteral("remove ") + key);
    co_await NextTurn{};
    if (failRemoves)
        co_return Result{false, QStringLiteral("fake keyring: delete refused")};
    // Removing an absent key also succeeds.
    entries.remove(key);
    co_return Result{};
}

} // namespace platform
