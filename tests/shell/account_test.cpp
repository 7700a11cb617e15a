// The account button at the foot of the rail, its menu, and the hotel
// switcher, against the sample hotel (two hotels: Seaside Inn and Harbour
// Lodge).
#include "bar_fixture.h"

#include "ui/screens/admin/plan_screen.h"
#include "ui/screens/shell/account_menu.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/screens/shell/object_switcher.h"
#include "ui/screens/shell/shell_nav.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/text_view.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWidgetAction>

namespace shelltest {
namespace {

// The tests run the real shell widgets against the sample hotel and check both what is on screen
// and what the server was asked. Choosing a menu entry or opening the switcher gives a task that
// may stay suspended while a dialog is open. The tests therefore keep the task, wait until modal()
// finds the dialog, click or press Escape, and only then await the task. Signing in comes before
// the shell is built, and the shell must exist before the account button is looked up.
constexpr int kSeaside = 12;
constexpr int kHarbour = 14;

// Searches all descendants and skips hidden buttons of the same name, so the result is one a user
// could click. Gives null when none is visible; root itself must not be null.
QAbstractButton* buttonNamed(const QWidget* root, const QString& name)
{
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>(name)) {
        if (b->isVisible())
            return b;
    }
    return nullptr;
}

// Adds the shell, its account button and its dialogs to the bar fixture, so the tests can speak of
// menu values and not of widget trees.
class AccountTest : public BarTest {
protected:
    // Null until showShell() has run; meButton() and menuValues() go through it without a check.
    HomeShell* shell = nullptr;

    void showShell(QSize size = {1200, 800})
    {
        shell = new HomeShell(*state);
        show(shell, size);
    }
    // Looked up afresh on each call. The result is null if the rail's button is of another type.
    shell::MeButton* meButton() const { return qobject_cast<shell::MeButton*>(shell->rail()->accountButton()); }
    // Lists the entries by the value stored in each action and leaves out actions without one,
    // such as the separator. The menu must exist already, so openMenu() comes first.
    QStringList menuValues() const
    {
        QStringList out;
        for (const QAction* a : meButton()->menu()->actions()) {
            if (!a->data().toString().isEmpty())
                out << a->data().toString();
        }
        return out;
    }
    // The one sheet or dialog open on the window.
    ui::ModalFrame* modal() const
    {
        // Null both when nothing is open and when more than one is, so a wait for modal() cannot
        // be satisfied by two dialogs on top of each other.
        const auto open = ui::ModalFrame::openOn(window.get());
        return open.size() == 1 ? open.front() : nullptr;
    }
};

TEST_F(AccountTest, TheButtonShowsTheUserAndTheHotel)
{
    signInAs(kOwner);
    showShell();
    shell::MeButton* me = meButton();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->toolTip(), QStringLiteral("Olivia Owner"));
    EXPECT_EQ(me->avatar()->avatarSize(), 38);
}

TEST_F(AccountTest, TheMenuOffersWhatTheUserMay)
{
    // The expected entries follow from the two flags: "plan" needs planSection, and "object" goes
    // away when the account has only one hotel.
    struct Case {
        const char* name;
        int roleId;
        bool planSection;
        bool oneHotel;
        QStringList entries;
        QString roleLine;
    } cases[] = {
        {"owner", 1, true, false, {"settings", "object", "plan", "logout"}, "Owner · Seaside Inn"},
        {"reception", 2, false, false, {"settings", "object", "logout"}, "Reception · Seaside Inn"},
        {"owner of one hotel", 1, true, true, {"settings", "plan", "logout"}, "Owner · Seaside Inn"},
    };
    signInAs(kOwner);
    showShell();
    // All rows use the same shell and account. The one with a single hotel has to stay last,
    // because the hotel it removes is not put back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ownerBecomes(c.roleId, c.planSection);
        if (c.oneHotel)
            hotel.companies().pop_back();
        // The changes so far were made on the server's side; the menu can show them only after the
        // record is fetched again.
        reload();
        meButton()->openMenu();
        QMenu* menu = meButton()->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(menuValues(), c.entries);

        // The header names who is signed in, and cannot be chosen.
        const QList<QAction*> actions = menu->actions();
        // value() gives null for a missing index where operator[] would not allow it, so an empty
        // menu fails the next assertion and does not crash.
        auto* header = qobject_cast<QWidgetAction*>(actions.value(0));
        ASSERT_NE(header, nullptr);
        EXPECT_FALSE(header->isEnabled());
        EXPECT_EQ(header->defaultWidget()->findChild<TextView*>(QStringLiteral("accountName"))->text(),
                  state->me()->name);
        EXPECT_EQ(header->defaultWidget()->findChild<TextView*>(QStringLiteral("accountRole"))->text(), c.roleLine);
        EXPECT_TRUE(actions.value(1)->isSeparator());
        // Starts after the header and the separator, which need not have the height of an entry.
        for (QAction* a : actions.mid(2))
            EXPECT_EQ(menu->actionGeometry(a).height(), 48) << a->text().toStdString();
        menu->close();
    }
}

