#pragma once
// Checking that a release archive comes from the service's publisher: an
// Ed25519 signature over the archive's exact bytes, against the publisher's
// public key that the build carries. Only the public key is ever in the
// program; the private key stays with whoever publishes releases.
#include <QByteArray>
#include <QString>

namespace signature {

inline constexpr int kPublicKeyBytes = 32;
inline constexpr int kSignatureBytes = 64;

// The public key from its hex text (64 hex digits); empty when the text is
// not one.
QByteArray publicKeyFromHex(const QString& hex);

// Whether signature is a valid Ed25519 signature of message under publicKey.
// Wrong sizes and malformed keys are simply not valid.
bool verify(const QByteArray& publicKey, QByteArrayView message, const QByteArray& signature);

// The same for the whole content of a file, read in place (mapped, not
// copied). Returns the failure, empty when the signature holds.
QString verifyFile(const QByteArray& publicKey, const QString& path, const QByteArray& signature);

} // namespace signature
