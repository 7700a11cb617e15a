// The home shell over a session of the sample hotel: which sections show
// and in which order, where it starts, the lazily built and kept sections,
// a lost permission, the scope the sections see, the width thresholds and
// the search shortcut.
#include "shell_fixture.h"

#include "l10n/l10n.h"
#include "ui/screens/admin/stats_screen.h"
#include "ui/screens/chats/chats_body.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/screens/shell/shell_nav.h"
#include "ui/widgets/navigator.h"

#include <QApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

namespace shelltest {
namespace {

// Drives a HomeShell over a session on the fake server and compares what it shows with what the
// staff record grants. A typical test signs in, calls build() to put the shell in the fixture's
// window, then moves between sections by clicks on the rail or calls on the scope. Permissions
// change through grant() and an awaited reloadMe(), since the shell follows the session's record
// and not the server. The shell's own section is read straight after a click, while effects that
// come on a later turn are waited for. Comparing lists of item keys checks membership and order at
// once.
QStringList keysOf(const QList<shell::NavItem>& items)
{
    QStringList out;
    for (const shell::NavItem& item : items)
        out << item.key;
    return out;
}

class HomeShellTest : public ShellTest {
protected:
    // Null until build() runs. The shell is placed in the fixture's window by show(), and nothing
    // here deletes it.
    HomeShell* shell = nullptr;

