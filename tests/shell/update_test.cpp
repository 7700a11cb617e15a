// The update banner (its message for every state of the self-updater, its
// buttons and its bar; on the sign-in screen too) and the update check
// button, against the sample release feed.
#include "bar_fixture.h"

#include "l10n/l10n.h"
#include "sample_release.h"
#include "state/shell/shell_banners_state.h"
#include "ui/screens/shell/update_banner.h"
#include "ui/screens/shell/update_check_button.h"
#include "ui/screens/signin/login_screen.h"

#include "ui/widgets/control_faces.h"

#include <QAccessible>
#include <QPushButton>
#include <QSignalSpy>

namespace shelltest {
namespace {

// Drives the updater through checks and installs against the fake server or the store double, and
// reads back what the user would see: the banner's text, bar and buttons, the check button's busy
// state and the snacks. The first test needs none of that: it feeds hand-made views straight to
// the text function. The others share the updater and server of their fixture, so the order
// counts: an answer is scripted before the check that fetches it, and an install follows a check
// that found a release.
TEST(UpdateText, TheFirstStateThatFitsWins)
{
    loadTexts();
    const L10n en(QStringLiteral("en"));
    models::Release versioned;
    versioned.version = QStringLiteral("1.0.30");
    versioned.build = 30;
    models::Release store; // a store release names no version
    using View = shell_banners::UpdateView;
    // The rows overlap on purpose, to pin which state wins. The second sets all three leading
    // flags and a progress of 0.5, yet expects the failure text. Progress has two empty-looking
    // values that differ: 0.0 is a measured download, while nullopt reads as installing if a
    // release is known and as downloading if none is.
    struct Case {
        const char* name;
        View view;
        QString key;
    } cases[] = {
        {"failed, offered again", View{true, false, false, std::nullopt, versioned, true}, "update_failed"},
        {"failed while installing", View{true, true, true, 0.5, versioned, true}, "update_failed"},
        {"the store asks to confirm", View{false, true, true, std::nullopt, store, true}, "update_confirm"},
        {"download at 0", View{false, true, false, 0.0, versioned, true}, "update_downloading"},
        {"unpacking, no measure", View{false, true, false, std::nullopt, versioned, true}, "update_installing"},
        {"no measure and no release", View{false, true, false, std::nullopt, std::nullopt, true},
         "update_downloading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shell_banners::updateText(en, c.view), en.t(c.key));
    }
    // With the three leading flags off, the release decides the wording: a version goes into the
    // sentence, an empty one picks the text that names none.
    EXPECT_EQ(shell_banners::updateText(en, View{false, false, false, std::nullopt, versioned, true}),
              QStringLiteral("Tavio 1.0.30 is available"));
    EXPECT_EQ(shell_banners::updateText(en, View{false, false, false, std::nullopt, store, true}),
              en.t(QStringLiteral("update_available_store")));
}

class UpdateBannerTest : public BarTest {
protected:
    UpdateBanner* banner = nullptr;
    // The banner's message at every change of the updater.
    QStringList messages;

    void showBanner()
    {
        banner = new UpdateBanner(updater.get());
        show(banner, {900, 200});
        // Connected after the banner is built: Qt runs slots in connection order, so a banner that
        // follows the same signal from its constructor already has its new text when it is read
        // here. With the banner as context, the connection ends with it.
        QObject::connect(updater.get(), &Updater::changed, banner, [this] { messages << banner->message(); });
    }
    bool buttonsShown() const
    {
        // isVisibleTo leaves the banner's own visibility out of it, so this tells whether the
        // buttons are hidden within the banner. One hidden button is enough for false.
        return banner->laterButton()->isVisibleTo(banner) && banner->installButton()->isVisibleTo(banner);
    }
    // A release whose archive is served as answer.
    void offer(const Answer& archive)
    {
        sample::ReleaseOffer release;
        release.url = QStringLiteral("/files/slow.tar");
        sample::serveRelease(server, release);
        server.route(QStringLiteral("/files/slow.tar"), archive);
        ASSERT_TRUE(test::await(updater->check(true)).has_value());
    }
};

TEST_F(UpdateBannerTest, ADownloadShowsItsBarAndNoButtons)
{
    showBanner();
    EXPECT_FALSE(banner->isOpen());
    EXPECT_EQ(banner->currentHeight(), 0);
    // The answer stalls before its first byte, which keeps the install running at 0 for all the
    // checks below.
    offer(Answer::raw(QByteArray(4096, 'x')).stallAfter(0));
    EXPECT_TRUE(banner->isOpen());
    EXPECT_TRUE(buttonsShown());
    EXPECT_FALSE(banner->barValue().has_value());

    banner->installButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return updater->installing(); }));
    EXPECT_EQ(banner->message(), englishText("update_downloading"));
    EXPECT_FALSE(buttonsShown());
    // An engaged 0.0 is an empty bar on show; before the click the value was nullopt, no bar at
    // all.
    EXPECT_EQ(banner->barValue(), std::optional<double>(0.0));

