// The rooms administration against the sample hotel: loads and the rooms
// tick, a stale load, the search and the groups, the rows' lines, the
// actions of a room (deleting, refused or not), and the editor's answer.
#include "rooms_fixture.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "state/admin/rooms_manage_state.h"
#include "ui/screens/admin/qr_cards_page.h"
#include "ui/screens/admin/room_edit_page.h"
#include "ui/screens/admin/rooms_manage_screen.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/text_field.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace roomstest {
namespace {

using Group = RoomsManageState::Group;
using Kind = RoomsManageScreen::Entry::Kind;

// Drives the rooms administration from its pure helpers up to the whole page. The RoomsGroups
// tests feed JSON rooms straight to the grouping and to the row line. The RoomsManage tests open
// the screen on a navigator, let it load from the fake server, act through its sheets, dialogs and
// editor, and then compare the entries, the built widgets and the number of requests. Two counters
// carry much of the proof: the session's rooms tick, which goes up when a load is accepted, and
// the calls to rooms_manage, which show whether a reload took place.
QList<models::ManagedRoom> roomsOf(const char* json)
{
    return models::recordList<models::ManagedRoom>(*models::parseJson(json));
}

TEST(RoomsGroups, TheSearchAndTheBuildingsShapeTheGroups)
{
    // Groups refer to rooms by their position in this list, so reordering the rows changes the
    // numbers expected below. Three of the buildings differ by case or a trailing space alone,
    // which must keep them apart.
    const auto rooms = roomsOf(R"([
        {"room": "101", "title": "101", "building": ""},
        {"room": "B12", "title": "B12 · Suite", "building": "A"},
        {"room": "201", "title": "201 · Deluxe", "building": "a"},
        {"room": "102", "title": "102", "building": ""},
        {"room": "7", "title": "Lodge b12", "building": "A"},
        {"room": "301", "title": "301", "building": "A "}])");
    struct Case {
        const char* name;
        const char* search;
        QList<Group> groups;
    };
    // An empty search keeps every room. The search b12 finds room 1 by its number and room 4 by
    // its title, both in building A, so a single group is left. A building with no match
    // disappears together with its caption. The searches are in lower case already, the form in
    // which the state holds what was typed.
    const Case cases[] = {
        {"everything, buildings by their exact text in first-seen order", "",
         {{"", {0, 3}}, {"A", {1, 4}}, {"a", {2}}, {"A ", {5}}}},
        {"title or number, in any case", "b12", {{"A", {1, 4}}}},
        {"a number", "10", {{"", {0, 3}}}},
        {"a type in the title", "deluxe", {{"a", {2}}}},
        {"nothing", "zz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RoomsManageState::groupRooms(rooms, QString::fromUtf8(c.search)), c.groups);
    }
}

TEST(RoomsGroups, TheRowLineTellsDemoTimesAndTheFirstNetwork)
{
    // This is a plain TEST without the rooms fixture, so the texts are loaded here before the row
    // line asks for its words.
    shelltest::loadTexts();
    const L10n en(QStringLiteral("en"));
    struct Case {
        const char* json;
        const char* line;
    };
    // The parts come in a fixed order, demo, times, network, joined by a middle dot, and an absent
    // part leaves no dot behind. When just one of the two times is known, a long dash stands for
    // the other; when both are missing the times are left out. Of several networks the first is
    // named.
    const Case cases[] = {
        {R"({})", ""},
        {R"({"checkin": "14:00"})", "14:00\u2013\u2014"},
        {R"({"checkout": "11:00"})", "\u2014\u201311:00"},
        {R"({"checkin": "14:00", "checkout": "11:00", "wifi": [{"ssid": "One"}, {"ssid": "Two"}]})",
         "14:00\u201311:00 \u00B7 Wi-Fi: One"},
        {R"({"demo": true, "wifi": [{"ssid": "Lobby"}]})", "Demo room \u00B7 Wi-Fi: Lobby"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(RoomsManageScreen::subtitle(en, models::ManagedRoom::fromJson(*models::parseJson(c.json))),
                  QString::fromUtf8(c.line));
    }
}

// Opens the page and works its sheets and dialogs for the tests below. The screen is held in a
// QPointer, which turns null if the page is destroyed, so it cannot dangle after a close.
class RoomsManage : public RoomsTest {
protected:
    ui::Navigator* nav = nullptr;
    QPointer<RoomsManageScreen> screen;

    // The page opened on a navigator and its first load done.
    void open(QSize size = {900, 760})
    {
        // The navigator has to exist before the page is opened on it, and the load is awaited so
        // that tests start from a finished list. ASSERT macros return without a value, so this
        // helper must stay void and hands over its results through nav and screen.
        nav = navigatorWindow(size);
        screen = new RoomsManageScreen(*state);
        nav->open(screen);
        ASSERT_TRUE(test::waitUntil([&] { return !screen->state()->loading(); }));
        ASSERT_TRUE(settled());
    }
    std::vector<Kind> kinds() const
    {
        std::vector<Kind> out;
        for (const auto& e : screen->entries())
            out.push_back(e.kind);
        return out;
    }
    // The room numbers the list shows, in order.
    QStringList shownRooms() const
    {
        QStringList out;
        // An entry holds the position of its room in the state's list, not the room itself. It is
        // read for room entries alone, since captions and the other kinds do not stand for a room.
        for (const auto& e : screen->entries())
            if (e.kind == Kind::Room)
                out << screen->state()->rooms()[e.room].room;
        return out;
    }
    // Opens a room's actions and answers the sheet with a code.
    void chooseAction(const QString& number, const QString& code)
    {
        // actions() takes a position in the state's rooms, not in the entries, which also count
        // the captions and the two rows on top. The search runs over the loaded rooms, so a room
        // hidden by the search field can be chosen too.
        const auto& rooms = screen->state()->rooms();
        int index = -1;
        for (int i = 0; i < rooms.size(); ++i)
            if (rooms[i].room == number)
                index = i;
        ASSERT_GE(index, 0) << number.toStdString();
        // The actions run as a coroutine that waits for the sheet's answer. Awaiting it here would
        // block before the click below could give that answer, so it is spawned and the sheet is
        // waited for.
        async::spawn(screen->actions(index), QStringLiteral("test actions"));
        ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
        auto* row = openFrame()->findChild<QAbstractButton*>(QStringLiteral("sheetAction_") + code);
        ASSERT_NE(row, nullptr) << code.toStdString();
        row->click();
        // Lets the choice take effect before the caller goes on. For a delete the next frame is
        // then the confirmation, which answerConfirm() picks up.
        ASSERT_TRUE(settled());
    }
    QStringList sheetCodes()
    {
        QStringList out;
        // The codes are read back from the object names: the prefix is 12 characters long, so
        // sheetAction_del gives del.
        for (auto* b : openFrame()->findChildren<QAbstractButton*>())
            if (b->objectName().startsWith(QLatin1String("sheetAction_")))
                out << b->objectName().mid(12);
        return out;
    }
    void answerConfirm(bool yes)
    {
        // Waits for the confirm button and not just for an open frame, since the action sheet is a
        // frame as well.
        ASSERT_TRUE(test::waitUntil([&] { return openFrame() && openFrame()->findChild<QPushButton*>("confirmOk"); }));
        openFrame()->findChild<QPushButton*>(yes ? "confirmOk" : "confirmCancel")->click();
        ASSERT_TRUE(settled());
    }
};

TEST_F(RoomsManage, ALoadFillsTheListGroupedByBuildingAndRaisesTheTick)
{
    // Taken before open(), because the first load already raises it.
    const int tick = state->roomsTick();
    open();
    EXPECT_EQ(state->roomsTick(), tick + 1);
    EXPECT_EQ(screen->page()->state(), SectionPage::State::Content);
    EXPECT_EQ(calls(QStringLiteral("rooms_manage")), 1);
    const auto& entries = screen->entries();
    // Guards the indexing below; these entries are read without a further check.
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(kinds()[0], Kind::QrCards);
    EXPECT_EQ(kinds()[1], Kind::Search);
    // Room 205 and the rest follow their buildings: four rooms in the main building, then three in
    // Garden and three in Tower.
    EXPECT_EQ(shownRooms(), (QStringList{"000", "101", "102", "103", "204", "205", "206", "305", "306", "412"}));
    // Three buildings in the order of their first room; the first and last
    // room of each are marked for the joined card.
    const auto& groups = screen->state()->groups();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].building, "");
    EXPECT_EQ(groups[1].building, "Garden");
    EXPECT_EQ(groups[2].building, "Tower");
    // Two rows on top, the main building's caption, its four rooms and the Garden caption come
    // first, so this is entry 8, room 204. It opens a group of three, hence first but not last.
    const RoomsManageScreen::Entry garden = entries[2 + 1 + 4 + 1];
    EXPECT_EQ(garden.kind, Kind::Room);
    EXPECT_TRUE(garden.first);
    EXPECT_FALSE(garden.last);

