// The live menu: its rules over a menu (roles, grouping, the price dialog's
// input) and its changes against the sample hotel: one switch request per
// item, and refusals that put back only what they changed.
#include "menu_fixture.h"

#include "base/async.h"
#include "l10n/format.h"
#include "state/menu/menu_screen_state.h"
#include "ui/screens/menu/menu_screen.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/forms.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/text_view.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace menutest {
namespace {

using Section = MenuScreenState::Section;

// The parse result is dereferenced unchecked, so the text handed in must be valid JSON.
models::MenuData menuOf(const char* json) { return models::MenuData::fromJson(*models::parseJson(json)); }

TEST(MenuLive, GroupsDishesAsGuestsSeeThem)
{
    // Each odd case has its own row: Bread has category 0, which means none, Secret names a
    // category 9 that the list lacks, and Soups is off. The categories come with id 5 before id 2,
    // so an order by id would show up as a failure.
    const models::MenuData menu = menuOf(R"({
        "categories": [{"id": 5, "name": "Mains", "on": true}, {"id": 2, "name": "Soups", "on": false}],
        "items": [{"id": 1, "category": 2, "name": "Borscht"}, {"id": 2, "category": 0, "name": "Bread"},
                  {"id": 3, "category": 5, "name": "Steak", "description": "Grilled"},
                  {"id": 4, "category": 9, "name": "Secret"}, {"id": 5, "category": 2, "name": "Minestrone"}],
        "drinks": [{"id": 1, "kind": "drink", "name": "Tea"}, {"id": 2, "kind": "drink", "name": "Beer"}]})");
    struct Case {
        const char* name;
        bool drinks;
        const char* search;
        // The numbers in a section's last list are positions in the items or drinks, not ids:
        // Soups expects {0, 4}, which are Borscht (id 1) and Minestrone (id 5). The leading flag
        // is true for the grouped view and false for a flat list.
        QList<Section> sections;
    };
    const Case cases[] = {
        {"categories in list order, then none; an unknown category is left out", false, "",
         {{true, 5, "Mains", true, {2}}, {true, 2, "Soups", false, {0, 4}}, {true, 0, "", true, {1}}}},
        {"a search finds the dish of the unknown category", false, "secr", {{false, 0, "", true, {3}}}},
        {"a search reads descriptions", false, "grill", {{false, 0, "", true, {2}}}},
        {"drinks are one list", true, "", {{false, 0, "", true, {0, 1}}}},
        {"nothing found", true, "wine", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuScreenState::groupItems(menu, c.drinks, QString::fromLatin1(c.search)), c.sections);
    }
}

TEST(MenuLive, ThePriceDialogReadsPlainDecimals)
{
    struct Case {
        const char* text;
        // An empty optional means the text is refused, which is different from a price of zero.
        std::optional<double> price;
    };
    // A comma is a decimal separator and never a thousands mark, so "1,000.50" counts as two
    // separators and is refused just as "1.2.3" is. Digits may be missing on one side of the
    // separator but not on both.
    const Case cases[] = {
        {"12,5", 12.5}, {"12.5", 12.5}, {"12", 12.0}, {".5", 0.5}, {"12.", 12.0},   {" 7 ", 7.0},
        {"1,000.50", std::nullopt}, {"1.2.3", std::nullopt}, {"", std::nullopt}, {",", std::nullopt},
    };
    // The prices are compared exactly. That holds because values such as 12.5 and 0.5 have an
    // exact binary form; a case such as 0.1 would depend on how the parser rounds.
    for (const Case& c : cases)
        EXPECT_EQ(MenuScreenState::parsePriceInput(QString::fromLatin1(c.text)), c.price) << c.text;
}

class MenuLiveTest : public menutest::MenuTest {
protected:
    // Null until open() has run; s(), dish(), drink(), chipCount() and cardSwitch() all go through
    // it.
    MenuScreen* screen = nullptr;

