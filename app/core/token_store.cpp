/*
 * Reads, writes and deletes one token through the secure store, with a copy in memory and an old
 * preferences entry to fall back on. A refused write leaves the token in m_sessionOnly, which
 * read() returns before it asks the store at all. The methods are coroutines that can outlive the
 * object, so after the await they test a QPointer before they touch a member.
 */
#include "core/token_store.h"

#include "core/app_settings.h"

#include <QDebug>
#include <QPointer>

namespace {

QString legacyKey()
{
    return QLatin1String(prefs_keys::legacyToken);
}

} // namespace

TokenStore::TokenStore(std::shared_ptr<PrefsStore> prefs, std::shared_ptr<platform::SecretStore> secrets,
                       QObject* parent)
    : QObject(parent), m_prefs(std::move(prefs)), m_secrets(std::move(secrets))
{
}

QCoro::Task<std::optional<QString>> TokenStore::read()
{
    if (m_sessionOnly) {
        // A copy: QCoro hands a returned member on by moving it, which would
        // empty the token kept for this run.
        std::optional<QString> token = m_sessionOnly;
        co_return token;
    }
    QPointer<TokenStore> self(this);
    // The frame holds its own reference, so the store stays valid even when this object is
    // destroyed during the call.
    auto secrets = m_secrets;
    const auto result = co_await secrets->read(QLatin1String(entryName));
    if (!self)
        co_return std::nullopt;
    if (result.status == platform::SecretStore::ReadResult::Status::Found)
        co_return result.value;
    if (result.status == platform::SecretStore::ReadResult::Status::Failed)
        qDebug().noquote() << QStringLiteral("token store: read failed: %1").arg(result.error);
    // A failed read ends here just like a missing entry, so an old token can still be found.
    co_return m_prefs->getString(legacyKey());
}

QCoro::Task<void> TokenStore::write(QString token)
{
    // If this write is number 1 and clear() raises the counter to 2 before the store answers, 1 no
    // longer matches and m_sessionOnly is left alone.
    const quint64 generation = ++m_generation;
    QPointer<TokenStore> self(this);
    auto secrets = m_secrets;
    const auto result = co_await secrets->write(QLatin1String(entryName), token);
    if (!self)
        co_return;
    if (result.ok) {
        if (generation == m_generation)
            m_sessionOnly.reset();
        m_prefs->remove(legacyKey());
        co_return;
    }
    qDebug().noquote() << QStringLiteral("token store: write failed, token kept for this run: %1").arg(result.error);
    if (generation == m_generation)
        m_sessionOnly = std::move(token);
}

QCoro::Task<void> TokenStore::clear()
{
    ++m_generation;
    m_sessionOnly.reset();
    QPointer<TokenStore> self(this);
    auto secrets = m_secrets;
    const auto result = co_await secrets->remove(QLatin1String(entryName));
    if (!self)
        co_return;
    if (!result.ok)
        qDebug().noquote() << QStringLiteral("token store: delete failed: %1").arg(result.error);
    m_prefs->remove(legacyKey());
}
