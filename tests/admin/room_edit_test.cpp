// The room editor against the sample hotel: the count line while typing,
// the discard guard with the new room's empty network row, saves in both
// modes (skipped numbers told, the page closing with true), the checks that
// stop a save, a refused save, and a save whose page is gone.
#include "rooms_fixture.h"

#include "l10n/l10n.h"
#include "state/admin/room_edit_state.h"
#include "ui/screens/admin/room_edit_page.h"
#include "ui/screens/admin/service_edit_page.h"
#include "ui/widgets/discard_guard.h"
#include "ui/widgets/room_chips_field.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/text_field.h"
#include "ui/widgets/time_field.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

namespace roomstest {
namespace {

// Fixture for the room editor: open() puts a page on a navigator, a test drives its fields, and
// the outcome is read from result, the recorded request or the snack.
class RoomEdit : public RoomsTest {
protected:
    ui::Navigator* nav = nullptr;
    // A QPointer turns null when the page is deleted, so a test can wait for the deletion and
    // never holds a dangling pointer.
    QPointer<RoomEditPage> page;
    // Empty until a page has been opened, so dereferencing it before that is undefined. A save
    // completes it with true, leaving by the discard question with an invalid QVariant.
    std::optional<ui::Completion<QVariant>> result;

    // Passing nullopt opens the form for new rooms, passing a room opens it for editing that one.
    // The ASSERT inside returns from this helper only: the calling test is marked failed but runs
    // on.
    void open(std::optional<models::ManagedRoom> room)
    {
        nav = navigatorWindow();
        page = new RoomEditPage(*state, std::move(room));
        result = nav->open(page);
        ASSERT_TRUE(settled());
    }
    // Fetches the room through the API, so the editor gets it parsed from JSON. An unknown number
    // can't use ASSERT in a function that returns a value, so it records a failure and hands back
    // a default room.
    models::ManagedRoom sampleRoom(const QString& number)
    {
        // Copied by value: the loop below needs the array to outlive the awaited reply, which is a
        // temporary.
        const Json rooms = test::await(state->api().act(QStringLiteral("rooms_manage")))["rooms"];
        for (const Json& r : rooms)
            if (r["room"] == number.toStdString())
                return models::ManagedRoom::fromJson(r);
        ADD_FAILURE() << "no room " << number.toStdString();
        return {};
    }
    // Needs at least one cabinet request to have been recorded, since back() on an empty list is
    // undefined; callers wait for the save first.
    Json lastCabinet() const { return server.requestsFor(QStringLiteral("cabinet")).back().json(); }
};

TEST_F(RoomEdit, TheNumberFieldCountsTheRoomsAsTheUserTypes)
{
    open(std::nullopt);
    TextField* number = page->numberField();
    EXPECT_EQ(number->label(), shelltest::englishText("room_numbers"));
    EXPECT_EQ(number->edit()->placeholderText(), shelltest::englishText("room_numbers_hint"));
    struct Step {
        const char* typed;
        const char* line;
    };
    // One room gives no line. 101-150 counts both ends, so 50. The step after it expects an empty
    // line, so the old count must also be cleared. A repeated number isn't folded: 007 is one and
    // 007-008 two, together 3.
    const Step steps[] = {{"101", ""}, {"101, 102", "Rooms to be added: 2"}, {"101-150", "Rooms to be added: 50"},
                          {"1-100000", ""},
                          {"007, 007-008", "Rooms to be added: 3"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        number->edit()->setText(QString::fromUtf8(s.typed));
        EXPECT_EQ(number->help(), QString::fromUtf8(s.line));
    }
    EXPECT_EQ(page->labelField()->counterText(), "0/100");
    // Typed key by key rather than set, six letters for 6/100; the state's label must follow
    // without a save.
    QTest::keyClicks(page->labelField()->edit(), QStringLiteral("Deluxe"));
    EXPECT_EQ(page->labelField()->counterText(), "6/100");
    EXPECT_EQ(page->state()->label(), "Deluxe");
}

TEST_F(RoomEdit, EditModeShowsOneNumberAndNoCountLine)
{
    open(sampleRoom(QStringLiteral("204")));
    EXPECT_EQ(page->numberField()->label(), shelltest::englishText("room_number"));
    EXPECT_EQ(page->numberField()->edit()->text(), "204");
    EXPECT_EQ(page->labelField()->edit()->text(), "Deluxe");
    EXPECT_EQ(page->checkinField()->value(), "15:00");
    // The first argument is the meal's index, 0 for breakfast, and true picks the end of the meal
    // instead of its start.
    EXPECT_EQ(page->mealField(0, true)->value(), "10:30");
    // An ASSERT, because the lines below index the second row.
    ASSERT_EQ(page->wifiRows().size(), 2);
    EXPECT_EQ(page->wifiRows()[1].name->edit()->text(), "Garden-5G");
    EXPECT_EQ(page->wifiRows()[1].pass->edit()->text(), "roses-in-june");
    // The network's password is shown in plain text, not masked.
    EXPECT_EQ(page->wifiRows()[1].pass->edit()->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(page->wifiRows()[1].name->counterText().isEmpty()) << "the networks' fields show no counter";
    // The same text would count as 50 rooms in the form for new rooms; here it is one room's
    // number and gets no line.
    page->numberField()->edit()->setText(QStringLiteral("1-50"));
    EXPECT_TRUE(page->numberField()->help().isEmpty());
}

TEST_F(RoomEdit, TheNewRoomsEmptyNetworkRowIsNoChange)
{
    open(std::nullopt);
    // The form for new rooms starts with one empty row already in place, and the guard must take
    // that row as its starting point.
    ASSERT_EQ(page->wifiRows().size(), 1);
    EXPECT_TRUE(page->guard()->isClean());
    page->wifiAddButton()->click();
    ASSERT_EQ(page->wifiRows().size(), 2);
    EXPECT_TRUE(page->wifiRows()[1].name->edit()->hasFocus());
    EXPECT_FALSE(page->guard()->isClean()) << "a second empty row is a change";
    // Back to a single empty row, the form equals its starting point again, so the guard compares
    // contents and doesn't just remember that something was clicked.
    page->wifiRows()[1].remove->click();
    // Runs posted events before the rows are counted, so that work put off by the click is done.
    test::drainPosted();
    ASSERT_EQ(page->wifiRows().size(), 1);
    EXPECT_TRUE(page->guard()->isClean());

    // A changed form asks before it is left; the question can be declined.
    page->buildingField()->edit()->setText(QStringLiteral("Annex"));
    page->requestBack();
    // The question opens some time after the request, so openFrame() can still be null and is
    // tested before it is searched.
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() && openFrame()->findChild<QPushButton*>("confirmCancel"); }));
    openFrame()->findChild<QPushButton*>("confirmCancel")->click();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(page->isFinished());
}

TEST_F(RoomEdit, AddingSendsTheFormAndTellsTheNumbersSkipped)
{
    open(std::nullopt);
    // The outer spaces are trimmed before sending, but the range goes out as typed, not expanded
    // into its numbers.
    page->numberField()->edit()->setText(QStringLiteral(" 101, 110-111 "));
    page->labelField()->edit()->setText(QStringLiteral(" Family "));
    // Set through the state, not the field, to show that the field follows the state as well.
    page->state()->setCheckin(QStringLiteral("14:00"));
    EXPECT_EQ(page->checkinField()->value(), "14:00");
    // Index 1 with false is the start of lunch, sent below as lunch_from.
    page->state()->setMeal(1, false, QStringLiteral("12:00"));
    EXPECT_EQ(page->mealField(1, false)->value(), "12:00");
    page->wifiRows()[0].name->edit()->setText(QStringLiteral("Annex"));
    page->wifiRows()[0].pass->edit()->setText(QStringLiteral("pw 1"));
    // This row has a password but no network name, so it must be dropped: both wifi arrays below
    // hold one entry, and the name and password at the same index stay paired.
    page->wifiAddButton()->click();
    page->wifiRows()[1].pass->edit()->setText(QStringLiteral("a password without a network"));
    page->saveButton()->click();
    // Checked straight after the click, before events run again: the button has to be off for as
    // long as the save is under way, or a second click could send the form twice.
    EXPECT_FALSE(page->saveButton()->isEnabled());
    EXPECT_TRUE(page->progress()->isVisibleTo(page));
    ASSERT_TRUE(test::waitUntil([&] { return result->isDone(); }));
    EXPECT_EQ(*result->value(), QVariant(true));
    // Compares the whole object, so an extra or missing key fails too. Times and building left
    // blank are sent as empty strings rather than left out.
    EXPECT_EQ(lastCabinet(), Json({{"op", "add-monitoring"},
                                   {"monitoring", "101, 110-111"},
                                   {"room_label", "Family"},
                                   {"building", ""},
                                   {"checkin_time", "14:00"},
                                   {"checkout_time", ""},
                                   {"breakfast_from", ""},
                                   {"breakfast_to", ""},
                                   {"lunch_from", "12:00"},
                                   {"lunch_to", ""},
                                   {"dinner_from", ""},
                                   {"dinner_to", ""},
                                   {"wifi_ssid", {"Annex"}},
                                   {"wifi_pass", {"pw 1"}}}));
    // ASSERT, since a null room would be dereferenced below.
    ASSERT_NE(room("110"), nullptr);
    ASSERT_NE(room("111"), nullptr);
    EXPECT_EQ(room("111")->label, "Family");
    // 101 is already in the hotel, so only 110 and 111 are added. Skipping a number isn't an
    // error: the page still closes with true.
    EXPECT_EQ(snackText(), "Already there, not added: 101");
    EXPECT_FALSE(snackIsError());
}

TEST_F(RoomEdit, ChecksStopASaveBeforeAnythingIsSent)
{
    struct Case {
        const char* name;
        bool add;
        const char* number;
        QString snack;
    };
    // Blanks and a reversed range both come to no rooms and share one message. A range too large
    // is refused by name even though the 7 beside it is fine. In edit mode the comma is what gives
    // away a second number.
    const Case cases[] = {
        {"nothing", true, "  ", shelltest::englishText("room_number_required")},
        {"only a reversed range", true, "10-5", shelltest::englishText("room_number_required")},
        {"a range that would make a hundred thousand rooms", true, "1-100000, 7",
         L10n(QStringLiteral("en")).t(QStringLiteral("room_range_refused"), {{QStringLiteral("range"), "1-100000"}})},
        {"a comma in one room's number", false, "204, 205", shelltest::englishText("room_number_one")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.add ? std::nullopt : std::optional<models::ManagedRoom>(sampleRoom(QStringLiteral("204"))));
        page->numberField()->edit()->setText(QString::fromUtf8(c.number));
        page->saveButton()->click();
        ASSERT_TRUE(settled());
        EXPECT_EQ(snackText(), c.snack);
        EXPECT_TRUE(snackIsError());
        EXPECT_TRUE(page->saveButton()->isEnabled());
        // Read before finish() below: a stopped save must leave the page open with its result
        // pending.
        EXPECT_FALSE(result->isDone());
        // Closes this case's page and runs posted events, so that the next case opens its own
        // without this one in the way.
        page->finish();
        test::drainPosted();
    }
    // Counted once after the loop, so it covers all four cases.
    EXPECT_EQ(calls(QStringLiteral("cabinet")), 0);
    // The expected text above comes from the same lookup and would match even if the range were
    // missing from it. This shows the range really is put in, between quotes; indexOf gives -1
    // when it isn't found.
    EXPECT_NE(L10n(QStringLiteral("en")).t(QStringLiteral("room_range_refused"), {{QStringLiteral("range"), "x"}})
                  .indexOf(QStringLiteral("\"x\"")),
              -1);
}

TEST_F(RoomEdit, EditingSavesOneRoomByItsId)
{
    open(sampleRoom(QStringLiteral("205")));
    page->numberField()->edit()->setText(QStringLiteral("1-3"));
    // Taking out the room's network must reach the server as an empty array, which clears it, and
    // not as a missing key.
    page->wifiRows()[0].remove->click();
    page->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return result->isDone(); }));
    EXPECT_EQ(*result->value(), QVariant(true));
    const Json sent = lastCabinet();
    EXPECT_EQ(sent["op"], "edit-monitoring");
    // The operation's name is also the key that carries the room's id. The number changes but the
    // id stays 505, so the room is renamed and not added anew.
    EXPECT_EQ(sent["edit-monitoring"], 505);
    // A range without a comma is one room's number in edit mode.
    EXPECT_EQ(sent["monitoring"], "1-3");
    EXPECT_EQ(sent["wifi_ssid"], Json::array());
    EXPECT_EQ(room("1-3")->id, 505);
    EXPECT_TRUE(room("1-3")->wifi.empty());
    // With no numbers skipped, a successful save closes without a message.
    EXPECT_TRUE(snackText().isEmpty());
}

