// The menu editor: its tabs by what the server lets the user edit, every
// dish shown, the bar switch by role, its failure page, the rows' sheets and
// thumbnails, and its changes against the sample hotel (switches one at a
// time, refusals put back, the category operations).
#include "menu_fixture.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "state/menu/menu_editor_state.h"
#include "state/menu/menu_item_edit_state.h"
#include "state/menu/menu_screen_state.h"
#include "state/pages/translations_page_state.h"
#include "ui/media/images.h"
#include "ui/screens/menu/menu_editor_screen.h"
#include "ui/screens/menu/menu_item_edit_page.h"
#include "ui/screens/menu/menu_parts.h"
#include "ui/screens/pages/translations_page.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/image_source.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/text_view.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

#include <functional>

namespace menutest {
namespace {

using Tab = MenuEditorState::Tab;

// A pure rule, so it needs neither server nor screen: correctedTab takes the wished tab and the
// two edit rights and gives back the tab to open.
TEST(MenuEditorRules, TheTabFollowsWhatMayBeEdited)
{
    struct Case {
        Tab from;
        bool dishes;
        bool drinks;
        Tab to;
    };
    // A tab that may be edited is kept. One that may not gives way to its neighbour, so Drinks
    // with dishes alone becomes Dishes. With neither right the answer is Dishes, even from Drinks.
    // Categories stays put whatever the two rights are.
    const Case cases[] = {
        {Tab::Dishes, true, true, Tab::Dishes},     {Tab::Dishes, false, true, Tab::Drinks},
        {Tab::Dishes, false, false, Tab::Dishes},   {Tab::Drinks, true, false, Tab::Dishes},
        {Tab::Drinks, false, true, Tab::Drinks},    {Tab::Drinks, false, false, Tab::Dishes},
        {Tab::Categories, false, false, Tab::Categories},
    };
    // The inputs are streamed into the message because the failing row of the table cannot be told
    // from the expected tab alone.
    for (const Case& c : cases)
        EXPECT_EQ(MenuEditorState::correctedTab(c.from, c.dishes, c.drinks), c.to)
            << int(c.from) << c.dishes << c.drinks;
}

// Grouping is checked on plain parsed data. A Section holds whether it has a caption, the
// category's id and name, and the positions of its dishes in the items list, not their ids.
TEST(MenuEditorRules, EveryDishIsShownUnlikeTheLiveMenu)
{
    // Two dishes have no listed category: id 2 has category 0 and id 4 has category 9, which is
    // not among the categories. The ids of the categories run 5, 2, so that an order sorted by id
    // would show.
    const char* json = R"({
        "categories": [{"id": 5, "name": "Mains", "on": true}, {"id": 2, "name": "Soups"}],
        "items": [{"id": 1, "category": 2}, {"id": 2, "category": 0}, {"id": 3, "category": 5},
                  {"id": 4, "category": 9}, {"id": 5, "category": 2}]})";
    const auto data = models::MenuEditorData::fromJson(*models::parseJson(json));
    // Positions start at 0: dishes 1 and 5 of category 2 give {0, 4}, and the stray dishes 2 and 4
    // give {1, 3} in a nameless section at the end. Sections keep the order of the categories in
    // the answer, Mains (5) before Soups (2).
    const QList<MenuEditorState::Section> editor = MenuEditorState::groupItems(data, Tab::Dishes, {});
    const QList<MenuEditorState::Section> expected = {
        {true, 5, "Mains", {2}}, {true, 2, "Soups", {0, 4}}, {true, 0, "", {1, 3}}};
    EXPECT_EQ(editor, expected);
    // The live menu of the same dishes leaves the unknown category's dish out.
    const auto live = MenuScreenState::groupItems(models::MenuData::fromJson(*models::parseJson(json)), false, {});
    // Asserted, not expected, because the next line indexes the third section. There the live menu
    // has position 1 (category 0) but not position 3 (category 9).
    ASSERT_EQ(live.size(), 3);
    EXPECT_EQ(live[2].items, QList<int>({1}));
}

class MenuEditorTest : public MenuTest {
protected:
    // Null until start() has run; s(), item() and category() all go through it, so a test calls
    // open() or start() first.
    MenuEditorScreen* screen = nullptr;

