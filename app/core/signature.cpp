#include "core/signature.h"

#include <QCryptographicHash>
#include <QFile>

// Only the declarations: the library itself is opened on first use.
#include <openssl/evp.h>

#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <optional>

namespace signature {
namespace {

// The crypto library serves nothing but this check, which runs when a release
// is offered; linking it would load and relocate it on every start. It is
// opened on the first check instead, and a check that cannot open it, or find
// one of its functions, fails: a missing library never lets an archive pass.
struct Crypto {
    decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
    decltype(&EVP_PKEY_free) freeKey = nullptr;
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_DigestVerifyInit) verifyInit = nullptr;
    decltype(&EVP_DigestVerify) verify = nullptr;
    bool usable() const
    {
        return newRawPublicKey && freeKey && newContext && freeContext && verifyInit && verify;
    }
};

std::mutex g_cryptoMutex;
QByteArray g_cryptoName = QByteArrayLiteral(TAVIO_CRYPTO_LIBRARY);
std::optional<Crypto> g_crypto; // empty until the first check

template <typename F>
void resolve(void* handle, const char* name, F& slot)
{
    slot = reinterpret_cast<F>(dlsym(handle, name));
}

// The functions, or nothing when the library or one of them is missing. The
// library stays open for the rest of the run once opened.
const Crypto* crypto()
{
    std::lock_guard lock(g_cryptoMutex);
    if (!g_crypto) {
        Crypto c;
        if (void* handle = dlopen(g_cryptoName.constData(), RTLD_NOW | RTLD_LOCAL)) {
            resolve(handle, "EVP_PKEY_new_raw_public_key", c.newRawPublicKey);
            resolve(handle, "EVP_PKEY_free", c.freeKey);
            resolve(handle, "EVP_MD_CTX_new", c.newContext);
            resolve(handle, "EVP_MD_CTX_free", c.freeContext);
            resolve(handle, "EVP_DigestVerifyInit", c.verifyInit);
            resolve(handle, "EVP_DigestVerify", c.verify);
        }
        g_crypto = c;
    }
    return g_crypto->usable() ? &*g_crypto : nullptr;
}

} // namespace

void useCryptoLibrary(const QByteArray& name)
{
    std::lock_guard lock(g_cryptoMutex);
    g_cryptoName = name.isEmpty() ? QByteArrayLiteral(TAVIO_CRYPTO_LIBRARY) : name;
    g_crypto.reset();
}

bool cryptoAvailable() { return crypto() != nullptr; }

QByteArray cryptoName()
{
    std::lock_guard lock(g_cryptoMutex);
    return g_cryptoName;
}

QByteArray publicKeyFromHex(const QString& hex)
{
    const QString text = hex.trimmed();
    if (text.size() != 2 * kPublicKeyBytes)
        return {};
    for (QChar c : text) {
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return {};
    }
    return QByteArray::fromHex(text.toLatin1());
}

bool verify(const QByteArray& publicKey, QByteArrayView message, const QByteArray& sig)
{
    if (publicKey.size() != kPublicKeyBytes || sig.size() != kSignatureBytes)
        return false;
    const Crypto* c = crypto();
    if (!c)
        return false;
    const auto freeKey = [c](EVP_PKEY* p) { c->freeKey(p); };
    const auto freeContext = [c](EVP_MD_CTX* p) { c->freeContext(p); };
    std::unique_ptr<EVP_PKEY, decltype(freeKey)> key(
        c->newRawPublicKey(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()),
                           kPublicKeyBytes),
        freeKey);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(freeContext)> ctx(c->newContext(), freeContext);
    // Ed25519 signs the message itself (no separate digest), in one pass.
    if (!ctx || c->verifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    static const unsigned char empty = 0;
    const auto* data = message.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(message.data());
    return c->verify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.constData()), kSignatureBytes, data,
                     std::size_t(message.size())) == 1;
}

QByteArray releaseStatement(qint64 build, QByteArrayView archiveSha256)
{
    return QByteArrayLiteral("tavio release\nbuild ") + QByteArray::number(build) + QByteArrayLiteral("\nsha256 ") +
           archiveSha256.toByteArray().toHex() + '\n';
}

QString verifyRelease(const QByteArray& publicKey, const QString& path, qint64 build, const QByteArray& sig)
{
    if (publicKey.size() != kPublicKeyBytes)
        return QStringLiteral("no publisher key in this build");
    if (sig.size() != kSignatureBytes)
        return QStringLiteral("the release carries no valid signature");
    if (!cryptoAvailable())
        return QStringLiteral("cannot check signatures: %1 cannot be loaded").arg(QString::fromLocal8Bit(cryptoName()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the archive: %1").arg(file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QStringLiteral("cannot read the archive: %1").arg(file.errorString());
    if (!verify(publicKey, releaseStatement(build, hash.result()), sig))
        return QStringLiteral("the archive's signature does not match the publisher's key for build %1").arg(build);
    return {};
}

} // namespace signature
