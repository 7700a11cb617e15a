// The rooms overview: which rooms show under a search and a filter, the
// tab counts, the groups by building, the quiet reload after a burst of
// ticks, and the grid against the sample hotel.
#include "rooms_fixture.h"

#include "state/rooms/room_page_state.h"
#include "state/rooms/rooms_screen_state.h"
#include "ui/screens/rooms/room_page.h"
#include "ui/screens/rooms/rooms_screen.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/screen_header.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>

#include <chrono>

#include "ui/theme.h"

namespace roomstest {
namespace {

using Filter = RoomsScreenState::Filter;
using models::Room;

Room room(qint64 id, const char* number, const char* title, const char* building, bool occupied = false,
          bool blocked = false, bool demo = false, int open = 0)
{
    return Room::fromJson(roomRow(id, number, title, building, occupied, blocked, demo, open));
}

QList<qint64> ids(const QList<Room>& rooms)
{
    QList<qint64> out;
    for (const Room& r : rooms)
        out << r.id;
    return out;
}

TEST(RoomsFilter, VisibleRoomsBySearchAndFilter)
{
    const QList<Room> rooms = {
        room(1, "101", "101", ""),
        room(2, "A1", "Garden room", "A", true),
        room(3, "7", "Suite A1", "A"),
        room(4, "206", "206", "", false, true),                 // blocked, free
        room(5, "000", "Demo", "", true, false, true, 2),      // demo, occupied, with requests
        room(6, "B12", "b12 loft", "B", true, false, false, 1),
    };
    struct Case {
        const char* query;
        Filter filter;
        QList<qint64> visible;
    };
    const Case cases[] = {
        {"", Filter::all, {1, 2, 3, 4, 5, 6}},
        {"", Filter::occupied, {2, 5, 6}},
        {"", Filter::free, {1, 3, 4}},
        {"", Filter::requests, {5, 6}},
        // The title is lower-cased; the number is matched whatever its case.
        {"a1", Filter::all, {2, 3}},
        {"suite", Filter::all, {3}},
        {"b1", Filter::occupied, {6}},
        {"20", Filter::free, {4}},
        {"nothing", Filter::all, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(ids(RoomsScreenState::visibleRooms(rooms, QString::fromLatin1(c.query), c.filter)), c.visible);
    }
    // Tabs count over all rooms; the demo room only among those with requests.
    EXPECT_EQ(RoomsScreenState::tabCount(rooms, Filter::all), 5);
    EXPECT_EQ(RoomsScreenState::tabCount(rooms, Filter::occupied), 2);
    EXPECT_EQ(RoomsScreenState::tabCount(rooms, Filter::free), 3);
    EXPECT_EQ(RoomsScreenState::tabCount(rooms, Filter::requests), 2);
}

TEST(RoomsFilter, GroupsByBuildingInFirstSeenOrder)
{
    struct Case {
        const char* name;
        QList<Room> rooms;
        QStringList buildings;
        bool captioned;
    };
    const Case cases[] = {
        {"main_then_a", {room(1, "1", "1", ""), room(2, "2", "2", "A"), room(3, "3", "3", "")}, {"", "A"}, true},
        {"only_main", {room(1, "1", "1", ""), room(2, "2", "2", "")}, {""}, false},
        {"only_a", {room(1, "1", "1", "A")}, {"A"}, true},
        {"a_first", {room(1, "1", "1", "A"), room(2, "2", "2", "")}, {"A", ""}, true},
        {"none", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto groups = RoomsScreenState::groupRooms(c.rooms);
        QStringList buildings;
        for (const auto& g : groups)
            buildings << g.building;
        EXPECT_EQ(buildings, c.buildings);
        EXPECT_EQ(RoomsScreenState::captioned(groups), c.captioned);
    }
    const auto groups = RoomsScreenState::groupRooms(cases[0].rooms);
    EXPECT_EQ(ids(groups[0].rooms), (QList<qint64>{1, 3}));
}

TEST(RoomsFilter, ColumnsKeepTilesAtMost170Wide)
{
    for (int width : {100, 170, 171, 349, 350, 351, 656, 1000, 1800}) {
        const int c = RoomsScreen::columnsFor(width);
        SCOPED_TRACE(width);
        EXPECT_LE((width - (c - 1) * 10) / double(c), 170.0);
        if (c > 1) { // one column fewer would be too wide
            EXPECT_GT((width - (c - 2) * 10) / double(c - 1), 170.0);
        }
    }
}

// A card of the grid is rebound to other rooms at every keystroke: each
// binding shows what changed, and a tap reaches the latest binding's action.
TEST(RoomCardBinding, ARecardedRoomShowsEachChange)
{
    ASSERT_TRUE(L10n::loadCatalogFile(QStringLiteral(TAVIO_SOURCE_DIR "/assets/i18n/app.json")));
    const Room before = room(7, "12", "Garden room", "A", false, false, true, 0);
    const auto with = [&](auto change) {
        Room r = before;
        change(r);
        return r;
    };
    struct Case {
        const char* what;
        Room next;
        const char* title;
        const char* state;
        int badge;
        bool demo;
    };
    const Case cases[] = {
        {"the same room", before, "Garden room", "Free", 0, true},
        {"renamed", with([](Room& r) { r.title = QStringLiteral("Sea view"); }), "Sea view", "Free", 0, true},
        {"occupied", with([](Room& r) { r.occupied = true; }), "Garden room", "Occupied", 0, true},
        {"blocked", with([](Room& r) { r.blocked = true; }), "Garden room", "Blocked", 0, true},
        {"with requests", with([](Room& r) { r.openRequests = 3; }), "Garden room", "Free", 3, true},
        {"no longer demo", with([](Room& r) { r.demo = false; }), "Garden room", "Free", 0, false},
        {"another room", room(8, "14", "Attic loft", "A", true), "Attic loft", "Occupied", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoomCard card;
        card.resize(RoomCard::kMaxWidth, RoomCard::kHeight);
        int tapped = 0;
        card.bind(before, [&] { tapped = 1; });
        card.bind(c.next, [&] { tapped = 2; });
        EXPECT_EQ(card.room().id, c.next.id);
        EXPECT_EQ(card.titleText(), QString::fromUtf8(c.title));
        EXPECT_EQ(card.stateText(), QString::fromUtf8(c.state));
        EXPECT_EQ(card.badgeCount(), c.badge);
        EXPECT_EQ(card.showsDemo(), c.demo);
        EXPECT_EQ(card.text(), QString::fromUtf8(c.title) + QStringLiteral(", ") + QString::fromUtf8(c.state));
        card.click();
        EXPECT_EQ(tapped, 2);
    }
}

// A title too long for one line takes two where they stay clear of the
// pills; with the do-not-disturb pill under the state, or Arabic letters
// whose lines stand taller, it keeps one line, cut, the whole title then
// the card's tooltip.
TEST(RoomCardTest, ATitleNeverRunsIntoThePills)
{
    ASSERT_TRUE(L10n::loadCatalogFile(QStringLiteral(TAVIO_SOURCE_DIR "/assets/i18n/app.json")));
    struct Case {
        const char* lang;
        bool dnd;
    } cases[] = {{"en", false}, {"en", true}, {"ar", false}, {"ar", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + (c.dnd ? " with do not disturb" : ""));
        QWidget window;
        L10n::setScope(&window, QString::fromLatin1(c.lang));
        window.setLayoutDirection(L10n::isRightToLeft(QString::fromLatin1(c.lang)) ? Qt::RightToLeft : Qt::LeftToRight);
        auto* card = new RoomCard(&window);
        card->resize(170, RoomCard::kHeight);
        Room r = room(9, "204", "Deluxe with a sea view", "A", true, false, false, 1);
        if (c.dnd)
            r.dnd = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()) +
                std::chrono::hours(2);
        card->bind(r, {});
        int pillsTop = RoomCard::kHeight;
        for (const Pill* pill : card->findChildren<Pill*>())
            if (pill->isVisibleTo(card))
                pillsTop = std::min(pillsTop, pill->mapTo(card, QPoint(0, 0)).y());
        if (c.dnd)
            pillsTop = std::min(pillsTop, card->dndPill()->geometry().top());
        EXPECT_LE(card->titleRect().bottom(), pillsTop);
        const bool oneLine = card->titleRect().height() < 2 * QFontMetrics(theme::font(14, 700)).height();
        EXPECT_EQ(card->toolTip(), oneLine ? card->titleText() : QString());
        if (!c.dnd && QLatin1String(c.lang) == QLatin1String("en")) {
            EXPECT_FALSE(oneLine) << "room enough for two lines";
        }
    }
}

class RoomsScreenTest : public RoomsTest {
protected:
    RoomsScreen* screen = nullptr;
    void build()
    {
        screen = new RoomsScreen(*state, navigator->root());
        navigator->root()->setLayout(new QVBoxLayout());
        navigator->root()->layout()->addWidget(screen);
        ASSERT_TRUE(test::waitUntil([&] { return !screen->state()->loading(); }));
        test::drainPosted();
    }
    QString emptyTitle() const
    {
        auto* empty = screen->findChild<EmptyState*>();
        return empty ? empty->title() : QString();
    }
};

TEST_F(RoomsScreenTest, TheSampleHotelsRoomsInGroupsWithTheirCards)
{
    build();
    const RoomsScreenState& s = *screen->state();
    ASSERT_EQ(s.rooms().size(), 10);
    ASSERT_NE(screen->list(), nullptr);
    // The main building first (upper-cased caption), then the two wings.
    const auto groups = s.groups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].building, QString());
    EXPECT_EQ(groups[1].building, QStringLiteral("Garden"));
    auto* caption = qobject_cast<QWidget*>(screen->list()->builtWidget(0));
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->findChild<QLabel*>()->text() == QStringLiteral("MAIN BUILDING"));
    // Tabs: the demo room counts nowhere but among rooms with requests.
    QStringList tabs;
    for (TabChip* chip : screen->header()->chips())
        tabs << chip->data().label + u' ' + chip->countText();
    EXPECT_EQ(tabs, (QStringList{"All 9", "Occupied 3", "Free 6", "With requests 2"}));