    ui::Navigator* nav = nullptr;

    // The screen opened and its first load answered, whatever the answer.
    void start(int staffId, bool drinks = false)
    {
        // Signing in comes first, since the screen is built on the session's state and the tabs
        // depend on who is signed in. An ASSERT in a helper leaves that helper alone, not the test
        // that called it.
        signInAs(staffId);
        nav = navigatorWindow();
        screen = new MenuEditorScreen(*state, drinks, nav);
        nav->open(screen);
        ASSERT_TRUE(quiet());
        test::drainPosted();
    }
    // For tests that need the lists: it also demands that the first load brought data. A test of a
    // failing load calls start() instead.
    void open(int staffId, bool drinks = false)
    {
        start(staffId, drinks);
        ASSERT_TRUE(s().data());
    }
    // The codes of the open sheet's entries, in order.
    QStringList sheetCodes() const
    {
        // The prefix "sheetAction_" is 12 characters long, so "sheetAction_edit" yields "edit".
        // With no sheet open the list is empty, which a comparison with expected codes reports as
        // a plain mismatch.
        QStringList out;
        if (ui::ModalFrame* frame = openFrame())
            for (QAbstractButton* b : frame->findChildren<QAbstractButton*>())
                if (b->objectName().startsWith(QLatin1String("sheetAction_")))
                    out << b->objectName().mid(12);
        return out;
    }
    // Null both when no frame is open and when the open one has no such child of type W, so a
    // caller waits with waitFrame() or asserts before using the result.
    template <class W = QAbstractButton>
    W* inFrame(const QString& name) const
    {
        ui::ModalFrame* frame = openFrame();
        return frame ? frame->findChild<W*>(name) : nullptr;
    }
    ::testing::AssertionResult waitFrame(const QString& name) const
    {
        // The open frame is looked up again at each try, so the wait also works while a sheet
        // closes and a dialog takes its place.
        return test::waitUntil([&] { return inFrame<QWidget>(name) != nullptr; });
    }
    // Any kind but "drink" means the dishes. A missing id throws, because a fatal gtest assertion
    // cannot be used in a function that returns a value; the tests thus never go on with a made-up
    // item.
    const models::EditorItem& item(const char* kind, qint64 id)
    {
        for (const models::EditorItem& i : QString::fromLatin1(kind) == u"drink" ? s().data()->drinks : s().data()->items)
            if (i.id == id)
                return i;
        throw std::runtime_error("no such item");
    }
    MenuEditorState& s() { return *screen->state(); }
    // Looked up by id afresh at each call, so a test sees the flags as they are after a change or
    // a reload.
    const models::EditorCategory& category(qint64 id)
    {
        for (const models::EditorCategory& c : s().data()->categories)
            if (c.id == id)
                return c;
        throw std::runtime_error("no such category");
    }
    // Read from the header's chips as they are now: an empty list means that no tabs are offered,
    // as on the failure page.
    QStringList chipLabels()
    {
        QStringList out;
        for (TabChip* chip : screen->header()->chips())
            out << chip->data().label;
        return out;
    }
};

TEST_F(MenuEditorTest, TheKitchenLandsOnDishesWithoutTheBarSwitchAndTheBarOnDrinks)
{
    // The screen is asked for drinks on purpose, the tab the kitchen may not edit, so that the
    // correction has something to do.
    open(kKitchen, true);
    EXPECT_EQ(s().tab(), Tab::Dishes); // may not edit drinks
    EXPECT_EQ(chipLabels(), QStringList({"Dishes", "Categories"}));
    EXPECT_FALSE(s().showBarSwitch());
}

TEST_F(MenuEditorTest, TheBarOpenedFromDishesLandsOnDrinks)
{
    // The mirror case: dishes are asked for by a user who may edit drinks alone, so the screen
    // must move over to Drinks.
    open(kBar, false);
    EXPECT_EQ(s().tab(), Tab::Drinks);
    EXPECT_EQ(chipLabels(), QStringList({"Drinks", "Categories"}));
    EXPECT_TRUE(s().showBarSwitch());
}