    // What is built shows it: the main building's caption with its count.
    auto* caption = qobject_cast<QWidget*>(screen->list()->builtWidget(2));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->findChild<SectionTitle*>()->text(), shelltest::englishText("main_building").toUpper());
    EXPECT_EQ(caption->findChild<QLabel*>("roomGroupCount")->text(), "4");
    auto* slice = qobject_cast<CardSlice*>(screen->list()->builtWidget(3));
    ASSERT_NE(slice, nullptr);
    EXPECT_TRUE(slice->isFirst());
    EXPECT_FALSE(slice->isLast());
    auto* row = slice->findChild<QAbstractButton*>("roomRow");
    // The name tells which room it is and the description carries the row line, so a screen reader
    // gets both.
    EXPECT_EQ(row->accessibleName(), "Room 000 \u00B7 Demo");
    EXPECT_EQ(row->accessibleDescription(), "Demo room \u00B7 14:00\u201311:00");
}

TEST_F(RoomsManage, AFailedLoadShowsTheFailureAndRaisesNoTick)
{
    // The script answers one request; the retry further down gets the sample hotel's normal
    // answer.
    server.script(QStringLiteral("rooms_manage"), test::Answer::empty(500));
    const int tick = state->roomsTick();
    open();
    EXPECT_EQ(state->roomsTick(), tick);
    EXPECT_EQ(screen->page()->state(), SectionPage::State::Failed);
    EXPECT_EQ(screen->page()->failureView()->body(), shelltest::englishText("err_http_500"));

    // The retry loads again; the list replaces the failure and the tick goes up.
    auto* retry = qobject_cast<QPushButton*>(screen->page()->failureView()->action());
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen->page()->state() == SectionPage::State::Content; }));
    EXPECT_EQ(state->roomsTick(), tick + 1);

    // A later failure hides the list again, without a spinner.
    server.script(QStringLiteral("rooms_manage"), test::Answer::error(503, QStringLiteral("busy")));
    // The page had content by now, so this covers a failure that comes after a good load. The
    // state keeps its ten rooms while the page shows the failure, and the tick stays as it was
    // because nothing new was accepted.
    test::await(screen->state()->load());
    EXPECT_EQ(screen->page()->state(), SectionPage::State::Failed);
    EXPECT_EQ(screen->state()->rooms().size(), 10) << "the rooms held stay";
    EXPECT_EQ(state->roomsTick(), tick + 1);
}

