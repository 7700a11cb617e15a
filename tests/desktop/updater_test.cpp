// The self-updater against the fake server: the release check with its
// schedule, announcement and postponement; the archive installation (https
// only, private work folder, signature before anything is unpacked, the
// hand-over to the update script); failures that change nothing; the store
// path through the pop-ups channel.
#include "core/update_script.h"
#include "core/updater.h"
#include "desktop_fixture.h"
#include "fake_server.h"
#include "platform/fake_process_runner.h"
#include "qt_process_runner.h"
#include "sample_release.h"
#include "test_release_key.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <deque>

using desktop_test::Session;
using sample::ReleaseOffer;
using sample::TarEntry;

namespace {

// Times are in milliseconds, the unit in which the tests advance the fake clock.
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray programArchive(const QString& top = QStringLiteral("tavio-1.0.25/"))
{
    return sample::tarArchive({
        {top, {}, 0755},
        {top + QStringLiteral("tavio"), "#!/bin/sh\necho new\n", 0755},
        {top + QStringLiteral("data/"), {}, 0755},
        {top + QStringLiteral("data/app.so"), "new library", 0644},
    });
}

// The store's side of the pop-ups channel, answering from scripts.
class FakeStore final : public StoreChannel {
public:
    QCoro::Task<QVariantMap> storeCheck() override
    {
        ++checks;
        if (checkFails)
            throw std::runtime_error("popups storeCheck failed: timeout");
        co_return QVariantMap(checkReply); // a copy: co_return of a member would move it out
    }
    // Hands out the scripted progress before the reply without suspending, so the notifications
    // come in a fixed order. The callback is tested first because calling an empty std::function
    // throws.
    QCoro::Task<QVariantMap> storeInstall() override
    {
        ++installs;
        for (double p : progressBeforeReply) {
            if (m_progress)
                m_progress(p);
        }
        co_return QVariantMap(installReply);
    }
    void setOnStoreProgress(std::function<void(double)> callback) override { m_progress = std::move(callback); }
    // Lets a test see that the updater took its callback back. The store outlives the updater
    // here, so one left behind could be called after a restart destroyed its target.
    bool hasProgressCallback() const { return bool(m_progress); }

    QVariantMap checkReply{{"count", 0}, {"version", ""}, {"error", ""}};
    QVariantMap installReply{{"state", "completed"}, {"error", ""}};
    std::vector<double> progressBeforeReply;
    bool checkFails = false;
    int checks = 0;
    int installs = 0;

private:
    std::function<void(double)> m_progress;
};

// A session, fake server, store and updater over a temporary install. Members are destroyed in
// reverse order, so updater stands last: it holds pointers to processes and store and a reference
// into session, which must still exist while it is torn down. The clock comes first and so covers
// the life of all the others.
struct Fixture {
    platform::ScopedFakeClock clock;
    test::FakeServer server;
    QTemporaryDir dir;
    std::shared_ptr<PrefsStore> prefs = PrefsStore::inMemory();
    std::unique_ptr<Session> session;
    platform::QtProcessRunner realProcesses;
    // Records what is started and has the real runner behind it, so tar truly unpacks files while
    // the tests can still look at the recorded calls.
    platform::FakeProcessRunner processes{&realProcesses};
    FakeStore store;
    QStringList infos;
    int quits = 0;
    std::unique_ptr<Updater> updater;

    // storePackage selects the store path instead of the release service. loopbackHttp is on by
    // default because the fake server speaks plain http, which the updater would otherwise refuse
    // to download from.
    explicit Fixture(bool storePackage = false, bool loopbackHttp = true)
    {
        desktop_test::loadTexts();
        session = std::make_unique<Session>(prefs, server.origin());
        writeFile(programPath(), "#!/bin/sh\necho old\n");
        writeFile(QDir(programFolder()).filePath(QStringLiteral("data/app.so")), "old library");
        make(storePackage, loopbackHttp);
    }

    // A check still on its way when a test ends is stopped and let finish, so
    // its frame is not left waiting when the server goes.
    ~Fixture()
    {
        session->state.api().cancelAll();
        test::drainPosted();
    }

    QString programFolder() const { return QDir(dir.path()).filePath(QStringLiteral("opt/Tavio's \"app\" $x %y%")); }
    QString programPath() const { return QDir(programFolder()).filePath(QStringLiteral("tavio")); }
    // The fixture does not create this folder. The updater does so on installing, and a test can
    // put something else in its place first.
    QString work() const { return QDir(dir.path()).filePath(QStringLiteral("cache/tavio-update")); }

