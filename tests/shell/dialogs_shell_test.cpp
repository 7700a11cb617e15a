// Dialogs and sheets in the home shell over the sample hotel, as the
// program runs them (animated): a confirmation asked for from a sheet's row
// holds the keyboard focus however the row was chosen, while the sheet
// fades out beneath it; nothing behind an open dialog or sheet acts from
// any door and a screen reader reads it as unavailable; Escape closes the
// dialog or sheet first; and a sheet never outlives the page that opened it.
#include "shell_fixture.h"

#include "app.h"
#include "base/async.h"
#include "state/admin/rooms_manage_state.h"
#include "state/menu/menu_editor_state.h"
#include "ui/screens/admin/rooms_manage_screen.h"
#include "ui/screens/admin/settings_screen.h"
#include "ui/screens/admin/staff_screen.h"
#include "ui/screens/hotel/buttons_screen.h"
#include "ui/screens/menu/menu_editor_screen.h"
#include "ui/screens/rooms/room_page.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/theme.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace shelltest {
namespace {

// Animations on, as in the program: a sheet or dialog that closes fades
// out while the next one opens.
struct ShellAnimated {
    ShellAnimated() { theme::setAnimationsEnabled(true); }
    ~ShellAnimated() { theme::setAnimationsEnabled(false); }
};

bool holdsFocus(const QWidget* frame)
{
    const QWidget* focus = QApplication::focusWidget();
    return frame && focus && (focus == frame || frame->isAncestorOf(focus));
}

// What a screen reader finds of a control behind a dialog: unavailable, and
// its Press taken by nobody (Qt's own button goes down at once when it takes
// one, and clicks 100 ms later).
::testing::AssertionResult outOfReach(QWidget* w)
{
    if (!w)
        return ::testing::AssertionFailure() << "no such control";
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    if (!face)
        return ::testing::AssertionFailure() << "no accessible face";
    if (!face->state().disabled)
        return ::testing::AssertionFailure() << "reads as available";
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        QSignalSpy pressed(button, &QAbstractButton::pressed);
        if (face->actionInterface())
            face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        if (pressed.count() != 0)
            return ::testing::AssertionFailure() << "took the Press";
    }
    return ::testing::AssertionSuccess();
}

// Tab and Shift+Tab, a few times each, never leave the frame.
::testing::AssertionResult tabStaysIn(const QWidget* frame)
{
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), i < 3 ? Qt::Key_Tab : Qt::Key_Backtab);
        if (!holdsFocus(frame))
            return ::testing::AssertionFailure() << (i < 3 ? "Tab " : "Shift+Tab ") << i << " left the dialog";
    }
    return ::testing::AssertionSuccess();
}

// The page's own back button in its header (a header without one hides it).
QAbstractButton* backOf(QWidget* page)
{
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>(QStringLiteral("backButton")))
        if (!b->isHidden())
            return b;
    return nullptr;
}

class DialogsShellTest : public ShellTest {
public:
    HomeShell* shell = nullptr;
    std::unique_ptr<QCoro::Task<bool>> roomOpening;

    void build()
    {
        signInAs(kOwner);
        shell = new HomeShell(*state);
        show(shell, {1200, 800});
        QApplication::setActiveWindow(window.get());
    }
    ui::Navigator* nav() const { return shell->navigator(); }
    // Opens a page of the settings the way its row there does.
    ui::Page* settingsPage(const char* key)
    {
        shell->scope()->selectSection(QStringLiteral("settings"));
        test::drainPosted();
        auto* settings = qobject_cast<SettingsScreen*>(shell->sectionScreen(QStringLiteral("settings")));
        if (!settings)
            return nullptr;
        settings->openPage(QString::fromLatin1(key));
        return nav()->top();
    }
    // The dialog or sheet on top, not closing; nullptr for none.
    ui::ModalFrame* top() const
    {
        const std::vector<ui::ModalFrame*> open = ui::ModalFrame::openOn(window.get());
        return open.empty() ? nullptr : open.back();
    }
    bool topIs(const char* content) const { return top() && top()->content()->objectName() == QLatin1String(content); }
    template <class W = QAbstractButton>
    W* inTop(const char* name) const
    {
        return top() ? top()->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }
    bool framesGone() const { return window->findChildren<ui::ModalFrame*>().isEmpty(); }

    // --- the places -----------------------------------------------------------------