TEST_F(RoomsManage, AnAnswerForAClosedPageChangesNothing)
{
    // The answer is held back for 500 ms of virtual time, which leaves room to close the page
    // first. It would be a valid, empty list, so a page still listening would raise the tick.
    server.script(QStringLiteral("rooms_manage"), test::Answer::json(Json{{"rooms", Json::array()}}).after(500));
    const int tick = state->roomsTick();
    nav = navigatorWindow();
    // The page is opened by hand because open() waits for the load to end, and here it must still
    // be under way.
    auto* page = new RoomsManageScreen(*state);
    nav->open(page);
    // The request has to reach the server before the page closes; otherwise there would be no late
    // answer to test.
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("rooms_manage"), 1));
    page->finish();
    ASSERT_TRUE(test::waitUntil([&] { return nav->depth() == 0; }));
    // Runs what closing the page posted before the clock moves past the 500 ms.
    test::drainPosted();
    advance(600);
    ASSERT_TRUE(settled());
    EXPECT_EQ(state->roomsTick(), tick);
}

TEST_F(RoomsManage, AStaleAnswerIsDropped)
{
    open();
    // A slow reload (after a delete, say) is overtaken by a pull to refresh.
    server.script(QStringLiteral("rooms_manage"),
                  test::Answer::json(Json{{"rooms", Json::array({Json{{"id", 1}, {"room", "OLD"}}})}}).after(800));
    // Started but not awaited, so it stays in flight while the next load overtakes it.
    auto slow = screen->state()->load();
    // The page's first load was request 1, so request 2 is the slow one. Waiting for it makes sure
    // that it takes the scripted answer and the later load the normal one.
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("rooms_manage"), 2));
    test::await(screen->state()->load());
    EXPECT_EQ(screen->state()->rooms().size(), 10);
    // Read after the newer load was accepted, so a rise from here on could come only from the old
    // answer.
    const int tick = state->roomsTick();
    // Goes past the 800 ms delay, and the old load is then awaited to its end. Had its answer been
    // taken, the list would hold the one room OLD instead of ten.
    advance(900);
    test::await(std::move(slow));
    EXPECT_EQ(screen->state()->rooms().size(), 10) << "the older answer came last and was dropped";
    EXPECT_EQ(state->roomsTick(), tick);
}