    // A new updater over the same preferences: a restart.
    void make(bool storePackage = false, bool loopbackHttp = true)
    {
        // The old updater goes first. Assigning over it would build the new one while the old
        // still held the same preferences and store.
        updater.reset();
        Updater::Config config;
        config.installation.programPath = programPath();
        config.installation.dataFolder = QDir(dir.path()).filePath(QStringLiteral("data"));
        config.installation.storePackage = storePackage;
        config.workFolder = work();
        config.publicKey = sample::testReleasePublicKey();
        config.processes = &processes;
        config.store = &store;
        config.quit = [this] { ++quits; };
        config.showInfo = [this](QString text) { infos << text; };
        config.allowLoopbackHttp = loopbackHttp;
        updater = makeUpdater(config);
    }

    // Separate from make() so that a test can start an updater with a changed configuration. The
    // language is passed as a function that reads the state when asked; the state belongs to
    // session and must outlive the updater.
    std::unique_ptr<Updater> makeUpdater(Updater::Config config)
    {
        AppState& state = session->state;
        return std::make_unique<Updater>(
            Updater::Session{session->settings, state.api(), [&state] { return state.language(); }}, config);
    }

    // Runs the check to its end. The result is the release on offer, which may come from an
    // earlier check; force passes over the waiting times.
    std::optional<models::Release> check(bool force = false) { return test::await(updater->check(force)); }
    void install() { test::await(updater->install()); }

    // Nothing of an installation happened: no unpacking, no script, no quit,
    // the installed files as they were.
    void expectNothingChanged()
    {
        // No run at all means that not even tar was started. This therefore fits refusals up to
        // the signature check; tests in which tar has run look at detached and quits instead.
        EXPECT_TRUE(processes.runs.isEmpty());
        EXPECT_TRUE(processes.detached.isEmpty());
        EXPECT_EQ(quits, 0);
        EXPECT_FALSE(QFileInfo::exists(QDir(work()).filePath(QStringLiteral("new"))));
        EXPECT_FALSE(QFileInfo::exists(QDir(work()).filePath(QStringLiteral("update.sh"))));
        EXPECT_EQ(readFile(QDir(programFolder()).filePath(QStringLiteral("data/app.so"))), QByteArray("old library"));
        EXPECT_FALSE(updater->installing());
        EXPECT_FALSE(updater->progress().has_value());
    }
};

} // namespace

TEST(UpdaterCheck, OnlyBuildsAfterThisOneAreOffered)
{
    // This build counts as 25: 25 itself is not offered and 26 is. An answer without a newer build
    // is still a successful check, so checkError() stays empty.
    const struct {
        qint64 build;
        bool offered;
    } cases[] = {{24, false}, {25, false}, {26, true}, {40, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build);
        Fixture f;
        ReleaseOffer offer;
        offer.build = c.build;
        sample::serveRelease(f.server, offer);
        const auto release = f.check();
        EXPECT_EQ(release.has_value(), c.offered);
        EXPECT_EQ(f.updater->visible(), c.offered);
        const auto asked = f.server.requestsFor(QStringLiteral("release"));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].method, QByteArray("GET"));
        EXPECT_EQ(asked[0].queryValue(u"platform"), QStringLiteral("windows"));
        EXPECT_FALSE(f.updater->checkError().has_value());
    }
}

TEST(UpdaterCheck, ANewerBuildIsAnnouncedOnceEvenAcrossRestarts)
{
    Fixture f;
    ReleaseOffer offer;
    offer.version = QStringLiteral("1.0.30");
    offer.build = 30;
    sample::serveRelease(f.server, offer);
    const auto release = f.check();
    ASSERT_TRUE(release);
    EXPECT_EQ(release->version, QStringLiteral("1.0.30"));
    EXPECT_EQ(f.infos, QStringList{"Tavio 1.0.30 is available"});
    // The announced build number lives in the settings, which the next updater shares; that is
    // what keeps the pop-up from coming again after make().
    EXPECT_EQ(f.session->settings.announcedBuild(), 30);

    f.check(true);
    f.make();
    f.check();
    EXPECT_EQ(f.infos.size(), 1);
    EXPECT_TRUE(f.updater->visible());
}

