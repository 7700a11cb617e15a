// The release signature: Ed25519, against the publisher's public key, over a
// statement that names the build number and the archive's SHA-256.
#include "core/signature.h"
#include "sample_release.h"
#include "test_release_key.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An archive of these bytes in dir; empty when it cannot be written.
QString writeArchive(const QTemporaryDir& dir, const QByteArray& bytes)
{
    // The name is fixed, so a second archive in the same folder replaces the first. The file is
    // closed when the function returns, and by then all bytes are on disk for the check to read.
    const QString path = dir.filePath(QStringLiteral("a.tar"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace

TEST(Signature, AcceptsOnlyTheExactBytesUnderTheRightKey)
{
    const QByteArray key = sample::testReleasePublicKey();
    const QByteArray archive = QByteArray("archive bytes ") + QByteArray(5000, 'x');
    const QByteArray sig = sample::signWithTestKey(archive);
    ASSERT_EQ(sig.size(), signature::kSignatureBytes);
    EXPECT_TRUE(signature::verify(key, archive, sig));

    QByteArray changed = archive;
    // Position 100 lies among the 5000 x's, after the 14 bytes of text, so the length stays the
    // same and a single byte differs.
    changed[100] = 'y';
    EXPECT_FALSE(signature::verify(key, changed, sig));
    EXPECT_FALSE(signature::verify(key, archive + "!", sig));

    QByteArray otherKey = key;
    // One flipped bit gives another key of the right length, which must fail as an ordinary
    // mismatch.
    otherKey[0] = char(otherKey[0] ^ 1);
    EXPECT_FALSE(signature::verify(otherKey, archive, sig));

    QByteArray badSig = sig;
    badSig[10] = char(badSig[10] ^ 0x40);
    EXPECT_FALSE(signature::verify(key, archive, badSig));
    // One byte short of the 64 of a signature, then of the 32 of a key, then no key at all. Wrong
    // lengths have to be refused before the library reads the buffers.
    EXPECT_FALSE(signature::verify(key, archive, sig.left(63)));
    EXPECT_FALSE(signature::verify(key.left(31), archive, sig));
    EXPECT_FALSE(signature::verify(QByteArray(), archive, sig));
    // An empty message is valid input and can be signed, so empty data must not be mistaken for an
    // error.
    EXPECT_TRUE(signature::verify(key, QByteArray(), sample::signWithTestKey(QByteArray())));
}

TEST(Signature, TheStatementNamesTheBuildAndTheDigest)
{
    // The publisher's tools sign exactly these bytes; a change here locks out
    // every release already published.
    const QByteArray digest = QByteArray::fromHex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // The digest goes in as 32 raw bytes and comes out as lower-case hex. The last line break
    // belongs to the signed bytes too.
    EXPECT_EQ(signature::releaseStatement(26, digest),
              QByteArray("tavio release\nbuild 26\n"
                         "sha256 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n"));
}

TEST(Signature, AReleaseHoldsOnlyForItsBuildAndItsBytes)
{
    QTemporaryDir dir;
    const QByteArray bytes(200'000, 'z');
    const QString path = writeArchive(dir, bytes);
    ASSERT_FALSE(path.isEmpty());
    const QByteArray key = sample::testReleasePublicKey();
    const QByteArray sig = sample::signRelease(bytes, 26);
    // An empty text means the release holds; anything else is the reason for refusing it.
    EXPECT_EQ(signature::verifyRelease(key, path, 26, sig), QString());

    // The build number is part of what is signed, so a signature for build 25 cannot pass as 26,
    // nor one for 26 as 27. A signature over the bare archive fails too, because the statement is
    // what gets checked.
    const struct {
        const char* name;
        QString path;
        qint64 build;
        QByteArray key;
        QByteArray signature;
        QString failure; // empty: any failure
    } refused[] = {
        {"signed as an older build", path, 26, key, sample::signRelease(bytes, 25),
         QStringLiteral("the archive's signature does not match the publisher's key for build 26")},
        {"offered as a newer build", path, 27, key, sig, {}},
        {"other bytes signed", path, 26, key, sample::signRelease("other", 26), {}},
        {"the archive itself signed", path, 26, key, sample::signWithTestKey(bytes), {}},
        {"no publisher key", path, 26, QByteArray(), sig, QStringLiteral("no publisher key in this build")},
        {"no signature", path, 26, key, QByteArray(), QStringLiteral("the release carries no valid signature")},
        {"no file", dir.filePath(QStringLiteral("missing")), 26, key, sig, {}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const QString failure = signature::verifyRelease(c.key, c.path, c.build, c.signature);
        EXPECT_FALSE(failure.isEmpty());
        if (!c.failure.isEmpty()) {
            EXPECT_EQ(failure, c.failure);
        }
    }
}

TEST(Signature, PublicKeyFromHex)
{
    EXPECT_EQ(signature::publicKeyFromHex(sample::testReleasePublicKeyHex()), sample::testReleasePublicKey());
    // Upper-case and lower-case hex give the same key.
    EXPECT_EQ(signature::publicKeyFromHex(sample::testReleasePublicKeyHex().toUpper()), sample::testReleasePublicKey());
    EXPECT_TRUE(signature::publicKeyFromHex(QString()).isEmpty());
    // The right length but no hex digits, then 62 digits, which make only 31 bytes. Both give an
    // empty key, never a shortened one.
    EXPECT_TRUE(signature::publicKeyFromHex(QString(64, QLatin1Char('g'))).isEmpty());
    EXPECT_TRUE(signature::publicKeyFromHex(sample::testReleasePublicKeyHex().left(62)).isEmpty());
}

TEST(Signature, ACheckThatCannotLoadItsLibraryFails)
{
    QTemporaryDir dir;
    const QByteArray bytes(10'000, 'q');
    const QString path = writeArchive(dir, bytes);
    ASSERT_FALSE(path.isEmpty());
    const QByteArray key = sample::testReleasePublicKey();
    const QByteArray sig = sample::signRelease(bytes, 26);
    // Any 32 bytes will do as the digest, since this message is checked directly and not against
    // an archive.
    const QByteArray message = signature::releaseStatement(26, QByteArray(32, 'd'));
    const QByteArray messageSig = sample::signWithTestKey(message);

    const struct {
        const char* name;
        QByteArray library;
    } broken[] = {
        {"no such library", "libtavio-no-such-crypto.so.3"},
        {"a library without the functions", "libm.so.6"},
    };
    for (const auto& c : broken) {
        SCOPED_TRACE(c.name);
        // The choice stays in effect for the calls that follow, which take no library of their
        // own.
        signature::useCryptoLibrary(c.library);
        EXPECT_FALSE(signature::cryptoAvailable());
        // The signature is genuine, so the refusal comes from the library alone: when nothing can
        // be checked, the answer is no.
        EXPECT_FALSE(signature::verify(key, message, messageSig));
        // The reason names the library, so that a broken installation is not taken for a bad
        // release.
        EXPECT_EQ(signature::verifyRelease(key, path, 26, sig),
                  QStringLiteral("cannot check signatures: %1 cannot be loaded").arg(QString::fromLatin1(c.library)));
    }

    // The build's own library, once restored, checks as before.
    signature::useCryptoLibrary({});
    EXPECT_TRUE(signature::cryptoAvailable());
    EXPECT_TRUE(signature::verify(key, message, messageSig));
    EXPECT_EQ(signature::verifyRelease(key, path, 26, sig), QString());
}
