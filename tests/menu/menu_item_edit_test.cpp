// The dish and drink editor: the checks in their order, the parameters of
// the four operations, JSON or a form by the photos, the inline category,
// the limits of the options editor and the leave guard.
#include "menu_fixture.h"

#include "base/async.h"
#include "state/menu/menu_item_edit_state.h"
#include "ui/screens/menu/menu_item_edit_page.h"
#include "ui/widgets/discard_guard.h"
#include "ui/widgets/modal.h"

#include <QAbstractButton>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

namespace menutest {
namespace {

using models::EditorItem;
using models::OptionGroup;
using models::OptionItem;
using Values = MenuItemEditState::Values;

// Builds a group from names and surcharges, where -1 stands for a surcharge that could not be
// read. The items are cleared first, so the group holds exactly the given choices whatever a fresh
// OptionGroup starts with.
OptionGroup group(const char* name, std::vector<std::pair<const char*, double>> choices, bool multi = false)
{
    OptionGroup g;
    g.name = QString::fromUtf8(name);
    g.multi = multi;
    g.items.clear();
    for (const auto& [n, p] : choices)
        g.items.append(OptionItem{{}, QString::fromUtf8(n), p});
    return g;
}

TEST(MenuItemEditRules, TheOptionsCheck)
{
    struct Case {
        const char* name;
        QList<OptionGroup> groups;
        bool valid;
    };
    // No groups at all is valid, but a group that exists needs a name and at least one choice,
    // each choice a name and a surcharge of 0 or more. Names of spaces count as blank, and one bad
    // group fails the whole list.
    const Case cases[] = {
        {"none", {}, true},
        {"a named group with a choice", {group("Size", {{"Large", 2}})}, true},
        {"a free choice", {group("Size", {{"Small", 0}})}, true},
        {"a blank group name", {group("  ", {{"Large", 2}})}, false},
        {"no choices", {group("Size", {})}, false},
        {"a blank choice", {group("Size", {{"Large", 2}, {" ", 1}})}, false},
        {"a surcharge that did not read", {group("Size", {{"Large", -1}})}, false},
        {"the second group fails", {group("Size", {{"L", 1}}), group("", {{"x", 1}})}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuItemEditState::optionsValid(c.groups), c.valid) << c.name;
}

// request() is pure: from the item (or none), the kind and the values it makes the operation's
// name and its parameters, so all four operations can be checked without a page.
TEST(MenuItemEditRules, TheParametersOfTheFourOperations)
{
    // The values are as a user may leave them: spaces around the texts, a decimal comma, no
    // volume. They come out as "Soup", "Hot", "12.5" and "0", and the two excluded rooms as
    // "101,204".
    Values dish;
    dish.name = QStringLiteral(" Soup ");
    dish.description = QStringLiteral(" Hot ");
    dish.price = QStringLiteral("12,50");
    dish.volume = QString();
    dish.unit = QStringLiteral("ml");
    dish.category = 41;
    dish.forBar = true;
    dish.exclude = {QStringLiteral("101"), QStringLiteral("204")};
    dish.options = {group(" Size ", {{" Large ", 2.5}})};
    // The id is all that an edit takes from the existing item here; the remaining parameters come
    // from the values, so the name and price of this bare item are left at their defaults.
    EditorItem existing;
    existing.id = 7;
    struct Case {
        const char* name;
        std::optional<EditorItem> item;
        bool drinks;
        const char* op;
        const char* params;
    };
    // An edit puts the id first, under the operation's own name. Drinks leave out category,
    // volume, bar flag and rooms although the values hold them. The options are a JSON text inside
    // the JSON, hence the escaped quotes.
    const Case cases[] = {
        {"a new dish", std::nullopt, false, "add-menu",
         R"({"menu":"Soup","description":"Hot","price":"12.5","options":"[{\"name\":\"Size\",\"type\":\"single\",\"required\":false,\"max\":1,\"items\":[{\"name\":\"Large\",\"price\":2.5}]}]","category":41,"volume":"0","volume_unit":"ml","for_bar":true,"exclude_rooms":"101,204"})"},
        {"an existing dish", existing, false, "edit-menu",
         R"({"edit-menu":7,"menu":"Soup","description":"Hot","price":"12.5","options":"[{\"name\":\"Size\",\"type\":\"single\",\"required\":false,\"max\":1,\"items\":[{\"name\":\"Large\",\"price\":2.5}]}]","category":41,"volume":"0","volume_unit":"ml","for_bar":true,"exclude_rooms":"101,204"})"},
        {"a new drink: no dish keys", std::nullopt, true, "add-drink",
         R"({"drink":"Soup","description":"Hot","price":"12.5","options":"[{\"name\":\"Size\",\"type\":\"single\",\"required\":false,\"max\":1,\"items\":[{\"name\":\"Large\",\"price\":2.5}]}]"})"},
        {"an existing drink", existing, true, "edit-drink",
         R"({"edit-drink":7,"drink":"Soup","description":"Hot","price":"12.5","options":"[{\"name\":\"Size\",\"type\":\"single\",\"required\":false,\"max\":1,\"items\":[{\"name\":\"Large\",\"price\":2.5}]}]"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto req = MenuItemEditState::request(c.item, c.drinks, dish);
        ASSERT_TRUE(req);
        EXPECT_EQ(req->first, c.op);
        // Compared as dumped text, so the order of the keys and the types count too: the price is
        // a string, the category a number.
        EXPECT_EQ(models::dumpJson(req->second), c.params);
    }
    // The other ends of the ranges: an empty price is sent as "0", a volume of "0,25" gets its
    // point, and no groups become the text "[]" and not a missing key.
    Values empty = dish;
    empty.price = QString();
    empty.volume = QStringLiteral("0,25");
    empty.options.clear();
    const auto req = MenuItemEditState::request(std::nullopt, false, empty);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->second["price"], "0");
    EXPECT_EQ(req->second["volume"], "0.25");
    EXPECT_EQ(req->second["options"], "[]");
}

class MenuItemEditTest : public MenuTest {
protected:
    MenuItemEditPage* page = nullptr;
    ui::Navigator* nav = nullptr;
    // Empty as long as the page is open; it is filled when push() ends, so a test can tell a page
    // that stayed from one that closed with true.
    std::optional<QVariant> result;

    // The page does not load the editor's data itself but is given it, so the test fetches the
    // same answer and parses it.
    models::MenuEditorData load()
    {
        test::Json answer;
        // The lambda has a name because a coroutine reaches its captures through the lambda
        // object; that object has to live until await() has finished.
        auto get = [&]() -> QCoro::Task<> {
            const QString action = QStringLiteral("menu_editor");
            answer = co_await state->api().act(action);
        };
        test::await(get());
        return models::MenuEditorData::fromJson(answer);
    }
    void signIn()
    {
        // Both item() and open() come here, and a test calls one inside the other's arguments, so
        // a second call must not sign in again.
        if (!state->me())
            signInAs(kOwner);
    }
    void open(std::optional<EditorItem> item, bool drinks)
    {
        signIn();
        const models::MenuEditorData data = load();
        nav = navigatorWindow();
        page = new MenuItemEditPage(*state, std::move(item), drinks, data, nav);
        // Takes what it needs as parameters and captures nothing: parameters are copied into the
        // coroutine, while this lambda is gone when open() returns, long before the page closes.
        auto wait = [](MenuItemEditTest* t, ui::Navigator* nav, MenuItemEditPage* page) -> QCoro::Task<> {
            t->result = co_await nav->push(page);
        };
        async::spawn(wait(this, nav, page), QStringLiteral("page"));
        // The push is on its way but not yet settled; its posted events are handled so the test
        // finds the page ready.
        test::drainPosted();
    }
    // Returns a copy, because the data it searches ends with the call. An id that is not there
    // throws and so ends the test.
    EditorItem item(const char* kind, qint64 id)
    {
        signIn();
        const models::MenuEditorData data = load();
        for (const EditorItem& i : QString::fromLatin1(kind) == QLatin1String("drink") ? data.drinks : data.items)
            if (i.id == id)
                return i;
        throw std::runtime_error("no such item");
    }
    MenuItemEditState& s() { return *page->state(); }
    // For saves whose answer is not held back: it waits until nothing is running. A test that
    // looks at the page while it is saving clicks the button itself.
    void save()
    {
        page->saveButton()->click();
        ASSERT_TRUE(quiet());
        test::drainPosted();
    }
};

TEST_F(MenuItemEditTest, TheChecksComeInOrder)
{
    open(std::nullopt, false);
    struct Step {
        const char* field;
        const char* text;
        const char* key;
    };
    // One save may add one key: each refused save stops at its first failing check, so the list
    // shows the order the checks came in.
    QStringList told;
    QObject::connect(&s(), &MenuItemEditState::checkFailed, [&](const QString& key) { told << key; });
    save();
    // Every round mends the field refused before and leaves the next one wrong: first the name is
    // given and the price made unreadable by its two points.
    page->nameField()->setText(QStringLiteral("Soup"));
    page->priceField()->setText(QStringLiteral("1.2.3"));
    save();
    page->priceField()->setText(QStringLiteral("4"));
    // The group is put straight into the values, without the options editor; a surcharge of -1 is
    // the mark of a text that did not read.
    s().values().options = {group("Size", {{"Big", -1}})};
    save();
    s().values().options.clear();
    // Two commas cannot be a number, so the volume is refused although it is optional when empty.
    page->volumeField()->setText(QStringLiteral("1,2,"));
    save();
    EXPECT_EQ(told, QStringList({"name_required", "price_invalid", "options_invalid", "volume_invalid"}));
    // A failed check ends the save before any request is made.
    EXPECT_TRUE(ops("add-menu").empty());
}

TEST_F(MenuItemEditTest, WithoutCategoriesANewOneIsAddedInlineAndSelected)
{
    // Emptied before the page opens, since the page is built from the data loaded in open().
    hotel.menuCategories().clear();
    open(std::nullopt, false);
    // Visible from the start, not just after a refused save.
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("menuItemCategoryNeeded"))->isVisibleTo(page));
    QStringList told;
    QObject::connect(&s(), &MenuItemEditState::checkFailed, [&](const QString& key) { told << key; });
    // Name and price are valid, so the missing category is the one thing left to refuse.
    page->nameField()->setText(QStringLiteral("Soup"));
    page->priceField()->setText(QStringLiteral("6"));
    save();
    EXPECT_EQ(told, QStringList({"category_needed"}));
    // Added without leaving the page: the answer's id makes the new category an entry of the list
    // and the selected one, and the notice goes away.
    async::spawn(s().newCategory(QStringLiteral(" Soups ")), QStringLiteral("inline"));
    ASSERT_TRUE(quiet());
    ASSERT_EQ(s().categories().size(), 1);
    EXPECT_EQ(s().values().category, s().categories()[0].id);
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("menuItemCategoryNeeded"))->isVisibleTo(page));
    const qint64 soups = s().categories()[0].id;
    // The same form as before now goes through, with nothing typed again, and the page closes with
    // true.
    save();
    ASSERT_EQ(ops("add-menu").size(), 1u);
    EXPECT_EQ(result, QVariant(true));
    EXPECT_EQ(hotel.menuItems().back().name, "Soup");
    EXPECT_EQ(hotel.menuItems().back().category, soups);
}

TEST_F(MenuItemEditTest, AnInlineCategoryWithoutAnIdChangesNothing)
{
    open(std::nullopt, false);
    // A success without an id: there is nothing the new category could be selected by.
    server.script(QStringLiteral("cabinet"), test::Answer::json({{"success", true}}));
    const qint64 before = s().values().category;
    async::spawn(s().newCategory(QStringLiteral("Soups")), QStringLiteral("inline"));
    ASSERT_TRUE(quiet());
    // The list keeps its five categories and the selection stays, so a later save still names a
    // category that exists.
    EXPECT_EQ(s().categories().size(), 5);
    EXPECT_EQ(s().values().category, before);
}

TEST_F(MenuItemEditTest, ASaveWithPhotosSwitchingTheBarFlagOff)
{
    // The item is fetched before the page opens, which is why signing in has to be repeatable.
    open(item("menu", 108), false); // prepared by the bar
    ASSERT_TRUE(s().values().forBar);
    s().values().forBar = false;
    // A photo makes the save a multipart form; without one it goes out as JSON.
    s().setPhotos({UploadFile{QStringLiteral("plate.jpg"), QByteArray("jpeg bytes")}});
    save();
    const auto sent = ops("edit-menu");
    ASSERT_EQ(sent.size(), 1u);
    const auto parts = sent[0].parts();
    // Tells a form from JSON: the parts are there for a multipart body, and their names are
    // gathered to see which fields were sent.
    ASSERT_TRUE(parts);
    QList<QByteArray> names;
    for (const test::MultipartPart& p : *parts)
        names << p.name;
    // A form leaves a false flag out: the service reads the missing box as off.
    EXPECT_FALSE(names.contains("for_bar"));
    EXPECT_TRUE(names.contains("menu-images[]"));
    // The hotel's row shows the effect: the flag is off, and the photo has been stored with the
    // dish.
    EXPECT_FALSE(row("menu", 108)->forBar);
    EXPECT_EQ(row("menu", 108)->images.size(), 1u);
    EXPECT_EQ(result, QVariant(true));
}

TEST_F(MenuItemEditTest, AnExistingDrinkSavesAsJson)
{
    open(item("drink", 102), true);
    // The comma is typed on purpose; the row below ends up with the number 4.2.
    page->priceField()->setText(QStringLiteral("4,2"));
    save();
    const auto sent = ops("edit-drink");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].body.startsWith(R"({"op":"edit-drink","edit-drink":102,"drink":"Cappuccino",)"));
    // No photos were chosen, so the body is no form.
    EXPECT_FALSE(sent[0].parts());
    EXPECT_EQ(row("drink", 102)->price, 4.2);
    // The drink's option group was not touched and must survive the save, because the options are
    // sent along with the other fields.
    EXPECT_EQ(row("drink", 102)->options.size(), 1u);
}

TEST_F(MenuItemEditTest, ARefusedSaveKeepsTheFormReady)
{
    open(item("drink", 102), true);
    // The refusal is held back for 1000 ms of virtual time, which leaves the page in the middle of
    // its save for as long as the checks need.
    server.script(QStringLiteral("cabinet"),
                  test::Answer::json({{"status", "error"}, {"message", "Too dear"}}).after(1000));
    page->priceField()->setText(QStringLiteral("99"));
    // Clicked directly, because save() waits for the answer that is being held back here.
    page->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return server.pendingAnswers() == 1; }));
    // While it runs: the thin bar, the form's last row, under the options.
    auto* progress = page->findChild<QWidget*>(QStringLiteral("menuItemProgress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisibleTo(page));
    EXPECT_EQ(progress->height(), 2);
    QLayout* form = progress->parentWidget()->layout();
    // The last item of the form's layout is the bar, and the form also contains the options, so
    // the bar is below them.
    EXPECT_EQ(form->itemAt(form->count() - 1)->widget(), progress);
    EXPECT_TRUE(progress->parentWidget()->isAncestorOf(page->optionsBox()));
    EXPECT_FALSE(page->saveButton()->isEnabled());
    advance(1000);
    ASSERT_TRUE(quiet());
    test::drainPosted();
    EXPECT_FALSE(progress->isVisibleTo(page));
    // No result means the page was not closed; the button works again and the typed price is still
    // there, so the user can mend and retry.
    EXPECT_FALSE(result);
    EXPECT_FALSE(s().busy());
    EXPECT_TRUE(page->saveButton()->isEnabled());
    EXPECT_EQ(snackText(), "Too dear");
    EXPECT_EQ(page->priceField()->text(), "99");
}

TEST_F(MenuItemEditTest, TheGuardAsksAfterAPhotoNotAfterTypingAndUndoing)
{
    open(item("menu", 101), false);
    // The guard compares the form with what it started from and does not remember that something
    // was typed: one extra character makes it unclean, taking it away makes it clean again.
    page->nameField()->setText(QStringLiteral("Eggs Benedict!"));
    EXPECT_FALSE(page->guard()->isClean());
    page->nameField()->setText(QStringLiteral("Eggs Benedict"));
    EXPECT_TRUE(page->guard()->isClean());
    // A chosen photo is a change by itself, although no text field differs.
    s().setPhotos({UploadFile{QStringLiteral("a.png"), QByteArray("png")}});
    EXPECT_FALSE(page->guard()->isClean());
}

TEST_F(MenuItemEditTest, TheOptionsEditorKeepsToItsLimits)
{
    open(item("menu", 101), false);
    QWidget* box = page->optionsBox();
    // Looked up at each use, as the editor makes its fields anew when a group or choice comes or
    // goes, and pointers kept from before would be stale.
    auto buttons = [&](const char* name) { return box->findChildren<QAbstractButton*>(QString::fromLatin1(name)); };
    // One group of three choices: each may go.
    for (QAbstractButton* b : buttons("optionChoiceDelete"))
        EXPECT_TRUE(b->isEnabled());
    buttons("optionAddGroup").first()->click();
    test::drainPosted();
    EXPECT_EQ(s().values().options.size(), 2);
    // The new group's single choice cannot be removed.
    EXPECT_FALSE(buttons("optionChoiceDelete").last()->isEnabled());
    // Filled up to the limit by the button itself. At the limit the button is gone, not merely
    // disabled.
    while (s().values().options.size() < MenuItemEditState::kMaxGroups) {
        buttons("optionAddGroup").first()->click();
        test::drainPosted();
    }
    EXPECT_TRUE(buttons("optionAddGroup").isEmpty());
    // The first group alone is filled with choices, so its add button goes while the other groups
    // keep theirs: one less than the number of groups.
    while (s().values().options[0].items.size() < MenuItemEditState::kMaxChoices) {
        buttons("optionAddChoice").first()->click();
        test::drainPosted();
    }
    EXPECT_EQ(buttons("optionAddChoice").size(), MenuItemEditState::kMaxGroups - 1);
    // The typed name stays with its group when another group goes.
    auto names = box->findChildren<QLineEdit*>(QStringLiteral("optionGroupName"));
    names.last()->setText(QStringLiteral("Sauce"));
    // Another group than the named one is removed. Name and group must stay paired both in the
    // values and in the field, which is looked up again after the rebuild.
    buttons("optionGroupDelete").first()->click();
    test::drainPosted();
    EXPECT_EQ(s().values().options.last().name, "Sauce");
    EXPECT_EQ(box->findChildren<QLineEdit*>(QStringLiteral("optionGroupName")).last()->text(), "Sauce");
}

// The fields are made anew after every change of the groups' shape: each
// surcharge field comes back with the text typed into it, one that does not
// read included, so the refusal of a save can be seen and mended.
TEST_F(MenuItemEditTest, SurchargesKeepTheirTypedTextWhenChoicesAndGroupsComeAndGo)
{
    open(item("menu", 101), false); // "Extras": Bacon 2, Avocado 2.5, Cheese 1.5
    QWidget* box = page->optionsBox();
    // The texts of all surcharge fields in the order of the box, so those of the first group come
    // before those of the second.
    auto surcharges = [&] {
        QStringList out;
        for (QLineEdit* edit : box->findChildren<QLineEdit*>(QStringLiteral("optionSurcharge")))
            out << edit->text();
        return out;
    };
    auto field = [&](int n) { return box->findChildren<QLineEdit*>(QStringLiteral("optionSurcharge")).at(n); };
    auto click = [&](const char* name, int n) {
        box->findChildren<QAbstractButton*>(QString::fromLatin1(name)).at(n)->click();
        test::drainPosted();
    };
    EXPECT_EQ(surcharges(), QStringList({"2", "2.5", "1.5"}));
    // One text that reads but is not in the form the app would write ("1,50" for 1.5) and one that
    // does not read at all; both must come back letter for letter.
    field(1)->setText(QStringLiteral("1,50"));
    field(2)->setText(QStringLiteral("1.2.3"));

    struct Step {
        const char* name;
        const char* button;
        int index;
        QStringList shown;
    };
    // The steps build on each other. Three fields become four, then five with the new group's
    // choice, and removing the first choice ("2") shifts the rest up to leave four. A new choice
    // starts with an empty field.
    const Step steps[] = {
        {"a choice added", "optionAddChoice", 0, {"2", "1,50", "1.2.3", ""}},
        {"a group added", "optionAddGroup", 0, {"2", "1,50", "1.2.3", "", ""}},
        {"the choice before them removed", "optionChoiceDelete", 0, {"1,50", "1.2.3", "", ""}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        click(step.button, step.index);
        EXPECT_EQ(surcharges(), step.shown);
    }
    // What the save refuses stays on show.
    EXPECT_EQ(s().values().options[0].items[1].price, -1);
    EXPECT_EQ(s().check(), "options_invalid");

    // The first group removed: the second keeps what was typed in it.
    field(3)->setText(QStringLiteral("0,75"));
    click("optionGroupDelete", 0);
    // The comma is still there in the rebuilt field, while the value behind it is 0.75.
    EXPECT_EQ(surcharges(), QStringList({"0,75"}));
    EXPECT_EQ(s().values().options.size(), 1);
    EXPECT_EQ(s().values().options[0].items[0].price, 0.75);
}

TEST_F(MenuItemEditTest, AMultiChoiceGroupKeepsItsStoredMax)
{
    EditorItem eggs = item("menu", 101); // "Extras": multi, max 2, three choices
    // More than the group's three choices, so a limit cut down to their number on the way would
    // show.
    eggs.options[0].max = 9;
    open(eggs, false);
    auto* max = page->optionsBox()->findChild<QWidget*>(QStringLiteral("optionMax"));
    // The control for the maximum is there for a multi group; it must not alter the stored value
    // just by being shown.
    ASSERT_TRUE(max);
    save();
    const auto sent = ops("edit-menu");
    ASSERT_EQ(sent.size(), 1u);
    // The options travel as a text inside the JSON, so they are parsed a second time before the
    // maximum can be read.
    const auto groups = test::Json::parse(sent[0].json()["options"].get<std::string>());
    EXPECT_EQ(groups[0]["max"], 9);
    EXPECT_EQ(groups[0]["required"], false);
}

// A screen reader's action on "single" or "multi" does what a click does:
// the group takes that kind, and the buttons show the one it holds.
TEST_F(MenuItemEditTest, AGroupsKindIsChosenFromAScreenReaderAsFromAClick)
{
    open(item("menu", 101), false); // "Extras": multi
    auto kindButton = [&](const char* name) {
        return page->optionsBox()->findChild<QAbstractButton*>(QString::fromLatin1(name));
    };
    ASSERT_TRUE(s().values().options[0].multi);
    // The group starts as multi, so single comes first: that way both actions bring about a
    // change.
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "multi" : "single");
        // The button is found anew for each action, since a change of kind may rebuild the fields.
        ASSERT_TRUE(test::takeAccessibleAction(kindButton(multi ? "optionMulti" : "optionSingle")));
        test::drainPosted();
        EXPECT_EQ(s().values().options[0].multi, multi);
        // Each group has these: they are named by it.
        const QString group = QStringLiteral(", ") + s().values().options[0].name;
        // Both buttons are checked after each action, so that one reads as chosen and the other as
        // not. Their names end with the group's, as in ", Extras".
        EXPECT_TRUE(test::readsAsChoice(kindButton("optionMulti"), kindButton("optionMulti")->text() + group, multi));
        EXPECT_TRUE(test::readsAsChoice(kindButton("optionSingle"), kindButton("optionSingle")->text() + group, !multi));
    }
}

} // namespace
} // namespace menutest
