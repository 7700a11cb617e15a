#include "core/signature.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace signature {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

} // namespace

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
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()), kPublicKeyBytes));
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 signs the message itself (no separate digest), in one pass.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    static const unsigned char empty = 0;
    const auto* data = message.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(message.data());
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.constData()), kSignatureBytes, data,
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