    // Hidden while it installs, the buttons take no Press from a screen
    // reader either: "Later" would close the banner on a running install.
    for (QPushButton* b : {banner->laterButton(), banner->installButton()}) {
        SCOPED_TRACE(b->text().toStdString());
        QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(b)->actionInterface();
        EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QSignalSpy clicked(b, &QAbstractButton::clicked);
        actions->doAction(QAccessibleActionInterface::pressAction());
        // A press may be delivered as a posted event; draining the queue first makes a count of 0
        // mean that none is still to come.
        test::drainPosted();
        EXPECT_EQ(clicked.count(), 0);
    }
    EXPECT_TRUE(banner->isOpen());
    EXPECT_TRUE(updater->installing());
}

TEST_F(UpdateBannerTest, AFailedInstallOffersBothButtonsAgain)
{
    showBanner();
    sample::ReleaseOffer release;
    // No route is set for this path, so the check succeeds and only the download fails.
    release.url = QStringLiteral("/files/missing.tar");
    sample::serveRelease(server, release);
    ASSERT_TRUE(test::await(updater->check(true)).has_value());
    test::await(updater->install());
    ASSERT_TRUE(updater->installError().has_value());
    EXPECT_TRUE(banner->isOpen());
    EXPECT_EQ(banner->message(), englishText("update_failed"));
    EXPECT_TRUE(buttonsShown());
    EXPECT_FALSE(banner->barValue().has_value());
}

TEST_F(UpdateBannerTest, CheckingAndUnpackingSayInstallingWithoutABar)
{
    showBanner();
    // An archive that is not the publisher's: refused after the download.
    sample::ReleaseOffer release;
    // The signature covers other bytes but the right build number, so it is the content that fails
    // to match.
    release.signature = sample::signRelease("other bytes", release.build);
    sample::serveRelease(server, release);
    ASSERT_TRUE(test::await(updater->check(true)).has_value());
    // Drops what the check itself reported, so that front() is the first message of the install.
    messages.clear();
    test::await(updater->install());
    // Downloading, installing and failed make three; it also keeps front() and back() off an empty
    // list.
    ASSERT_GE(messages.size(), 3);
    EXPECT_EQ(messages.front(), englishText("update_downloading"));
    EXPECT_TRUE(messages.contains(englishText("update_installing"))) << messages.join(u'|').toStdString();
    EXPECT_EQ(messages.back(), englishText("update_failed"));
    EXPECT_TRUE(processes.runs.isEmpty()) << "nothing unpacked";
}

TEST_F(UpdateBannerTest, AStoreUpdateIsConfirmedThenFollowed)
{
    // Must precede showBanner, which binds the banner and the message log to the updater held at
    // that moment.
    makeUpdater(true);
    store.checkReply = {{"count", 1}, {"version", ""}, {"error", ""}};
    showBanner();
    ASSERT_TRUE(test::await(updater->check(true)).has_value());
    EXPECT_EQ(banner->message(), englishText("update_available_store"));

    // Held rather than awaited: the install cannot finish until installReply is completed further
    // down, so awaiting it here would never get there.
    QCoro::Task<> installing = updater->install();
    ASSERT_TRUE(test::waitUntil([&] { return updater->stage() == QStringLiteral("confirm"); }));
    EXPECT_EQ(banner->message(), englishText("update_confirm"));
    EXPECT_FALSE(buttonsShown());
    EXPECT_FALSE(banner->barValue().has_value());

    ASSERT_TRUE(store.progress);
    // The first measure ends the confirm stage: the text turns to downloading and the bar takes
    // the same 0.4.
    store.progress(0.4);
    EXPECT_EQ(banner->message(), englishText("update_downloading"));
    EXPECT_EQ(banner->barValue(), std::optional<double>(0.4));

    // Lets the suspended install go on; the await after it takes the task by move, as a QCoro task
    // cannot be copied.
    store.installReply.complete({{"state", "completed"}, {"error", ""}});
    test::await(std::move(installing));
    EXPECT_FALSE(banner->isOpen());
}

TEST_F(UpdateBannerTest, TheSignInScreenCarriesTheBanner)
{
    auto* login = new LoginScreen(*state);
    show(login, {1000, 700});
    UpdateBanner* onLogin = login->updateBanner();
    ASSERT_NE(onLogin, nullptr);
    EXPECT_EQ(onLogin->parentWidget(), login->bannerSlot());
    EXPECT_FALSE(onLogin->isOpen());
    // The release is served only once the screen is up, so the banner has to open on a login
    // screen already showing.
    sample::serveRelease(server);
    ASSERT_TRUE(test::await(updater->check(true)).has_value());
    EXPECT_TRUE(onLogin->isOpen());
    EXPECT_TRUE(UpdateBanner::shown());
    EXPECT_EQ(onLogin->message(), QStringLiteral("Tavio 1.0.25 is available"));
    EXPECT_GT(login->bannerSlot()->height(), 0);
}

