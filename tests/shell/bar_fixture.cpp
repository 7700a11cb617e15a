/*
 * Puts an updater and a snack host into the shell's fixture and gives the tests their shared
 * moves. Edits to the sample hotel reach the session only when reload() fetches the record again.
 * The current updater is also reachable through Updater::I, which is cleared before that updater
 * is destroyed and set again once a new one stands.
 */
#include "bar_fixture.h"

#include "test_release_key.h"

#include <QDir>

namespace shelltest {

QCoro::Task<QVariantMap> HeldStore::storeCheck() { co_return QVariantMap(checkReply); }

QCoro::Task<QVariantMap> HeldStore::storeInstall() { co_return co_await installReply; }

BarTest::BarTest()
{
    snacks = ui::SnackHost::install(window.get());
    makeUpdater();
}

BarTest::~BarTest()
{
    // The window goes first, so that its widgets are gone before the updater they may point to.
    window.reset();
    Updater::I = nullptr;
    updater.reset();
}

void BarTest::makeUpdater(bool storePackage)
{
    Updater::I = nullptr;
    updater.reset();
    Updater::Config config;
    config.installation.programPath = QDir(dir.path()).filePath(QStringLiteral("opt/tavio"));
    config.installation.dataFolder = QDir(dir.path()).filePath(QStringLiteral("data"));
    config.installation.storePackage = storePackage;
    config.workFolder = QDir(dir.path()).filePath(QStringLiteral("cache/tavio-update"));
    config.publicKey = sample::testReleasePublicKey();
    config.processes = &processes;
    config.store = &store;
    config.allowLoopbackHttp = true;
    AppState& s = *state;
    // The language callback refers to the state itself, so the state must outlive the updater.
    updater = std::make_unique<Updater>(Updater::Session{settings, s.api(), [&s] { return s.language(); }}, config);
    Updater::I = updater.get();
}

void BarTest::ownerBecomes(int roleId, bool planSection)
{
    sample::Staff& owner = hotel.staffList()[0];
    owner.roleId = roleId;
    // Removed first in either case, so the section is never listed twice.
    std::erase(owner.sections, QStringLiteral("plan"));
    if (planSection)
        owner.sections.push_back(QStringLiteral("plan"));
}

void BarTest::reload()
{
    test::await(state->reloadMe());
    // The layouts take the new sizes on the next turns of the event loop.
    test::spin(20);
}

void BarTest::dropLink(const QString& platform)
{
    // Needs a signed-in user with a record.
    const int company = state->me()->company.id;
    // The server knows a link by its hotel once the link has signed in.
    ASSERT_TRUE(test::waitUntil([&] { return !hotel.linksOf(company, platform).empty(); }))
        << "no " << platform.toStdString() << " link";
    server.dropLink(hotel.linksOf(company, platform).front());
}

} // namespace shelltest