TEST_F(RoomEdit, ARefusedSaveIsToldAndTheFormStays)
{
    open(sampleRoom(QStringLiteral("205")));
    // The number belongs to another room, so the refusal comes from the server after the request,
    // not from the form's own checks.
    page->numberField()->edit()->setText(QStringLiteral("204"));
    page->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), "Room 204 already exists");
    EXPECT_TRUE(snackIsError());
    EXPECT_TRUE(page->saveButton()->isEnabled());
    EXPECT_FALSE(page->progress()->isVisibleTo(page));
    EXPECT_FALSE(result->isDone());
    // The refused text stays in the field for the user to correct.
    EXPECT_EQ(page->numberField()->edit()->text(), "204");

    // A failed request says so; saving again works.
    server.script(QStringLiteral("cabinet"), test::Answer::empty(502));
    page->saveButton()->click();
    // Waits for this exact text, since the earlier refusal may still be showing and a wait for
    // just a non-empty snack could end at once.
    ASSERT_TRUE(test::waitUntil([&] { return snackText() == shelltest::englishText("err_http_502"); }));
    page->numberField()->edit()->setText(QStringLiteral("209"));
    page->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return result->isDone(); }));
    EXPECT_NE(room("209"), nullptr);
}

TEST_F(RoomEdit, ASaveWhosePageWasLeftIsDropped)
{
    open(std::nullopt);
    // The answer is held back by 500 so that the page can be left first. It names a skipped
    // number, which would raise a snack if the reply were still handled.
    server.script(QStringLiteral("cabinet"), test::Answer::json(Json{{"success", true}, {"skipped", {"101"}}}).after(500));
    page->numberField()->edit()->setText(QStringLiteral("101"));
    page->saveButton()->click();
    // The request has to be out before the page is left; otherwise the test wouldn't cover a reply
    // that arrives for a closed page.
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("cabinet"), 1));
    // Left through the discard question while the save runs.
    page->requestBack();
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() && openFrame()->findChild<QPushButton*>("confirmOk"); }));
    openFrame()->findChild<QPushButton*>("confirmOk")->click();
    ASSERT_TRUE(test::waitUntil([&] { return result->isDone(); }));
    // An invalid value, not true, tells the opener that no save was confirmed.
    EXPECT_FALSE(result->value()->isValid());
    // The page is deleted some time after its result completes, so this is waited for separately.
    ASSERT_TRUE(test::waitUntil([&] { return page.isNull(); }));
    // Goes past the 500 of the held answer, so that the empty snack below means the reply was
    // dropped and not merely late.
    advance(600);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(snackText().isEmpty());
}