TEST_F(RoomsManage, TheSearchNarrowsTheListAndKeepsTheField)
{
    open();
    QLineEdit* search = screen->searchField();
    ASSERT_NE(search, nullptr);
    search->setFocus();
    // The spaces and capitals check that the search text is trimmed and put in lower case before
    // it is compared.
    QTest::keyClicks(search, QStringLiteral("  GARDEN"));
    EXPECT_EQ(screen->state()->search(), "garden");
    EXPECT_EQ(shownRooms(), QStringList()) << "buildings are not searched";
    ASSERT_EQ(kinds().back(), Kind::Empty);
    // With no groups left, the empty state follows directly after the QR row and the search row,
    // as entry 2.
    auto* empty = qobject_cast<EmptyState*>(screen->list()->builtWidget(2));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), shelltest::englishText("nothing_found"));
    // A search without a match gives no advice on adding rooms, unlike a hotel that has none.
    EXPECT_TRUE(empty->body().isEmpty());

    search->clear();
    QTest::keyClicks(search, QStringLiteral("20"));
    EXPECT_EQ(shownRooms(), (QStringList{"204", "205", "206"}));
    // Typing rebuilt the list under the field, not the field.
    EXPECT_EQ(screen->searchField(), search);
    EXPECT_TRUE(search->hasFocus());
    EXPECT_EQ(search->text(), "20");
    // The Garden caption is entry 2 and its three rooms are entries 3 to 5, so the card is rounded
    // off by the first and the last of those. The marks are set on what the search leaves.
    EXPECT_EQ(screen->entries()[2].kind, Kind::Group);
    EXPECT_TRUE(screen->entries()[3].first);
    EXPECT_TRUE(screen->entries()[5].last);
}