TEST_F(MenuEditorTest, CountsIncludeWhatIsOffAndTheSearchStaysAcrossTabs)
{
    open(kOwner);
    const QList<TabChip*> chips = screen->header()->chips();
    // The chips are indexed below in the order dishes, drinks, categories, so their number is
    // asserted first.
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips[0]->data().count, 10);
    EXPECT_EQ(chips[1]->data().count, 6);
    EXPECT_EQ(chips[2]->data().count, 5);
    // The typed "Wine" is held in lower case as the search. No dish matches it, hence no sections
    // at all, not sections left empty.
    screen->searchField()->setText(QStringLiteral("Wine"));
    EXPECT_TRUE(s().sections().isEmpty());
    // Changing the tab keeps the search: the same word now filters the drinks and leaves one
    // section.
    chips[1]->click();
    EXPECT_EQ(s().search(), "wine");
    ASSERT_EQ(s().sections().size(), 1);
    // The dishes of a category are counted without regard to the search: "wine" matches no dish,
    // yet category 42 still has three.
    EXPECT_EQ(s().dishCount(42), 3);
    screen->header()->chips().at(2)->click();
    // The categories are not searched, so the field is hidden there. isVisibleTo asks about the
    // field within the screen and does not depend on the window itself being shown.
    EXPECT_FALSE(screen->searchField()->isVisibleTo(screen));
    ASSERT_TRUE(screen->grid());
}

TEST_F(MenuEditorTest, TwoFailingTapsLeaveTheFlagAsItWas)
{
    open(kOwner);
    // Both answers are scripted ahead and held back 500 ms of virtual time, so the second tap
    // surely comes while the first request is still unanswered.
    server.script(QStringLiteral("menu_toggle"), test::Answer::error(500, QStringLiteral("oops")).after(500));
    server.script(QStringLiteral("menu_toggle"), test::Answer::error(500, QStringLiteral("oops")).after(500));
    async::spawn(s().toggleItem(QStringLiteral("menu"), 101, false), QStringLiteral("tap"));
    // The second tap wishes the flag back on, the very value it returns to when the first request
    // fails.
    async::spawn(s().toggleItem(QStringLiteral("menu"), 101, true), QStringLiteral("tap"));
    // One request and one pending answer, though two taps were made: switches are sent one at a
    // time.
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("menu_toggle"), 1));
    ASSERT_TRUE(test::waitUntil([&] { return server.pendingAnswers() == 1; }));
    // The delay runs on the virtual clock, so the failure does not arrive until the test moves the
    // time forward.
    advance(500);
    ASSERT_TRUE(quiet());
    test::drainPosted();
    EXPECT_TRUE(s().data()->items[0].on);
    // A third tap shows that the failure left nothing stuck: the switch can be tried again, and
    // this one takes the second scripted failure.
    async::spawn(s().toggleItem(QStringLiteral("menu"), 101, false), QStringLiteral("tap"));
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("menu_toggle"), 2));
    ASSERT_TRUE(test::waitUntil([&] { return server.pendingAnswers() == 1; }));
    advance(500);
    ASSERT_TRUE(quiet());
    test::drainPosted();
    // Three taps, two requests: the tap that asked for the value already put back had nothing to
    // send.
    EXPECT_EQ(calls(QStringLiteral("menu_toggle")), 2);
    EXPECT_TRUE(s().data()->items[0].on);
    // The hotel's own row is looked at too. The scripted errors were given in its place, so it
    // must still be on, in step with the editor.
    EXPECT_TRUE(row("menu", 101)->on);
}