// A field whose value comes from a picker is one button to a screen reader,
// wherever it is: named by what and which it is, its value told as its
// description, the picker opened by its Press. It has no text a screen
// reader could set and leave shown unsaved.
TEST_F(RoomEdit, EveryPickerFieldIsOneButtonToItsPicker)
{
    const QString from = L10n(QStringLiteral("en")).t(QStringLiteral("from"), {{QStringLiteral("meal"), QStringLiteral("Breakfast")}});
    // One picker field to check. The field is found by a function because its page is only created
    // inside the loop.
    struct Place {
        const char* name;
        bool service;                     // the service editor's, else the room editor's
        std::function<QWidget*(QWidget*)> field; // its button, found in the page
        QString label;
        QString description;
        const char* picker; // the object name of what its Press opens
    };
    // These casts are unchecked: time and meal fit only places with service false, rooms only
    // those with service true. The inner lambdas capture by value because they outlive the call
    // that makes them.
    const auto time = [](bool checkin) {
        return [checkin](QWidget* p) -> QWidget* {
            auto* page = static_cast<RoomEditPage*>(p);
            return (checkin ? page->checkinField() : page->checkoutField())->findChild<QWidget*>("timeDisplay");
        };
    };
    const auto meal = [](int m, bool end) {
        return [m, end](QWidget* p) -> QWidget* {
            return static_cast<RoomEditPage*>(p)->mealField(m, end)->findChild<QWidget*>("timeDisplay");
        };
    };
    const auto rooms = [](bool limit) {
        return [limit](QWidget* p) -> QWidget* {
            auto* page = static_cast<ServiceEditPage*>(p);
            return (limit ? page->limitRooms() : page->excludedRooms())->findChild<QWidget*>("roomChipsBox");
        };
    };
    const Place places[] = {
        {"check-in", false, time(true), shelltest::englishText("check_in_time"), "15:00", "timePicker"},
        {"check-out", false, time(false), shelltest::englishText("check_out_time"), "12:00", "timePicker"},
        {"breakfast from", false, meal(0, false), from, "07:00", "timePicker"},
        {"breakfast to", false, meal(0, true), QStringLiteral("Breakfast \u00B7 to"), "10:30", "timePicker"},
        {"dinner to", false, meal(2, true), QStringLiteral("Dinner \u00B7 to"), "22:00", "timePicker"},
        {"the limit's rooms", true, rooms(true), shelltest::englishText("service_limit_rooms"), "101, 102", "roomsDialog"},
        {"not offered in rooms", true, rooms(false), shelltest::englishText("exclude_rooms"), "305", "roomsDialog"},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        nav = navigatorWindow();
        QWidget* shown = nullptr;
        if (place.service) {
            models::HotelService transfer;
            transfer.id = 1;
            transfer.name = QStringLiteral("Airport transfer");
            transfer.maxQty = 2;
            // These lists give the descriptions expected above: two rooms joined as "101, 102",
            // and the single "305".
            transfer.maxQtyRooms = {QStringLiteral("101"), QStringLiteral("102")};
            transfer.excludeRooms = {QStringLiteral("305")};
            shown = new ServiceEditPage(*state, transfer, {QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("305")},
                                        QStringLiteral("EUR"));
            // Opened directly, as open() builds only the room editor; page is not set for this
            // case, so the code below goes through shown.
            result = nav->open(static_cast<ui::Page*>(shown));
        } else {
            open(sampleRoom(QStringLiteral("204")));
            shown = page;
        }
        ASSERT_TRUE(settled());
        QWidget* field = place.field(shown);
        ASSERT_NE(field, nullptr);
        QList<QWidget*> holds;
        // Some time fields carry a button of their own inside; it is handed to the check as
        // something the field holds, and the list stays empty for the others.
        if (auto* end = field->findChild<QToolButton*>("timeEnd"))
            holds << end;
        EXPECT_TRUE(test::readsAsButton(field, place.label, holds));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(field);
        EXPECT_EQ(face->text(QAccessible::Description), place.description);
        EXPECT_EQ(face->textInterface(), nullptr);
        EXPECT_EQ(face->editableTextInterface(), nullptr);
        ASSERT_TRUE(test::takeAccessibleAction(field, QAccessibleActionInterface::pressAction()));
        ASSERT_TRUE(test::waitUntil([&] { return openFrame() && openFrame()->findChild<QWidget*>(place.picker); }));
        // Cancelled, so the value stays as it was; the frame must be gone before the page is
        // finished and the next place opens its own.
        openFrame()->findChild<QPushButton*>(place.service ? "roomsCancel" : "timeCancel")->click();
        ASSERT_TRUE(test::waitUntil([&] { return openFrame() == nullptr; }));
        static_cast<ui::Page*>(shown)->finish();
        test::drainPosted();
    }
}