TEST_F(RoomsManage, AHotelWithoutRoomsShowsHowToAddThem)
{
    // The answer has no list of rooms at all. It counts as an accepted load of zero rooms, so the
    // tick still goes up and the page does not show a failure.
    server.script(QStringLiteral("rooms_manage"), test::Answer::json(Json{{"can_delete", true}}));
    const int tick = state->roomsTick();
    open();
    EXPECT_EQ(state->roomsTick(), tick + 1);
    ASSERT_EQ(kinds(), (std::vector<Kind>{Kind::QrCards, Kind::Search, Kind::Empty}));
    auto* empty = qobject_cast<EmptyState*>(screen->list()->builtWidget(2));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), shelltest::englishText("rooms_empty"));
    EXPECT_EQ(empty->body(), shelltest::englishText("rooms_add_hint"));
}

TEST_F(RoomsManage, DeleteIsOfferedOnlyWhereTheServerAllowsIt)
{
    open();
    chooseAction(QStringLiteral("101"), QStringLiteral("qr"));
    // The QR dialog of the room is on show; it closes with "done".
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() && openFrame()->findChild<QPushButton*>("qrDone"); }));
    openFrame()->findChild<QPushButton*>("qrDone")->click();
    ASSERT_TRUE(settled());

    // Position 2 is room 102, after 000 and 101. It is an ordinary room, so delete is offered.
    async::spawn(screen->actions(2), QStringLiteral("test"));
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    EXPECT_EQ(sheetCodes(), (QStringList{"qr", "edit", "del"}));
    auto* link = openFrame()->findChild<QWidget*>("sheetSubtitle");
    ASSERT_NE(link, nullptr);
    // The sheet shows the guest link in full: the server's origin followed by the room's path.
    EXPECT_EQ(link->accessibleName(), server.origin() + room("102")->path);
    openFrame()->dismiss();
    ASSERT_TRUE(settled());

    async::spawn(screen->actions(0), QStringLiteral("test")); // the demo room
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    // The hotel allows deleting here, yet the demo room is left without it.
    EXPECT_EQ(sheetCodes(), (QStringList{"qr", "edit"}));
    openFrame()->dismiss();
    ASSERT_TRUE(settled());

    // Now the reverse case: a room that is not marked as demo, in an answer that forbids deleting.
    // Both conditions have to hold before delete is offered.
    server.script(QStringLiteral("rooms_manage"), test::Answer::json(Json{
                                                      {"rooms", Json::array({Json{{"id", 5}, {"room", "1"}}})},
                                                      {"can_delete", false}}));
    test::await(screen->state()->load());
    // Position 0 now means the one room of the new answer, since the load replaced the list.
    async::spawn(screen->actions(0), QStringLiteral("test"));
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    EXPECT_EQ(sheetCodes(), (QStringList{"qr", "edit"}));
    openFrame()->dismiss();
}

// The list rebinds rows in place as rooms change: a screen reader's Press
// opens the sheet of the room the row shows there and then, as a click
// does, not a moment later, when the row may show another room.
TEST_F(RoomsManage, AScreenReadersPressOpensTheRoomTheRowShowsAtOnce)
{
    open();
    QAbstractButton* row = nullptr;
    std::optional<models::ManagedRoom> shown;
    const auto& entries = screen->entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind != Kind::Room || screen->state()->rooms()[entries[i].room].room != u"102")
            continue;
        row = screen->list()->builtWidget(int(i))->findChild<QAbstractButton*>("roomRow");
        // A copy, so that the description can be compared with the room the row showed at this
        // point, whatever the list does later.
        shown = screen->state()->rooms()[entries[i].room];
    }
    ASSERT_NE(row, nullptr);
    const QString name = row->accessibleName();
    EXPECT_TRUE(name.startsWith(QLatin1String("Room 102"))) << name.toStdString();
    EXPECT_TRUE(test::readsAsButton(row, name));
    EXPECT_EQ(row->accessibleDescription(), RoomsManageScreen::subtitle(L10n(QStringLiteral("en")), *shown));
    ASSERT_TRUE(test::takeAccessibleAction(row, QAccessibleActionInterface::pressAction()));
    // There is deliberately no wait before this check: the sheet must be open by the time the
    // action returns. Waiting would also let through a press that is handled later.
    ASSERT_NE(openFrame(), nullptr) << "opened by the Press itself";
    EXPECT_EQ(openFrame()->findChild<QWidget*>("actionSheet")->accessibleName(), name);
    auto* link = openFrame()->findChild<QWidget*>("sheetSubtitle");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->accessibleName(), server.origin() + room("102")->path);
    openFrame()->dismiss();
    ASSERT_TRUE(settled());
}