TEST_F(MenuEditorTest, ARefusedBarFlagIsPutBackAndToldOnce)
{
    open(kOwner);
    // The refusal comes as a JSON body with status "error", not as an HTTP error. It is used up by
    // one request, so the second setBar below reaches the sample hotel.
    server.script(QStringLiteral("cabinet"), test::Answer::json({{"status", "error"}, {"message", "No"}}));
    int told = 0;
    QObject::connect(&s(), &MenuEditorState::failed, [&](std::exception_ptr) { ++told; });
    async::spawn(s().setBar(41, true), QStringLiteral("bar"));
    // Read right after the spawn, before any event is handled: the flag is changed ahead of the
    // answer, which is why a refusal has something to put back.
    EXPECT_TRUE(category(41).bar);
    ASSERT_TRUE(quiet());
    test::drainPosted();
    // After the refusal the flag is back to what it was, and the signal counted above was sent
    // once.
    EXPECT_FALSE(category(41).bar);
    EXPECT_EQ(told, 1);
    async::spawn(s().setBar(41, true), QStringLiteral("bar"));
    ASSERT_TRUE(quiet());
    EXPECT_TRUE(hotel.menuCategories()[0].bar);
    // The last updateBar is the accepted one; the flag travels as a number, so true is sent as
    // statusId 1.
    EXPECT_EQ(ops("updateBar").back().body, R"({"op":"updateBar","id":41,"statusId":1})");
}

TEST_F(MenuEditorTest, CategoryOperationsReloadAfterTheyWentThrough)
{
    open(kOwner);
    // The spaces around the name are typed on purpose: the name comes back from the reload as
    // "Soups". Five categories become six, the new one last, and its id is taken from the loaded
    // data.
    async::spawn(s().addCategory(QStringLiteral("  Soups ")), QStringLiteral("add"));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(s().data()->categories.size(), 6);
    EXPECT_EQ(s().data()->categories.last().name, "Soups");
    const qint64 soups = s().data()->categories.last().id;
    // A name of nothing but spaces is dropped before the server is asked, so no edit-category is
    // recorded.
    async::spawn(s().renameCategory(soups, QStringLiteral("   ")), QStringLiteral("blank"));
    ASSERT_TRUE(quiet());
    EXPECT_TRUE(ops("edit-category").empty());
    // An unchanged name, by contrast, is sent like any other; the single recorded request below is
    // this one.
    async::spawn(s().renameCategory(soups, QStringLiteral("Soups")), QStringLiteral("same"));
    ASSERT_TRUE(quiet());
    ASSERT_EQ(ops("edit-category").size(), 1u);
    // The id goes under the key "edit-category", the same word as the operation, and the new name
    // under "category". The id is put into the expected text because the server chose it.
    EXPECT_EQ(ops("edit-category")[0].body,
              QByteArray(R"({"op":"edit-category","edit-category":)") + QByteArray::number(soups) +
                  R"(,"category":"Soups"})");
    // Six categories less one gives five. Category 42 had three dishes; with the one that already
    // lacked a category they make the four of the last section.
    async::spawn(s().deleteCategory(42), QStringLiteral("delete"));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(s().data()->categories.size(), 5);
    // Its dishes now gather without a category.
    EXPECT_EQ(s().sections().last().items.size(), 4);
    // The kind picks the operation, and it matters: 106 is the id of a drink here and of a dish,
    // Tiramisu, in a later test.
    async::spawn(s().deleteItem(QStringLiteral("drink"), 106), QStringLiteral("delete drink"));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(s().data()->drinks.size(), 5);
    EXPECT_EQ(ops("delDrink")[0].body, R"({"op":"delDrink","id":106})");
}

TEST_F(MenuEditorTest, ARefusedOperationIsToldAndReloadsNothing)
{
    open(kOwner);
    // The count is taken before the operation, so that the check below is about a reload after it
    // and not about the first load.
    const int loads = calls(QStringLiteral("menu_editor"));
    server.script(QStringLiteral("cabinet"), test::Answer::json({{"status", "error"}, {"message", "In use"}}));
    async::spawn(s().deleteCategory(41), QStringLiteral("delete"));
    ASSERT_TRUE(quiet());
    test::drainPosted();
    EXPECT_EQ(calls(QStringLiteral("menu_editor")), loads);
    // The message of the server's refusal is shown as it came, not replaced by a text of the app.
    EXPECT_EQ(snackText(), "In use");
}

