// TEST ONLY: see test_release_key.h.
#include "test_release_key.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace sample {
namespace {

// The private seed of the test key. Published on purpose: it protects nothing.
constexpr char kTestSeedHex[] = "1f3e948cf214c78aa400cd630704ca0db6501526af8e462f41cf2ed22ab3ff67";
// Stored rather than derived from the seed, so both constants have to change together.
constexpr char kTestPublicHex[] = "d66165e401f2055b63ceab12893f8a3fcbe493374ff7e223e61c9bfd0e4d6eb1";

// Lets unique_ptr release the OpenSSL object on every way out, including the throws below.
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

} // namespace

QByteArray testReleasePublicKey() { return QByteArray::fromHex(kTestPublicHex); }

QString testReleasePublicKeyHex() { return QString::fromLatin1(kTestPublicHex); }

// Builds the key from the seed on each call and signs in one step, as Ed25519 in OpenSSL has no
// incremental update.
QByteArray signWithTestKey(QByteArrayView message)
{
    const QByteArray seed = QByteArray::fromHex(kTestSeedHex);
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(seed.constData()), std::size_t(seed.size())));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // The digest argument is null because Ed25519 does its own hashing. The null checks come
    // first, so initialisation only runs with a key and a context.
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        throw std::runtime_error("test key: cannot start signing");
    QByteArray sig(64, '\0');
    std::size_t len = std::size_t(sig.size());
    static const unsigned char empty = 0;
    // An empty view may hold a null pointer, so OpenSSL gets a valid address with length 0
    // instead.
    const auto* data = message.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(message.data());
    // len goes in as the buffer's size and comes back as the number of bytes written.
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len, data,
                       std::size_t(message.size())) != 1 ||
        len != 64)
        throw std::runtime_error("test key: signing failed");
    return sig;
}

} // namespace sample