    // Signs in first, so that the screen is built with the staff member already in place, then
    // waits for the first load. Whatever the load should meet, such as scripted answers or erased
    // rows, must be set up before this call. A failed ASSERT in here ends open() alone, not the
    // test that called it.
    void open(int staffId, QSize size = {1000, 800})
    {
        signInAs(staffId);
        screen = new MenuScreen(*state);
        show(screen, size);
        ASSERT_TRUE(quiet());
        test::drainPosted();
    }
    MenuScreenState& s() { return *screen->state(); }
    // Returns a reference into the menu the state holds, so it shows later changes to that record
    // and must not outlive the menu. Take a copy where a test needs the values of one moment. An
    // unknown id throws, which fails the test instead of returning a stray record.
    const models::MenuItem& dish(qint64 id)
    {
        for (const models::MenuItem& i : s().menu()->items)
            if (i.id == id)
                return i;
        throw std::runtime_error("no such dish");
    }
    // Drinks are looked up apart from dishes because the two share ids: 101 is both a dish and a
    // drink.
    const models::MenuItem& drink(qint64 id)
    {
        for (const models::MenuItem& i : s().menu()->drinks)
            if (i.id == id)
                return i;
        throw std::runtime_error("no such drink");
    }
    std::optional<int> chipCount(int i) { return screen->header()->chips().at(i)->data().count; }
    // The switch of the card on show that bears a name.
    ui::Switch* cardSwitch(const QString& name) const
    {
        // Searched afresh on each call, since cards are rebound in place and a switch kept from
        // earlier may by now belong to another dish. Null when no visible card bears the name.
        for (QWidget* card : screen->grid()->findChildren<QWidget*>(QStringLiteral("menuItemCard"))) {
            // Hidden cards can stay in the grid with an old name, so they are passed over.
            // isVisibleTo asks about the card relative to the screen and does not need the window
            // itself to be on show.
            if (!card->isVisibleTo(screen))
                continue;
            for (const TextView* t : card->findChildren<TextView*>())
                if (t->text() == name)
                    return card->findChild<ui::Switch*>(QStringLiteral("menuItemSwitch"));
        }
        return nullptr;
    }
};

struct RoleCase {
    int staff;
    bool chips;
    bool editor;
    bool categorySwitches;
    // Whether the screen opens on the drinks; for a role without chips this is also the list it
    // stays with.
    bool drinks;
};

// WithParamInterface adds GetParam() without bringing in a second test base class beside the
// fixture's own.
class MenuRoles : public MenuLiveTest, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(MenuRoles, DecideWhatShows)
{
    const RoleCase& c = GetParam();
    open(c.staff);
    EXPECT_EQ(s().showChips(), c.chips);
    EXPECT_EQ(screen->header()->chips().size(), c.chips ? 2 : 0);
    EXPECT_EQ(s().showEditorButton(), c.editor);
    // Looks for the widget itself: a button that was built but hidden would count as present.
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("menuEditorButton")) != nullptr, c.editor);
    EXPECT_EQ(s().showCategorySwitches(), c.categorySwitches);
    EXPECT_EQ(s().drinks(), c.drinks);
}

// The owner and reception get both tabs and the category switches. The kitchen and the bar get one
// list each, dishes and drinks, so they have no chips to choose between.
INSTANTIATE_TEST_SUITE_P(Staff, MenuRoles,
                         ::testing::Values(RoleCase{kOwner, true, true, true, false},
                                           RoleCase{kReception, true, true, true, false},
                                           RoleCase{kKitchen, false, true, false, false},
                                           RoleCase{kBar, false, true, false, true}));