TEST_F(MenuEditorTest, AFirstLoadThatFailsShowsTheFailurePageAndItsRetryTheLists)
{
    // Scripted before the screen is opened, because opening it starts the first load. An empty
    // body leaves the status code as all there is to explain the failure.
    server.script(QStringLiteral("menu_editor"), test::Answer::empty(500));
    start(kOwner);
    EXPECT_FALSE(s().data());
    // With no data the screen's body is the failure page itself, not the grid.
    auto* failure = qobject_cast<EmptyState*>(screen->body());
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->title(), shelltest::englishText(QStringLiteral("load_failed")));
    EXPECT_EQ(failure->body(), shelltest::englishText(QStringLiteral("err_http_500")));
    // Nothing may be edited before the rights and lists are known, so there are neither tabs nor
    // an add button until the retry has worked.
    EXPECT_TRUE(chipLabels().isEmpty());
    EXPECT_EQ(screen->addButton(), nullptr);
    auto* retry = qobject_cast<QAbstractButton*>(failure->action());
    ASSERT_NE(retry, nullptr);
    // The scripted failure was used up by the first load, so this one is answered by the sample
    // hotel.
    retry->click();
    ASSERT_TRUE(quiet());
    test::drainPosted();
    ASSERT_TRUE(s().data());
    EXPECT_NE(screen->grid(), nullptr);
    EXPECT_EQ(chipLabels(), QStringList({"Dishes", "Drinks", "Categories"}));
    EXPECT_NE(screen->addButton(), nullptr);

    // A later failure keeps the lists, without a word.
    server.script(QStringLiteral("menu_editor"), test::Answer::error(500, QStringLiteral("server_error")));
    async::spawn(s().load(), QStringLiteral("reload"));
    ASSERT_TRUE(quiet());
    test::drainPosted();
    EXPECT_NE(screen->grid(), nullptr);
    // An empty snack text proves the silence: with lists still on show, a failed reload is not
    // told.
    EXPECT_EQ(snackText(), QString());
}

TEST_F(MenuEditorTest, TheRowSheetsOpenTheTranslationsOfTheirKind)
{
    open(kOwner);
    struct Case {
        const char* name;
        const char* kind; // "category" for a category
        qint64 id;
        const char* title;
        QStringList codes;
        bool descriptions;
    };
    // A category differs in two ways: its first entry is "rename", not "edit", and it has no
    // description to translate.
    const Case cases[] = {
        {"a dish", "menu", 101, "Eggs Benedict", {"edit", "tr", "del"}, true},
        {"a drink", "drink", 102, "Cappuccino", {"edit", "tr", "del"}, true},
        {"a category", "category", 41, "Breakfast", {"rename", "tr", "del"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString kind = QString::fromLatin1(c.kind);
        // The first category of the loaded data is the 41 of the table; dishes and drinks are
        // found by their id.
        if (kind == u"category")
            async::spawn(screen->categoryActions(s().data()->categories[0]), QStringLiteral("sheet"));
        else
            async::spawn(screen->itemActions(item(c.kind, c.id)), QStringLiteral("sheet"));
        ASSERT_TRUE(waitFrame(QStringLiteral("sheetTitle")));
        EXPECT_EQ(inFrame<QLabel>(QStringLiteral("sheetTitle"))->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(sheetCodes(), c.codes);
        inFrame(QStringLiteral("sheetAction_tr"))->click();
        // The page opens after the sheet has closed, so the top of the navigator is awaited. The
        // wait has also checked the type, which makes the static_cast below valid.
        ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<TranslationsPage*>(nav->top()) != nullptr; }));
        auto* page = static_cast<TranslationsPage*>(nav->top());
        EXPECT_EQ(page->state()->type(), kind);
        EXPECT_EQ(page->state()->id(), c.id);
        EXPECT_EQ(page->showsDescriptions(), c.descriptions);
        // The texts have a load of their own; the title is read once they are there.
        ASSERT_TRUE(test::waitUntil([&] { return page->state()->hasTexts(); }));
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("translationsTitle"))->text(), QString::fromUtf8(c.title));
        page->requestBack();
        // The screen must be on top again before the next case opens its sheet, or that sheet
        // would come up while the old page is still leaving.
        ASSERT_TRUE(test::waitUntil([&] { return nav->top() == screen; }));
    }
    // Nothing is loaded again after the translations.
    ASSERT_TRUE(quiet());
    EXPECT_EQ(calls(QStringLiteral("menu_editor")), 1);
}