    RoomCard* blocked = screen->cardOf(506);
    ASSERT_NE(blocked, nullptr);
    EXPECT_EQ(blocked->stateText(), QStringLiteral("Blocked"));
    EXPECT_EQ(blocked->stateColor(), ThemeX::cc().danger);
    RoomCard* anna = screen->cardOf(501);
    EXPECT_EQ(anna->stateText(), QStringLiteral("Occupied"));
    EXPECT_EQ(anna->badgeCount(), 2);
    EXPECT_EQ(anna->dndPill(), nullptr);
    RoomCard* lucie = screen->cardOf(504);
    ASSERT_NE(lucie->dndPill(), nullptr);
    EXPECT_TRUE(lucie->dndPill()->toolTip().startsWith(QStringLiteral("Do not disturb until ")));
    EXPECT_TRUE(screen->cardOf(500)->showsDemo());
    EXPECT_FALSE(anna->showsDemo());
    EXPECT_LE(anna->width(), RoomCard::kMaxWidth);
    EXPECT_EQ(anna->height(), RoomCard::kHeight);

    // A blocked free room is among the free ones; the search narrows at once.
    screen->header()->chips()[2]->click();
    EXPECT_TRUE(ids(s.visible()).contains(506));
    screen->searchField()->setText(QStringLiteral("  20 "));
    EXPECT_EQ(s.query(), QStringLiteral("20"));
    EXPECT_EQ(ids(s.visible()), (QList<qint64>{505, 506}));
}

TEST_F(RoomsScreenTest, EmptyStatesTellAnEmptyHotelFromAnEmptyFilter)
{
    build();
    // No room of the hotel has a request of its own in the filter's sense.
    for (sample::GuestRequestRow& r : hotel.guestRequests())
        r.status = 4;
    test::await(screen->state()->load());
    screen->header()->chips()[3]->click();
    EXPECT_EQ(emptyTitle(), QStringLiteral("Nothing found"));
    hotel.rooms().clear();
    test::await(screen->state()->load());
    EXPECT_EQ(emptyTitle(), text("rooms_empty"));
}

TEST_F(RoomsScreenTest, AFailedLoadShowsOnlyOnAnEmptyGrid)
{
    server.script(QStringLiteral("rooms"), test::Answer::error(500, QStringLiteral("server_error")));
    screen = new RoomsScreen(*state, navigator->root());
    navigator->root()->setLayout(new QVBoxLayout());
    navigator->root()->layout()->addWidget(screen);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->state()->loading(); }));
    EXPECT_EQ(emptyTitle(), text("err_network"));
    // The retry loads; a later failure keeps the grid without a word.
    auto* retry = qobject_cast<QPushButton*>(screen->findChild<EmptyState*>()->action());
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen->list() != nullptr; }));
    ASSERT_NE(screen->list(), nullptr);
    server.script(QStringLiteral("rooms"), test::Answer::error(500, QStringLiteral("server_error")));
    test::await(screen->state()->load());
    EXPECT_NE(screen->list(), nullptr);
    EXPECT_TRUE(screen->state()->error());
    EXPECT_EQ(screen->state()->rooms().size(), 10);
}