TEST_F(MenuLiveTest, OwnerSeesCountsOfWhatIsOnAndSwitchesTabsKeepingTheSearch)
{
    open(kOwner);
    ASSERT_TRUE(s().menu());
    EXPECT_EQ(chipCount(0), 9); // ten dishes, one off
    EXPECT_EQ(chipCount(1), 5); // six drinks, one off
    // The padding and capitals are there on purpose: the state is expected to hold the search
    // trimmed and in lower case.
    screen->searchField()->setText(QStringLiteral("  ESPRESSO "));
    EXPECT_EQ(s().search(), "espresso");
    // No dish matches, so the sections are empty until the tab changes. The hit that follows under
    // drinks proves the search was carried over and applied again.
    EXPECT_TRUE(s().sections().isEmpty());
    screen->header()->chips().at(1)->click();
    EXPECT_TRUE(s().drinks());
    EXPECT_EQ(s().search(), "espresso");
    ASSERT_EQ(s().sections().size(), 1);
    // A section holds positions into shownItems(), hence the lookup in two steps.
    EXPECT_EQ(s().shownItems()[s().sections()[0].items[0]].name, "Espresso");
}

TEST_F(MenuLiveTest, AKitchenWithoutDishesLandsOnTheDrinks)
{
    // The rows go before open(), because the menu is loaded there. With dishes present the kitchen
    // starts on them, as the role cases show.
    std::erase_if(hotel.menuItems(), [](const sample::MenuItemRow& r) { return r.kind == QLatin1String("menu"); });
    open(kKitchen);
    EXPECT_TRUE(s().drinks());
    EXPECT_FALSE(s().showChips());
}

TEST_F(MenuLiveTest, AFailedFirstLoadOffersRetry)
{
    // One scripted failure covers the first load only; the retry below is answered from the sample
    // hotel.
    server.script(QStringLiteral("menu"), test::Answer::error(500, QStringLiteral("oops")));
    open(kOwner);
    EXPECT_FALSE(s().menu());
    EXPECT_TRUE(s().error());
    // Found by type alone, so this relies on the retry button being the first push button in the
    // body.
    auto* retry = screen->body()->findChild<QPushButton*>();
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(quiet());
    EXPECT_TRUE(s().menu());
    EXPECT_FALSE(s().error());
    EXPECT_TRUE(screen->grid());
}

TEST_F(MenuLiveTest, AnOffCategoryIsDimmedOnlyInTheGroupedView)
{
    open(kOwner);
    const models::MenuItem& late = dish(109); // in the category that is off
    EXPECT_TRUE(s().categoryDims(late));
    EXPECT_FALSE(s().categoryDims(dish(103)));
    // A search gives a flat list without captions, so the dish is no longer dimmed although its
    // category is still off.
    s().setSearch(QStringLiteral("burger"));
    EXPECT_FALSE(s().categoryDims(dish(109)));
}

TEST_F(MenuLiveTest, TwoQuickTapsSendOneRequestAndADishDoesNotBlockADrink)
{
    open(kOwner);
    // Two answers for three toggles, since the second tap on the dish must send nothing. The delay
    // keeps both requests in flight until the test's clock is advanced.
    server.script(QStringLiteral("menu_toggle"), test::Answer::json({{"ok", true}}).after(1000));
    server.script(QStringLiteral("menu_toggle"), test::Answer::json({{"ok", true}}).after(1000));
    const models::MenuItem soup = dish(101);
    async::spawn(s().toggle(soup, false), QStringLiteral("test"));
    async::spawn(s().toggle(dish(101), true), QStringLiteral("test"));
    // The drink of the same id is another target.
    async::spawn(s().toggle(drink(101), false), QStringLiteral("test"));
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("menu_toggle"), 2));
    // A request can arrive before its answer is queued. Both answers must be waiting before the
    // clock moves, or the delay of a late one would not be used up by advance().
    ASSERT_TRUE(test::waitUntil([&] { return server.pendingAnswers() == 2; }));
    // The change shows before any answer is in, and the ignored second tap, which asked for true,
    // has not turned it back.
    EXPECT_FALSE(dish(101).on);
    EXPECT_TRUE(s().switchBusy(dish(101)));
    advance(1000);
    ASSERT_TRUE(quiet());
    EXPECT_EQ(calls(QStringLiteral("menu_toggle")), 2);
    // Scripted answers stand in for the model: the hotel's rows are not asked.
    EXPECT_FALSE(drink(101).on);
    EXPECT_FALSE(s().switchBusy(dish(101)));
    const auto bodies = server.requestsFor(QStringLiteral("menu_toggle"));
    // The body is compared as text, so the order of the keys matters too.
    EXPECT_EQ(bodies[0].body, R"({"kind":"menu","id":101,"on":false})");
}