// Each of the meal times is named by its meal and its end, though the ends
// show only "to" beside their starts; so is the picker each opens.
TEST_F(RoomEdit, TheMealTimesNameTheirMealAndEnd)
{
    open(sampleRoom(QStringLiteral("204")));
    const L10n en(QStringLiteral("en"));
    QStringList names;
    // The index picks both the meal's key and its fields, so the two must keep the same order.
    for (int m = 0; m < 3; ++m) {
        const QString meal = en.t(QString::fromLatin1(models::ManagedRoom::kMealKeys[std::size_t(m)]));
        for (bool end : {false, true}) {
            SCOPED_TRACE(meal.toStdString() + (end ? " to" : " from"));
            TimeField* field = page->mealField(m, end);
            // The three end fields all show the same "to", which is why the spoken names are
            // checked separately from the labels.
            EXPECT_EQ(field->label(), end ? en.t(QStringLiteral("to")) : en.t(QStringLiteral("from"), {{QStringLiteral("meal"), meal}}));
            const QString name = QAccessible::queryAccessibleInterface(field->findChild<QWidget*>("timeDisplay"))->text(QAccessible::Name);
            EXPECT_EQ(name, meal + QStringLiteral(" \u00B7 ") + (end ? QStringLiteral("to") : QStringLiteral("from")));
            names << name;
        }
    }
    // Three meals with two ends each make 6 names; two alike would shrink the set, and the message
    // then lists them all.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 6) << names.join(QStringLiteral(" | ")).toStdString();
    page->mealField(1, true)->openPicker();
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() && openFrame()->findChild<QTimeEdit*>("timeEdit"); }));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(openFrame()->findChild<QTimeEdit*>("timeEdit"))->text(QAccessible::Name),
              QStringLiteral("Lunch \u00B7 to"));
}

