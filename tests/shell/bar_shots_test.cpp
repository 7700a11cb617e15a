// Screenshots for review, written to <shots>/shell_bar/: the banners alone
// and stacked, the update banner on the sign-in screen, the account menu,
// the hotel switcher and the update check button, light and dark, left to
// right ("en") and right to left ("ar", "he"), wide and narrow (bottom bar).
// Each shot also checks what it must show.
#include "bar_fixture.h"

#include "app.h"
#include "l10n/l10n.h"
#include "sample_release.h"
#include "ui/screens/shell/account_menu.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/screens/shell/object_switcher.h"
#include "ui/screens/shell/shell_banners.h"
#include "ui/screens/shell/shell_nav.h"
#include "ui/screens/shell/update_banner.h"
#include "ui/screens/shell/update_check_button.h"
#include "ui/screens/signin/login_screen.h"
#include "ui/theme.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/screen_header.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace shelltest {
namespace {

class BarShots : public BarTest, public ::testing::WithParamInterface<ShotVariant> {
protected:
    std::unique_ptr<tavio::TavioApp> app;

    // The app goes before the base class takes the updater and the state apart. The theme manager
    // is shared by the whole program, so a dark variant must not leave its brightness to the next
    // test.
    ~BarShots() override
    {
        app.reset();
        theme::Manager::I().setBrightness(theme::Brightness::Light);
    }
    // Language and theme are set before the app is built, and the session token is stored before
    // boot(), which then finds it and opens the home shell instead of the sign-in screen. What a
    // test changes in the hotel before this call is already in the first record.
    void start(bool signedIn, int staff = kOwner)
    {
        const ShotVariant v = GetParam();
        loadCatalogueFor(v.lang);
        settings.setThemeMode(v.dark ? ThemeMode::Dark : ThemeMode::Light);
        settings.setLanguage(v.lang);
        if (signedIn)
            secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(staff));
        app = std::make_unique<tavio::TavioApp>(*state);
        app->resize(v.size);
        app->show();
        test::await(state->boot());
        if (signedIn) {
            ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<HomeShell*>(app->page()) && state->me(); }));
            HotelName::I().setName(state->me()->company.name);
            // Past the first connection of the live links, which shows the
            // connection banner while it lasts.
            ASSERT_TRUE(test::waitUntil([&] { return state->realtime().status() == RtStatus::online; }));
            test::spin(20);
        }
        QCoreApplication::processEvents();
    }
    HomeShell* shell() const { return qobject_cast<HomeShell*>(app->page()); }
    // Null while another page, such as the sign-in screen, is up.
    shell::BannerStrip* strip() const { return shell() ? shell()->bannerStrip() : nullptr; }
    // For example, "banner-terms" becomes shell_bar/banner-terms-, then the variant's name and
    // .png, so variants do not overwrite each other.
    QString file(const QString& what) const { return QStringLiteral("shell_bar/%1-%2.png").arg(what, GetParam().name()); }
    void shoot(QWidget* w, const QString& what)
    {
        test::spin(40);
        ASSERT_TRUE(test::grabToPng(w, file(what)));
    }
    // The window with a pop-up menu drawn where it stands on the screen.
    void shootWithMenu(QMenu* menu, const QString& what)
    {
        test::spin(40);
        // A menu is a window of its own and is missing from the app's picture, so it is grabbed
        // separately and painted in at its screen position turned into the app's coordinates.
        QPixmap shot = app->grab();
        {
            // The inner block ends the painter before the picture is saved.
            QPainter p(&shot);
            p.drawPixmap(app->mapFromGlobal(menu->pos()), menu->grab());
        }
        const QString path = QDir(test::shotsDir()).filePath(file(what));
        // Saving a pixmap does not create folders, so the folder has to be there first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(shot.save(path, "PNG"));
    }
    void offerUpdate()
    {
        sample::serveRelease(server);
        ASSERT_TRUE(test::await(updater->check(true)).has_value());
    }
};