TEST_F(RoomsManage, AConfirmedDeleteReloadsAndARefusedOneIsTold)
{
    open();
    // Counted after the first load, so the checks below are about reloads alone.
    const int loads = calls(QStringLiteral("rooms_manage"));
    chooseAction(QStringLiteral("103"), QStringLiteral("del"));
    // Cancelled: nothing is sent.
    answerConfirm(false);
    // The answer was settled first, so a request sent in spite of the cancel would have been
    // counted.
    EXPECT_EQ(calls(QStringLiteral("cabinet")), 0);

    chooseAction(QStringLiteral("103"), QStringLiteral("del"));
    auto* body = openFrame()->findChild<QLabel*>("confirmBody");
    ASSERT_NE(body, nullptr);
    // The question names the room by its number and type, so the user can see which one is about
    // to go.
    EXPECT_TRUE(body->text().contains(QStringLiteral("103 \u00B7 Standard"))) << body->text().toStdString();
    answerConfirm(true);
    // An accepted delete is followed by one reload. The room leaves the list through that answer,
    // so the list is waited for separately.
    ASSERT_TRUE(test::waitUntil([&] { return calls(QStringLiteral("rooms_manage")) == loads + 1; }));
    EXPECT_EQ(server.requestsFor(QStringLiteral("cabinet")).back().json(), Json({{"op", "delMonitoring"}, {"id", 503}}));
    ASSERT_TRUE(test::waitUntil([&] { return !shownRooms().contains(QStringLiteral("103")); }));

    // The server refuses: an error snack with its words, no reload.
    server.script(QStringLiteral("cabinet"),
                  test::Answer::json(Json{{"status", "error"}, {"message", "Room has open requests"}}));
    chooseAction(QStringLiteral("204"), QStringLiteral("del"));
    answerConfirm(true);
    ASSERT_TRUE(test::waitUntil([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), "Room has open requests");
    EXPECT_TRUE(snackIsError());
    ASSERT_TRUE(settled());
    // Still the one reload of the delete before. The session is settled first, because a reload
    // started late would otherwise be missed.
    EXPECT_EQ(calls(QStringLiteral("rooms_manage")), loads + 1);
    EXPECT_TRUE(shownRooms().contains(QStringLiteral("204")));
}

TEST_F(RoomsManage, OnlyASaveInTheEditorReloadsTheList)
{
    open();
    const int loads = calls(QStringLiteral("rooms_manage"));
    chooseAction(QStringLiteral("205"), QStringLiteral("edit"));
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<RoomEditPage*>(nav->top()) != nullptr; }));
    auto* editor = qobject_cast<RoomEditPage*>(nav->top());
    EXPECT_EQ(editor->appBar()->title(), shelltest::englishText("room_edit"));
    // An untouched form closes without asking, which is why no dialog is answered here.
    editor->requestBack(); // nothing changed: it closes without a result
    ASSERT_TRUE(test::waitUntil([&] { return nav->top() == screen; }));
    // Waits for quiet before checking that no reload came.
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls(QStringLiteral("rooms_manage")), loads);

    // The floating button opens it for new rooms; a save reloads.
    screen->findChild<QAbstractButton*>("roomAddButton")->click();
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<RoomEditPage*>(nav->top()) != nullptr; }));
    // The earlier editor has closed, so the pointer is fetched again from the navigator.
    editor = qobject_cast<RoomEditPage*>(nav->top());
    EXPECT_EQ(editor->appBar()->title(), shelltest::englishText("room_add"));
    // One save with a range makes two rooms. Waiting for 502, the end of the range, shows that it
    // was expanded and that the reloaded list has arrived.
    editor->numberField()->edit()->setText(QStringLiteral("501-502"));
    editor->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return calls(QStringLiteral("rooms_manage")) == loads + 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return shownRooms().contains(QStringLiteral("502")); }));
    EXPECT_EQ(nav->top(), screen);
}

