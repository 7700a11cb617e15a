// The buttons screen against the sample hotel: rows and tiles, the sheets'
// entries, moves and the order saves, adding, editing, translating and
// deleting a button, the row's layout and delete, showing and hiding, reset.
//
// The sample hotel's first page: row 0 the chat (full width); row 3 room
// service and the menu; row 7 "Extra pillows" (own), "Pool & spa" (own,
// with a picture) and Wi-Fi (hidden); row 9 the review button (hidden).
#include "buttons_fixture.h"

#include "base/async.h"

#include "l10n/l10n.h"
#include "state/hotel/button_edit_state.h"
#include "state/hotel/buttons_screen_state.h"
#include "state/pages/translations_page_state.h"
#include "ui/screens/hotel/button_edit_page.h"
#include "ui/screens/hotel/buttons_screen.h"
#include "ui/screens/pages/translations_page.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/text_field.h"
#include "ui/widgets/text_view.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <limits>

namespace buttonstest {
namespace {

using models::RoomButton;

// Drives the real screen against the sample server. A test calls open() first, which sets nav and
// screen; the helpers below read what the screen holds or draws, or what was sent, and use those
// pointers without checking them.
class ButtonsScreenTest : public ButtonsTest {
protected:
    ui::Navigator* nav = nullptr;
    ButtonsScreen* screen = nullptr;

