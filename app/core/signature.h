#pragma once
// Checking that a release archive comes from the service's publisher: an
// Ed25519 signature, against the publisher's public key that the build
// carries, over a short statement that names the build number and the
// archive's SHA-256. Signing the number with the archive keeps a feed that
// was tampered with from offering an older signed archive as a newer build.
// Only the public key is ever in the program; the private key stays with
// whoever publishes releases.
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

// What the publisher signs for a release: three lines of ASCII,
//   "tavio release\n" "build <build in decimal>\n" "sha256 <64 lower-case hex digits>\n".
QByteArray releaseStatement(qint64 build, QByteArrayView archiveSha256);

// Whether the file at path is the archive the publisher signed for build:
// its SHA-256 is taken from the file as it lies on disk, the statement for
// that build is checked against signature. Returns the failure, empty when
// the signature holds.
QString verifyRelease(const QByteArray& publicKey, const QString& path, qint64 build, const QByteArray& signature);

// The crypto library the checks open on first use (a file name for dlopen);
// empty restores the build's own. Meant for tests of a missing library.
void useCryptoLibrary(const QByteArray& name);
// Whether the library and every function the check needs can be loaded;
// loads it when not yet loaded.
bool cryptoAvailable();
// The library the checks use.
QByteArray cryptoName();

} // namespace signature