TEST(UpdaterCheck, APostponedBuildStaysSilentForADay)
{
    Fixture f;
    ReleaseOffer offer;
    offer.build = 30;
    sample::serveRelease(f.server, offer);
    f.check();
    ASSERT_TRUE(f.updater->visible());
    QSignalSpy changed(f.updater.get(), &Updater::changed);
    f.updater->later();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(f.updater->visible());
    EXPECT_EQ(f.session->settings.skippedBuild(), 30);

    // The same build again within 24 hours: still hidden, no second pop-up.
    f.clock.clock.advance(23 * kHour);
    // 23 hours after later(), a forced check brings the same build 30, and neither the answer nor
    // the force lifts the postponement.
    f.check(true);
    EXPECT_FALSE(f.updater->visible());
    EXPECT_EQ(f.infos.size(), 1);

    f.clock.clock.advance(kHour);
    // 24 hours are reached and the offer is back without a new check: visible() compares the time
    // of postponement with the clock when asked.
    EXPECT_TRUE(f.updater->visible());

    // A newer build shows at once and is announced.
    f.updater->later();
    offer.build = 31;
    sample::serveRelease(f.server, offer);
    f.check(true);
    EXPECT_TRUE(f.updater->visible());
    EXPECT_EQ(f.infos.size(), 2);
}

// Two waits are traced. After the failure at minute 0, minute 19 sends nothing and minute 20 sends
// request 2, which succeeds. From there 5 h 59 min sends nothing and 6 h sends request 3. A forced
// check sends request 4 at once.
TEST(UpdaterCheck, AskedAtMostEveryTwentyMinutesWhileFailingAndSixHoursOnceAnswered)
{
    Fixture f;
    f.server.scriptSticky(QStringLiteral("release"), test::Answer::error(500, QStringLiteral("down")));
    f.check();
    ASSERT_TRUE(f.updater->checkError().has_value());
    EXPECT_EQ(f.updater->checkError()->kind(), UpdateFailure::Kind::Check);
    f.clock.clock.advance(19 * kMinute);
    f.check();
    EXPECT_EQ(f.server.countFor(QStringLiteral("release")), 1);
    f.clock.clock.advance(kMinute);
    f.server.clearScripts();
    sample::serveRelease(f.server);
    f.check();
    EXPECT_EQ(f.server.countFor(QStringLiteral("release")), 2);
    EXPECT_FALSE(f.updater->checkError().has_value());

    f.clock.clock.advance(6 * kHour - kMinute);
    f.check();
    EXPECT_EQ(f.server.countFor(QStringLiteral("release")), 2);
    f.clock.clock.advance(kMinute);
    f.check();
    EXPECT_EQ(f.server.countFor(QStringLiteral("release")), 3);
    f.check(true);
    EXPECT_EQ(f.server.countFor(QStringLiteral("release")), 4);
}

TEST(UpdaterCheck, AFailedCheckKeepsTheReleaseOnOffer)
{
    Fixture f;
    sample::serveRelease(f.server);
    ASSERT_TRUE(f.check());
    f.server.scriptSticky(QStringLiteral("release"), test::Answer::raw("not json", 200, "text/plain"));
    const auto kept = f.check(true);
    ASSERT_TRUE(kept);
    // The answer is the release found before, with the failure noted beside it, so a passing fault
    // does not take the offer away.
    EXPECT_EQ(kept->build, 26);
    EXPECT_TRUE(f.updater->checkError().has_value());
}

TEST(UpdaterCheck, TheScheduleAsksEveryTwentyMinutes)
{
    Fixture f;
    sample::serveRelease(f.server);
    // Failing answers keep the 20-minute wait in force; after a success the next request would
    // come only after six hours.
    f.server.scriptSticky(QStringLiteral("release"), test::Answer::error(503, QStringLiteral("busy")));
    f.updater->start();
    ASSERT_TRUE(test::waitForRequests(f.server, QStringLiteral("release"), 1));
    // The first check must have ended before the clock moves, so that the second request can be
    // put down to the schedule.
    ASSERT_TRUE(test::quiet(f.session->state.api()));
    f.clock.clock.advance(20 * kMinute);
    ASSERT_TRUE(test::waitForRequests(f.server, QStringLiteral("release"), 2));
    // Returning to the foreground checks too, but not sooner than allowed.
    f.updater->resumed();
    ASSERT_TRUE(test::quiet(f.session->state.api()));
    EXPECT_EQ(f.server.countFor(QStringLiteral("release")), 2);
}

