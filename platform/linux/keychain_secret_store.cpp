#include "keychain_secret_store.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

#include <memory>

namespace platform {

namespace {

// Jobs are owned here rather than auto-deleted, so that their results can be
// read after the finished signal; QtKeychain queues jobs and runs them one at
// a time, which keeps our operations in order.
struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <typename JobT>
std::unique_ptr<JobT, JobDeleter> makeJob(const QString& service, const QString& key)
{
    std::unique_ptr<JobT, JobDeleter> job(new JobT(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QString describe(const QKeychain::Job& job)
{
    return QStringLiteral("keyring error %1: %2").arg(int(job.error())).arg(job.errorString());
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<SecretStore::ReadResult> KeychainSecretStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    // start() only queues the job, so finished cannot fire before the await.
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    ReadResult result;
    if (job->error() == QKeychain::NoError) {
        result.status = ReadResult::Status::Found;
        result.value = job->textData();
    } else if (job->error() == QKeychain::EntryNotFound) {
        result.status = ReadResult::Status::Missing;
    } else {
        result.status = ReadResult::Status::Failed;
        result.error = describe(*job);
    }
    co_return result;
}

QCoro::Task<SecretStore::Result> KeychainSecretStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    Result result;
    if (job->error() != QKeychain::NoError) {
        result.ok = false;
        result.error = describe(*job);
    }
    co_return result;
}

QCoro::Task<SecretStore::Result> KeychainSecretStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    Result result;
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        result.ok = false;
        result.error = describe(*job);
    }
    co_return result;
}

} // namespace platform