// The list is rebuilt from the widgets it had, taken for other places: a
// screen reader reads it as it is drawn all the same, each building's
// caption before its rooms.
TEST_F(RoomsManage, AfterARoomMovesToAnotherBuildingTheListReadsAsItIsDrawn)
{
    // Taller than the usual window, so that the four captions and ten rooms fit on show; the
    // reading below covers what is on show.
    open({900, 1400});
    const int loads = calls(QStringLiteral("rooms_manage"));
    chooseAction(QStringLiteral("205"), QStringLiteral("edit"));
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<RoomEditPage*>(nav->top()) != nullptr; }));
    auto* editor = qobject_cast<RoomEditPage*>(nav->top());
    editor->buildingField()->edit()->setText(QStringLiteral("Annex"));
    editor->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return calls(QStringLiteral("rooms_manage")) == loads + 1; }));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(test::waitUntil([&] { return nav->top() == screen; }));
    // Runs what the return to the list posted, so the rows are in their final places before they
    // are read.
    test::drainPosted();
    // Garden keeps 204 and 206, and Annex is added. Its room 205 comes before 305 in the list, so
    // Annex stands between Garden and Tower.
    ASSERT_EQ(screen->state()->groups().size(), 4);

    QWidget* rows = screen->list()->viewport();
    EXPECT_TRUE(test::readsAsDrawn(rows, 1));
    // The captions and the rooms as read (a row is read by its name, then
    // by its title), all of them on show.
    QStringList said;
    for (const QString& name : test::readOut(rows)) {
        // Cuts the name at the first middle dot, so a name like Room 000 · Demo becomes Room 000.
        // A room that was just noted is not added a second time.
        const QString room = name.section(QStringLiteral(" \u00B7"), 0, 0);
        if (name.startsWith(QLatin1String("Room ")) && !said.endsWith(room))
            said << room;
        else if (name == name.toUpper() && name.front().isLetter())
            said << name;
    }
    EXPECT_EQ(said.join(QStringLiteral(", ")),
              "MAIN BUILDING, Room 000, Room 101, Room 102, Room 103, GARDEN, Room 204, Room 206, ANNEX, Room 205, "
              "TOWER, Room 305, Room 306, Room 412");
}

TEST_F(RoomsManage, ThePagesItOpensSpeakTheWindowsLanguage)
{
    shelltest::loadTexts({QStringLiteral("de")});
    // The language is set on the window before the page is opened, so the pages opened from it
    // have to take it from there. In the test texts a German string is the English one with [de]
    // in front.
    L10n::setScope(window.get(), QStringLiteral("de"));
    open();
    screen->findChild<QAbstractButton*>("roomAddButton")->click();
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<RoomEditPage*>(nav->top()) != nullptr; }));
    EXPECT_EQ(qobject_cast<RoomEditPage*>(nav->top())->appBar()->title(), "[de] " + shelltest::englishText("room_add"));
    // The editor must be gone before the next press, as the QR button belongs to the list page
    // beneath it.
    nav->top()->finish();
    ASSERT_TRUE(test::waitUntil([&] { return nav->top() == screen; }));

    screen->findChild<QAbstractButton*>("qrCardsAction")->click();
    // The QR cards page is opened by another route than the editor, so its language is checked on
    // its own.
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<QrCardsPage*>(nav->top()) != nullptr; }));
    EXPECT_EQ(qobject_cast<QrCardsPage*>(nav->top())->appBar()->title(), "[de] " + shelltest::englishText("qr_cards"));
}

} // namespace
} // namespace roomstest
