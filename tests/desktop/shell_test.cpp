// The desktop shell: the tray's badge, tooltip and menu, closing to the tray
// or quitting, the session told about focus and visibility, the orderly quit
// and the title bar.
#include "channel/embed_abi.h"
#include "desktop_fixture.h"

#include <gtest/gtest.h>

using desktop_test::Shell;
using platform::TrayButton;
using platform::WindowEvent;

namespace {

// The arguments come in the order chats, requests, orders. The tooltip lists them in another
// order, so mind the positions when adding a case.
models::Counts counts(qint64 chats, qint64 requests, qint64 orders)
{
    models::Counts c;
    c.chats = chats;
    c.requests = requests;
    c.orders = orders;
    return c;
}

} // namespace

// The number is the sum of the three counters: 1+1+1 gives tray_3, while 5+0+5 is 10 and anything
// above nine shares tray_9p. A negative counter counts as zero, so -3 and 2 give tray_2 and not
// the plain icon.
TEST(TrayBadge, ImageFollowsTheTotalOfUnreadItems)
{
    const struct {
        qint64 chats, requests, orders;
        const char* image;
    } cases[] = {
        {0, 0, 0, "assets/icon/tray.ico"},         {1, 0, 0, "assets/icon/tray/tray_1.ico"},
        {1, 1, 1, "assets/icon/tray/tray_3.ico"},  {0, 9, 0, "assets/icon/tray/tray_9.ico"},
        {5, 0, 5, "assets/icon/tray/tray_9p.ico"}, {4, 4, 4, "assets/icon/tray/tray_9p.ico"},
        {-3, 2, 0, "assets/icon/tray/tray_2.ico"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        // A new shell for each case, so an image left by the case before cannot make this one
        // pass.
        Shell s;
        s.init();
        s.shell->setUnreadCounts(counts(c.chats, c.requests, c.orders));
        EXPECT_EQ(s.tray.image, QLatin1String(c.image));
        // The tray holds the image it was given, the shell the one it believes is shown. The two
        // have to agree after a successful change.
        EXPECT_EQ(s.shell->trayIcon(), QLatin1String(c.image));
    }
}

TEST(TrayBadge, EveryShippedImageExists)
{
    // 0 to 10 reaches each kind of image: the plain icon, the nine numbered ones and the one for
    // more than nine. The files are looked up in the source tree, so a renamed icon fails here.
    for (qint64 total : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
        const QString path = QStringLiteral(TAVIO_SOURCE_DIR "/") + DesktopShell::trayImageFor(total);
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    }
}

TEST(TrayBadge, ImageIsSetOnlyWhenItChanges)
{
    Shell s;
    s.init();
    s.shell->setUnreadCounts(counts(4, 0, 0));
    // Counted from here because init may set an image of its own.
    const int afterFour = s.tray.imageSets;
    s.shell->setUnreadCounts(counts(5, 0, 0));
    EXPECT_EQ(s.tray.imageSets, afterFour + 1);
    s.shell->setUnreadCounts(counts(12, 0, 0));
    const int afterTwelve = s.tray.imageSets;
    // 12 and 15 are different totals with the same image, so the comparison has to be made on the
    // image and not on the number.
    s.shell->setUnreadCounts(counts(15, 0, 0));
    EXPECT_EQ(s.tray.imageSets, afterTwelve);
    EXPECT_EQ(s.tray.image, QStringLiteral("assets/icon/tray/tray_9p.ico"));
}

TEST(TrayBadge, TooltipNamesRequestsOrdersAndChatsThatAreUnread)
{
    Shell s;
    s.init();
    EXPECT_EQ(s.tray.toolTip, QStringLiteral("Tavio"));
    // A counter at zero is left out together with its separating dot. The order is requests,
    // orders, chats, whatever the order of the arguments.
    s.shell->setUnreadCounts(counts(5, 2, 0));
    EXPECT_EQ(s.tray.toolTip, QString::fromUtf8("Tavio · Requests: 2 · Chats: 5"));
    s.shell->setUnreadCounts(counts(1, 3, 7));
    EXPECT_EQ(s.tray.toolTip, QString::fromUtf8("Tavio · Requests: 3 · Orders: 7 · Chats: 1"));
    s.shell->setUnreadCounts(counts(0, 0, 0));
    EXPECT_EQ(s.tray.toolTip, QStringLiteral("Tavio"));
}

TEST(TrayBadge, AFailedImageIsLoggedAndTriedAgainWithTheNextChange)
{
    Shell s;
    s.init();
    s.tray.failing << QStringLiteral("image");
    s.shell->setUnreadCounts(counts(2, 0, 0));
    // After the failure the shell must go on remembering the old image. Had it stored tray_2
    // already, the same counts below would look unchanged and the tray would keep the wrong badge.
    EXPECT_EQ(s.shell->trayIcon(), QStringLiteral("assets/icon/tray.ico"));
    s.tray.failing.clear();
    s.shell->setUnreadCounts(counts(2, 0, 0));
    EXPECT_EQ(s.tray.image, QStringLiteral("assets/icon/tray/tray_2.ico"));
}

TEST(TrayBadge, CountersBeforeInitShowOnceInitRuns)
{
    Shell s;
    // Counters may arrive before there is a tray to show them. They are kept without touching the
    // tray, and init applies them.
    s.shell->setUnreadCounts(counts(0, 3, 0));
    EXPECT_EQ(s.tray.imageSets, 0);
    s.init();
    EXPECT_EQ(s.tray.image, QStringLiteral("assets/icon/tray/tray_3.ico"));
}

TEST(TrayMenu, OpenSeparatorQuitInTheSessionsLanguage)
{
    Shell s;
    // Set before init, so the first menu is already built in this language.
    s.settings().setLanguage(QStringLiteral("en"));
    s.init();
    ASSERT_EQ(s.tray.menu.size(), 3u);
    EXPECT_EQ(s.tray.menu[0], (platform::TrayMenuItem{"open", "normal", "Open Tavio", true}));
    EXPECT_EQ(s.tray.menu[1].type, QStringLiteral("separator"));
    EXPECT_EQ(s.tray.menu[2], (platform::TrayMenuItem{"quit", "normal", "Quit", true}));
    EXPECT_EQ(s.shell->menuLanguage(), QStringLiteral("en"));
}

TEST(TrayMenu, RebuiltWhenTheLanguageChangesOnly)
{
    Shell s;
    s.settings().setLanguage(QStringLiteral("en"));
    s.init();
    s.shell->setUnreadCounts(counts(0, 2, 0));
    const int builds = s.tray.menuSets;
    // A change to a setting that the menu does not depend on must not rebuild it, and neither must
    // the new counters above.
    s.settings().setSound(false);
    EXPECT_EQ(s.tray.menuSets, builds);
    s.settings().setLanguage(QStringLiteral("de"));
    // The change alone triggers the rebuild: no call to the shell stands between the setting and
    // the new menu.
    EXPECT_EQ(s.tray.menuSets, builds + 1);
    EXPECT_EQ(s.shell->menuLanguage(), QStringLiteral("de"));
    EXPECT_EQ(s.tray.menu[0].label, QString::fromUtf8("Tavio öffnen"));
}

TEST(TrayMenu, ClicksAndChoices)
{
    Shell s;
    s.init();
    // The press opens the window, not the release. The window must also get the focus, or it could
    // come up behind others.
    s.tray.press(TrayButton::Left);
    EXPECT_TRUE(s.window.visible);
    EXPECT_TRUE(s.window.calls.contains(QStringLiteral("focus")));

    s.tray.press(TrayButton::Right);
    EXPECT_EQ(s.tray.menuPopUps, 1);
    // Releases are ignored. If they acted as well, one right click would open the menu twice.
    s.tray.release(TrayButton::Right);
    s.tray.release(TrayButton::Left);
    EXPECT_EQ(s.tray.menuPopUps, 1);

    s.window.visible = false;
    s.tray.choose(0); // open
    EXPECT_TRUE(s.window.visible);
    // Choices come as positions in the menu. The separator's position and one past the end must
    // both be ignored, so that only 2, the quit item, ends the program.
    s.tray.choose(1); // the separator
    s.tray.choose(7); // no such item
    EXPECT_FALSE(s.shell->quitting());
    s.tray.choose(2); // quit
    EXPECT_TRUE(s.shell->quitting());
    // The window is closed as soon as the choice returns, since none of the fakes makes the quit
    // wait.
    EXPECT_TRUE(s.window.closed);
}

TEST(CloseButton, HidesToTheTrayAndShowsTheHintOnce)
{
    Shell s;
    s.init();
    s.window.visible = true;
    s.window.focused = true;
    // The fake's fields are set by hand and then an event is fired, because the shell reads the
    // window's state when it is told of a change.
    s.window.fire(WindowEvent::Focus);
    EXPECT_TRUE(s.state().lookingAtApp());

    // The close is vetoed and turned into a hide. The session has to hear of it at once, otherwise
    // it would still count the user as looking at the app.
    s.window.pressClose();
    EXPECT_FALSE(s.window.closed);
    EXPECT_FALSE(s.window.visible);
    EXPECT_FALSE(s.state().lookingAtApp());
    EXPECT_TRUE(s.state().windowHidden());
    ASSERT_EQ(s.infos.size(), 1);
    EXPECT_TRUE(s.infos[0].startsWith(QStringLiteral("Tavio keeps running")));
    // The hint is remembered in the settings, and that is why the second close below adds no
    // pop-up.
    EXPECT_TRUE(s.settings().trayHintShown());

    s.window.visible = true;
    s.window.pressClose();
    EXPECT_FALSE(s.window.visible);
    EXPECT_EQ(s.infos.size(), 1);
    EXPECT_FALSE(s.shell->quitting());
}

TEST(CloseButton, QuitsWhenKeepInTrayIsOff)
{
    Shell s;
    // With this setting off, the same close button runs the whole quit: the tray icon goes, the
    // window closes and no hint appears.
    s.settings().setKeepInTray(false);
    s.init();
    s.window.visible = true;
    s.window.pressClose();
    EXPECT_TRUE(s.shell->quitting());
    EXPECT_TRUE(s.window.closed);
    EXPECT_FALSE(s.tray.shown);
    EXPECT_TRUE(s.infos.isEmpty());
}

TEST(CloseButton, WithoutANotificationAreaTheWindowIsMinimisedNotHidden)
{
    Shell s;
    // Without a notification area a hidden window would leave the user no icon to bring it back
    // with. It is minimised instead, and the hint about the tray stays unused for a time when it
    // is true.
    s.tray.available = false;
    s.init();
    s.window.visible = true;
    s.window.pressClose();
    EXPECT_TRUE(s.window.visible);
    EXPECT_TRUE(s.window.minimized);
    EXPECT_FALSE(s.window.closed);
    EXPECT_FALSE(s.shell->quitting());
    EXPECT_TRUE(s.infos.isEmpty());
    EXPECT_FALSE(s.settings().trayHintShown());
    // A minimised window still reports itself as visible, so visibility alone does not decide
    // this.
    EXPECT_FALSE(s.state().lookingAtApp());
}

TEST(CloseButton, DoesNothingBeforeInitOrWhileQuitting)
{
    Shell s;
    s.window.closeVetoed = true; // as the window might report before init
    s.window.visible = true;
    // No one listens before init, so the window stays as it is.
    s.window.pressClose();
    EXPECT_TRUE(s.window.visible);
    s.init();
    s.quit();
    // Taken after the quit: a late Close must add no call, neither a hide nor a second close.
    const QStringList calls = s.window.calls;
    s.window.fire(WindowEvent::Close);
    EXPECT_EQ(s.window.calls, calls);
}

TEST(Autostarted, StaysInTheTrayOrShowsByKeepInTray)
{
    // A start with the system stays hidden only if there is a tray to open it from. Without one
    // the window is shown minimised, and with the setting off it appears normally.
    const struct {
        const char* name;
        bool keepInTray;
        bool trayAvailable;
        bool visible;
        bool minimized;
    } cases[] = {
        {"keep in tray", true, true, false, false},
        {"keep in tray, no tray", true, false, true, true},
        {"no keep in tray", false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shell s;
        s.settings().setKeepInTray(c.keepInTray);
        s.tray.available = c.trayAvailable;
        s.init(true);
        EXPECT_EQ(s.window.visible, c.visible);
        EXPECT_EQ(s.window.minimized, c.minimized);
        // The session must agree with the window after init, with no event fired: just the last
        // case is both visible and not minimised.
        EXPECT_EQ(s.state().lookingAtApp(), c.visible && !c.minimized);
    }
}

TEST(Focus, TheSessionHearsFocusVisibilityAndMinimise)
{
    Shell s;
    s.window.visible = true;
    s.window.focused = true;
    s.window.fire(WindowEvent::Focus); // before init: nobody listens
    EXPECT_FALSE(s.state().lookingAtApp());
    s.init();
    // The focus event above was lost, so init has to read the window's current state itself.
    EXPECT_TRUE(s.state().lookingAtApp());

    s.window.focused = false;
    s.window.fire(WindowEvent::Blur);
    EXPECT_FALSE(s.state().lookingAtApp());
    // Losing the focus is not being hidden: the window can still be seen behind another one.
    // Minimising, further down, counts as both.
    EXPECT_FALSE(s.state().windowHidden());

    s.window.focused = true;
    s.window.fire(WindowEvent::Focus);
    EXPECT_TRUE(s.state().lookingAtApp());

    s.window.minimized = true;
    s.window.fire(WindowEvent::Minimize);
    EXPECT_FALSE(s.state().lookingAtApp());
    EXPECT_TRUE(s.state().windowHidden());

    s.window.minimized = false;
    s.window.fire(WindowEvent::Restore);
    EXPECT_TRUE(s.state().lookingAtApp());

    s.window.visible = false;
    s.window.fire(WindowEvent::Hide);
    EXPECT_TRUE(s.state().windowHidden());
}

TEST(Focus, LookedAtAgainAfterTheFirstFrame)
{
    Shell s;
    s.init();
    EXPECT_FALSE(s.state().lookingAtApp());
    // The program shows its window after the first frame; nothing tells the
    // shell, so it looks again 600 ms later.
    s.window.visible = true;
    s.window.focused = true;
    // Running the frame's work starts the 600 ms wait. The virtual clock then stops one
    // millisecond short, to show that the second look comes neither early nor with the frame
    // itself.
    s.frame();
    s.clock.clock.advance(599);
    EXPECT_FALSE(s.state().lookingAtApp());
    s.clock.clock.advance(1);
    EXPECT_TRUE(s.state().lookingAtApp());
}

TEST(Show, RestoresShowsAndFocusesOnlyAfterInit)
{
    Shell s;
    // Before init the call is dropped and not remembered, so the window receives nothing.
    s.shell->show();
    EXPECT_TRUE(s.window.calls.isEmpty());
    s.init();
    s.window.visible = true;
    s.window.minimized = true;
    // Clears what init did, so the list below holds only the calls made by show.
    s.window.calls.clear();
    s.shell->show();
    // A minimised window is restored first, then shown, and gets the focus last, when it is able
    // to take it.
    EXPECT_EQ(s.window.calls, (QStringList{"restore", "show", "focus"}));
    EXPECT_FALSE(s.window.minimized);
}

TEST(Init, AFailureIsLoggedEndsInitAndShowStaysInert)
{
    Shell s;
    // Setting the veto is a step of init. When it fails, the steps after it are skipped, so no
    // tray icon appears for a shell that is not running.
    s.window.failing << QStringLiteral("veto");
    s.init();
    EXPECT_FALSE(s.shell->inited());
    EXPECT_FALSE(s.tray.shown);
    s.shell->show();
    EXPECT_FALSE(s.window.visible);
}

TEST(Init, RunsOnce)
{
    Shell s;
    s.init();
    const int menus = s.tray.menuSets;
    s.init();
    EXPECT_EQ(s.tray.menuSets, menus);
    // A second init must not set the veto or build the menu again, as either would repeat work on
    // a live window and tray.
    EXPECT_EQ(s.window.calls.count(QStringLiteral("veto on")), 1);
}

TEST(Quit, StepsInOrderOnce)
{
    Shell s;
    s.init();
    s.window.visible = true;
    s.window.calls.clear();
    s.quit();
    EXPECT_EQ(s.browserCloses, 1);
    EXPECT_FALSE(s.tray.shown);
    // The veto has to be lifted before the close. With the veto still on, the close would only be
    // reported and the window would stay.
    EXPECT_EQ(s.window.calls, (QStringList{"veto off", "close"}));
    EXPECT_TRUE(s.window.closed);
    EXPECT_TRUE(s.exits.empty());

    // Once begun, the quit is not repeated, whether it is asked for directly or through the menu's
    // quit item.
    s.quit();
    s.tray.choose(2);
    EXPECT_EQ(s.browserCloses, 1);
    EXPECT_EQ(s.window.calls, (QStringList{"veto off", "close"}));
}

// Each case breaks one step, and the error must not leave the user with a program that will not
// end. The steps after it are skipped, so the window is not closed in the usual way, and the
// process is ended just once, with code 0.
TEST(Quit, AFailedStepEndsTheProcessWithCodeZero)
{
    const struct {
        const char* name;
        std::function<void(Shell&)> breakIt;
        bool closed;
    } cases[] = {
        {"browsers", [](Shell& s) { s.browsersClosed = platform::Status::failure("stuck"); }, false},
        {"tray", [](Shell& s) { s.tray.failing << QStringLiteral("remove"); }, false},
        {"veto", [](Shell& s) { s.window.failing << QStringLiteral("veto"); }, false},
        {"close", [](Shell& s) { s.window.failing << QStringLiteral("close"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shell s;
        s.init();
        // Broken only after init, since a failing veto would stop init itself and there would be
        // nothing to quit.
        c.breakIt(s);
        s.quit();
        EXPECT_EQ(s.exits, std::vector<int>{0});
        EXPECT_EQ(s.window.closed, c.closed);
    }
}

TEST(TitleBar, AppliedAfterTheFrameAndOnlyWhenChanged)
{
    Shell s;
    s.init();
    s.shell->setTitleBar(0xFF112233u, true, 0xFFAABBCCu);
    // The call only notes the values. They reach the title bar when the frame is done.
    EXPECT_TRUE(s.titleBar.calls.isEmpty());
    s.frame();
    // Colours arrive as alpha, red, green, blue and leave with red lowest: 0xFF112233 becomes
    // 0x00332211.
    EXPECT_EQ(s.titleBar.calls, (QStringList{"dark 1", "caption 0x00332211", "text 0x00ccbbaa"}));

    s.shell->setTitleBar(0xFF112233u, true, 0xFFAABBCCu);
    s.shell->setTitleBar(0xFF112233u, true, 0xFFAABBCCu);
    s.frame();
    // Two more requests with the same values add nothing to the three calls already made.
    EXPECT_EQ(s.titleBar.calls.size(), 3);

    s.shell->setTitleBar(0xFFFFFFFFu, false, 0xFF000000u);
    s.frame();
    EXPECT_EQ(s.titleBar.calls.mid(3), (QStringList{"dark 0", "caption 0x00ffffff", "text 0x00000000"}));
}

TEST(TitleBar, FailuresAndAMissingWindow)
{
    Shell s;
    s.init();
    // The steps run in the order dark mode, caption, text, and the first failure ends the round.
    // With dark mode failing, neither colour is tried.
    s.titleBar.failDark = true;
    s.shell->setTitleBar(0xFF010203u, true, 0xFF040506u);
    s.frame();
    EXPECT_EQ(s.titleBar.calls, QStringList{"dark 1"});

    s.titleBar.calls.clear();
    s.titleBar.failDark = false;
    s.titleBar.failCaption = true;
    s.shell->setTitleBar(0xFF010203u, false, 0xFF040506u);
    s.frame();
    // The caption is tried and fails, so the text colour is left alone.
    EXPECT_EQ(s.titleBar.calls, (QStringList{"dark 0", "caption 0x00030201"}));

    s.titleBar.calls.clear();
    // With no window present, not even the first step is attempted.
    s.window.present = false;
    s.shell->setTitleBar(0xFF000000u, true, 0xFF000000u);
    s.frame();
    EXPECT_TRUE(s.titleBar.calls.isEmpty());
}

TEST(TitleBar, ColorRefPutsRedInTheLowByteAndDropsAlpha)
{
    // In 0x80112233 the alpha 0x80 is dropped, while red 0x11 and blue 0x33 change places and
    // green 0x22 stays in the middle.
    EXPECT_EQ(DesktopShell::colorRef(0x80112233u), 0x00332211u);
    EXPECT_EQ(DesktopShell::colorRef(0xFFFF0000u), 0x000000FFu);
    EXPECT_EQ(DesktopShell::colorRef(0x000000FFu), 0x00FF0000u);
}

// Kinds without a counterpart, such as a font change, and numbers that are not known at all both
// give an empty result, so the caller can ignore them alike.
TEST(HostEvents, TheProgramsWindowEventsMapOntoTheShells)
{
    const struct {
        int kind;
        std::optional<WindowEvent> event;
    } cases[] = {
        {TAVIO_EVENT_CLOSE, WindowEvent::Close},       {TAVIO_EVENT_ACTIVATE, WindowEvent::Focus},
        {TAVIO_EVENT_DEACTIVATE, WindowEvent::Blur},   {TAVIO_EVENT_MINIMIZE, WindowEvent::Minimize},
        {TAVIO_EVENT_RESTORE, WindowEvent::Restore},   {TAVIO_EVENT_SHOW, WindowEvent::Show},
        {TAVIO_EVENT_HIDE, WindowEvent::Hide},         {TAVIO_EVENT_MOVE, WindowEvent::Moved},
        {TAVIO_EVENT_RESIZE, WindowEvent::Resized},    {TAVIO_EVENT_SCREEN_CHANGE, std::nullopt},
        {TAVIO_EVENT_FONT_CHANGE, std::nullopt},       {TAVIO_EVENT_THEME_CHANGE, std::nullopt},
        {0, std::nullopt},                             {999, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(DesktopShell::windowEventFromHost(c.kind), c.event);
    }
}
