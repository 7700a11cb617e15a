#pragma once
// TEST ONLY. A release-signing key for the sample server and the tests, so
// that they can publish archives the updater accepts when it is handed the
// matching public key. It signs nothing a real installation trusts: builds
// carry the publisher's own public key (the TAVIO_UPDATE_PUBLIC_KEY setting),
// and this private key must never be used for, or copied into, anything else.
#include <QByteArray>
#include <QString>

namespace sample {

// The test key's public half: 32 bytes, and as 64 hex digits.
QByteArray testReleasePublicKey();
QString testReleasePublicKeyHex();

// An Ed25519 signature (64 bytes) of message with the test key.
QByteArray signWithTestKey(QByteArrayView message);

} // namespace sample
