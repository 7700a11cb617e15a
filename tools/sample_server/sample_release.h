#pragma once
// The release feed of the sample service: the action "release" naming the
// newest build, and its archive under "/files/", signed with the TEST key of
// test_release_key.h as the publisher signs: a statement naming the build
// number and the archive's SHA-256. The archive is a tar built in memory.
#include "fake_server.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace sample {

// One member of a tar archive.
struct TarEntry {
    QString path;       // relative, "/"-separated; a folder ends with "/"
    QByteArray content; // files only
    int mode = 0644;    // 0755 for programs
};

// A POSIX ustar archive of the entries, in their order.
QByteArray tarArchive(const std::vector<TarEntry>& entries);

struct ReleaseOffer {
    QString version = QStringLiteral("1.0.25");
    qint64 build = 26;
    QString fileName = QStringLiteral("tavio-1.0.25.tar");
    QByteArray archive;   // empty: a small archive with a program that only says which build it is
    QByteArray signature; // empty: signRelease(archive, build)
    QString url;          // empty: "/files/<fileName>" of the server
};

// The publisher's signature of an archive as a build, with the test key:
// over "tavio release\nbuild <build>\nsha256 <hex of the archive's SHA-256>\n".
QByteArray signRelease(const QByteArray& archive, qint64 build);

// The "release" answer for an offer: {"release": {"version", "url", "build",
// "signature"}} (the signature in base64).
test::Json releaseAnswer(const ReleaseOffer& offer);

// Serves the offer: "release" answers with it and the archive is a file of
// the server. Returns the archive served.
QByteArray serveRelease(test::FakeServer& server, ReleaseOffer offer = {});

} // namespace sample