    // The rooms administration and a room's sheet.
    ui::Page* roomSheet()
    {
        auto* page = qobject_cast<RoomsManageScreen*>(settingsPage("web_rooms"));
        if (!page || !test::waitUntil([&] { return !page->state()->loading() && !page->state()->rooms().isEmpty(); }))
            return nullptr;
        int index = 0;
        while (index < page->state()->rooms().size() && !page->state()->mayDelete(page->state()->rooms()[index]))
            ++index;
        async::spawn(page->actions(index), QStringLiteral("room sheet"));
        return page;
    }
    // The guest page's buttons and an own button's sheet.
    ui::Page* buttonSheet()
    {
        auto* page = qobject_cast<ButtonsScreen*>(settingsPage("web_buttons"));
        qint64 own = 0;
        for (const sample::ButtonRow& b : hotel.buttons())
            if (b.companyId == 12 && b.key.isEmpty() && !own)
                own = b.id;
        if (!page || !own || !test::waitUntil([&] {
                return page->findChild<QWidget*>(QStringLiteral("buttonTile_") + QString::number(own)) != nullptr;
            }))
            return nullptr;
        async::spawn(page->actions(own), QStringLiteral("button sheet"));
        return page;
    }
    // The staff and a member's sheet.
    ui::Page* memberSheet()
    {
        auto* page = qobject_cast<StaffScreen*>(settingsPage("web_staff"));
        int member = 0;
        for (const sample::Staff& s : hotel.staffList())
            if (s.companyId == 12 && s.roleId != 1 && !member)
                member = s.id;
        if (!page || !member || !test::waitUntil([&] { return !page->memberRows().isEmpty(); }))
            return nullptr;
        async::spawn(page->actions(member), QStringLiteral("member sheet"));
        return page;
    }
    // The menu editor, opened from the menu section, and a category's sheet.
    ui::Page* categorySheet()
    {
        shell->scope()->selectSection(QStringLiteral("menu"));
        QAbstractButton* editorButton = nullptr;
        if (!test::waitUntil([&] {
                editorButton = shell->findChild<QAbstractButton*>(QStringLiteral("menuEditorButton"));
                return editorButton && editorButton->isVisible();
            }))
            return nullptr;
        editorButton->click();
        MenuEditorScreen* page = nullptr;
        if (!test::waitUntil([&] {
                page = qobject_cast<MenuEditorScreen*>(nav()->top());
                return page && page->state()->data() && !page->state()->data()->categories.isEmpty();
            }))
            return nullptr;
        async::spawn(page->categoryActions(page->state()->data()->categories.first()), QStringLiteral("category sheet"));
        return page;
    }
    // Room 101's page with its order open over it, in the dialog of a wide window.
    ui::Page* orderOverRoomPage()
    {
        sample::OrderRow order;
        order.id = QStringLiteral("9102");
        order.companyId = 12;
        order.title = QStringLiteral("101");
        order.items = 3;
        order.total = 24.5;
        order.status = 2;
        order.at = QStringLiteral("2026-12-15T09:30:00.000Z");
        std::erase_if(hotel.orders(), [](const sample::OrderRow& o) { return o.id == QLatin1String("9102"); });
        hotel.orders().push_back(order);
        shell->scope()->selectSection(QStringLiteral("rooms"));
        test::drainPosted();
        const models::Room room = models::Room::fromJson(Json{{"id", 501}, {"room", "101"}, {"title", "101"}});
        roomOpening = std::make_unique<QCoro::Task<bool>>(
            room_page::openRoom(shell->sectionScreen(QStringLiteral("rooms")), *state, room));
        RoomPage* page = nullptr;
        if (!test::waitUntil([&] {
                page = qobject_cast<RoomPage*>(nav()->top());
                return page && !page->rows(QStringLiteral("orders")).isEmpty();
            }))
            return nullptr;
        QTest::mouseClick(page->rows(QStringLiteral("orders")).first(), Qt::LeftButton);
        return page;
    }
    // The guest page's buttons with the sheet of a new button over it.
    ui::Page* addSheetOverButtons()
    {
        auto* page = qobject_cast<ButtonsScreen*>(settingsPage("web_buttons"));
        if (!page || !test::waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("buttonsHint")) != nullptr; }))
            return nullptr;
        page->findChild<QAbstractButton*>(QStringLiteral("buttonAddButton"))->click();
        return page;
    }
};

// --- a confirmation asked for from a sheet -------------------------------------------