    // Returns once the first load has ended, so afterwards one getButtons request has been sent.
    // An ASSERT that fails in here leaves this function, not the test that called it.
    void open(QSize size = {1000, 800})
    {
        nav = navigatorWindow(size);
        screen = new ButtonsScreen(*state, nav);
        nav->open(screen);
        ASSERT_TRUE(test::waitUntil([&] { return !screen->state()->loading(); }));
        test::spin(20);
    }
    // The order the state holds, which changes as soon as a move is made; serverOrder() of the
    // fixture tells what the server has stored.
    QList<qint64> ids() const
    {
        QList<qint64> out;
        for (const RoomButton& b : screen->state()->buttons())
            out.append(b.id);
        return out;
    }
    // The titles from top to bottom. Blocks without a title label, such as the introduction, are
    // passed over.
    QStringList cardTitles() const
    {
        QStringList out;
        for (QWidget* block : screen->page()->children())
            if (auto* title = block->findChild<TextView*>(QStringLiteral("buttonRowTitle")))
                out << title->text();
        return out;
    }
    // Takes the stored row number, not the place shown: in the sample, card(7) is the card titled
    // "Row 3". Null when there is no such row.
    QWidget* card(qint64 row) const
    {
        for (QWidget* block : screen->page()->children())
            if (block->objectName() == QStringLiteral("buttonRow_") + QString::number(row))
                return block;
        return nullptr;
    }
    // The codes of the entries of the open sheet, in order.
    QStringList sheetCodes() const
    {
        QStringList out;
        ui::ModalFrame* frame = openFrame();
        if (!frame)
            return out;
        // The prefix "sheetAction_" has 12 characters, so mid(12) leaves the code. Children come
        // in the order they were added to their parent, which is what the tests compare.
        for (QAbstractButton* b : frame->findChildren<QAbstractButton*>())
            if (b->objectName().startsWith(QLatin1String("sheetAction_")))
                out << b->objectName().mid(12);
        return out;
    }
    // Clicks the entry as a user would; Qt ignores click() on a disabled button, so picking a
    // disabled entry leaves the sheet open. A missing entry fails the test but returns just from
    // this helper.
    void pick(const QString& code)
    {
        QAbstractButton* entry = inFrame(QStringLiteral("sheetAction_") + code);
        ASSERT_NE(entry, nullptr) << code.toStdString();
        entry->click();
    }
    // Counts from the start of the test, with the load made by open() included: 1 means that
    // nothing was reloaded.
    int loads() const { return int(sent("getButtons").size()); }
    // The n-th load has been sent and everything is answered.
    ::testing::AssertionResult loaded(int n)
    {
        // Waits for exactly n loads, so the first reload after open() is loaded(2). If the screen
        // has already loaded more often than that, the wait cannot succeed.
        if (auto r = test::waitUntil([&] { return loads() == n; }); !r)
            return r;
        return test::quiet(state->api());
    }
};

// Checks the sample page as drawn: the order of the buttons, the title of each row and the
// geometry of a row of three.
TEST_F(ButtonsScreenTest, RowsAreShownByPlaceWithTheirLayout)
{
    open();
    EXPECT_EQ(ids(), (QList<qint64>{101, 102, 103, 1, 2, 104, 105}));
    EXPECT_EQ(cardTitles(), (QStringList{QString::fromUtf8("Row 1 \u00B7 Full width"),
                                         QString::fromUtf8("Row 2 \u00B7 Columns: 2"),
                                         QString::fromUtf8("Row 3 \u00B7 Columns: 3"),
                                         QString::fromUtf8("Row 4 \u00B7 Full width")}));
    // The highest row number in use is 9, so a new row gets 10, although the page shows four rows.
    EXPECT_EQ(screen->state()->newRowNumber(), 10);
    EXPECT_EQ(screen->state()->lastRowNumber(), 9);
    // Three tiles side by side share the row's width with 8 px between them.
    QWidget* row = card(7);
    ASSERT_NE(row, nullptr);
    QList<QWidget*> tiles;
    // Looked up by id in the order they should stand, so the positions below also prove the order
    // from left to right.
    for (const qint64 id : {1, 2, 104})
        tiles << row->findChild<QWidget*>(QStringLiteral("buttonTile_") + QString::number(id));
    for (QWidget* tile : tiles) {
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->height(), 64);
        EXPECT_EQ(tile->y(), tiles[0]->y());
        EXPECT_NEAR(tile->width(), tiles[0]->width(), 1);
    }
    // QRect::right() is x + width - 1, hence the extra 1 here and in the next check. The
    // tolerances leave room for a row width that does not divide evenly by three.
    EXPECT_NEAR(tiles[1]->x() - tiles[0]->geometry().right() - 1, 8, 1);
    // From the left edge of the first tile to the right edge of the last there are three tile
    // widths and two gaps of 8, which makes 16.
    EXPECT_NEAR(tiles[2]->geometry().right() - tiles[0]->x() + 1, 3 * tiles[0]->width() + 16, 2);
    EXPECT_EQ(tiles[2]->accessibleName(), QStringLiteral("Wi-Fi"));
    EXPECT_EQ(tiles[0]->accessibleName(), QStringLiteral("Extra pillows"));
    // Standard titles in the user's language.
    EXPECT_EQ(card(0)->findChild<QWidget*>(QStringLiteral("buttonTile_101"))->accessibleName(),
              QStringLiteral("Chat with reception"));
}

// The introduction above the rows wraps, and gets the height of all its
// lines at every width: nothing of it lies under the app bar or the first row.
TEST_F(ButtonsScreenTest, TheIntroductionShowsAllItsLinesAboveTheRows)
{
    // Each width gets a window of its own, from wide to narrow, so the text wraps into a different
    // number of lines.
    for (const int width : {1360, 1100, 700, 420}) {
        SCOPED_TRACE(width);
        open({width, 860});
        test::drainPosted();
        auto* hint = screen->findChild<QLabel*>(QStringLiteral("buttonsHint"));
        ASSERT_NE(hint, nullptr);
        QWidget* firstRow = card(0);
        ASSERT_NE(firstRow, nullptr);
        // Brings each widget's rectangle into the window's coordinates; the widgets have different
        // parents, so their own positions cannot be compared.
        const auto placed = [this](const QWidget* w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
        EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << "lines of the introduction are cut off";
        // QRect::bottom() is the last row of pixels inside the rectangle, so the introduction may
        // start one below it.
        EXPECT_GE(placed(hint).top(), placed(screen->page()->appBar()).bottom() + 1);
        EXPECT_FALSE(placed(hint).intersects(placed(firstRow))) << "the first row covers the introduction";
        // Removes this pass's navigator and lets posted deletions run before the next open()
        // builds another and sets both pointers again.
        delete nav;
        test::drainPosted();
    }
}

// The stored numbers 0, 3 and 7 are shown as places 1, 2 and 3, while a new row is numbered from
// the stored ones.
TEST_F(ButtonsScreenTest, RowNumbersAreShownAsPlacesAndANewRowTakesTheNextNumber)
{
    // Scripted before open(), so the first load receives this list instead of the sample hotel's.
    // The entries are out of row order on purpose, and the 5 columns of row 3 are to be drawn as
    // 3.
    server.script(QStringLiteral("cabinet"), test::Answer::json(Json::parse(R"([
        {"id": 1, "column_group": 7, "position": 2, "row_cols": 2, "label": "C"},
        {"id": 2, "column_group": 0, "position": 0, "full_width": 1, "label": "A"},
        {"id": 3, "column_group": 3, "position": 1, "row_cols": 5, "label": "B"}])")));
    open();
    EXPECT_EQ(cardTitles(), (QStringList{QString::fromUtf8("Row 1 \u00B7 Full width"),
                                         QString::fromUtf8("Row 2 \u00B7 Columns: 3"),
                                         QString::fromUtf8("Row 3 \u00B7 Columns: 2")}));
    // 7 is the highest number in use, so the next is 8; counting the three rows would give 3,
    // which is taken.
    EXPECT_EQ(screen->state()->newRowNumber(), 8);

    // "Add row": a layout of two columns, then the standard chat button.
    const QList<QAction*> menu = screen->appMenu()->actions();
    // The first action adds a row, the second resets the page; tests pick them by index, so a new
    // menu entry placed before them would change what they trigger.
    ASSERT_EQ(menu.size(), 2);
    menu[0]->trigger();
    ASSERT_TRUE(waitFrame(QStringLiteral("layoutDialog")));
    EXPECT_TRUE(inFrame<QRadioButton>(QStringLiteral("layout_2"))->isChecked());
    inFrame(QStringLiteral("layoutSave"))->click();
    ASSERT_TRUE(waitFrame(QStringLiteral("addSheet")));
    pick(QStringLiteral("chat"));
    ASSERT_TRUE(test::waitUntil([&] { return sent("saveButton").size() == 1; }));
    // The chat is a full-width button in the standard table, yet full_width is 0 here: in a new
    // row the layout just chosen decides. The id 0 marks a button that is not stored yet, and 8 is
    // the new row.
    EXPECT_EQ(sent("saveButton")[0],
              Json::parse(R"({"op": "saveButton", "button_id": 0,
                  "label": "\u0427\u0430\u0442 \u0441 \u0440\u0435\u0441\u0435\u043f\u0448\u0435\u043d\u043e\u043c",
                  "action_type": "popup", "action_value": "2", "column_group": 8, "full_width": 0, "row_cols": 2})"));
}

// One more than the largest 64-bit number would overflow, which is undefined for signed integers,
// so the new row number stays at the maximum and equals the last row's.
TEST_F(ButtonsScreenTest, ANewRowAfterTheTopRowNumberStaysAtTheTop)
{
    server.script(QStringLiteral("cabinet"), test::Answer::json(Json::parse(R"([
        {"id": 1, "column_group": 9223372036854775807, "position": 0, "row_cols": 2, "label": "C"}])")));
    open();
    EXPECT_EQ(screen->state()->lastRowNumber(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(screen->state()->newRowNumber(), std::numeric_limits<qint64>::max());
}

TEST_F(ButtonsScreenTest, TheButtonSheetOffersWhatTheButtonAllows)
{
    open();
    struct Case {
        qint64 id;
        QStringList codes;
    };
    // "up" and "down" appear when the row has a button on that side, so 101, alone in its row, has
    // neither. "del" is there for own buttons and absent for standard ones.
    const Case cases[] = {
        {101, {"toggle", "edit", "tr", "row"}},                 // standard, alone in its row
        {1, {"toggle", "edit", "tr", "down", "row", "del"}},   // own, first of three
        {2, {"toggle", "edit", "tr", "up", "down", "row", "del"}},
        {104, {"toggle", "edit", "tr", "up", "row"}},          // standard, last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // actions() runs until the user has answered the sheet, so it is started on its own while
        // the test goes on to play the user.
        async::spawn(screen->actions(c.id), QStringLiteral("sheet"));
        ASSERT_TRUE(waitFrame(QStringLiteral("buttonSheet")));
        EXPECT_EQ(sheetCodes(), c.codes);
        openFrame()->dismiss();
        ASSERT_TRUE(waitNoFrame());
    }
    // Closing a sheet without a choice must not read the list again, here after four sheets.
    EXPECT_EQ(loads(), 1);
}

// The request names the button and not the wanted state; the server flips what it has stored. The
// new state is then taken from the list loaded afterwards.
TEST_F(ButtonsScreenTest, ShowingAButtonSendsOnlyItsId)
{
    open();
    async::spawn(screen->actions(104), QStringLiteral("sheet"));
    ASSERT_TRUE(waitFrame(QStringLiteral("buttonSheet")));
    EXPECT_FALSE(inFrame(QStringLiteral("sheetAction_toggle"))->isChecked());
    pick(QStringLiteral("toggle"));
    // Waits for the second load as well as the flag, so the change is known to have come back from
    // the server.
    ASSERT_TRUE(test::waitUntil([&] { return loads() == 2 && screen->state()->button(104)->shown; }));
    EXPECT_EQ(sent("toggleButton"), (std::vector<Json>{Json::parse(R"({"op": "toggleButton", "id": 104})")}));
}

// A button guests see is drawn with a green dot, a hidden one faded with a
// red one: a screen reader hears which with each tile, and hears the change
// once a hidden one is shown.
TEST_F(ButtonsScreenTest, ATileTellsWhetherGuestsSeeItsButton)
{
    open();
    const QString standard = shelltest::englishText("btn_standard") + QStringLiteral(", ");
    const QString shown = shelltest::englishText("btn_shown");
    const QString hidden = shelltest::englishText("btn_hidden");
    // Finds the tile by name at each call instead of keeping a pointer, since a reload may replace
    // the tiles.
    const auto readsAs = [&](qint64 id, const QString& description) {
        SCOPED_TRACE(id);
        auto* tile = screen->findChild<QAbstractButton*>(QStringLiteral("buttonTile_") + QString::number(id));
        ASSERT_NE(tile, nullptr);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(tile);
        EXPECT_EQ(face->role(), QAccessible::Button);
        // The name is the button's title alone; whether it is standard and whether it is shown are
        // in the description.
        EXPECT_EQ(face->text(QAccessible::Name), tile->text());
        EXPECT_EQ(face->text(QAccessible::Description), description);
        EXPECT_TRUE(test::accessibleActions(tile).contains(QAccessibleActionInterface::pressAction()));
    };
    const struct {
        qint64 id;
        QString description;
    } tiles[] = {
        {101, standard + shown}, {1, shown}, {2, shown}, {104, standard + hidden}, {105, standard + hidden},
    };
    for (const auto& t : tiles)
        readsAs(t.id, t.description);

    async::spawn(screen->actions(104), QStringLiteral("sheet"));
    ASSERT_TRUE(waitFrame(QStringLiteral("buttonSheet")));
    pick(QStringLiteral("toggle"));
    ASSERT_TRUE(test::waitUntil([&] { return loads() == 2 && screen->state()->button(104)->shown; }));
    // Lets posted events run first, so that the tiles are read as they are after the reload.
    test::drainPosted();
    readsAs(104, standard + shown);
}

TEST_F(ButtonsScreenTest, TheSheetsShowSwitchTakenByAScreenReaderAnswersAsATapDoes)
{
    open();
    async::spawn(screen->actions(104), QStringLiteral("sheet"));
    ASSERT_TRUE(waitFrame(QStringLiteral("buttonSheet")));
    // Taken before the action, because afterwards the sheet may be closed and openFrame() would no
    // longer give it.
    const ui::Completion<QVariant> chosen = openFrame()->result();
    // A QPointer becomes null when its object is deleted, so the check after the action can tell
    // whether the entry still exists.
    QPointer<QAbstractButton> entry = inFrame(QStringLiteral("sheetAction_toggle"));
    ASSERT_TRUE(entry);
    EXPECT_TRUE(test::readsAsSwitch(entry, shelltest::englishText("btn_shown"), false));
    ASSERT_TRUE(test::takeAccessibleAction(entry));
    // Checked without waiting: the answer has to be there when the accessible action returns.
    ASSERT_TRUE(chosen.isDone()) << "the sheet answers as for a tap";
    EXPECT_EQ(chosen.value()->toString(), QStringLiteral("toggle"));
    if (entry) {
        // The entry stays unchecked, as it was. If it flipped itself too, the sheet would show a
        // state that the server has not confirmed yet.
        EXPECT_FALSE(entry->isChecked()) << "the screen flips what the button holds";
    }
    ASSERT_TRUE(test::waitUntil([&] { return loads() == 2 && screen->state()->button(104)->shown; }));
    EXPECT_EQ(sent("toggleButton"), (std::vector<Json>{Json::parse(R"({"op": "toggleButton", "id": 104})")}));
}

// Row 7 holds two own buttons and Wi-Fi, which is standard; that one button is enough to take
// "del" away from the whole row.
TEST_F(ButtonsScreenTest, TheRowSheetHasNoDeleteForARowWithAStandardButton)
{
    open();
    async::spawn(screen->rowActions(7), QStringLiteral("row sheet"));
    ASSERT_TRUE(waitFrame(QStringLiteral("sheetTitle")));
    // The same number as the card: the third row.
    EXPECT_EQ(inFrame<QLabel>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("Row 3"));
    EXPECT_EQ(sheetCodes(), (QStringList{"layout", "add"}));
    openFrame()->dismiss();
    ASSERT_TRUE(waitNoFrame());
}

// As a user opens it, from the card's menu button, and closed each way a
// sheet closes; once closed it is deleted, and its texts with it, before the
// next one opens. Nothing is sent.
TEST_F(ButtonsScreenTest, TheRowSheetOpensFromItsCardAndClosesEveryWay)
{
    open();
    enum class Close { Escape, ClickOutside, AnEntryThenEscape };
    struct Case {
        const char* name;
        qint64 row;
        const char* title;
        Close close;
    };
    // Every row holds a standard button: none offers a delete.
    const Case cases[] = {
        {"first row, escape", 0, "Row 1", Close::Escape},
        {"second row, a click outside", 3, "Row 2", Close::ClickOutside},
        {"third row, add then escape", 7, "Row 3", Close::AnEntryThenEscape},
        {"fourth row, escape", 9, "Row 4", Close::Escape},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* rowCard = card(c.row);
        ASSERT_NE(rowCard, nullptr);
        auto* more = rowCard->findChild<QAbstractButton*>(QStringLiteral("buttonRowMore"));
        ASSERT_NE(more, nullptr);
        // A real mouse click on the card's button, where other tests start rowActions() directly;
        // this also covers the connection between the two.
        QTest::mouseClick(more, Qt::LeftButton);
        ASSERT_TRUE(waitFrame(QStringLiteral("sheetTitle")));
        EXPECT_EQ(inFrame<QLabel>(QStringLiteral("sheetTitle"))->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(sheetCodes(), (QStringList{"layout", "add"}));
        ui::ModalFrame* frame = openFrame();
        switch (c.close) {
        case Close::Escape:
            QTest::keyClick(frame, Qt::Key_Escape);
            break;
        case Close::ClickOutside:
            // The frame reaches beyond the sheet, so a point 2 pixels from its corner lies outside
            // the sheet and counts as a click beside it.
            QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(2, 2));
            break;
        case Close::AnEntryThenEscape:
            pick(QStringLiteral("add"));
            // Waits for something that belongs to the add sheet, so that the Escape below goes to
            // that one and not to the row sheet being closed.
            ASSERT_TRUE(waitFrame(QStringLiteral("addSheetDivider")));
            QTest::keyClick(openFrame(), Qt::Key_Escape);
            break;
        }
        ASSERT_TRUE(waitNoFrame());
        test::drainPosted();
        EXPECT_EQ(inFrame<QLabel>(QStringLiteral("sheetTitle")), nullptr);
    }
    ASSERT_TRUE(test::quiet(state->api()));
    // Four sheets opened and closed leave the single load of open(), and the list below is in its
    // first order.
    EXPECT_EQ(loads(), 1);
    EXPECT_EQ(ids(), (QList<qint64>{101, 102, 103, 1, 2, 104, 105}));
}

TEST_F(ButtonsScreenTest, ARowDeleteStopsAtTheFirstRefusalAndReloads)
{
    // Wi-Fi made an own button: row 7 holds three own buttons.
    sampleButton(104)->key.clear();
    int deletes = 0;
    server.setOverride([&](const test::Request& r) -> std::optional<test::Answer> {
        const Json body = r.json();
        // The counter is raised after the op has matched, so other requests do not count, and just
        // the second delete is refused. An empty result passes the request on to the sample hotel.
        if (body.is_object() && body.value("op", std::string()) == "deleteButton" && ++deletes == 2)
            return test::Answer::json({{"status", "error"}, {"message", "Not now"}});
        return std::nullopt;
    });
    open();
    async::spawn(screen->rowActions(7), QStringLiteral("row sheet"));
    ASSERT_TRUE(waitFrame(QStringLiteral("sheetTitle")));
    EXPECT_EQ(sheetCodes(), (QStringList{"layout", "add", "del"}));
    pick(QStringLiteral("del"));
    ASSERT_TRUE(waitFrame(QStringLiteral("confirmDialog")));
    inFrame(QStringLiteral("confirmOk"))->click();
    // The reload comes although a delete failed: the first one did go through, and without a new
    // list the screen would still show button 1.
    ASSERT_TRUE(loaded(2));
    ASSERT_TRUE(quiet());
    // Button 1 is deleted and button 2 refused; 104 is not asked for, because the refusal ends the
    // run.
    EXPECT_EQ(sent("deleteButton"), (std::vector<Json>{Json::parse(R"({"op": "deleteButton", "id": 1})"),
                                                       Json::parse(R"({"op": "deleteButton", "id": 2})")}));
    EXPECT_EQ(snackText(), QStringLiteral("Not now"));
    EXPECT_TRUE(snackIsError());
    EXPECT_EQ(ids(), (QList<qint64>{101, 102, 103, 2, 104, 105}));
}

// A standard button can be on the page once. The hidden Wi-Fi and review buttons count as used, so
// the owner has to show them again instead of adding a second one.
TEST_F(ButtonsScreenTest, TheAddSheetDisablesKeysInUseHiddenOnesToo)
{
    open();
    async::spawn(screen->addTo(3), QStringLiteral("add"));
    ASSERT_TRUE(waitFrame(QStringLiteral("addSheet")));
    const QStringList used = {"chat", "room_service", "menu", "wifi", "review"};
    for (const auto& s : buttons_screen::kStandardButtons) {
        const QString key = QString::fromLatin1(s.key);
        SCOPED_TRACE(s.key);
        QAbstractButton* entry = inFrame(QStringLiteral("sheetAction_") + key);
        ASSERT_NE(entry, nullptr);
        // Goes through the whole standard table, so the six unused keys are checked to be enabled
        // as well as the five used ones to be disabled.
        EXPECT_EQ(entry->isEnabled(), !used.contains(key));
        EXPECT_EQ(entry->accessibleDescription(), used.contains(key) ? QStringLiteral("Already on the page") : QString());
    }
    pick(QStringLiteral("taxi"));
    ASSERT_TRUE(loaded(2));
    // The taxi goes to the existing row 3 with that row's two columns and the width from its own
    // table entry.
    EXPECT_EQ(sent("saveButton")[0],
              Json::parse(R"({"op": "saveButton", "button_id": 0,
                  "label": "\u0412\u044b\u0437\u0432\u0430\u0442\u044c \u0442\u0430\u043a\u0441\u0438",
                  "action_type": "popup", "action_value": "4", "column_group": 3, "full_width": 0, "row_cols": 2})"));
    // The plan is made from the reloaded list, so the button just added is now in use too.
    EXPECT_TRUE(screen->state()->addPlan(3).usedKeys.contains(QStringLiteral("taxi")));
}

// Into an existing row, a standard button keeps its own width and takes the row's columns; into a
// new row, the chosen layout decides both. addPlan() with just a row number describes an existing
// row, with columns and width a new one.
TEST_F(ButtonsScreenTest, WhatAddingSends)
{
    open();
    const ButtonsScreenState& s = *screen->state();
    const auto& chat = *buttons_screen::standardButton(QStringLiteral("chat"));
    const auto& taxi = *buttons_screen::standardButton(QStringLiteral("taxi"));
    struct Case {
        const char* name;
        ButtonsScreenState::AddPlan plan;
        const buttons_screen::StandardButton& standard;
        int full;
        qint64 cols;
    };
    // The chat is full width by its table entry: it sends 1 into row 3, but 0 into a new row of
    // two columns. The taxi is the reverse: 0 into the full-width row 0, and 1 into a new
    // full-width row.
    const Case cases[] = {
        {"the chat into a two-column row keeps its full width", s.addPlan(3), chat, 1, 2},
        {"the chat into a new two-column row", s.addPlan(10, 2, false), chat, 0, 2},
        {"the taxi into the full-width row keeps its own width", s.addPlan(0), taxi, 0, 1},
        {"the taxi into a new full-width row", s.addPlan(10, 1, true), taxi, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json p = ButtonsScreenState::standardParams(c.standard, c.plan);
        EXPECT_EQ(p.at("full_width"), c.full);
        EXPECT_EQ(p.at("row_cols"), c.cols);
        EXPECT_EQ(p.at("column_group"), c.plan.row);
    }
    // An own button takes the row's layout as stored.
    const auto own3 = s.addPlan(3);
    EXPECT_FALSE(own3.full);
    EXPECT_EQ(own3.cols, 2);
    const auto own0 = s.addPlan(0);
    EXPECT_TRUE(own0.full);
    EXPECT_EQ(own0.cols, 1);
    // Row 42 has no buttons to take a layout from, so the plan falls back to two columns.
    const auto empty = s.addPlan(42);
    EXPECT_FALSE(empty.full);
    EXPECT_EQ(empty.cols, 2);

    // Through the sheet, an own button opens the editor with the row's values.
    async::spawn(screen->addTo(7), QStringLiteral("add"));
    ASSERT_TRUE(waitFrame(QStringLiteral("addSheet")));
    pick(QStringLiteral("own"));
    ButtonEditPage* page = nullptr;
    // The editor opens some time after the pick, so the wait also stores the page once it is on
    // top.
    ASSERT_TRUE(test::waitUntil([&] { return (page = qobject_cast<ButtonEditPage*>(nav->top())) != nullptr; }));
    const Json p = page->state()->params();
    EXPECT_EQ(p.at("button_id"), 0);
    EXPECT_EQ(p.at("column_group"), 7);
    EXPECT_EQ(p.at("full_width"), 0);
    // Row 7 has three columns, and the editor holds them before anything is typed, so saving would
    // keep the new button in line with its row.
    EXPECT_EQ(p.at("row_cols"), 3);
    page->finish();
    ASSERT_TRUE(quiet());
    // Left without saving: nothing stored, nothing reloaded.
    EXPECT_EQ(loads(), 1);
    EXPECT_TRUE(sent("saveButton").empty());
}

TEST_F(ButtonsScreenTest, MovesSendTheWholePagesOrder)
{
    open();
    // Room service earlier... it is first: nothing happens.
    EXPECT_FALSE(screen->state()->move(102, -1));
    EXPECT_FALSE(screen->state()->move(103, +1));
    // The menu earlier, within row 3.
    async::spawn(screen->actions(103), QStringLiteral("sheet"));
    ASSERT_TRUE(waitFrame(QStringLiteral("buttonSheet")));
    pick(QStringLiteral("up"));
    ASSERT_TRUE(test::waitUntil([&] { return sent("reorderButtons").size() == 1; }));
    // Compared as bytes, because items is itself a JSON text inside the request, with its quotes
    // escaped. Positions are numbered anew from 0 to 6 across all rows, the hidden buttons
    // included, so a move of one place still sends seven entries.
    EXPECT_EQ(sentRaw("reorderButtons")[0],
              QByteArray(R"({"op":"reorderButtons","items":"[{\"id\":101,\"position\":0,\"column_group\":0},)"
                         R"({\"id\":103,\"position\":1,\"column_group\":3},{\"id\":102,\"position\":2,\"column_group\":3},)"
                         R"({\"id\":1,\"position\":3,\"column_group\":7},{\"id\":2,\"position\":4,\"column_group\":7},)"
                         R"({\"id\":104,\"position\":5,\"column_group\":7},{\"id\":105,\"position\":6,\"column_group\":9}]"})"));
    // The next move starts from the reloaded list; begun earlier, it would mix with this save.
    ASSERT_TRUE(loaded(2));
    EXPECT_EQ(cardTitles()[1], QString::fromUtf8("Row 2 \u00B7 Columns: 2"));

    // The pillows into the first row: its last button.
    async::spawn(screen->moveToRow(1), QStringLiteral("move"));
    ASSERT_TRUE(waitFrame(QStringLiteral("moveRowDialog")));
    // The entry's code is the stored row number 7, its text the place 3; the check mark shows the
    // row the button is in now.
    EXPECT_EQ(inFrame(QStringLiteral("sheetAction_7"))->text(), QString::fromUtf8("Row 3 \u2713"));
    pick(QStringLiteral("0"));
    ASSERT_TRUE(test::waitUntil([&] { return sent("reorderButtons").size() == 2; }));
    // Button 1 joins the end of row 0 and takes position 1, which pushes 103 from 1 to 2 and 102
    // from 2 to 3; the buttons after its old place keep their positions.
    EXPECT_EQ(Json::parse(sent("reorderButtons")[1].at("items").get<std::string>()), Json::parse(R"([
        {"id": 101, "position": 0, "column_group": 0}, {"id": 1, "position": 1, "column_group": 0},
        {"id": 103, "position": 2, "column_group": 3}, {"id": 102, "position": 3, "column_group": 3},
        {"id": 2, "position": 4, "column_group": 7}, {"id": 104, "position": 5, "column_group": 7},
        {"id": 105, "position": 6, "column_group": 9}])"));
    ASSERT_TRUE(loaded(3));
    EXPECT_EQ(serverOrder(), (std::vector<qint64>{101, 1, 103, 102, 2, 104, 105}));
    // The row's layout follows its first button.
    EXPECT_EQ(cardTitles()[0], QString::fromUtf8("Row 1 \u00B7 Full width"));

    // Into the row it is in: nothing is sent.
    async::spawn(screen->moveToRow(1), QStringLiteral("move"));
    ASSERT_TRUE(waitFrame(QStringLiteral("moveRowDialog")));
    pick(QStringLiteral("0"));
    ASSERT_TRUE(waitNoFrame());
    ASSERT_TRUE(quiet());
    // The count is still that of the two moves above, so choosing the button's present row ends
    // without a save.
    EXPECT_EQ(sent("reorderButtons").size(), 2u);

    // Into a new row: the highest number plus one.
    async::spawn(screen->moveToRow(2), QStringLiteral("move"));
    ASSERT_TRUE(waitFrame(QStringLiteral("moveRowDialog")));
    pick(QStringLiteral("new"));
    ASSERT_TRUE(loaded(4));
    // The highest row is 9, so the new one is 10, and its button takes the last of the seven
    // positions, 6.
    EXPECT_EQ(sampleButton(2)->row, 10);
    EXPECT_EQ(sampleButton(2)->position, 6);
}

// Three moves while one save is under way lead to two requests: the first order, then the newest.
// Sent side by side, an older order could reach the server last and replace a newer one.
TEST_F(ButtonsScreenTest, OrderSavesGoOneAtATimeTheNewestLast)
{
    int reorders = 0;
    server.setOverride([&](const test::Request& r) -> std::optional<test::Answer> {
        const Json body = r.json();
        if (body.is_object() && body.value("op", std::string()) == "reorderButtons" && ++reorders == 1) {
            // The first save is slow to be answered.
            test::Answer slow = test::Answer::json({{"status", "ok"}});
            // Holds the answer back until the test advances its clock by the same 5000 ms further
            // down.
            slow.delayMs = 5000;
            return slow;
        }
        return std::nullopt;
    });
    open();
    ASSERT_TRUE(screen->state()->move(2, -1)); // pool before pillows
    // The first save must have reached the server before the other moves; otherwise they could
    // still be part of it and nothing would be waiting.
    ASSERT_TRUE(test::waitUntil([&] { return reorders == 1; }));
    ASSERT_TRUE(screen->state()->move(104, -1)); // Wi-Fi before pillows
    ASSERT_TRUE(screen->state()->move(103, -1)); // menu before room service
    // All three moves are drawn at once, without the server. Row 7 goes from 1, 2, 104 to 2, 1,
    // 104 and then to 2, 104, 1, and row 3 turns to 103, 102.
    EXPECT_EQ(ids(), (QList<qint64>{101, 103, 102, 2, 104, 1, 105}));
    // Quiet but for the held save: a second one sent meanwhile would have
    // been answered by now.
    ASSERT_TRUE(test::waitQuiet([&] { return state->api().runningCount() == 1; }));
    EXPECT_EQ(reorders, 1);
    EXPECT_TRUE(screen->state()->savingOrder());
    advance(5000);
    // One load for both saves: a reload after the first would have brought back an order without
    // the later moves.
    ASSERT_TRUE(test::waitUntil([&] { return loads() == 2 && !screen->state()->savingOrder(); }));
    EXPECT_EQ(reorders, 2);
    EXPECT_EQ(serverOrder(), (std::vector<qint64>{101, 103, 102, 2, 104, 1, 105}));
    EXPECT_EQ(ids(), (QList<qint64>{101, 103, 102, 2, 104, 1, 105}));
}

// After a refusal the screen keeps the moved order and shows the message; it does not go back or
// reload by itself.
TEST_F(ButtonsScreenTest, ARefusedOrderStaysDrawnUntilTheNextLoad)
{
    server.setOverride([&](const test::Request& r) -> std::optional<test::Answer> {
        const Json body = r.json();
        if (body.is_object() && body.value("op", std::string()) == "reorderButtons")
            return test::Answer::json({{"status", "error"}, {"message", "Order refused"}});
        return std::nullopt;
    });
    open();
    ASSERT_TRUE(screen->state()->move(103, -1));
    // The message is the sign that the refusal has been handled, so the counts below are not read
    // too early.
    ASSERT_TRUE(test::waitUntil([&] { return snackText() == QStringLiteral("Order refused"); }));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(loads(), 1);
    // 103 stands before 102 on the screen, while the server, in the next check, still has 102
    // first.
    EXPECT_EQ(ids(), (QList<qint64>{101, 103, 102, 1, 2, 104, 105}));
    EXPECT_EQ(serverOrder(), (std::vector<qint64>{101, 102, 103, 1, 2, 104, 105}));
}

TEST_F(ButtonsScreenTest, ARowsLayoutIsSetForAllItsButtons)
{
    open();
    async::spawn(screen->rowActions(3), QStringLiteral("row sheet"));
    ASSERT_TRUE(waitFrame(QStringLiteral("sheetTitle")));
    pick(QStringLiteral("layout"));
    ASSERT_TRUE(waitFrame(QStringLiteral("layoutDialog")));
    EXPECT_TRUE(inFrame<QRadioButton>(QStringLiteral("layout_2"))->isChecked());
    inFrame(QStringLiteral("layout_3"))->click();
    inFrame(QStringLiteral("layoutSave"))->click();
    ASSERT_TRUE(loaded(2));
    // The ids are sent as a JSON text inside a string, like the items of an order, and the width
    // as 0 or 1. Both buttons of the row are named, so the row stays the same whichever of them
    // comes first.
    EXPECT_EQ(sentRaw("updateRowLayout")[0],
              QByteArray(R"({"op":"updateRowLayout","ids":"[102,103]","full_width":0,"row_cols":3})"));
    EXPECT_EQ(cardTitles()[1], QString::fromUtf8("Row 2 \u00B7 Columns: 3"));

    // Cancelled: nothing is sent.
    async::spawn(screen->rowActions(3), QStringLiteral("row sheet"));
    ASSERT_TRUE(waitFrame(QStringLiteral("sheetTitle")));
    pick(QStringLiteral("layout"));
    ASSERT_TRUE(waitFrame(QStringLiteral("layoutDialog")));
    // A choice is made before cancelling, so the test shows that the choice is dropped and not
    // merely that nothing was chosen.
    inFrame(QStringLiteral("layout_1"))->click();
    inFrame(QStringLiteral("layoutCancel"))->click();
    ASSERT_TRUE(waitNoFrame());
    ASSERT_TRUE(quiet());
    EXPECT_EQ(sent("updateRowLayout").size(), 1u);
}

// A screen reader's "Toggle" checks a radio without a click: the entry it
// checks is the layout saved, as a click's would be.
TEST_F(ButtonsScreenTest, ALayoutCheckedByAScreenReaderIsTheOneSaved)
{
    struct Case {
        const char* entry;
        const char* sent;
        const char* title;
    };
    // Row 2 (the sample's third row) starts with two columns.
    const Case cases[] = {
        {"layout_1", R"({"op":"updateRowLayout","ids":"[102,103]","full_width":1,"row_cols":1})", "Row 2 \u00B7 Full width"},
        {"layout_3", R"({"op":"updateRowLayout","ids":"[102,103]","full_width":0,"row_cols":3})", "Row 2 \u00B7 Columns: 3"},
    };
    open();
    // Counts the expected loads and hides the method of the same name inside this test; each saved
    // layout adds one.
    int loads = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        async::spawn(screen->rowActions(3), QStringLiteral("row sheet"));
        ASSERT_TRUE(waitFrame(QStringLiteral("sheetTitle")));
        pick(QStringLiteral("layout"));
        ASSERT_TRUE(waitFrame(QStringLiteral("layoutDialog")));
        auto* radio = inFrame<QRadioButton>(QString::fromLatin1(c.entry));
        ASSERT_NE(radio, nullptr);
        // A radio that is already checked would pass the check after the action even if the action
        // did nothing.
        ASSERT_FALSE(radio->isChecked());
        ASSERT_TRUE(test::takeAccessibleAction(radio, QStringLiteral("Toggle")));
        EXPECT_TRUE(radio->isChecked());
        inFrame(QStringLiteral("layoutSave"))->click();
        ASSERT_TRUE(loaded(++loads));
        const std::vector<QByteArray> sent = sentRaw("updateRowLayout");
        // Each pass saves once and reloads once, and open() loaded once before: with two loads
        // there is one save, with three there are two.
        ASSERT_EQ(sent.size(), std::size_t(loads - 1));
        EXPECT_EQ(sent.back(), QByteArray(c.sent));
        EXPECT_EQ(cardTitles()[1], QString::fromUtf8(c.title));
    }
}

TEST_F(ButtonsScreenTest, DeletingAndResettingAskFirst)
{
    open();
    async::spawn(screen->actions(1), QStringLiteral("sheet"));
    ASSERT_TRUE(waitFrame(QStringLiteral("buttonSheet")));
    pick(QStringLiteral("del"));
    ASSERT_TRUE(waitFrame(QStringLiteral("confirmDialog")));
    // The question names the button, so the owner sees which one would go.
    EXPECT_EQ(inFrame<QLabel>(QStringLiteral("confirmBody"))->text(), QStringLiteral("Extra pillows"));
    inFrame(QStringLiteral("confirmCancel"))->click();
    ASSERT_TRUE(waitNoFrame());
    ASSERT_TRUE(quiet());
    EXPECT_TRUE(sent("deleteButton").empty());

    // Index 1 is the reset entry; it too opens a confirmation before anything is sent.
    screen->appMenu()->actions()[1]->trigger();
    ASSERT_TRUE(waitFrame(QStringLiteral("confirmDialog")));
    inFrame(QStringLiteral("confirmOk"))->click();
    ASSERT_TRUE(loaded(2));
    EXPECT_EQ(sent("resetButtons").size(), 1u);
    // The list is read again after the reset: six buttons instead of seven, and the own button 1
    // is no longer among them.
    EXPECT_EQ(screen->state()->buttons().size(), 6);
    EXPECT_FALSE(screen->state()->button(1).has_value());
}

// From a tile's sheet, as the owner goes: an edit saved reads the list
// again, the translations open on the button's labels, a confirmed delete
// goes and reads the list again.
TEST_F(ButtonsScreenTest, ATilesSheetEditsTranslatesAndDeletes)
{
    open();
    async::spawn(screen->actions(1), QStringLiteral("sheet"));
    ASSERT_TRUE(waitFrame(QStringLiteral("buttonSheet")));
    pick(QStringLiteral("edit"));
    // The wait has proved the type of the top page, which is what allows the static_cast below.
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<ButtonEditPage*>(nav->top()) != nullptr; }));
    auto* editor = static_cast<ButtonEditPage*>(nav->top());
    EXPECT_EQ(editor->labelField()->text(), QStringLiteral("Extra pillows"));
    editor->labelField()->edit()->setText(QStringLiteral("Pillows"));
    editor->saveButton()->click();
    // Saving in the editor leads to the second load; the page itself may close a little later, so
    // posted events run before the top page is compared.
    ASSERT_TRUE(loaded(2));
    test::drainPosted();
    EXPECT_EQ(nav->top(), screen);
    EXPECT_EQ(sent("saveButton").size(), 1u);
    EXPECT_EQ(screen->state()->button(1)->label, QStringLiteral("Pillows"));
    EXPECT_EQ(card(7)->findChild<QWidget*>(QStringLiteral("buttonTile_1"))->accessibleName(), QStringLiteral("Pillows"));

    async::spawn(screen->actions(2), QStringLiteral("sheet"));
    ASSERT_TRUE(waitFrame(QStringLiteral("buttonSheet")));
    pick(QStringLiteral("tr"));
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<TranslationsPage*>(nav->top()) != nullptr; }));
    auto* translations = static_cast<TranslationsPage*>(nav->top());
    // The page handles texts of more than one type, so the type goes with the id, and for a button
    // it shows no descriptions.
    EXPECT_EQ(translations->state()->type(), QStringLiteral("button"));
    EXPECT_EQ(translations->state()->id(), 2);
    EXPECT_FALSE(translations->showsDescriptions());
    // The texts come with a request of their own; before the answer there is no title to compare.
    ASSERT_TRUE(test::waitUntil([&] { return translations->state()->hasTexts(); }));
    EXPECT_EQ(translations->findChild<QLabel*>(QStringLiteral("translationsTitle"))->text(), QStringLiteral("Pool & spa"));
    EXPECT_EQ(sent("getButtonTranslations"), (std::vector<Json>{Json::parse(R"({"op": "getButtonTranslations", "id": 2})")}));
    translations->requestBack();
    ASSERT_TRUE(test::waitUntil([&] { return nav->top() == screen; }));
    ASSERT_TRUE(test::quiet(state->api()));
    // Coming back from the translations does not read the list again, unlike a saved edit, so the
    // count stays at 2.
    EXPECT_EQ(loads(), 2);

    async::spawn(screen->actions(2), QStringLiteral("sheet"));
    ASSERT_TRUE(waitFrame(QStringLiteral("buttonSheet")));
    pick(QStringLiteral("del"));
    ASSERT_TRUE(waitFrame(QStringLiteral("confirmDialog")));
    EXPECT_EQ(inFrame<QLabel>(QStringLiteral("confirmBody"))->text(), QStringLiteral("Pool & spa"));
    inFrame(QStringLiteral("confirmOk"))->click();
    ASSERT_TRUE(loaded(3));
    test::drainPosted();
    EXPECT_EQ(sent("deleteButton"), (std::vector<Json>{Json::parse(R"({"op": "deleteButton", "id": 2})")}));
    EXPECT_FALSE(screen->state()->button(2).has_value());
    // Checked in three places: the state, the stored data of the sample hotel and the tile. The
    // card of row 7 itself remains, as buttons 1 and 104 are still in it.
    EXPECT_EQ(sampleButton(2), nullptr);
    EXPECT_EQ(card(7)->findChild<QWidget*>(QStringLiteral("buttonTile_2")), nullptr);
}

TEST_F(ButtonsScreenTest, AnEmptyPageAddsIntoRowZero)
{
    // An empty array is a successful answer, so the page shows its content with no rows rather
    // than an error.
    server.script(QStringLiteral("cabinet"), test::Answer::json(Json::array()));
    open();
    EXPECT_EQ(cardTitles(), QStringList());
    EXPECT_EQ(screen->page()->children().size(), 1); // the hint
    // With no buttons the first row is 0, not the last row number plus one: lastRowNumber() also
    // gives 0 here, and adding 1 would skip row 0.
    EXPECT_EQ(screen->state()->newRowNumber(), 0);
    EXPECT_EQ(screen->state()->lastRowNumber(), 0);
}

TEST_F(ButtonsScreenTest, AFailedLoadShowsTheErrorAndKeepsTheButtons)
{
    open();
    // Scripted after open(), so the first load has succeeded and the failure meets a list that is
    // already there.
    server.script(QStringLiteral("cabinet"), test::Answer::error(500, QStringLiteral("server_error")));
    async::spawn(screen->state()->load(), QStringLiteral("load"));
    ASSERT_TRUE(test::waitUntil([&] { return screen->state()->error() != nullptr; }));
    EXPECT_EQ(screen->page()->state(), SectionPage::State::Failed);
    // The seven buttons of the first load are still held, although the page shows the error in
    // their place.
    EXPECT_EQ(screen->state()->buttons().size(), 7);
    // The scripted failure is used up by one request, so this load is answered by the sample
    // hotel; success must clear the error and bring the content back.
    async::spawn(screen->state()->load(), QStringLiteral("load"));
    ASSERT_TRUE(test::waitUntil([&] { return screen->state()->error() == nullptr; }));
    EXPECT_EQ(screen->page()->state(), SectionPage::State::Content);
}

} // namespace
} // namespace buttonstest