// Pure geometry, so no session or window is needed. In the last case the menu would start at 890
// and end at 1190, beyond the 1000 of the bounds, so it moves up to 1000 - 300 = 700.
TEST(AccountMenuPlace, OpensTowardTheContentAndUpInsideTheWindow)
{
    const QRect button(10, 700, 44, 44);
    const QSize menu(240, 300);
    const QRect bounds(0, 0, 1200, 1000);
    // Across: 10 + 70 = 80. Down: 10 pixels above the button's top gives 690, and 690 + 300 = 990
    // still fits within 1000.
    EXPECT_EQ(shell::MeButton::menuPosition(button, menu, bounds, false), QPoint(80, 690));
    // Right to left: the menu's far edge 70 pixels inward from the button's.
    const QRect rtlButton(1146, 700, 44, 44);
    // The button's far edge is 1146 + 44 = 1190, so the menu ends at 1120 and starts at 880.
    // QRect::right() would give 1189, one less than the edge meant here.
    EXPECT_EQ(shell::MeButton::menuPosition(rtlButton, menu, bounds, true), QPoint(1190 - 70 - 240, 690));
    // Near the foot of the window it rises as far as it must.
    EXPECT_EQ(shell::MeButton::menuPosition(QRect(10, 900, 44, 44), menu, bounds, false), QPoint(80, 700));
}

// Calls choose() directly, without opening the menu. The two entries lead to different places:
// settings changes the shell's section, while the plan becomes the top screen of the navigator.
TEST_F(AccountTest, SettingsAndPlanEntries)
{
    signInAs(kOwner);
    showShell();
    test::await(meButton()->choose(QStringLiteral("settings")));
    EXPECT_EQ(shell->section(), QStringLiteral("settings"));
    test::await(meButton()->choose(QStringLiteral("plan")));
    EXPECT_NE(qobject_cast<PlanScreen*>(shell->navigator()->top()), nullptr);
}

TEST_F(AccountTest, SigningOutAsksFirst)
{
    signInAs(kOwner);
    showShell();
    // Declined: nothing happens.
    QCoro::Task<> choosing = meButton()->choose(QStringLiteral("logout"));
    // choose() stays suspended until the dialog is answered; awaiting it here would block before
    // the button could be clicked.
    ASSERT_TRUE(test::waitUntil([&] { return modal() != nullptr; }));
    QAbstractButton* ok = buttonNamed(modal(), QStringLiteral("confirmOk"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), englishText("logout"));
    EXPECT_EQ(ok->property("tvKind").toByteArray(), QByteArray("danger"));
    buttonNamed(modal(), QStringLiteral("confirmCancel"))->click();
    // Await the end of the choice before counting, so that a sign-out sent in spite of the refusal
    // would be seen.
    test::await(std::move(choosing));
    EXPECT_EQ(server.countFor(QStringLiteral("logout")), 0);
    EXPECT_TRUE(state->me().has_value());

    // Confirmed: the session ends.
    choosing = meButton()->choose(QStringLiteral("logout"));
    ASSERT_TRUE(test::waitUntil([&] { return modal() != nullptr; }));
    buttonNamed(modal(), QStringLiteral("confirmOk"))->click();
    test::await(std::move(choosing));
    EXPECT_FALSE(state->me().has_value());
}

// Goes through the three ways to leave the sheet in one run, so the count of switch requests at
// the end covers all of them.
TEST_F(AccountTest, TheSwitcherListsTheHotelsWithTheCurrentOneTicked)
{
    signInAs(kOwner);
    showShell();
    QCoro::Task<> switching = home_shell::showObjectSwitcher(shell);
    ASSERT_TRUE(test::waitUntil([&] { return modal() != nullptr; }));
    QWidget* sheet = modal()->findChild<QWidget*>(QStringLiteral("objectSwitcher"));
    ASSERT_NE(sheet, nullptr);
    // Compares the whole list in order, so an extra or missing line in the sheet fails as well.
    EXPECT_EQ(visibleTexts(sheet), (QStringList{"Hotels", "Seaside Inn", "Harbour Lodge"}));
    auto* seaside = sheet->findChild<QAbstractButton*>(QStringLiteral("object_%1").arg(kSeaside));
    auto* harbour = sheet->findChild<QAbstractButton*>(QStringLiteral("object_%1").arg(kHarbour));
    ASSERT_TRUE(seaside && harbour);
    EXPECT_NE(seaside->findChild<QWidget*>(QStringLiteral("currentTick")), nullptr);
    EXPECT_EQ(harbour->findChild<QWidget*>(QStringLiteral("currentTick")), nullptr);
    // The window is 1200 wide, so the sheet must limit its own width and not stretch with it.
    EXPECT_LE(modal()->findChild<QWidget*>(QStringLiteral("objectSwitcher"))->width(), 520);

    // The hotel in use: the sheet closes and nothing is asked.
    seaside->click();
    test::await(std::move(switching));
    EXPECT_EQ(server.countFor(QStringLiteral("switch")), 0);
    EXPECT_EQ(state->me()->company.id, kSeaside);

    // Dismissed: nothing either.
    switching = home_shell::showObjectSwitcher(shell);
    ASSERT_TRUE(test::waitUntil([&] { return modal() != nullptr; }));
    QTest::keyClick(modal(), Qt::Key_Escape);
    test::await(std::move(switching));
    EXPECT_EQ(server.countFor(QStringLiteral("switch")), 0);

    // Another hotel: the session switches to it.
    switching = home_shell::showObjectSwitcher(shell);
    ASSERT_TRUE(test::waitUntil([&] { return modal() != nullptr; }));
    // The button is looked up again because the earlier pointers belong to the first sheet, which
    // has closed.
    modal()->findChild<QAbstractButton*>(QStringLiteral("object_%1").arg(kHarbour))->click();
    test::await(std::move(switching));
    // The total is 1, so neither the current hotel nor Escape sent a request.
    EXPECT_EQ(server.countFor(QStringLiteral("switch")), 1);
    EXPECT_EQ(state->me()->company.id, kHarbour);
}