// --- the check button ---------------------------------------------------------------

class CheckButtonTest : public BarTest {
protected:
    UpdateCheckButton* button = nullptr;

    void showButton()
    {
        auto* page = new QWidget();
        // The page is the button's parent and would delete it; a test may still delete the button
        // first, as Qt then takes it off the page's children.
        button = new UpdateCheckButton(updater.get(), page);
        button->move(20, 20);
        show(page, {600, 400});
    }
};

TEST_F(CheckButtonTest, TellsWhatTheCheckFound)
{
    // The rows run on one updater, so the row that finds a release comes last: the two before it
    // expect nothing on offer. The error flag is compared only where a snack is expected.
    struct Case {
        const char* name;
        std::function<void(test::FakeServer&)> serve;
        QString snack; // empty: none
        bool error;
        bool bannerShown;
    } cases[] = {
        {"check failed",
         [](test::FakeServer& s) { s.scriptSticky(QStringLiteral("release"), Answer::error(500, QStringLiteral("down"))); },
         englishText("update_check_failed"), true, false},
        {"already the latest",
         [](test::FakeServer& s) {
             // A build equal to the running one is not newer, so the check succeeds with nothing
             // to offer.
             sample::ReleaseOffer same;
             same.build = Updater::kCurrentBuild;
             sample::serveRelease(s, same);
         },
         englishText("update_latest"), false, false},
        {"a release came back", [](test::FakeServer& s) { sample::serveRelease(s); }, {}, false, true},
    };
    signInAs(kOwner);
    showButton();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripted 500 is sticky and would answer the next row's check too; a snack left from
        // the row before would likewise be taken for this one's.
        server.clearScripts();
        snacks->dismiss();
        c.serve(server);
        // Read just before the click, so that the + 1 below covers both presses: the second must
        // not reach the server.
        const int asked = server.countFor(QStringLiteral("release"));
        button->click();
        EXPECT_TRUE(button->isBusy());
        button->click(); // pressed again while busy: nothing more
        ASSERT_TRUE(test::waitUntil([&] { return !button->isBusy(); }));
        EXPECT_EQ(server.countFor(QStringLiteral("release")), asked + 1);
        EXPECT_EQ(snacks->isShowing(), !c.snack.isEmpty());
        if (!c.snack.isEmpty()) {
            EXPECT_EQ(snacks->currentText(), c.snack);
            EXPECT_EQ(snacks->currentIsError(), c.error);
        }
        EXPECT_EQ(updater->visible(), c.bannerShown);
    }
}

TEST_F(CheckButtonTest, APostponedReleaseIsOfferedAgain)
{
    signInAs(kOwner);
    sample::serveRelease(server);
    ASSERT_TRUE(test::await(updater->check(true)).has_value());
    // Needs the release found by the check above; postponing it takes it off show, which the press
    // below has to undo.
    updater->later();
    ASSERT_FALSE(updater->visible());
    showButton();
    button->click();
    ASSERT_TRUE(test::waitUntil([&] { return !button->isBusy(); }));
    // The press clears the postponed build, 0 standing for none, and so the same release is
    // visible again.
    EXPECT_EQ(settings.skippedBuild(), 0);
    EXPECT_TRUE(updater->visible());
    EXPECT_FALSE(snacks->isShowing());
}

TEST_F(CheckButtonTest, SaysNothingOnceGone)
{
    signInAs(kOwner);
    showButton();
    server.scriptSticky(QStringLiteral("release"), Answer::error(500, QStringLiteral("down")).after(800));
    button->click();
    // The request must have reached the server before the button goes, so that the deletion falls
    // in the middle of a check.
    ASSERT_TRUE(test::waitUntil([&] { return server.countFor(QStringLiteral("release")) == 1; }));
    delete button;
    // The answer is held for 800 on the fake clock, so it arrives only now, with the button gone.
    clock.clock.advance(800);
    // The updater outlives the button and still records the failure. Waiting for it proves the
    // check ended, so a missing snack is not merely a late one.
    ASSERT_TRUE(test::waitUntil([&] { return updater->checkError().has_value(); }));
    ASSERT_TRUE(quiet());
    EXPECT_FALSE(snacks->isShowing());
}

TEST_F(CheckButtonTest, WithoutAnUpdaterItCannotBePressed)
{
    auto* page = new QWidget();
    // A null updater is allowed: the button keeps its text but is disabled.
    button = new UpdateCheckButton(nullptr, page);
    show(page, {600, 400});
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), englishText("update_check"));
}

} // namespace
} // namespace shelltest