TEST_F(MenuLiveTest, ACardSwitchShowsWhatItsDishHoldsThroughTwoQuickTapsAndTheAnswer)
{
    open(kOwner);
    struct Case {
        const char* name;
        qint64 id;
        QString dish;
        test::Answer answer;
        bool after; // what the switch shows once the answer is in
    };
    const Case cases[] = {
        {"taken", 101, QStringLiteral("Eggs Benedict"), test::Answer::json({{"ok", true}}).after(1000), false},
        {"refused", 103, QStringLiteral("Club sandwich"), test::Answer::error(500, QStringLiteral("oops")).after(1000),
         true},
    };
    // calls() counts over the whole test, so the expected number grows by one per case: 1 after
    // the taken tap, 2 after the refused one.
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.script(QStringLiteral("menu_toggle"), c.answer);
        ASSERT_TRUE(cardSwitch(c.dish));
        ASSERT_TRUE(cardSwitch(c.dish)->isOn());
        // A real mouse click runs the switch's own handling, which is what could leave the widget
        // out of step with the record.
        QTest::mouseClick(cardSwitch(c.dish), Qt::LeftButton);
        test::drainPosted();
        EXPECT_FALSE(cardSwitch(c.dish)->isOn()) << "an accepted tap shows at once";
        // The second tap comes while the first is on its way: the state
        // ignores it, and the switch keeps the value the record holds.
        QTest::mouseClick(cardSwitch(c.dish), Qt::LeftButton);
        test::drainPosted();
        EXPECT_FALSE(cardSwitch(c.dish)->isOn());
        EXPECT_FALSE(dish(c.id).on);
        ASSERT_TRUE(test::waitUntil([&] { return server.pendingAnswers() == 1; }));
        advance(1000);
        ASSERT_TRUE(quiet());
        test::drainPosted();
        EXPECT_EQ(calls(QStringLiteral("menu_toggle")), ++sent);
        EXPECT_EQ(dish(c.id).on, c.after);
        EXPECT_EQ(cardSwitch(c.dish)->isOn(), c.after);
    }
    EXPECT_TRUE(snackIsError()) << "the refusal is told";
}

TEST_F(MenuLiveTest, AFailedPriceKeepsASwitchThatWentThrough)
{
    open(kOwner);
    // A copy, not a reference: it keeps on as true while the record below is switched off.
    const models::MenuItem asOpened = dish(103); // as the price dialog saw it
    async::spawn(s().toggle(dish(103), false), QStringLiteral("test"));
    ASSERT_TRUE(quiet());
    EXPECT_FALSE(row("menu", 103)->on);
    server.script(QStringLiteral("menu_price"), test::Answer::error(400, QStringLiteral("bad_request")));
    async::spawn(s().setPrice(asOpened, 16.0), QStringLiteral("test"));
    ASSERT_TRUE(quiet());
    test::drainPosted();
    // The refused 16 goes back to 14.5, and only the price does. Restoring the whole record from
    // the copy would also turn the dish on again, which the next check rules out.
    EXPECT_EQ(dish(103).price, 14.5);
    EXPECT_FALSE(dish(103).on);
    EXPECT_FALSE(snackText().isEmpty());
}