TEST_F(MenuEditorTest, TheRowSheetsAskBeforeADeleteAndOpenTheEditor)
{
    open(kOwner);
    // A category with dishes: the question names how many; cancelled, nothing goes.
    async::spawn(screen->categoryActions(s().data()->categories[1]), QStringLiteral("sheet")); // Mains
    ASSERT_TRUE(waitFrame(QStringLiteral("sheetAction_del")));
    inFrame(QStringLiteral("sheetAction_del"))->click();
    ASSERT_TRUE(waitFrame(QStringLiteral("confirmDialog")));
    // The number is the same three dishes that the category counts, passed to the text as "n".
    EXPECT_EQ(inFrame<QLabel>(QStringLiteral("confirmBody"))->text(),
              L10n::of(screen).t(QStringLiteral("category_delete_items"), {{QStringLiteral("n"), QStringLiteral("3")}}));
    inFrame(QStringLiteral("confirmCancel"))->click();
    ASSERT_TRUE(quiet());
    test::drainPosted();
    // Waiting for quiet first matters: a request still on its way would otherwise go unnoticed by
    // this check.
    EXPECT_TRUE(ops("delCategory").empty());

    // A dish, confirmed: deleted and the lists loaded again without it.
    const qsizetype dishes = s().data()->items.size();
    async::spawn(screen->itemActions(item("menu", 106)), QStringLiteral("sheet"));
    ASSERT_TRUE(waitFrame(QStringLiteral("sheetAction_del")));
    inFrame(QStringLiteral("sheetAction_del"))->click();
    ASSERT_TRUE(waitFrame(QStringLiteral("confirmDialog")));
    // A dish has nothing under it to count, so the question shows its name.
    EXPECT_EQ(inFrame<QLabel>(QStringLiteral("confirmBody"))->text(), QStringLiteral("Tiramisu"));
    inFrame(QStringLiteral("confirmOk"))->click();
    // The first load was one call, so a second tells that the reload after the delete has been
    // asked for; quiet() then waits until it has been answered.
    ASSERT_TRUE(test::waitUntil([&] { return calls(QStringLiteral("menu_editor")) == 2; }));
    ASSERT_TRUE(quiet());
    test::drainPosted();
    ASSERT_EQ(ops("delMenu").size(), 1u);
    EXPECT_EQ(ops("delMenu")[0].body, R"({"op":"delMenu","id":106})");
    EXPECT_EQ(s().data()->items.size(), dishes - 1);
    // Gone from the hotel as well, not just from the loaded lists.
    EXPECT_EQ(row("menu", 106), nullptr);

    // Edit opens the dish's editor.
    async::spawn(screen->itemActions(item("menu", 101)), QStringLiteral("sheet"));
    ASSERT_TRUE(waitFrame(QStringLiteral("sheetAction_edit")));
    inFrame(QStringLiteral("sheetAction_edit"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<MenuItemEditPage*>(nav->top()) != nullptr; }));
    auto* editor = static_cast<MenuItemEditPage*>(nav->top());
    // The item is optional, as a new dish has none, so it is asserted before its id is read.
    ASSERT_TRUE(editor->state()->item());
    EXPECT_EQ(editor->state()->item()->id, 101);
    EXPECT_FALSE(editor->state()->drinks());
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Eggs Benedict"));
}

