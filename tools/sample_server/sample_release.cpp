/*
 * Builds an in-memory tar, signs it and registers it with the fake server. serveRelease drives the
 * rest: it fills in an empty archive through tarArchive, then an empty signature through
 * signRelease, and then registers the file and the JSON answer. The order matters because the
 * signature covers the archive's hash.
 */
#include "sample_release.h"

#include "test_release_key.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>

namespace sample {
namespace {

// Zero-pads on the left: width 8 and value 0755 give "0000755" and a NUL.
void putOctal(char* field, int width, qint64 value)
{
    // width - 1 octal digits and a terminating NUL.
    const QByteArray digits = QByteArray::number(value, 8).rightJustified(width - 1, '0');
    std::memcpy(field, digits.constData(), std::size_t(width - 1));
    field[width - 1] = '\0';
}

QByteArray header(const TarEntry& e)
{
    QByteArray h(512, '\0');
    char* b = h.data();
    QByteArray name = e.path.toUtf8();
    const bool folder = name.endsWith('/');
    QByteArray prefix;
    if (name.size() > 100) {
        // A long path goes as prefix "/" name, split at a separator that fits both.
        for (qsizetype cut = name.indexOf('/'); cut >= 0; cut = name.indexOf('/', cut + 1)) {
            // Both limits count UTF-8 bytes. The separator at cut is stored in neither field,
            // since readers put it back when joining them.
            if (cut <= 155 && name.size() - cut - 1 <= 100) {
                prefix = name.left(cut);
                name = name.mid(cut + 1);
                break;
            }
        }
    }
    // A name of exactly 100 bytes fills the field and has no terminating NUL.
    std::memcpy(b, name.constData(), std::size_t(std::min<qsizetype>(name.size(), 100)));
    putOctal(b + 100, 8, folder ? 0755 : e.mode);
    putOctal(b + 108, 8, 0);
    putOctal(b + 116, 8, 0);
    putOctal(b + 124, 12, folder ? 0 : e.content.size());
    putOctal(b + 136, 12, 1'700'000'000);
    b[156] = folder ? '5' : '0';
    // Six bytes take in the literal's NUL; the version "00" after it has none.
    std::memcpy(b + 257, "ustar", 6);
    std::memcpy(b + 263, "00", 2);
    std::memcpy(b + 345, prefix.constData(), std::size_t(std::min<qsizetype>(prefix.size(), 155)));
    // The checksum is summed with its own field read as eight spaces, so they must be in place
    // before the loop.
    std::memset(b + 148, ' ', 8);
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += static_cast<unsigned char>(b[i]);
    // Six digits, a NUL and then a space. The largest possible sum, 512 * 255 = 130560, fits in
    // six octal digits.
    putOctal(b + 148, 7, sum);
    b[155] = ' ';
    return h;
}

} // namespace

QByteArray tarArchive(const std::vector<TarEntry>& entries)
{
    QByteArray out;
    for (const TarEntry& e : entries) {
        out += header(e);
        if (e.path.endsWith(QLatin1Char('/')))
            continue;
        out += e.content;
        // 700 bytes of content get 324 of padding, reaching 1024. The outer modulo turns 512 into
        // 0 when the content already ends on a block.
        const qsizetype pad = (512 - e.content.size() % 512) % 512;
        out += QByteArray(pad, '\0');
    }
    // Two zero blocks mark the end of a tar.
    out += QByteArray(1024, '\0');
    return out;
}

QByteArray signRelease(const QByteArray& archive, qint64 build)
{
    const QByteArray digest = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex();
    // The build number is part of the signed text, so a signature cannot be reused for another
    // build.
    return signWithTestKey("tavio release\nbuild " + QByteArray::number(build) + "\nsha256 " + digest + "\n");
}

test::Json releaseAnswer(const ReleaseOffer& offer)
{
    const QString url = offer.url.isEmpty() ? QStringLiteral("/files/") + offer.fileName : offer.url;
    return {{"release",
             {{"version", offer.version.toStdString()},
              {"url", url.toStdString()},
              {"build", offer.build},
              {"signature", offer.signature.toBase64().toStdString()}}}};
}

QByteArray serveRelease(test::FakeServer& server, ReleaseOffer offer)
{
    if (offer.archive.isEmpty()) {
        const QByteArray program = "#!/bin/sh\necho 'Tavio " + offer.version.toUtf8() + " (build " +
                                   QByteArray::number(offer.build) + "), sample update'\n";
        offer.archive = tarArchive({
            {QStringLiteral("tavio-") + offer.version + QLatin1Char('/'), {}, 0755},
            {QStringLiteral("tavio-") + offer.version + QStringLiteral("/tavio"), program, 0755},
        });
    }
    if (offer.signature.isEmpty())
        offer.signature = signRelease(offer.archive, offer.build);
    server.putFile(QStringLiteral("/files/") + offer.fileName, offer.archive, "application/x-tar");
    const test::Json answer = releaseAnswer(offer);
    // The answer is captured by value because the handler runs after this function's locals are
    // gone.
    server.on(QStringLiteral("release"), [answer](const test::Request&) { return test::Answer::json(answer); });
    return offer.archive;
}

} // namespace sample