TEST_F(MenuLiveTest, ARefusedCategorySwitchLeavesAnotherRowsSuccess)
{
    open(kOwner);
    // The script serves the first toggle, the category's. The dish's toggle after it is answered
    // by the sample hotel at once, so the later request finishes first.
    server.script(QStringLiteral("menu_toggle"), test::Answer::error(403, QStringLiteral("forbidden")).after(1000));
    async::spawn(s().toggleCategory(42, false), QStringLiteral("test"));
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("menu_toggle"), 1));
    EXPECT_FALSE(s().menu()->categories[1].on);
    async::spawn(s().toggle(dish(102), false), QStringLiteral("test"));
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("menu_toggle"), 2));
    // One answer left means the dish's success is in while the category's refusal is still held
    // back.
    ASSERT_TRUE(test::waitUntil([&] { return server.pendingAnswers() == 1; }));
    advance(1000);
    ASSERT_TRUE(quiet());
    test::drainPosted();
    // The refusal puts back the category alone. Restoring a menu saved before the request would
    // also undo the dish that was switched off meanwhile.
    EXPECT_TRUE(s().menu()->categories[1].on);
    EXPECT_FALSE(dish(102).on);
    EXPECT_FALSE(row("menu", 102)->on);
}

TEST_F(MenuLiveTest, PricesThatSendNothing)
{
    open(kOwner);
    // The dish already costs 15, so there is nothing to send.
    async::spawn(s().setPrice(dish(101), 15.0), QStringLiteral("same"));
    async::spawn(s().setPrice(dish(101), -1.0), QStringLiteral("negative"));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(calls(QStringLiteral("menu_price")), 0);
    async::spawn(s().setPrice(dish(101), 12.5), QStringLiteral("new"));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(row("menu", 101)->price, 12.5);
    EXPECT_EQ(server.requestsFor(QStringLiteral("menu_price"))[0].body, R"({"kind":"menu","id":101,"price":12.5})");
}

TEST_F(MenuLiveTest, TheCardSwitchAndTheCategorySwitchSend)
{
    open(kOwner);
    ASSERT_TRUE(screen->grid());
    auto* card = screen->grid()->findChild<ui::Switch*>(QStringLiteral("menuItemSwitch"));
    ASSERT_TRUE(card);
    card->click();
    test::drainPosted();
    ASSERT_TRUE(quiet());
    EXPECT_EQ(calls(QStringLiteral("menu_toggle")), 1);
    ui::Switch* header = nullptr;
    // Only a visible switch that is on will do, because the check at the end expects the click to
    // send false. With several such switches the last one is taken.
    for (ui::Switch* sw : screen->grid()->findChildren<ui::Switch*>(QStringLiteral("menuCategorySwitch")))
        if (sw->isVisibleTo(screen) && sw->isChecked())
            header = sw;
    ASSERT_TRUE(header);
    header->click();
    test::drainPosted();
    ASSERT_TRUE(quiet());
    EXPECT_EQ(calls(QStringLiteral("menu_toggle")), 2);
    const auto sent = server.requestsFor(QStringLiteral("menu_toggle"))[1].json();
    EXPECT_EQ(sent["kind"], "category");
    EXPECT_EQ(sent["on"], false);
}