// A check-in time stepped by a screen reader in the picker, and confirmed
// there by its Press, is the one the field then shows and the save sends.
TEST_F(RoomEdit, ATimeSteppedByAScreenReaderIsShownAndSaved)
{
    open(sampleRoom(QStringLiteral("204")));
    QWidget* checkin = page->checkinField()->findChild<QWidget*>("timeDisplay");
    ASSERT_NE(checkin, nullptr);
    ASSERT_TRUE(test::takeAccessibleAction(checkin, QAccessibleActionInterface::pressAction()));
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() && openFrame()->findChild<QTimeEdit*>("timeEdit"); }));
    auto* edit = openFrame()->findChild<QTimeEdit*>("timeEdit");
    QAccessibleValueInterface* value = QAccessible::queryAccessibleInterface(edit)->valueInterface();
    ASSERT_NE(value, nullptr);
    // The picker's value is told in minutes since midnight: 15:00 is 15 * 60 = 900, and one step
    // up adds an hour, giving 960 for 16:00.
    EXPECT_EQ(value->currentValue().toDouble(), 15 * 60.0);
    ASSERT_TRUE(test::takeAccessibleAction(edit, QAccessibleActionInterface::increaseAction()));
    EXPECT_EQ(value->currentValue().toDouble(), 16 * 60.0);
    ASSERT_TRUE(test::takeAccessibleAction(openFrame()->findChild<QPushButton*>("timeOk")));
    // The field takes the new time only after the confirmed picker reports back, so the value is
    // waited for.
    ASSERT_TRUE(test::waitUntil([&] { return page->checkinField()->value() == QStringLiteral("16:00"); }));
    // The same widget as before the picker opened: its description must follow the new value, or a
    // screen reader would go on telling 15:00.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(checkin)->text(QAccessible::Description), QStringLiteral("16:00"));
    page->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return result->isDone(); }));
    EXPECT_EQ(lastCabinet()["checkin_time"], "16:00");
    EXPECT_EQ(room("204")->checkin, "16:00");
}

} // namespace
} // namespace roomstest