// The grid rebinds cards in place as the lists change: a screen reader's
// Press on a row opens the sheet of the dish, drink or category the row
// shows there and then, as a click does, not a moment later, when the row
// may show another. The row's switch stays a control of its own inside
// it, and asks.
TEST_F(MenuEditorTest, AScreenReadersPressOpensTheRecordTheRowShowsAtOnceAndItsSwitchStaysReachable)
{
    open(kOwner);
    const L10n texts = L10n::of(screen);
    struct Case {
        const char* name;
        int tab; // its chip
        const char* card;
        const char* switchName;
        // A function and not a stored value: it reads the flag anew, before and after the switch
        // is used.
        std::function<bool()> on;
        const char* onKey; // the switch's name when on
        const char* offKey;
        const char* title;
    };
    const Case cases[] = {
        {"a dish", 0, "menuEditorItem", "menuEditorItemSwitch", [&] { return item("menu", 101).on; }, "available",
         "unavailable", "Eggs Benedict"},
        {"a drink", 1, "menuEditorItem", "menuEditorItemSwitch", [&] { return item("drink", 102).on; }, "available",
         "unavailable", "Cappuccino"},
        {"a category", 2, "menuEditorCategory", "menuEditorCategorySwitch", [&] { return category(41).on; },
         "category_on", "category_off", "Breakfast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tab is changed by its chip, and the posted events are handled before cards are
        // looked for, so that the grid shows the new list.
        screen->header()->chips().at(c.tab)->click();
        test::drainPosted();
        // The row on show that bears the title, and its switch.
        const QString title = QString::fromUtf8(c.title);
        QAbstractButton* row = nullptr;
        ui::Switch* toggle = nullptr;
        // Cards are reused and some may be hidden, so a row is chosen by being visible and by its
        // name. It is reset first, so a search without a match leaves null and not the row found
        // before.
        const auto find = [&] {
            row = nullptr;
            for (QWidget* card : screen->grid()->findChildren<QWidget*>(QString::fromLatin1(c.card))) {
                // Direct children alone are looked at, so a button deeper in the card is not taken
                // for the row.
                auto* r = card->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
                if (card->isVisibleTo(screen) && r && r->accessibleName() == title) {
                    row = r;
                    toggle = card->findChild<ui::Switch*>(QString::fromLatin1(c.switchName));
                }
            }
        };
        find();
        ASSERT_NE(row, nullptr);
        ASSERT_NE(toggle, nullptr);
        EXPECT_TRUE(test::readsAsButton(row, title, {toggle}));
        // What the row shows is told by its name and description.
        QStringList shown;
        for (const TextView* t : row->findChildren<TextView*>())
            if (t->isVisibleTo(row))
                shown << t->text();
        // Exactly two texts are on show, first the one told as the name, then the one told as the
        // description: nothing visible is left out for a listener.
        EXPECT_EQ(shown, QStringList({row->accessibleName(), row->accessibleDescription()}));

        const bool on = c.on();
        // The switch's name joins its state and the title, such as the text of "available"
        // followed by ", Eggs Benedict", so that the switches of many rows can be told apart.
        EXPECT_TRUE(test::readsAsSwitch(toggle, texts.t(QString::fromLatin1(on ? c.onKey : c.offKey)) + QStringLiteral(", ") + title, on));
        ASSERT_TRUE(test::takeAccessibleAction(toggle, QAccessibleActionInterface::toggleAction()));
        ASSERT_TRUE(quiet());
        test::drainPosted();
        EXPECT_EQ(c.on(), !on) << "the switch's Toggle asks the editor";

        // The change may have rebound the cards, so the row is searched for again before it is
        // pressed.
        find();
        ASSERT_NE(row, nullptr);
        // No waiting and no event handling between the Press and the next line: the sheet has to
        // be there when the action returns.
        ASSERT_TRUE(test::takeAccessibleAction(row, QAccessibleActionInterface::pressAction()));
        auto* sheetTitle = inFrame<QLabel>(QStringLiteral("sheetTitle"));
        ASSERT_NE(sheetTitle, nullptr) << "opened by the Press itself";
        EXPECT_EQ(sheetTitle->text(), title);
        // Closed before the next case, which would otherwise find this sheet's title in its place.
        openFrame()->dismiss();
        ASSERT_TRUE(quiet());
        test::drainPosted();
    }
}

// A photo that cannot be had leaves the plain quiet box: no broken picture.
TEST_F(MenuEditorTest, AThumbnailThatFailsShowsThePlainBox)
{
    // The image store and the image source are shared by the whole program, so they are pointed at
    // this test's session here and released by the guard below.
    images::appImages().setApi(&state->api());
    ui::setImageSource(&images::appImageSource());
    // Put back however the test ends: the next test's session is another.
    const auto restore = qScopeGuard([] {
        ui::setImageSource(nullptr);
        images::appImages().setApi(nullptr);
    });
    // Set before the screen opens, as the first load is what carries the path to the editor.
    row("menu", 101)->images = {QStringLiteral("/storage/menu/12/missing.png")};
    open(kOwner);
    menu_parts::Thumb* thumb = nullptr;
    for (menu_parts::Thumb* t : screen->findChildren<menu_parts::Thumb*>())
        if (t->path() == QStringLiteral("/storage/menu/12/missing.png"))
            thumb = t;
    // Asserted first: without a thumbnail for that path the checks below would have nothing to
    // look at.
    ASSERT_NE(thumb, nullptr);
    // The load fails over real HTTP, so its end is awaited; before that, an absent picture would
    // prove nothing.
    EXPECT_TRUE(test::waitUntil([&] { return thumb->failed(); }));
    EXPECT_FALSE(thumb->showsImage());
    EXPECT_FALSE(thumb->showsGlyph());
}

// A dish's line starts with its price ("15 EUR · 320 g · ..."): in Arabic the
// Latin currency must not turn the whole line left to right.
TEST_F(MenuEditorTest, ADishLineReadsInTheLanguagesDirectionThoughItStartsWithThePrice)
{
    // The language is set before the screen is built, so its lines are composed in Arabic from the
    // start.
    setLook(QStringLiteral("ar"), theme::Brightness::Light);
    open(kOwner);
    int lines = 0;
    for (const TextView* view : screen->findChildren<TextView*>()) {
        const QString text = view->text();
        // A dish's line is known by having both the currency and the middle dot (U+00B7);
        // captions, names and other texts are passed over.
        if (!text.contains(QStringLiteral("EUR")) || !text.contains(QChar(0x00B7)))
            continue;
        ++lines;
        // Qt judges by the first strongly directed character. Digits have no strong direction, so
        // in "15 EUR" the Latin E would decide for left to right unless something before it
        // settles the direction.
        EXPECT_TRUE(text.isRightToLeft()) << text.toStdString();
    }
    // Without this the test would pass when no line matched the filter.
    EXPECT_GT(lines, 0);
}

// A category switched off on its tab, and back to the dishes: the grid is
// laid out with the cards the categories had, its captions built anew. A
// screen reader reads it as it is drawn all the same, each caption before
// its dishes; and the drinks after it.
TEST_F(MenuEditorTest, AfterACategoryIsSwitchedOffTheDishesReadAsTheyAreDrawn)
{
    open(kOwner);
    // A tall window, so that more of the cards and captions are laid out and can be read.
    nav->window()->resize(1000, 1400);
    test::drainPosted();
    const QList<TabChip*> chips = screen->header()->chips();
    ASSERT_EQ(chipLabels(), QStringList({"Dishes", "Drinks", "Categories"}));
    chips[2]->click();
    test::drainPosted();
    ui::Switch* breakfast = nullptr;
    for (QWidget* card : screen->grid()->findChildren<QWidget*>(QStringLiteral("menuEditorCategory"))) {
        auto* row = card->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
        // The switch belongs to the card, while the title is the accessible name of the row beside
        // it; the card ties the two together.
        if (card->isVisibleTo(screen) && row && row->accessibleName() == "Breakfast")
            breakfast = card->findChild<ui::Switch*>(QStringLiteral("menuEditorCategorySwitch"));
    }
    ASSERT_TRUE(breakfast);
    breakfast->click();
    ASSERT_TRUE(quiet());
    test::drainPosted();
    // Makes sure the switch has gone through, since the return to the dishes after that change is
    // the case under test.
    ASSERT_FALSE(category(41).on);

    QWidget* grid = screen->grid()->list()->viewport();
    // Dishes first, straight after the categories, then drinks after the dishes: both take over
    // cards that another tab has left.
    for (TabChip* chip : {chips[0], chips[1]}) {
        SCOPED_TRACE(chip->data().label.toStdString());
        chip->click();
        test::drainPosted();
        EXPECT_TRUE(test::readsAsDrawn(grid, 2));
        const QStringList listed = listedNames(s());
        // A floor for the list, so that two empty or nearly empty readings do not count as equal.
        ASSERT_GE(listed.size(), 6);
        // What is read aloud is compared with what the state lists, captions included. Joined into
        // one string, a wrong order shows at a glance in the failure.
        EXPECT_EQ(readNames(grid, listed).join(u", "), listed.join(u", "));
    }
}

} // namespace
} // namespace menutest