// The grid rebinds cards in place as the menu changes: a screen reader's
// Press on a card's price asks for the price of the dish or drink the card
// shows there and then, as a click does, not a moment later, when the card
// may show another.
TEST_F(MenuLiveTest, AScreenReadersPressOnAPriceAsksForThePriceOfWhatTheCardShowsAtOnce)
{
    open(kOwner);
    struct Case {
        const char* name;
        int tab; // its chip
        // A function, so that the record is looked up after the tab has changed. The lambdas spell
        // out their reference return type; without it they would return a copy, and the reference
        // would be left pointing at a temporary.
        std::function<const models::MenuItem&()> shown;
    };
    const Case cases[] = {
        {"a dish", 0, [&]() -> const models::MenuItem& { return dish(101); }},
        {"a drink", 1, [&]() -> const models::MenuItem& { return drink(102); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen->header()->chips().at(c.tab)->click();
        test::drainPosted();
        const models::MenuItem& item = c.shown();
        QAbstractButton* price = nullptr;
        for (QWidget* card : screen->grid()->findChildren<QWidget*>(QStringLiteral("menuItemCard"))) {
            if (!card->isVisibleTo(screen))
                continue;
            for (const TextView* t : card->findChildren<TextView*>())
                if (t->text() == item.name)
                    price = card->findChild<QAbstractButton*>(QStringLiteral("menuPrice"));
        }
        ASSERT_NE(price, nullptr);
        EXPECT_TRUE(test::readsAsButton(price, format::money(item.price, s().menu()->currency)));
        ASSERT_TRUE(test::takeAccessibleAction(price, QAccessibleActionInterface::pressAction()));
        // No events are drained between the Press and this check, so a dialog opened by a posted
        // call would not be there yet.
        ASSERT_NE(openFrame(), nullptr) << "asked by the Press itself";
        auto* title = openFrame()->findChild<QLabel*>(QStringLiteral("askTextTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), item.name);
        auto* field = openFrame()->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), forms::priceText(item.price));
        // Closed before the next case, so that openFrame() there can only find the dialog of its
        // own Press.
        openFrame()->dismiss();
        ASSERT_TRUE(quiet());
        test::drainPosted();
    }
}

// The drinks are laid out in the rows the dishes had, each taken for another
// place: a screen reader reads them as they are drawn all the same, row
// after row.
TEST_F(MenuLiveTest, TheDrinksTabReadsAsItIsDrawn)
{
    // Taller than the default 800, as the names read from the viewport are compared with the tab's
    // whole list.
    open(kOwner, {1000, 1400});
    screen->header()->chips().at(1)->click();
    test::drainPosted();
    ASSERT_TRUE(s().drinks());
    QWidget* grid = screen->grid()->list()->viewport();
    EXPECT_TRUE(test::readsAsDrawn(grid, 2));
    const QStringList listed = listedNames(s());
    // All six drinks are listed, including the one that is off, while the chip counts only the
    // five that are on.
    ASSERT_EQ(listed.size(), 6);
    // Joined into one string, so that a failure prints both orders side by side.
    EXPECT_EQ(readNames(grid, listed).join(u", "), listed.join(u", "));
}

// A category switched off at its caption: the captions are built anew, the
// rows of dishes rebound in place. Each caption is still read before its
// dishes.
TEST_F(MenuLiveTest, ACategorySwitchedOffReadsAsItIsDrawn)
{
    open(kOwner, {1000, 1400});
    ui::Switch* breakfast = nullptr;
    for (ui::Switch* sw : screen->grid()->findChildren<ui::Switch*>(QStringLiteral("menuCategorySwitch"))) {
        // The switch carries no name of its own here, so its category is told by the caption text
        // beside it, which is in capitals.
        const auto* title = sw->parentWidget()->findChild<TextView*>();
        if (sw->isVisibleTo(screen) && title && title->text() == "BREAKFAST")
            breakfast = sw;
    }
    ASSERT_TRUE(breakfast);
    ASSERT_TRUE(breakfast->isChecked());
    // The captions are rebuilt after this, so the pointer to the switch is not used again.
    breakfast->click();
    ASSERT_TRUE(quiet());
    test::drainPosted();
    ASSERT_FALSE(s().sections()[0].on);
    QWidget* grid = screen->grid()->list()->viewport();
    EXPECT_TRUE(test::readsAsDrawn(grid, 2));
    const QStringList listed = listedNames(s());
    // The list holds the captions along with the dishes, so the comparison below also covers where
    // each caption is read.
    ASSERT_EQ(listed.first(), "BREAKFAST");
    EXPECT_EQ(readNames(grid, listed).join(u", "), listed.join(u", "));
}

} // namespace
} // namespace menutest