TEST_F(AccountTest, TheSwitcherDoesNothingWithOneHotelOrNoRecord)
{
    // No record: the session has not started.
    auto* page = new QWidget();
    show(page);
    // Nobody is there to close a sheet, so this await can finish only because none was opened.
    test::await(home_shell::showObjectSwitcher(page));
    EXPECT_EQ(modal(), nullptr);

    // Removed before signing in, so the record loads with a single hotel from the start.
    hotel.companies().pop_back();
    signInAs(kOwner);
    test::await(home_shell::showObjectSwitcher(page));
    EXPECT_EQ(modal(), nullptr);
}

TEST_F(AccountTest, ARefusedSwitchIsToldWhileTheCallerIsThere)
{
    signInAs(kOwner);
    showShell();
    // Sticky, so it stays in force until the later script for the second half takes its place.
    server.scriptSticky(QStringLiteral("switch"),
                        Answer::error(403, QStringLiteral("forbidden"), QStringLiteral("Not a hotel of this account")));
    QCoro::Task<> switching = home_shell::showObjectSwitcher(shell);
    ASSERT_TRUE(test::waitUntil([&] { return modal() != nullptr; }));
    modal()->findChild<QAbstractButton*>(QStringLiteral("object_%1").arg(kHarbour))->click();
    test::await(std::move(switching));
    EXPECT_EQ(state->me()->company.id, kSeaside);
    ASSERT_TRUE(snacks->isShowing() || ui::SnackHost::of(shell)->isShowing());
    ui::SnackHost* host = ui::SnackHost::of(shell);
    EXPECT_TRUE(host->currentIsError());
    // The user sees the general text in the app's language and not the message the server sent
    // along.
    EXPECT_EQ(host->currentText(), englishText("err_generic"));

    // The caller gone before the answer: nobody is told.
    host->dismiss();
    // A child of the shell, so that it sits in the same window but can be deleted on its own while
    // the shell and its message host live on.
    auto* caller = new QWidget(shell);
    caller->show();
    server.scriptSticky(QStringLiteral("switch"), Answer::error(403, QStringLiteral("forbidden")).after(500));
    switching = home_shell::showObjectSwitcher(caller);
    ASSERT_TRUE(test::waitUntil([&] { return modal() != nullptr; }));
    modal()->findChild<QAbstractButton*>(QStringLiteral("object_%1").arg(kHarbour))->click();
    // Counts the refused request above too. The second one must be at the server before the caller
    // goes, or the deletion would come too early to test the late answer.
    ASSERT_TRUE(test::waitUntil([&] { return server.countFor(QStringLiteral("switch")) == 2; }));
    delete caller;
    // Lets the held refusal come due now that the widget that asked is gone.
    clock.clock.advance(500);
    test::await(std::move(switching));
    // The earlier message was dismissed before this part, so one showing now could only come from
    // the second refusal.
    EXPECT_FALSE(host->isShowing());
}

TEST_F(AccountTest, TheMenuReachesTheSwitcher)
{
    signInAs(kOwner);
    showShell();
    QCoro::Task<> choosing = meButton()->choose(QStringLiteral("object"));
    ASSERT_TRUE(test::waitUntil([&] { return modal() != nullptr; }));
    EXPECT_NE(modal()->findChild<QWidget*>(QStringLiteral("objectSwitcher")), nullptr);
    // Closes the sheet without a choice, which lets the suspended choose() finish.
    QTest::keyClick(modal(), Qt::Key_Escape);
    test::await(std::move(choosing));
}

} // namespace
} // namespace shelltest
