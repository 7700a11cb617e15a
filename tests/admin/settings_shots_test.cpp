// `settings_tests --gtest_filter='Looks/*'` writes the settings section in
// the home shell to PNGs under <shots>/settings/ for review: the owner, the
// reception, the kitchen and while the record loads; light and dark, in the
// languages of the main screens, narrow (bottom bar) and wide (rail);
// the long page at its top and scrolled to its end.
#include "settings_fixture.h"

#include "app.h"
#include "l10n/l10n.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/widgets/screen_header.h"

#include <QScrollArea>
#include <QScrollBar>

namespace settingstest {
namespace {

// Runs the four tests once for each variant of language, theme and window size. A test calls
// start() to bring the real app, booted against the fake server, to its settings section, then
// hands the screen it got to shoot(), which writes three PNGs.
class SettingsLooks : public SettingsTest, public ::testing::WithParamInterface<shelltest::ShotVariant> {
protected:
    std::unique_ptr<tavio::TavioApp> app;

    void SetUp() override
    {
        shelltest::loadCatalogueFor(GetParam().lang);
        AutostartControl::I = desktop.get();
    }
    void TearDown() override
    {
        // The app goes first, while the autostart control its widgets may use is still set and the
        // state it was built on still exists.
        app.reset();
        AutostartControl::I = nullptr;
        // Puts the default texts back after the variant's own catalogue.
        shelltest::loadTexts();
    }
    // The shell of the sample hotel signed in as staffId (0: the record
    // never comes), on its settings section.
    SettingsScreen* start(int staffId)
    {
        const shelltest::ShotVariant v = GetParam();
        // Theme and language are set before the app is built, so that its first frame already has
        // them.
        settings.setThemeMode(v.dark ? ThemeMode::Dark : ThemeMode::Light);
        settings.setLanguage(v.lang);
        if (staffId == 0)
            server.scriptSticky(QStringLiteral("me"), Answer::stall());
        // The token must be stored before boot() looks for a session. Id 0 names no staff member,
        // so that run borrows the owner's session.
        secrets->entries.insert(QString::fromLatin1(TokenStore::entryName),
                                hotel.openSession(staffId == 0 ? shelltest::kOwner : staffId));
        app = std::make_unique<tavio::TavioApp>(*state);
        app->resize(v.size);
        app->show();
        // The task is kept and not awaited: with "me" stalled, waiting for it here would hold up
        // the test.
        auto booting = state->boot();
        if (staffId == 0) {
            // The splash waits a while for the record on its way first.
            EXPECT_TRUE(test::waitForRequests(server, QStringLiteral("me"), 1));
            // Moves the virtual clock to the end of the splash's wait. The request has to be seen
            // first, or the time could pass before that wait has begun.
            clock.clock.advance(tavio::TavioApp::kRecordWaitMs);
        }
        EXPECT_TRUE(test::waitUntil([&] {
            auto* shell = qobject_cast<HomeShell*>(app->page());
            return shell && (staffId == 0 ? state->starting() : state->me().has_value());
        }));
        auto* shell = qobject_cast<HomeShell*>(app->page());
        if (!shell)
            return nullptr;
        if (state->me())
            HotelName::I().setName(state->me()->company.name);
        shell->scope()->selectSection(QStringLiteral("settings"));
        test::drainPosted();
        auto* s = qobject_cast<SettingsScreen*>(shell->sectionScreen(QStringLiteral("settings")));
        // The device list is loaded just for a record with "settings"; waiting for it in the other
        // runs would end in a timeout.
        if (s && state->me() && state->me()->has(QStringLiteral("settings"))) {
            EXPECT_TRUE(test::waitUntil([&] { return s->state()->devices().has_value(); }));
        }
        // The boot may still be under way when start() returns, so the fixture takes over its
        // task.
        booting_ = std::move(booting);
        return s;
    }
    void shoot(SettingsScreen* s, const QString& who)
    {
        test::drainPosted();
        test::spin(30);
        EXPECT_TRUE(test::grabToPng(app.get(), QStringLiteral("settings/%1-top-%2.png").arg(who, GetParam().name())));
        auto* scroll = s->findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
        ASSERT_NE(scroll, nullptr);
        auto* appCard = s->findChild<QWidget*>(QStringLiteral("appCard"));
        ASSERT_NE(appCard, nullptr);
        // Scrolls until the app card is 40 pixels below the top edge: a card at y 600 gives 560.
        // The scroll bar clamps values outside its range, so a card nearer the top than 40 is
        // fine.
        scroll->verticalScrollBar()->setValue(appCard->mapTo(scroll->widget(), QPoint(0, 0)).y() - 40);
        test::drainPosted();
        test::spin(30);
        EXPECT_TRUE(
            test::grabToPng(this->app.get(), QStringLiteral("settings/%1-middle-%2.png").arg(who, GetParam().name())));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        test::drainPosted();
        test::spin(30);
        EXPECT_TRUE(test::grabToPng(this->app.get(), QStringLiteral("settings/%1-end-%2.png").arg(who, GetParam().name())));
    }

private:
    std::optional<QCoro::Task<>> booting_;
};

TEST_P(SettingsLooks, Owner)
{
    SettingsScreen* s = start(shelltest::kOwner);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->deviceRows().isEmpty());
    shoot(s, QStringLiteral("owner"));
}

TEST_P(SettingsLooks, Reception)
{
    SettingsScreen* s = start(shelltest::kReception);
    ASSERT_NE(s, nullptr);
    shoot(s, QStringLiteral("reception"));
}

TEST_P(SettingsLooks, Kitchen)
{
    SettingsScreen* s = start(shelltest::kKitchen);
    ASSERT_NE(s, nullptr);
    shoot(s, QStringLiteral("kitchen"));
}

TEST_P(SettingsLooks, WhileTheRecordLoads)
{
    SettingsScreen* s = start(0);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->rowShown(QStringLiteral("admin")));
    shoot(s, QStringLiteral("loading"));
    // The request for "me" is still unanswered here, so the state is closed down before the
    // fixture is taken apart.
    state->dispose();
}

INSTANTIATE_TEST_SUITE_P(Looks, SettingsLooks, ::testing::ValuesIn(shelltest::shotVariants(shelltest::mainScreenLanguages())),
                         [](const auto& info) {
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so hyphens are replaced. The PNG names use name() unchanged.
                             QString name = info.param.name();
                             return name.replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });

} // namespace
} // namespace settingstest