TEST(UpdaterCheck, AFailedCopyOfTheLastUpdateIsReportedAtStart)
{
    Fixture f;
    sample::serveRelease(f.server);
    const QString marker = QDir(f.work()).filePath(QStringLiteral("update_failed.txt"));
    ASSERT_TRUE(writeFile(marker, "cannot copy the new files\n"));
    // start() reads the marker before it returns, so the error is asserted without waiting. It
    // deletes the marker as well, or a later start would report the same failure again.
    f.updater->start();
    ASSERT_TRUE(f.updater->installError().has_value());
    EXPECT_EQ(f.updater->installError()->message(), QStringLiteral("update_copy_failed"));
    EXPECT_FALSE(QFileInfo::exists(marker));
    // The check that start() began answers too, and leaves the error alone.
    ASSERT_TRUE(test::waitUntil([&] { return f.updater->lastSuccess().has_value(); }));
    EXPECT_TRUE(f.updater->installError().has_value());
}

TEST(UpdaterInstall, AGoodArchiveIsVerifiedUnpackedAndHandedToTheScript)
{
    Fixture f;
    ReleaseOffer offer;
    offer.archive = programArchive();
    sample::serveRelease(f.server, offer);
    ASSERT_TRUE(f.check());
    f.install();
    ASSERT_FALSE(f.updater->installError().has_value()) << f.updater->installError()->toString().toStdString();

    const QString archive = QDir(f.work()).filePath(QStringLiteral("tavio-1.0.25.tar"));
    EXPECT_EQ(readFile(archive), offer.archive);
    ASSERT_EQ(f.processes.runs.size(), 1);
    EXPECT_TRUE(f.processes.runs[0].program.endsWith(QStringLiteral("/tar")));
    EXPECT_TRUE(f.processes.runs[0].program.startsWith(QLatin1Char('/')));
    // The program lies in the archive's one top folder, so that folder, and not new itself, is
    // what the script copies from.
    const QString source = QDir(f.work()).filePath(QStringLiteral("new/tavio-1.0.25"));
    EXPECT_EQ(readFile(QDir(source).filePath(QStringLiteral("data/app.so"))), QByteArray("new library"));

    const QString script = QDir(f.work()).filePath(QStringLiteral("update.sh"));
    // Started detached because the script has to live on after this program quits; it waits for
    // the pid written into it before it replaces files.
    ASSERT_EQ(f.processes.detached.size(), 1);
    EXPECT_EQ(f.processes.detached[0].program, QStringLiteral("/bin/sh"));
    EXPECT_EQ(f.processes.detached[0].arguments, QStringList{script});
    const QString text = QString::fromUtf8(readFile(script));
    EXPECT_TRUE(text.contains(QStringLiteral("src=") + update_script::shQuote(source)));
    EXPECT_TRUE(text.contains(QStringLiteral("dst=") + update_script::shQuote(f.programFolder())));
    EXPECT_TRUE(text.contains(QStringLiteral("pid=%1\n").arg(QCoreApplication::applicationPid())));
    // Group and others get no read permission on the folder that holds the archive and the script.
    EXPECT_EQ(QFileInfo(f.work()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    EXPECT_EQ(f.quits, 1);
    // After a successful hand-over installing() stays true, as the program is about to end; the
    // failure tests expect it to be false.
    EXPECT_TRUE(f.updater->installing());
    EXPECT_FALSE(f.updater->progress().has_value());
    // The installed files are the script's to replace, after the program has ended.
    EXPECT_EQ(readFile(QDir(f.programFolder()).filePath(QStringLiteral("data/app.so"))), QByteArray("old library"));
}

// The program is looked for at the top of the archive or in a single top folder. With two folders
// the archive is refused even though a/tavio exists, so there is no guessing between folders.
TEST(UpdaterInstall, WhereTheProgramLiesInTheArchive)
{
    const struct {
        const char* name;
        std::vector<TarEntry> entries;
        std::optional<QString> source; // below "new"; none: refused
    } cases[] = {
        {"one top folder", {{"top/", {}, 0755}, {"top/tavio", "x", 0755}}, QStringLiteral("top")},
        {"program at the top beside a folder",
         {{"tavio", "x", 0755}, {"data/", {}, 0755}, {"data/app.so", "y", 0644}},
         QString()},
        {"two folders, no program", {{"a/", {}, 0755}, {"a/tavio", "x", 0755}, {"b/", {}, 0755}}, std::nullopt},
        {"one folder without the program", {{"a/", {}, 0755}, {"a/readme", "x", 0644}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ReleaseOffer offer;
        offer.archive = sample::tarArchive(c.entries);
        sample::serveRelease(f.server, offer);
        ASSERT_TRUE(f.check());
        f.install();
        if (c.source) {
            ASSERT_FALSE(f.updater->installError().has_value());
            const QString source = QDir(QDir(f.work()).filePath(QStringLiteral("new"))).filePath(*c.source);
            const QString text = QString::fromUtf8(readFile(QDir(f.work()).filePath(QStringLiteral("update.sh"))));
            EXPECT_TRUE(text.contains(QStringLiteral("src=") + update_script::shQuote(QDir::cleanPath(source))));
        } else {
            ASSERT_TRUE(f.updater->installError().has_value());
            EXPECT_EQ(f.updater->installError()->message(), QStringLiteral("no tavio in the update"));
            EXPECT_TRUE(f.processes.detached.isEmpty());
            EXPECT_EQ(f.quits, 0);
        }
    }
}

// The signature covers the archive together with its build number. That is why an archive signed
// for build 26 but offered as 30 fails, and so does a signature over the bytes alone.
TEST(UpdaterInstall, ABadSignatureIsRefusedAndNothingChanges)
{
    const struct {
        const char* name;
        std::function<void(ReleaseOffer&)> spoil;
    } cases[] = {
        {"signed other bytes", [](ReleaseOffer& o) { o.signature = sample::signRelease("something else", o.build); }},
        {"no signature", [](ReleaseOffer& o) { o.signature = QByteArray(64, '\0'); }},
        {"archive changed after signing",
         [](ReleaseOffer& o) {
             o.archive = programArchive();
             o.signature = sample::signRelease(o.archive, o.build);
             // Still a proper archive with the program in it; what no longer fits is the signature
             // made for the bytes with the other top folder.
             o.archive = programArchive(QStringLiteral("evil/"));
         }},
        // A signed archive of an older build, offered as a newer one.
        {"signed as another build",
         [](ReleaseOffer& o) {
             o.build = 30;
             o.signature = sample::signRelease(o.archive, 26);
         }},
        {"the archive's bytes signed without a build",
         [](ReleaseOffer& o) { o.signature = sample::signWithTestKey(o.archive); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ReleaseOffer offer;
        offer.archive = programArchive();
        // Runs after the archive is set, since two of the cases sign that archive.
        c.spoil(offer);
        sample::serveRelease(f.server, offer);
        ASSERT_TRUE(f.check());
        f.install();
        ASSERT_TRUE(f.updater->installError().has_value());
        EXPECT_EQ(f.updater->installError()->kind(), UpdateFailure::Kind::Verification);
        f.expectNothingChanged();
    }
}

TEST(UpdaterInstall, WithoutThePublishersKeyNothingIsAccepted)
{
    Fixture f;
    sample::serveRelease(f.server);
    ASSERT_TRUE(f.check());
    Updater::Config config = f.updater->config();
    // An empty key must lead to refusal; skipping the verification instead would let unsigned
    // archives in.
    config.publicKey.clear();
    f.updater = f.makeUpdater(config);
    ASSERT_TRUE(f.check());
    f.install();
    ASSERT_TRUE(f.updater->installError().has_value());
    EXPECT_EQ(f.updater->installError()->message(), QStringLiteral("no publisher key in this build"));
    f.expectNothingChanged();
}

TEST(UpdaterInstall, OnlyHttpsAddressesAreFetched)
{
    const struct {
        const char* name;
        bool loopbackHttp;
        QString url;
    } cases[] = {
        {"http from the service", false, QString()},
        {"http elsewhere", true, QStringLiteral("http://updates.example/tavio.tar")},
        {"a local file", true, QStringLiteral("file:///etc/passwd")},
        {"no host", true, QStringLiteral("https:///tavio.tar")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With loopbackHttp off even the fake server's own http address is refused. With it on,
        // http to another host still is, as the second case shows.
        Fixture f(false, c.loopbackHttp);
        ReleaseOffer offer;
        offer.url = c.url;
        sample::serveRelease(f.server, offer);
        ASSERT_TRUE(f.check());
        f.install();
        ASSERT_TRUE(f.updater->installError().has_value());
        EXPECT_EQ(f.updater->installError()->kind(), UpdateFailure::Kind::Download);
        EXPECT_EQ(f.server.requests().size(), 1u); // the check only
        f.expectNothingChanged();
    }
}

TEST(UpdaterInstall, AHostileArchiveNameStaysAPlainFileOfTheWorkFolder)
{
    Fixture f;
    ReleaseOffer offer;
    offer.archive = programArchive();
    // The file name equals the folder the archive is unpacked into. Stored under it, the archive
    // would stand in the way of new/, so it is saved as update.tar.
    offer.url = QStringLiteral("/files/new");
    sample::serveRelease(f.server, offer);
    f.server.putFile(QStringLiteral("/files/new"), offer.archive);
    ASSERT_TRUE(f.check());
    f.install();
    ASSERT_FALSE(f.updater->installError().has_value()) << f.updater->installError()->toString().toStdString();
    EXPECT_EQ(readFile(QDir(f.work()).filePath(QStringLiteral("update.tar"))), offer.archive);
    EXPECT_TRUE(QFileInfo(QDir(f.work()).filePath(QStringLiteral("new/tavio-1.0.25/tavio"))).isFile());
}

TEST(UpdaterInstall, DownloadFailures)
{
    // Four tar headers and two data blocks of 512 bytes make at least 3072 bytes, so cutting at
    // 500 and stalling after 1024 both stop inside the archive.
    const QByteArray archive = programArchive();
    const struct {
        const char* name;
        test::Answer answer;
        std::int64_t advanceMs;
        QString message;
    } cases[] = {
        {"not found", test::Answer::error(404, QStringLiteral("not_found")), 0, QStringLiteral("download 404")},
        {"short body", test::Answer::raw(archive.left(500)).withDeclaredLength(1000).closeAfter(500), 0,
         QStringLiteral("download incomplete: 500 of 1000")},
        {"no head within 30 seconds", test::Answer::stall(), 30'000, QStringLiteral("download timed out")},
        {"a pause of 120 seconds", test::Answer::raw(archive).stallAfter(1024), 120'000,
         QStringLiteral("download timed out")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ReleaseOffer offer;
        offer.archive = archive;
        offer.fileName = QStringLiteral("flaky.tar");
        sample::serveRelease(f.server, offer);
        // serveRelease() has put a whole file at this address; it is taken away so that the
        // scripted route answers.
        f.server.removeFile(QStringLiteral("/files/flaky.tar"));
        f.server.route(QStringLiteral("/files/flaky.tar"), c.answer);
        ASSERT_TRUE(f.check());
        // Not awaited yet, since the test has to move the clock while the download hangs. The
        // second request seen by the server is the download, after the check.
        QCoro::Task<> running = f.updater->install();
        ASSERT_TRUE(test::waitUntil([&] { return f.server.requests().size() == 2; }));
        if (c.advanceMs) {
            test::spin(200); // the first bytes come over the real socket
            // One millisecond short of the limit the installation must still be running, for
            // example at 29'999 of 30'000; the last step then ends it. In the pause case the head
            // has to arrive before this, or the 30-second limit for the head would strike instead
            // of the 120 seconds.
            f.clock.clock.advance(c.advanceMs - 1);
            test::drainPosted();
            EXPECT_TRUE(f.updater->installing());
            f.clock.clock.advance(1);
        }
        test::await(std::move(running));
        ASSERT_TRUE(f.updater->installError().has_value());
        EXPECT_EQ(f.updater->installError()->message(), c.message);
        f.expectNothingChanged();
    }
}

TEST(UpdaterInstall, ProgressMovesInStepsOfMoreThanOnePercent)
{
    Fixture f;
    ReleaseOffer offer;
    // With 3'000'000 bytes one percent is about 30'000 bytes, so a notification for each piece
    // received would be likely to break the step rule.
    offer.archive = sample::tarArchive({{"top/", {}, 0755},
                                        {"top/tavio", "x", 0755},
                                        {"top/big.bin", QByteArray(3'000'000, 'b'), 0644}});
    sample::serveRelease(f.server, offer);
    ASSERT_TRUE(f.check());
    std::vector<double> seen;
    // Whether a notification told of an installation without a measure
    // after the download, and whether tar had run by then.
    bool measureDropped = false;
    bool unpackedBefore = false;
    QObject::connect(f.updater.get(), &Updater::changed, [&] {
        if (f.updater->progress()) {
            seen.push_back(*f.updater->progress());
        } else if (f.updater->installing() && !measureDropped && !seen.empty()) {
            measureDropped = true;
            // Noted at the moment the measure goes: the download has ended and tar has not run
            // yet, which is the time of the signature check.
            unpackedBefore = !f.processes.runs.isEmpty();
        }
    });
    f.install();
    ASSERT_FALSE(f.updater->installError().has_value());
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), 0.0);
    EXPECT_EQ(seen.back(), 1.0);
    // The last step to 1.0 may be smaller than one percent, as when 0.995 is followed by 1.0.
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_TRUE(seen[i] - seen[i - 1] > 0.01 || seen[i] == 1.0) << seen[i - 1] << " -> " << seen[i];
    // Checking and unpacking run without a measure.
    EXPECT_TRUE(measureDropped);
    EXPECT_FALSE(unpackedBefore);
}

TEST(UpdaterInstall, AWorkFolderThatIsALinkIsNotFollowed)
{
    Fixture f;
    sample::serveRelease(f.server);
    const QString elsewhere = QDir(f.dir.path()).filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(writeFile(QDir(elsewhere).filePath(QStringLiteral("precious.txt")), "keep me"));
    QDir().mkpath(QFileInfo(f.work()).absolutePath());
    ASSERT_TRUE(QFile::link(elsewhere, f.work()));
    ASSERT_TRUE(f.check());
    f.install();
    ASSERT_TRUE(f.updater->installError().has_value());
    EXPECT_EQ(f.updater->installError()->kind(), UpdateFailure::Kind::FileSystem);
    EXPECT_EQ(readFile(QDir(elsewhere).filePath(QStringLiteral("precious.txt"))), QByteArray("keep me"));
    // The single request is the check: the link is noticed before the download starts.
    EXPECT_EQ(f.server.requests().size(), 1u);
}

TEST(UpdaterInstall, ABrokenArchiveFailsInTar)
{
    Fixture f;
    ReleaseOffer offer;
    // serveRelease() signs these bytes as they are, so they pass the signature check and it is the
    // real tar that fails on them.
    offer.archive = QByteArray("this is not a tar archive at all");
    sample::serveRelease(f.server, offer);
    ASSERT_TRUE(f.check());
    f.install();
    ASSERT_TRUE(f.updater->installError().has_value());
    EXPECT_EQ(f.updater->installError()->kind(), UpdateFailure::Kind::Process);
    EXPECT_TRUE(f.updater->installError()->message().startsWith(QStringLiteral("tar: ")));
    EXPECT_TRUE(f.processes.detached.isEmpty());
    EXPECT_EQ(f.quits, 0);
}

TEST(UpdaterInstall, NothingWithoutAReleaseAndOneAtATime)
{
    Fixture f;
    // Without a check there is no release, and install() returns without asking the server.
    f.install();
    EXPECT_FALSE(f.updater->installing());
    EXPECT_TRUE(f.server.requests().empty());

    sample::serveRelease(f.server);
    ASSERT_TRUE(f.check());
    f.server.route(QStringLiteral("/files/tavio-1.0.25.tar"), test::Answer::stall());
    f.server.removeFile(QStringLiteral("/files/tavio-1.0.25.tar"));
    QCoro::Task<> first = f.updater->install();
    // The second request is the first installation's download, which now hangs, so the next
    // install() meets one under way.
    ASSERT_TRUE(test::waitUntil([&] { return f.server.requests().size() == 2; }));
    f.install(); // returns at once
    test::drainPosted();
    EXPECT_EQ(f.session->state.api().runningCount(), 1) << "no second download";
    EXPECT_EQ(f.server.requests().size(), 2u);
    // The 30-second limit for the head ends the stalled download, so the first task finishes while
    // the fixture still exists.
    f.clock.clock.advance(30'000);
    test::await(std::move(first));
}

TEST(UpdaterStore, CheckThroughTheStore)
{
    Fixture f(true);
    // The store reports two updates here but no version. The release is therefore made up: build
    // 26, one above this build, the address ms-store and no version, which leads to the text
    // without a number.
    f.store.checkReply = {{"count", 2}, {"version", ""}, {"error", ""}};
    const auto release = f.check();
    ASSERT_TRUE(release);
    EXPECT_EQ(release->url, QStringLiteral("ms-store"));
    EXPECT_EQ(release->build, 26);
    EXPECT_EQ(release->version, QString());
    EXPECT_EQ(f.infos, QStringList{"A new version of Tavio is available"});
    EXPECT_TRUE(f.server.requests().empty());

    f.store.checkReply = {{"count", 0}};
    EXPECT_FALSE(f.check(true));

    f.store.checkReply = {{"count", "3"}, {"error", 7}};
    EXPECT_FALSE(f.check(true)); // leniently: a text count is 0, a number error is none

    f.store.checkReply = {{"count", 0}, {"error", "store unavailable"}};
    f.check(true);
    ASSERT_TRUE(f.updater->checkError().has_value());
    EXPECT_TRUE(f.updater->checkError()->message().contains(QStringLiteral("StoreUpdateException: store unavailable")));
}

TEST(UpdaterStore, InstallStates)
{
    // Of these states, completed takes the release off offer. canceled and pending keep it and
    // raise no error, while the error states become a failure whose message joins the state and
    // the error text.
    const struct {
        const char* state;
        const char* error;
        bool releaseKept;
        std::optional<QString> failure;
        // Includes the check the test makes itself, so 1 means no further one; no_update makes the
        // updater ask the store again.
        int checksAfter;
    } cases[] = {
        {"completed", "", false, std::nullopt, 1},
        {"canceled", "", true, std::nullopt, 1},
        {"pending", "", true, std::nullopt, 1},
        {"no_update", "", true, std::nullopt, 2},
        {"error_wifi_required", "", true, QStringLiteral("StoreUpdateException: error_wifi_required"), 1},
        {"error_other", "disk full", true, QStringLiteral("StoreUpdateException: error_other disk full"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        Fixture f(true);
        f.store.checkReply = {{"count", 1}};
        ASSERT_TRUE(f.check());
        f.store.installReply = {{"state", c.state}, {"error", c.error}};
        f.install();
        test::drainPosted();
        EXPECT_EQ(f.updater->release().has_value(), c.releaseKept);
        if (c.failure) {
            ASSERT_TRUE(f.updater->installError().has_value());
            EXPECT_EQ(f.updater->installError()->message(), *c.failure);
        } else {
            EXPECT_FALSE(f.updater->installError().has_value());
        }
        EXPECT_EQ(f.store.checks, c.checksAfter);
        // Unlike the hand-over to the script, a store installation ends inside the program, so
        // installing() falls back to false after completed too.
        EXPECT_FALSE(f.updater->installing());
        EXPECT_FALSE(f.updater->stage().has_value());
        EXPECT_FALSE(f.store.hasProgressCallback());
    }
}

TEST(UpdaterStore, ConfirmStageUntilTheFirstProgress)
{
    Fixture f(true);
    f.store.checkReply = {{"count", 1}};
    ASSERT_TRUE(f.check());
    // Four notifications follow: the start with the stage confirm, 0.25 which ends that stage, 1.0
    // which is shown as no measure instead of a full one, and the end.
    f.store.progressBeforeReply = {0.25, 1.0};
    std::vector<std::pair<std::optional<QString>, std::optional<double>>> seen;
    // Stage and progress are read at the time of the signal, as both have moved on by the time
    // install() returns.
    QObject::connect(f.updater.get(), &Updater::changed,
                     [&] { seen.emplace_back(f.updater->stage(), f.updater->progress()); });
    f.install();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (std::pair<std::optional<QString>, std::optional<double>>{QStringLiteral("confirm"), std::nullopt}));
    EXPECT_EQ(seen[1], (std::pair<std::optional<QString>, std::optional<double>>{std::nullopt, 0.25}));
    EXPECT_EQ(seen[2], (std::pair<std::optional<QString>, std::optional<double>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(seen[3], (std::pair<std::optional<QString>, std::optional<double>>{std::nullopt, std::nullopt}));
}

TEST(UpdaterText, AvailableTextAndOffered)
{
    desktop_test::loadTexts();
    const L10n en(QStringLiteral("en"));
    EXPECT_EQ(Updater::availableText(en, {QStringLiteral("2.0.1"), QStringLiteral("u"), 30}),
              QStringLiteral("Tavio 2.0.1 is available"));
    EXPECT_EQ(Updater::availableText(en, {QString(), QStringLiteral("ms-store"), 26}),
              QStringLiteral("A new version of Tavio is available"));

    const platform::Micros now{std::chrono::seconds(1'800'000'000)};
    const auto ago = [&](std::chrono::minutes m) { return std::optional<platform::Micros>(now - m); };
    using std::chrono::hours;
    using std::chrono::minutes;
    // The arguments are the offered build, the present, the time of postponement and the postponed
    // build. No time means nothing was postponed; 23 hours hide the build, exactly 24 show it, and
    // build 31 shows one minute after 30 was postponed.
    EXPECT_TRUE(Updater::offered(30, now, std::nullopt, 30));
    EXPECT_FALSE(Updater::offered(30, now, ago(hours(23)), 30));
    EXPECT_TRUE(Updater::offered(30, now, ago(hours(24)), 30));
    EXPECT_TRUE(Updater::offered(31, now, ago(minutes(1)), 30));
    // The first argument is the last success and the third the last request. Without a success 19
    // minutes are too few and 20 are enough. With one, 5 hours are not enough although 20 minutes
    // have long passed; 6 are.
    EXPECT_TRUE(Updater::due(std::nullopt, now, std::nullopt));
    EXPECT_FALSE(Updater::due(std::nullopt, now, ago(minutes(19))));
    EXPECT_TRUE(Updater::due(std::nullopt, now, ago(minutes(20))));
    EXPECT_FALSE(Updater::due(ago(hours(5)), now, ago(hours(5))));
    EXPECT_TRUE(Updater::due(ago(hours(6)), now, ago(hours(6))));
}