    // The shell takes its first section from the session as it stands now, so sign in (or stall
    // the record) before calling this.
    void build(QSize size = {1200, 800})
    {
        shell = new HomeShell(*state);
        show(shell, size);
    }
    // A real mouse click, so the button's connection to the shell is tested along with the switch.
    // A missing button fails the test and ends this helper, but not the test that called it.
    void clickRail(const QString& key)
    {
        shell::RailButton* button = shell->rail()->button(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Counts the places in the stack, not the screens built: four items give 4 even while one
    // screen exists.
    int stackCount() const { return shell->findChild<QStackedWidget*>(QStringLiteral("sectionStack"))->count(); }
};

TEST_F(HomeShellTest, SectionsFollowTheRecordInNavigationOrderWithSettingsLast)
{
    struct Case {
        const char* name;
        QStringList granted;
        QStringList items;
    };
    // The order is that of the navigation, whatever the grant's: rooms, chats gives chats, rooms,
    // settings. Granted names with no item (plan, reviews, tips) drop out. Settings is there
    // without being granted, and granting it does not list it twice.
    const Case cases[] = {
        {"all six", {"chats", "requests", "orders", "menu", "rooms", "stats", "settings", "plan", "tips"},
         {"stats", "chats", "requests", "orders", "menu", "rooms", "settings"}},
        {"record order does not matter", {"rooms", "chats"}, {"chats", "rooms", "settings"}},
        {"kitchen", {"orders", "menu"}, {"orders", "menu", "settings"}},
        {"sections of other screens are no items", {"plan", "reviews", "tips"}, {"settings"}},
        {"nothing granted", {}, {"settings"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        models::Me me;
        me.sections = c.granted;
        EXPECT_EQ(keysOf(HomeShell::items(L10n(QStringLiteral("en")), me)), c.items);
        // The start section is the first item, so with nothing granted it is settings.
        EXPECT_EQ(HomeShell::startSection(me), c.items.first());
    }
    // No record at all gives the same result as a record that grants nothing.
    EXPECT_EQ(keysOf(HomeShell::items(L10n(QStringLiteral("en")), std::nullopt)), QStringList{"settings"});
    EXPECT_EQ(HomeShell::startSection(std::nullopt), QStringLiteral("settings"));

    models::Me statsOnly;
    statsOnly.sections = {QStringLiteral("stats")};
    const QList<shell::NavItem> labelled = HomeShell::items(L10n(QStringLiteral("en")), statsOnly);
    EXPECT_EQ(labelled[0].label, englishText(QStringLiteral("nav_stats")));
    EXPECT_EQ(labelled[1].label, englishText(QStringLiteral("nav_settings")));
}

TEST_F(HomeShellTest, OpensOnTheFirstGrantedSectionAndBuildsOnlyIt)
{
    // Granted before signing in, because the record fetched at sign-in decides where the shell
    // starts.
    grant(kReception, {"chats", "requests", "rooms"});
    signInAs(kReception);
    build();
    EXPECT_EQ(keysOf(shell->items()), (QStringList{"chats", "requests", "rooms", "settings"}));
    EXPECT_EQ(shell->section(), QStringLiteral("chats"));
    // Each item has its place in the stack from the start; the checks below show that three of the
    // four are still without a screen.
    EXPECT_EQ(stackCount(), 4);
    EXPECT_NE(shell->sectionScreen(QStringLiteral("chats")), nullptr);
    for (const char* other : {"requests", "rooms", "settings"})
        EXPECT_EQ(shell->sectionScreen(QString::fromLatin1(other)), nullptr) << other;
    EXPECT_EQ(shell->visited(), QSet<QString>{QStringLiteral("chats")});
    EXPECT_TRUE(shell->rail()->button(QStringLiteral("chats"))->isSelected());
}

TEST_F(HomeShellTest, ASectionIsBuiltOnItsFirstVisitAndKept)
{
    signInAs(kOwner);
    build();
    ASSERT_EQ(shell->section(), QStringLiteral("stats"));
    clickRail(QStringLiteral("requests"));
    EXPECT_EQ(shell->section(), QStringLiteral("requests"));
    // A QPointer turns null if the screen is deleted, so the comparison after the return cannot
    // pass on a new screen that happens to reuse the old address.
    QPointer<QWidget> requests = shell->sectionScreen(QStringLiteral("requests"));
    ASSERT_NE(requests, nullptr);
    EXPECT_TRUE(requests->isVisible());
    EXPECT_TRUE(shell->rail()->button(QStringLiteral("requests"))->isSelected());
    EXPECT_FALSE(shell->rail()->button(QStringLiteral("stats"))->isSelected());

    clickRail(QStringLiteral("settings"));
    EXPECT_FALSE(requests->isVisible()); // hidden, not disposed
    clickRail(QStringLiteral("requests"));
    EXPECT_EQ(shell->sectionScreen(QStringLiteral("requests")), requests.data());
    // Stats counts as visited because the shell opened on it, without a click.
    EXPECT_EQ(shell->visited(), (QSet<QString>{"stats", "requests", "settings"}));
    EXPECT_EQ(shell->sectionScreen(QStringLiteral("orders")), nullptr);
}

TEST_F(HomeShellTest, WithoutTheRecordOnlySettingsShows)
{
    // The record's request is never answered, which holds the session in its starting state for
    // the whole test.
    server.scriptSticky(QStringLiteral("me"), Answer::stall());
    secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(kOwner));
    // Not awaited: with the record stalled the test waits for starting() instead of for the end of
    // the boot.
    state->boot();
    ASSERT_TRUE(test::waitUntil([&] { return state->starting(); }));
    build();
    EXPECT_EQ(keysOf(shell->items()), QStringList{"settings"});
    EXPECT_EQ(shell->section(), QStringLiteral("settings"));
    EXPECT_EQ(stackCount(), 1);
    EXPECT_NE(shell->sectionScreen(QStringLiteral("settings")), nullptr);
    EXPECT_EQ(shell->rail()->buttons().size(), 1);
    // The logo goes to the first section, settings here.
    QTest::mouseClick(shell->rail()->logoButton(), Qt::LeftButton);
    EXPECT_EQ(shell->section(), QStringLiteral("settings"));
    // The request is still hanging, so the session is ended by hand before the fixture is torn
    // down.
    state->dispose();
}

TEST_F(HomeShellTest, LosingTheCurrentSectionLandsOnTheFirstOne)
{
    signInAs(kOwner);
    build();
    clickRail(QStringLiteral("chats"));
    ASSERT_EQ(shell->section(), QStringLiteral("chats"));
    // Chats, the section on show, is missing from the new grant; the shell hears of it with the
    // reload below.
    grant(kOwner, {"stats", "requests", "settings"});
    test::await(state->reloadMe());
    EXPECT_EQ(keysOf(shell->items()), (QStringList{"stats", "requests", "settings"}));
    EXPECT_EQ(shell->section(), QStringLiteral("stats"));
    // The screen had been built by the click, so null here means that losing the permission
    // removed it.
    EXPECT_EQ(shell->sectionScreen(QStringLiteral("chats")), nullptr);
    EXPECT_EQ(stackCount(), 3);
    EXPECT_TRUE(shell->rail()->button(QStringLiteral("stats"))->isSelected());
}

TEST_F(HomeShellTest, TheSectionsSeeTheScopeAndLearnOfChangesAfterTheFrame)
{
    signInAs(kOwner);
    build();
    ShellScope* scope = ShellScope::of(shell->sectionScreen(QStringLiteral("stats")));
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope, shell->scope());
    // The scope is told its first section late as well, so wait for it before listening; otherwise
    // that first change could end up in heard.
    EXPECT_TRUE(test::waitUntil([&] { return scope->section() == QLatin1String("stats"); }));

    // Declared before the listener, so it is destroyed after the connection that writes to it.
    QStringList heard;
    QObject listening; // the listener ends with the test, before the shell does
    QObject::connect(scope, &ShellScope::sectionChanged, &listening, [&heard](const QString& key) { heard << key; });
    clickRail(QStringLiteral("orders"));
    EXPECT_EQ(scope->section(), QStringLiteral("stats")); // not yet: one frame late
    ASSERT_TRUE(test::waitUntil([&] { return scope->section() == QLatin1String("orders"); }));
    EXPECT_EQ(heard, QStringList{"orders"});

    // The scope selects sections too (the tips panel goes to the menu).
    scope->selectSection(QStringLiteral("menu"));
    // Selecting through the scope moves the shell at once; it is the scope's own section that
    // trails behind.
    EXPECT_EQ(shell->section(), QStringLiteral("menu"));
    // A section that is not there lands on the first one.
    scope->selectSection(QStringLiteral("no-such-section"));
    EXPECT_EQ(shell->section(), QStringLiteral("stats"));

    // A page pushed over the shell is outside it.
    auto* page = new ui::Page();
    shell->navigator()->open(page);
    EXPECT_EQ(ShellScope::of(page), nullptr);
    // The window contains the shell but is not inside it, so it has no scope either.
    EXPECT_EQ(ShellScope::of(window.get()), nullptr);
}

TEST_F(HomeShellTest, StatisticsLoadOnCreationAndOnEveryReturn)
{
    signInAs(kOwner);
    build();
    auto* stats = qobject_cast<StatsScreen*>(shell->sectionScreen(QStringLiteral("stats")));
    ASSERT_NE(stats, nullptr);
    // Runs what the first show has queued, so that a second load waiting there would be counted.
    test::drainPosted();
    EXPECT_EQ(stats->loadCount(), 1); // the first show loads once
    clickRail(QStringLiteral("chats"));
    test::drainPosted();
    // Leaving the section must not load; the count goes up on the way back.
    EXPECT_EQ(stats->loadCount(), 1);
    clickRail(QStringLiteral("stats"));
    ASSERT_TRUE(test::waitUntil([&] { return stats->loadCount() == 2; }));

}

TEST_F(HomeShellTest, RailOrBarAndWideOrNarrowByWidth)
{
    signInAs(kOwner);
    build();
    clickRail(QStringLiteral("chats"));
    auto* chats = qobject_cast<shell::ChatsBody*>(shell->sectionScreen(QStringLiteral("chats")));
    ASSERT_NE(chats, nullptr);
    QList<bool> wideHeard;
    QObject listening;
    // Connected after build(), so the width the shell started with is not in the list.
    QObject::connect(shell->scope(), &ShellScope::wideChanged, &listening, [&wideHeard](bool w) { wideHeard << w; });

    struct Case {
        int width;
        bool rail, wide;
        int listWidth;
    };
    // Each threshold is tried on both sides: the chat list is 380 from 1200 up and 320 below, wide
    // begins at 840, the rail at 680. From 680 to 839 there is a rail without the wide layout. The
    // last 840 crosses the threshold upwards again, which gives the second entry in wideHeard.
    const Case cases[] = {
        {1200, true, true, 380}, {1199, true, true, 320}, {840, true, true, 320}, {839, true, false, 320},
        {680, true, false, 320}, {679, false, false, 320}, {420, false, false, 320}, {840, true, true, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        shell->resize(c.width, 760);
        // Lets pending layout work finish before visibility and widths are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(shell->showsRail(), c.rail);
        EXPECT_EQ(shell->rail()->isVisible(), c.rail);
        EXPECT_EQ(shell->bottomNav()->isVisible(), !c.rail);
        EXPECT_EQ(shell->isWide(), c.wide);
        EXPECT_EQ(shell->scope()->wide(), c.wide);
        EXPECT_EQ(shell->chatListWidth(), c.listWidth);
        // The chats section: list beside the pane when wide, the list alone otherwise.
        EXPECT_EQ(chats->pane()->isVisible(), c.wide);
        EXPECT_EQ(chats->divider()->isVisible(), c.wide);
        if (c.wide)
            EXPECT_EQ(chats->listPlace()->width(), c.listWidth);
        else
            EXPECT_EQ(chats->listPlace()->width(), chats->width());
    }
    // Told only when wide changes: at 839 and at 840 again.
    EXPECT_EQ(wideHeard, (QList<bool>{false, true}));
}

TEST_F(HomeShellTest, CtrlKGoesToTheChatsSearchWhenThereAreChats)
{
    signInAs(kOwner);
    build();
    // The shell is still on stats, so the field goes into the body of a section that has not been
    // visited.
    auto* field = new QLineEdit(shell->sectionBody(QStringLiteral("chats")));
    shell->scope()->searchFocus()->attach(field);
    int requested = 0;
    QObject listening;
    QObject::connect(shell->scope()->searchFocus(), &SearchFocus::focusRequested, &listening, [&requested] { ++requested; });
    // Keyboard focus belongs to the active window; without this focusWidget() could stay null.
    QApplication::setActiveWindow(window.get());
    // The shell holds the keyboard focus from its first show.
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() && shell->isAncestorOf(QApplication::focusWidget()); }));
    // Sent to whichever widget has the focus, so the shortcut has to work from there and not from
    // the search field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(shell->section(), QStringLiteral("chats"));
    EXPECT_EQ(requested, 1);

    // Without chats the section stays; the request goes out all the same.
    grant(kOwner, {"orders", "menu"});
    test::await(state->reloadMe());
    // Chats was on show and is gone, so the shell has landed on the first item left.
    ASSERT_EQ(shell->section(), QStringLiteral("orders"));
    // The Meta key is accepted in place of Ctrl.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::MetaModifier);
    EXPECT_EQ(shell->section(), QStringLiteral("orders"));
    EXPECT_EQ(requested, 2);
}

TEST_F(HomeShellTest, EscapeInTheSearchFieldGivesUpTheFocus)
{
    signInAs(kOwner);
    build();
    clickRail(QStringLiteral("chats"));
    auto* field = new QLineEdit(shell->sectionBody(QStringLiteral("chats")));
    // A child added to a parent already on show stays hidden until shown, and a hidden widget
    // cannot take the focus.
    field->show();
    SearchFocus* focus = shell->scope()->searchFocus();
    focus->attach(field);
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    focus->request();
    // The focus may arrive on a later turn, and Escape proves nothing unless the field had it
    // first.
    ASSERT_TRUE(test::waitUntil([&] { return focus->hasFocus(); }));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(focus->hasFocus());
}

} // namespace
} // namespace shelltest