TEST_F(RoomsScreenTest, ABurstOfTicksGivesOneLoad600MsAfterTheLast)
{
    build();
    const int before = calls(QStringLiteral("rooms"));
    for (int i = 0; i < 5; ++i) {
        state->raiseRoomsTick();
        advance(100);
    }
    advance(499);
    ASSERT_TRUE(test::quiet(state->api()));
    EXPECT_EQ(calls(QStringLiteral("rooms")), before);
    advance(1);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("rooms"), before + 1));
    ASSERT_TRUE(test::quiet(state->api()));
    EXPECT_EQ(calls(QStringLiteral("rooms")), before + 1);
}

// A room moved to another building (its editor raises the rooms tick): the
// grid is laid out again with the rows it had, captions and rows of cards
// each taking another's place, and is read as it is drawn all the same.
TEST_F(RoomsScreenTest, AfterARoomMovesToAnotherBuildingTheGridReadsAsItIsDrawn)
{
    build();
    // Moved there and back again, at widths of six columns down to one.
    struct Move {
        const char* building;
        QStringList read; // the captions and the rooms
    };
    const QStringList main{"MAIN BUILDING", "Room 000", "Room 101", "Room 102", "Room 103"};
    const QStringList tower{"TOWER", "Room 305", "Room 306", "Room 412"};
    const Move moves[] = {
        {"Annex", main + QStringList{"GARDEN", "Room 204", "Room 206", "ANNEX", "Room 205"} + tower},
        {"Garden", main + QStringList{"GARDEN", "Room 204", "Room 205", "Room 206"} + tower},
    };
    int loads = calls(QStringLiteral("rooms"));
    for (int width : {1200, 700, 560, 420, 300}) {
        for (const Move& move : moves) {
            SCOPED_TRACE(std::to_string(width) + " px, to " + move.building);
            window->resize(width, 1400);
            test::drainPosted();
            room(505)->building = QString::fromLatin1(move.building);
            state->raiseRoomsTick();
            advance(600);
            ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("rooms"), ++loads));
            ASSERT_TRUE(test::quiet(state->api()));
            test::drainPosted();
            QWidget* grid = screen->list()->viewport();
            EXPECT_TRUE(test::readsAsDrawn(grid, 2));
            // All of it is on show.
            QStringList said;
            for (const QString& name : test::readOut(grid))
                if (name.startsWith(QLatin1String("Room ")))
                    said << name.section(QStringLiteral(" \u00B7"), 0, 0);
                else if (name == name.toUpper() && name.front().isLetter())
                    said << name;
            EXPECT_EQ(said.join(QStringLiteral(", ")), move.read.join(QStringLiteral(", ")));
        }
    }
}