TEST_F(DialogsShellTest, AConfirmationAskedForFromASheetHoldsTheFocusHoweverItsRowWasChosen)
{
    struct Place {
        const char* name;
        ui::Page* (DialogsShellTest::*open)();
        const char* deleteRow;
        // A field of the page, behind the dialog; none: the page has none.
        const char* field;
    };
    const Place places[] = {
        {"room", &DialogsShellTest::roomSheet, "sheetAction_del", "roomSearchField"},
        {"button", &DialogsShellTest::buttonSheet, "sheetAction_del", nullptr},
        {"member", &DialogsShellTest::memberSheet, "sheetAction_delete", nullptr},
        {"category", &DialogsShellTest::categorySheet, "sheetAction_del", "menuEditorSearch"},
    };
    ShellAnimated animations;
    build();
    for (const Place& place : places) {
        for (const char* door : {"click", "Space", "Press"}) {
            SCOPED_TRACE(std::string(place.name) + " by " + door);
            nav()->popToRoot();
            const QPointer<ui::Page> page = (this->*place.open)();
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(test::waitUntil([&] { return inTop(place.deleteRow) != nullptr; }));
            QPointer<ui::ModalFrame> sheet = top();
            for (const test::Door& d : test::everyDoor())
                if (std::string(d.name) == door)
                    d.take(inTop(place.deleteRow));
            ASSERT_TRUE(test::waitUntil([&] { return topIs("confirmDialog"); }));
            ui::ModalFrame* confirm = top();
            // The sheet fades out and goes, beneath the dialog.
            ASSERT_TRUE(test::waitUntil([&] { return sheet.isNull(); }));

            EXPECT_TRUE(holdsFocus(confirm));
            EXPECT_EQ(QApplication::focusWidget(), inTop("confirmCancel")) << "on the safe choice";
            EXPECT_TRUE(tabStaysIn(confirm));
            EXPECT_TRUE(outOfReach(backOf(page)));
            if (place.field) {
                EXPECT_TRUE(outOfReach(page->findChild<QLineEdit*>(QString::fromLatin1(place.field))));
            }

            // The keys answer the dialog: Cancel, by Tab and Space.
            for (int i = 0; i < 4 && QApplication::focusWidget() != inTop("confirmCancel"); ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            EXPECT_EQ(top(), nullptr);
            EXPECT_EQ(nav()->top(), page.data()) << "the page stays";
            if (page && !page->isFinished()) {
                EXPECT_FALSE(QAccessible::queryAccessibleInterface(backOf(page))->state().disabled);
            }
            for (ui::ModalFrame* f : ui::ModalFrame::openOn(window.get()))
                f->finish();
            ASSERT_TRUE(test::waitUntil([&] { return framesGone(); }));
        }
    }
}

// --- nothing behind acts -------------------------------------------------------------

TEST_F(DialogsShellTest, NothingBehindAnOpenDialogOrSheetActsFromAnyDoor)
{
    struct Place {
        const char* name;
        ui::Page* (DialogsShellTest::*open)();
        const char* content;
    };
    const Place places[] = {
        {"the order over the room page", &DialogsShellTest::orderOverRoomPage, nullptr},
        {"a new button's sheet over the buttons", &DialogsShellTest::addSheetOverButtons, "addSheet"},
    };
    ShellAnimated animations;
    build();
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        nav()->popToRoot();
        ui::Page* page = (this->*place.open)();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return top() && (!place.content || topIs(place.content)); }));
        QAbstractButton* back = backOf(page);
        ASSERT_NE(back, nullptr);

        // A screen reader's Press on the page's Back, and the keys.
        EXPECT_TRUE(holdsFocus(top()));
        EXPECT_TRUE(outOfReach(back));
        EXPECT_TRUE(tabStaysIn(top()));
        test::drainPosted();
        EXPECT_EQ(nav()->top(), page);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(top(), nullptr) << "Escape closes the dialog or sheet";
        EXPECT_EQ(nav()->top(), page) << "and not the page";
        ASSERT_TRUE(test::waitUntil([&] { return framesGone(); }));

        // The pointer on the page's Back lands on the scrim.
        nav()->popToRoot();
        page = (this->*place.open)();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return top() && (!place.content || topIs(place.content)); }));
        back = backOf(page);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, back->mapTo(window.get(), back->rect().center()));
        EXPECT_EQ(top(), nullptr);
        EXPECT_EQ(nav()->top(), page);
        ASSERT_TRUE(test::waitUntil([&] { return framesGone(); }));
    }
}