TEST_P(BarShots, BannersStacked)
{
    // The sample hotel's plan already ends soon enough to open the access banner, so only the
    // other three are brought about here.
    hotel.staffList()[0].termsAccepted = false;
    start(true);
    offerUpdate();
    // The clock is not moved afterwards, which keeps the link down while the shot is taken.
    dropLink(QStringLiteral("data-feed"));
    ASSERT_TRUE(test::waitUntil([&] { return strip()->connection()->isOpen(); }));
    EXPECT_EQ(strip()->shown(), (std::array<bool, 4>{true, true, true, true}));
    shoot(app.get(), QStringLiteral("banners-stacked"));
}

TEST_P(BarShots, EachBannerAlone)
{
    // The sample plan must have an end, as it is read unchecked. It is kept for later and cleared
    // before the start, so that the first check finds no banner at all.
    const qint64 until = *hotel.plan().untilMs;
    hotel.plan().untilMs.reset();
    start(true);
    ASSERT_EQ(strip()->shown(), (std::array<bool, 4>{false, false, false, false}));

    // The plan: ending, then expired.
    hotel.plan().untilMs = until;
    reload();
    ASSERT_EQ(strip()->shown(), (std::array<bool, 4>{true, false, false, false}));
    shoot(app.get(), QStringLiteral("banner-access-ending"));
    // Five days before the end kept above. The flag is set as well, because a past end alone still
    // reads as 0 days left.
    hotel.plan().untilMs = until - 5 * 24 * kHourMs;
    hotel.plan().expired = true;
    reload();
    shoot(app.get(), QStringLiteral("banner-access-expired"));
    // Each banner's cause is undone before the next is brought about; otherwise the check for a
    // single open banner would fail.
    hotel.plan().untilMs.reset();
    hotel.plan().expired = false;

    hotel.staffList()[0].termsAccepted = false;
    reload();
    ASSERT_EQ(strip()->shown(), (std::array<bool, 4>{false, true, false, false}));
    shoot(app.get(), QStringLiteral("banner-terms"));
    hotel.staffList()[0].termsAccepted = true;
    reload();

    dropLink(QStringLiteral("data-feed"));
    ASSERT_TRUE(test::waitUntil([&] { return strip()->connection()->isOpen(); }));
    ASSERT_EQ(strip()->shown(), (std::array<bool, 4>{false, false, true, false}));
    shoot(app.get(), QStringLiteral("banner-connection"));
    // Lets the link come back, so that the update banner stands alone next.
    clock.clock.advance(5'000);
    ASSERT_TRUE(test::waitUntil([&] { return !strip()->connection()->isOpen(); }));

    offerUpdate();
    ASSERT_EQ(strip()->shown(), (std::array<bool, 4>{false, false, false, true}));
    shoot(app.get(), QStringLiteral("banner-update"));
    // Downloading: the bar under the row, no buttons.
    server.route(QStringLiteral("/files/slow.tar"), Answer::raw(QByteArray(8192, 'x')).stallAfter(2048));
    sample::ReleaseOffer slow;
    slow.url = QStringLiteral("/files/slow.tar");
    sample::serveRelease(server, slow);
    ASSERT_TRUE(test::await(updater->check(true)).has_value());
    // Kept and not awaited: the download stalls, so waiting for it here would hold up the test.
    QCoro::Task<> installing = updater->install();
    // The file stops after 2048 of its 8192 bytes, a quarter, so progress comes to rest above 0.2
    // and the bar is caught partly filled.
    ASSERT_TRUE(test::waitUntil([&] { return updater->progress().value_or(0) > 0.2; }));
    ASSERT_TRUE(strip()->update()->barValue().has_value());
    shoot(app.get(), QStringLiteral("banner-update-downloading"));
}

TEST_P(BarShots, UpdateOnTheSignInScreen)
{
    start(false);
    // The offer is made without a session: the updater and the sign-in screen's banner work before
    // anyone has signed in.
    offerUpdate();
    auto* login = qobject_cast<LoginScreen*>(app->page());
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(login->updateBanner()->isOpen());
    shoot(app.get(), QStringLiteral("signin-update"));
}

TEST_P(BarShots, AccountMenu)
{
    if (!GetParam().wide())
        GTEST_SKIP() << "the account button stands on the rail of the wide layout";
    start(true);
    auto* me = qobject_cast<shell::MeButton*>(shell()->rail()->accountButton());
    ASSERT_NE(me, nullptr);
    // Returns with the menu open, so the shot can be taken and the menu closed by hand.
    me->openMenu();
    ASSERT_TRUE(me->menu()->isVisible());
    shootWithMenu(me->menu(), QStringLiteral("account-menu"));
    me->menu()->close();
}

TEST_P(BarShots, HotelSwitcher)
{
    start(true);
    // The task ends only once the switcher is closed, so it is held while the shot is taken.
    QCoro::Task<> switching = home_shell::showObjectSwitcher(shell());
    ASSERT_TRUE(test::waitUntil([&] { return ui::ModalFrame::openOn(app.get()).size() == 1; }));
    shoot(app.get(), QStringLiteral("switcher"));
    // Closing the switcher lets the task finish; it is then awaited, so that it does not run on
    // into the app's destruction.
    ui::ModalFrame::openOn(app.get()).front()->finish();
    test::await(std::move(switching));
}

TEST_P(BarShots, CheckButton)
{
    if (!GetParam().wide())
        GTEST_SKIP() << "a bare page: one size is enough";
    start(false);
    // A bare page standing in for the settings' "about" row.
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("checkPage"));
    page->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(24, 24, 24, 24);
    auto* about = new QLabel(QStringLiteral("Tavio 1.0.24"), page);
    theme::setColorRole(about, "textStrong");
    row->addWidget(about, 1);
    // The button is given the updater directly and needs no shell around it.
    auto* button = new UpdateCheckButton(updater.get(), page);
    row->addWidget(button);
    auto* holder = new QWidget();
    auto* col = new QVBoxLayout(holder);
    col->addWidget(page);
    col->addStretch(1);
    putLanguage(holder, GetParam().lang);
    // A snack host of the holder's own, so that the answer appears inside this picture and not in
    // the fixture's window.
    ui::SnackHost* host = ui::SnackHost::install(holder);
    holder->resize(560, 220);
    holder->show();
    // Brings the button's words into the holder's language, which was set after the button was
    // made.
    button->retranslate();
    shoot(holder, QStringLiteral("check-idle"));

    sample::ReleaseOffer same;
    // The feed offers the very build that is running, so the check ends with the message that this
    // is the latest.
    same.build = Updater::kCurrentBuild;
    sample::serveRelease(server, same);
    // The answer is held back for 1000 ms of the fixture's clock. The button therefore stays busy
    // through the next shot, until the clock is moved by the same 1000 ms.
    server.script(QStringLiteral("release"), Answer::json(sample::releaseAnswer(same)).after(1000));
    button->click();
    ASSERT_TRUE(button->isBusy());
    shoot(holder, QStringLiteral("check-busy"));
    clock.clock.advance(1000);
    ASSERT_TRUE(test::waitUntil([&] { return !button->isBusy(); }));
    ASSERT_TRUE(host->isShowing());
    shoot(holder, QStringLiteral("check-latest"));
    // The holder has no parent, so nothing else deletes it; it goes while the updater its button
    // points to still lives.
    delete holder;
}

// The banners' buttons and the account menu also in the languages whose
// words run longest.
INSTANTIATE_TEST_SUITE_P(Review, BarShots, ::testing::ValuesIn(shotVariants(everyScreenLanguages() + longTextLanguages())),
                         [](const ::testing::TestParamInfo<ShotVariant>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // hyphens of the variant's name are replaced.
                             return info.param.name().replace(u'-', u'_').toStdString();
                         });

} // namespace
} // namespace shelltest