// The grid rebinds cards in place as rooms change: a screen reader's Press
// opens the room the card shows there and then, as a click does, not a
// moment later, when the card may show another room.
TEST_F(RoomsScreenTest, AScreenReadersPressOpensTheRoomTheCardShowsAtOnce)
{
    build();
    auto* card = screen->findChild<RoomCard*>();
    ASSERT_NE(card, nullptr);
    const models::Room shown = card->room();
    EXPECT_TRUE(test::readsAsButton(card, card->titleText() + QStringLiteral(", ") + card->stateText()));
    ASSERT_TRUE(test::takeAccessibleAction(card, QAccessibleActionInterface::pressAction()));
    auto* page = window->findChild<RoomPage*>();
    ASSERT_NE(page, nullptr) << "opened by the Press itself";
    EXPECT_EQ(page->state()->room().id, shown.id);
    navigator->back();
}

TEST_F(RoomsScreenTest, ReturningFromTheRoomPageReloadsWhateverItReturned)
{
    build();
    const int before = calls(QStringLiteral("rooms"));
    QCoro::Task<> opened = screen->openRoom(screen->state()->rooms()[2]);
    RoomPage* page = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (page = window->findChild<RoomPage*>()) && !page->state()->loading(); }));
    navigator->back(); // nothing changed
    test::await(std::move(opened));
    EXPECT_EQ(calls(QStringLiteral("rooms")), before + 1);
}

} // namespace
} // namespace roomstest