// --- a sheet and its page ------------------------------------------------------------

TEST_F(DialogsShellTest, TheAddRowSheetClosesFirstOnEscapeAndNeverOutlivesItsPage)
{
    ShellAnimated animations;
    build();
    auto* page = qobject_cast<ButtonsScreen*>(settingsPage("web_buttons"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("buttonsHint")) != nullptr; }));
    // What has the keyboard focus in the window. A desktop gives the window
    // its activation back when the menu closes; the offscreen platform
    // leaves it with the menu, so the keys go to the window's own.
    const auto focused = [&] { return window->focusWidget(); };
    // By pointer: the header's "More", "Add row", the layout dialog's Save.
    const auto addRowSheet = [&] {
        QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("buttonsMenuButton")), Qt::LeftButton);
        QMenu* menu = page->appMenu();
        ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }));
        for (QAction* item : menu->actions())
            if (item->data() == QStringLiteral("row"))
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        ASSERT_TRUE(test::waitUntil([&] { return topIs("layoutDialog"); }));
        QPointer<ui::ModalFrame> layout = top();
        QTest::mouseClick(inTop("layoutSave"), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return topIs("addSheet"); }));
        // The layout dialog fades out and goes, beneath the sheet.
        ASSERT_TRUE(test::waitUntil([&] { return layout.isNull(); }));
        EXPECT_TRUE(top()->isAncestorOf(focused()));
    };

    addRowSheet();
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_EQ(top(), nullptr) << "Escape closes the sheet";
    EXPECT_EQ(nav()->top(), page) << "and not the page";
    ASSERT_TRUE(test::waitUntil([&] { return framesGone(); }));
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_EQ(nav()->top(), nullptr) << "the next Escape leaves the page";

    // Left from code, with the sheet open: the sheet goes with the page, and
    // the staff page opened next has none over it.
    page = qobject_cast<ButtonsScreen*>(settingsPage("web_buttons"));
    ASSERT_TRUE(test::waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("buttonsHint")) != nullptr; }));
    addRowSheet();
    nav()->back();
    EXPECT_EQ(top(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return framesGone(); }));
    ui::Page* staff = settingsPage("web_staff");
    ASSERT_NE(staff, nullptr);
    EXPECT_EQ(top(), nullptr);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(backOf(staff))->state().disabled);
}

TEST_F(DialogsShellTest, ASheetGoesWithTheShellOnAnotherHotelOrASignOut)
{
    secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(kOwner));
    auto app = std::make_unique<tavio::TavioApp>(*state);
    app->resize(1200, 800);
    app->show();
    test::await(state->boot());
    const auto home = [&] { return qobject_cast<HomeShell*>(app->page()); };
    const auto openSheet = [&] {
        ASSERT_TRUE(test::waitUntil([&] { return home() && state->me(); }));
        home()->scope()->selectSection(QStringLiteral("settings"));
        test::drainPosted();
        auto* settings = qobject_cast<SettingsScreen*>(home()->sectionScreen(QStringLiteral("settings")));
        ASSERT_NE(settings, nullptr);
        settings->openPage(QStringLiteral("web_buttons"));
        ui::Page* page = home()->navigator()->top();
        ASSERT_TRUE(test::waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("buttonsHint")) != nullptr; }));
        page->findChild<QAbstractButton*>(QStringLiteral("buttonAddButton"))->click();
        ASSERT_TRUE(test::waitUntil([&] { return !ui::ModalFrame::openOn(app.get()).empty(); }));
    };
    const struct {
        const char* name;
        std::function<void()> leave;
    } ways[] = {
        {"another hotel", [&] { test::await(state->switchObject(14)); }},
        {"signed out", [&] { test::await(state->logout()); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        openSheet();
        if (HasFatalFailure())
            return;
        QPointer<HomeShell> before = home();
        way.leave();
        ASSERT_TRUE(test::waitUntil([&] { return before.isNull(); }));
        EXPECT_TRUE(ui::ModalFrame::openOn(app.get()).empty()) << "no sheet over the next screen";
        ASSERT_TRUE(test::waitUntil([&] { return app->findChildren<ui::ModalFrame*>().isEmpty(); }));
        EXPECT_TRUE(app->page()->isEnabled());
        if (!home())
            test::await(state->login(QStringLiteral("owner@seaside.example"), QStringLiteral("sample")));
    }
    app.reset();
}

} // namespace
} // namespace shelltest
