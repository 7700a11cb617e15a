// The release signature: Ed25519 over the archive's exact bytes, against the
// publisher's public key.
#include "core/signature.h"
#include "test_release_key.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Signature, AcceptsOnlyTheExactBytesUnderTheRightKey)
{
    const QByteArray key = sample::testReleasePublicKey();
    const QByteArray archive = QByteArray("archive bytes ") + QByteArray(5000, 'x');
    const QByteArray sig = sample::signWithTestKey(archive);
    ASSERT_EQ(sig.size(), signature::kSignatureBytes);
    EXPECT_TRUE(signature::verify(key, archive, sig));

    QByteArray changed = archive;
    changed[100] = 'y';
    EXPECT_FALSE(signature::verify(key, changed, sig));
    EXPECT_FALSE(signature::verify(key, archive + "!", sig));

    QByteArray otherKey = key;
    otherKey[0] = char(otherKey[0] ^ 1);
    EXPECT_FALSE(signature::verify(otherKey, archive, sig));

    QByteArray badSig = sig;
    badSig[10] = char(badSig[10] ^ 0x40);
    EXPECT_FALSE(signature::verify(key, archive, badSig));
    EXPECT_FALSE(signature::verify(key, archive, sig.left(63)));
    EXPECT_FALSE(signature::verify(key.left(31), archive, sig));
    EXPECT_FALSE(signature::verify(QByteArray(), archive, sig));
    EXPECT_TRUE(signature::verify(key, QByteArray(), sample::signWithTestKey(QByteArray())));
}

TEST(Signature, FilesAreCheckedInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.tar"));
    const QByteArray bytes(200'000, 'z');
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QByteArray key = sample::testReleasePublicKey();
    EXPECT_EQ(signature::verifyFile(key, path, sample::signWithTestKey(bytes)), QString());
    EXPECT_FALSE(signature::verifyFile(key, path, sample::signWithTestKey("other")).isEmpty());
    EXPECT_EQ(signature::verifyFile(QByteArray(), path, sample::signWithTestKey(bytes)),
              QStringLiteral("no publisher key in this build"));
    EXPECT_FALSE(signature::verifyFile(key, path, QByteArray()).isEmpty());
    EXPECT_FALSE(signature::verifyFile(key, dir.filePath(QStringLiteral("missing")), sample::signWithTestKey(bytes))
                     .isEmpty());
}

TEST(Signature, PublicKeyFromHex)
{
    EXPECT_EQ(signature::publicKeyFromHex(sample::testReleasePublicKeyHex()), sample::testReleasePublicKey());
    EXPECT_EQ(signature::publicKeyFromHex(sample::testReleasePublicKeyHex().toUpper()), sample::testReleasePublicKey());
    EXPECT_TRUE(signature::publicKeyFromHex(QString()).isEmpty());
    EXPECT_TRUE(signature::publicKeyFromHex(QString(64, QLatin1Char('g'))).isEmpty());
    EXPECT_TRUE(signature::publicKeyFromHex(sample::testReleasePublicKeyHex().left(62)).isEmpty());
}
