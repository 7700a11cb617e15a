// The room page against the sample hotel: only the granted lists are
// asked for, a failing list fails the load and keeps what was shown, the
// switches change the room at once and roll back when refused, blocking
// asks first, and every way out tells whether anything changed.
#include "rooms_fixture.h"

#include "core/push.h"
#include "l10n/format.h"
#include "models/coerce.h"
#include "state/orders/order_view_state.h"
#include "state/rooms/room_page_state.h"
#include "ui/icons.h"
#include "ui/screens/orders/order_page.h"
#include "ui/screens/rooms/room_page.h"
#include "ui/theme.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/snack_host.h"
#include "ui/widgets/switch.h"

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace roomstest {
namespace {

// Opens room pages as staff member 2 and keeps the pending call, so that a test can later ask what
// the page closed with. Tests change this user's rights through staffList()[1], before the page is
// opened.
class RoomPageTest : public RoomsTest {
protected:
    // The running openRoom() call, which ends when the page closes and then tells whether anything
    // changed. It is a member because it has to outlive open(), and closedWith() moves it out.
    std::unique_ptr<QCoro::Task<bool>> opening;

    RoomPageTest() : RoomsTest(2) {}

    // Carries just the id, the number and the title, so the guest and the switch states that tests
    // see on the page come from its load. The id must be one of the sample hotel's rooms, as the
    // row is used unchecked.
    models::Room roomOf(int id)
    {
        const sample::RoomRow* r = room(id);
        return models::Room::fromJson(Json{{"id", r->id}, {"room", r->room.toStdString()}, {"title", r->room.toStdString()}});
    }
    // Returns the page once its first load has ended, well or badly, or nullptr if that does not
    // happen in time. A new call replaces the pending one of the page before, so closedWith()
    // speaks of the latest page.
    RoomPage* open(int id)
    {
        opening = std::make_unique<QCoro::Task<bool>>(room_page::openRoom(navigator->root(), *state, roomOf(id)));
        RoomPage* p = nullptr;
        // The condition assigns p at each poll, so after a successful wait it holds the page that
        // was last found.
        if (!test::waitUntil([&] { return (p = page()) && !p->state()->loading(); }))
            return nullptr;
        test::drainPosted();
        return p;
    }
    // Searches the window afresh at each call instead of keeping a pointer, so it gives nullptr
    // when the page is gone.
    RoomPage* page() const { return window->findChild<RoomPage*>(); }
    // Room 501's only order after this: 9102, three items, in progress.
    sample::OrderRow onlyOrderOf501()
    {
        const QString number = room(501)->room;
        // An order names its room by number, in its title, so the rows are matched on that and not
        // on the room id. The new order is merely returned: the caller adds it, after changing it
        // if need be.
        std::erase_if(hotel.orders(), [&](const sample::OrderRow& o) { return o.title == number; });
        sample::OrderRow order;
        order.id = QStringLiteral("9102");
        order.companyId = room(501)->companyId;
        order.title = number;
        order.items = 3;
        order.total = 24.5;
        order.status = 2;
        order.at = QStringLiteral("2026-12-15T09:30:00.000Z");
        return order;
    }
    bool closedWith(bool value)
    {
        // Waits for the page to close, so the test must have left it by now. The task is moved
        // out, which allows one call per open().
        return test::await(std::move(*opening)) == value;
    }
    // The list actions sent with "monitor".
    QStringList listActions() const
    {
        // Grouped by action in a fixed order, whatever order the requests came in, so the result
        // can be compared directly. An entry such as "chats 501 5" is the action, the room id and
        // the limit. Requests for the same actions without "monitor" are not a room's and are
        // passed over.
        QStringList out;
        for (const char* a : {"chats", "requests", "orders", "reviews"})
            for (const test::Request& r : server.requestsFor(QString::fromLatin1(a)))
                if (r.queryValue(u"monitor"))
                    out << QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(a), *r.queryValue(u"monitor"),
                                                          r.queryValue(u"limit").value_or(QString()));
        return out;
    }
};

TEST_F(RoomPageTest, OnlyTheGrantedListsAreAskedForAndShown)
{
    struct Case {
        const char* name;
        std::vector<QString> sections;
        QStringList actions;
        QStringList cards;
    };
    const Case cases[] = {
        {"reception", {"chats", "requests", "orders", "rooms", "reviews"},
         {"chats 501 5", "requests 501 20", "orders 501 10", "reviews 501 10"},
         {"chats", "requests", "orders", "reviews"}},
        {"requests_only", {"requests", "rooms"}, {"requests 501 20"}, {"requests"}},
        {"none", {"rooms"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The grants and the cleared request log come before open(), because the page asks for its
        // lists as it loads and each case must see its own requests alone.
        hotel.staffList()[1].sections = c.sections;
        server.clearRequests();
        RoomPage* p = open(501);
        ASSERT_NE(p, nullptr);
        // Waits until no request is under way, so that a list asked for late would still be
        // counted.
        ASSERT_TRUE(test::quiet(state->api()));
        EXPECT_EQ(listActions(), c.actions);
        EXPECT_EQ(p->listCards(), c.cards);
        EXPECT_EQ(p->showsNoLists(), c.cards.isEmpty());
        EXPECT_TRUE(p->twoColumns()) << "the window is 1200 px wide";
        navigator->back();
        EXPECT_TRUE(closedWith(false));
    }
}

TEST_F(RoomPageTest, ReviewsGrantedButNoneLoadedLeaveTheirCardOut)
{
    // The reviews are granted but empty. Their card goes away altogether, while the other lists
    // keep theirs, and the empty chats card says so in a row.
    hotel.reviews().clear();
    RoomPage* p = open(502); // no guest, nothing in the room
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->listCards(), (QStringList{"chats", "requests", "orders"}));
    EXPECT_EQ(p->rowTexts(QStringLiteral("chats")), QStringList{text("room_list_empty")});
    EXPECT_EQ(p->guestRows(), QStringList{text("room_guest_none")});
}

TEST_F(RoomPageTest, TheRoomsListsAndGuest)
{
    RoomPage* p = open(501);
    ASSERT_NE(p, nullptr);
    const RoomPageState& s = *p->state();
    EXPECT_EQ(s.requests().size(), 2);
    EXPECT_EQ(s.chats().size(), 2);
    EXPECT_FALSE(s.reviews().isEmpty());
    const QStringList guest = p->guestRows();
    // The rows come in a fixed order: name, arrival, departure, language. A part that is not known
    // gives no row, which is why the next test finds two rows instead of four.
    ASSERT_EQ(guest.size(), 4);
    EXPECT_EQ(guest[0], QStringLiteral("Anna Keller"));
    EXPECT_TRUE(guest[1].startsWith(QStringLiteral("Checked in ")));
    EXPECT_TRUE(guest[2].startsWith(QStringLiteral("Stays until ")));
    EXPECT_TRUE(guest[2].contains(QStringLiteral("18"))) << "the day as written, no zone shift";
    EXPECT_EQ(guest[3], QStringLiteral("Guest speaks Deutsch"));
    // A row of a request names its type when it has no label of its own.
    EXPECT_TRUE(p->rowTexts(QStringLiteral("requests")).join(u'|').contains(QStringLiteral("taxi")));
}

TEST_F(RoomPageTest, AGuestWithOnlyADepartureAndAnUnknownLanguage)
{
    sample::RoomRow* r = room(502);
    // Half past eleven at night in UTC is already the 19th in zones an hour or more ahead.
    // Expecting 18 therefore catches a date that was converted to local time.
    r->guestUntil = QStringLiteral("2026-12-18T23:30:00Z");
    // A code with no known language name is shown as the code itself in capitals, "xx" as "XX".
    r->guestLang = QStringLiteral("xx");
    RoomPage* p = open(502);
    ASSERT_NE(p, nullptr);
    const QStringList guest = p->guestRows();
    ASSERT_EQ(guest.size(), 2);
    EXPECT_TRUE(guest[0].startsWith(QStringLiteral("Stays until ")));
    EXPECT_TRUE(guest[0].contains(QStringLiteral("18")));
    EXPECT_EQ(guest[1], QStringLiteral("Guest speaks XX"));
}

TEST_F(RoomPageTest, AFailingListFailsTheLoadAndTheListsKeepTheirContent)
{
    RoomPage* p = open(501);
    ASSERT_NE(p, nullptr);
    const int requests = int(p->state()->requests().size());
    server.script(QStringLiteral("orders"), test::Answer::error(500, QStringLiteral("server_error")));
    // Emptied on the server before the reload, so that the two outcomes differ: had the page taken
    // over the answered lists one by one, its requests would now be 0 and not the earlier count.
    hotel.guestRequests().clear();
    test::await(p->state()->load());
    EXPECT_TRUE(p->state()->error());
    EXPECT_EQ(p->section()->state(), SectionPage::State::Failed);
    EXPECT_EQ(p->state()->requests().size(), requests) << "the requests answered, but the load failed";
    // The retry clears the error and loads again.
    test::await(p->state()->load());
    // The scripted error served one request, so this load is answered by the sample hotel and
    // brings the emptied list.
    EXPECT_FALSE(p->state()->error());
    EXPECT_TRUE(p->state()->requests().isEmpty());
}

TEST_F(RoomPageTest, SettingTheRoomFreeClearsTheGuestAndClosesWithTrue)
{
    RoomPage* p = open(501);
    ASSERT_NE(p, nullptr);
    // The page changes its own room first and sends the request after. Until the answer is in, the
    // state is busy and the switch disabled, so a second click cannot overtake the first.
    p->occupiedSwitch()->click();
    EXPECT_FALSE(p->state()->room().occupied) << "shown at once";
    EXPECT_FALSE(p->occupiedSwitch()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return !p->state()->busy(); }));
    EXPECT_EQ(server.requestsFor(QStringLiteral("room_status")).back().json(), (Json{{"id", 501}, {"status", 1}}));
    EXPECT_EQ(p->guestRows().first(), text("room_guest_none"));
    // The sample hotel's own row has changed too, which shows that the request took effect and not
    // just the page.
    EXPECT_FALSE(room(501)->occupied);
    navigator->back();
    EXPECT_TRUE(closedWith(true));
}

TEST_F(RoomPageTest, BlockingAsksFirstAndACancelSendsNothing)
{
    RoomPage* p = open(502);
    ASSERT_NE(p, nullptr);
    p->blockedSwitch()->click();
    ASSERT_TRUE(test::waitUntil([&] { return confirmation() != nullptr; }));
    EXPECT_FALSE(p->blockedSwitch()->isOn()) << "off while the question is open";
    answerConfirmation(false);
    // The count of 0 means something only when nothing is still on its way, so the test waits for
    // quiet first.
    ASSERT_TRUE(test::quiet(state->api()));
    EXPECT_EQ(calls(QStringLiteral("room_block")), 0);
    EXPECT_FALSE(p->blockedSwitch()->isChecked());
    EXPECT_FALSE(p->state()->wasChanged());
    p->blockedSwitch()->click();
    answerConfirmation(true);
    // The change is recorded after the confirmed request, so waiting for it also makes the check
    // of the hotel's row valid.
    ASSERT_TRUE(test::waitUntil([&] { return p->state()->wasChanged(); }));
    EXPECT_TRUE(room(502)->blocked);
    // Unblocking asks nothing.
    p->blockedSwitch()->click();
    // Looked at straight after the click, while the request may still be running: unblocking goes
    // out without a dialog.
    EXPECT_EQ(confirmation(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !room(502)->blocked; }));
}

// The question fits its dialog at every window width: its text shows whole,
// with no scroll bar beside it.
TEST_F(RoomPageTest, TheBlockQuestionFitsItsDialogWithoutAScrollBar)
{
    for (const QSize size : {QSize(1360, 860), QSize(1200, 860), QSize(700, 600), QSize(420, 800)}) {
        SCOPED_TRACE(size.width());
        // Resized before the page opens, so the dialog is laid out for this width from the start.
        window->resize(size);
        RoomPage* p = open(502);
        ASSERT_NE(p, nullptr);
        p->blockedSwitch()->click();
        ASSERT_TRUE(test::waitUntil([&] { return confirmation() != nullptr; }));
        test::drainPosted();
        ui::ModalFrame* frame = confirmation();
        auto* scroll = frame->card()->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "a scroll bar beside a question that fits";
        // A visible scroll bar would take its width from the viewport. Equal widths here and equal
        // heights below mean that nothing is cut off and nothing is left to scroll.
        EXPECT_EQ(scroll->viewport()->width(), frame->card()->width());
        EXPECT_EQ(frame->content()->height(), scroll->viewport()->height());
        EXPECT_TRUE(test::showsAllItHolds(frame));
        // Cancelled, so room 502 stays unblocked and the click in the next round asks again.
        // Posted events are drained after leaving, so that open() finds the new page and not the
        // old one.
        answerConfirmation(false);
        navigator->popToRoot();
        test::drainPosted();
    }
}

TEST_F(RoomPageTest, ARefusedBlockRestoresTheSwitchAndTellsTheUser)
{
    RoomPage* p = open(506); // blocked
    ASSERT_NE(p, nullptr);
    // Room 506 starts out blocked, so the click unblocks it and the request goes out without a
    // question. The error then has to bring back the blocked state.
    server.script(QStringLiteral("room_block"), test::Answer::error(500, QStringLiteral("server_error")));
    p->blockedSwitch()->click();
    EXPECT_FALSE(p->blockedSwitch()->isChecked());
    ASSERT_TRUE(test::waitUntil([&] { return !p->state()->busy(); }));
    EXPECT_TRUE(p->blockedSwitch()->isChecked());
    EXPECT_TRUE(p->state()->room().blocked);
    EXPECT_TRUE(p->blockedSwitch()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return ui::SnackHost::of(window.get())->isShowing(); }));
    navigator->back();
    // A refused change does not count as one, so the page closes with false.
    EXPECT_TRUE(closedWith(false));
}

TEST_F(RoomPageTest, ARefusalAfterANewerReloadKeepsTheNewerState)
{
    RoomPage* p = open(502);
    ASSERT_NE(p, nullptr);
    // The refusal is held back so that the reload below can finish before it.
    server.script(QStringLiteral("room_status"), test::Answer::error(500, QStringLiteral("server_error")).after(400));
    p->occupiedSwitch()->click();
    ASSERT_TRUE(p->state()->room().occupied);
    // A colleague set the room occupied meanwhile; the reload shows it.
    room(502)->occupied = true;
    test::await(p->state()->load());
    ASSERT_TRUE(test::waitUntil([&] { return !p->state()->busy(); }));
    // The room was free, the click made it occupied, and the reload confirmed occupied. Rolling
    // back to the value before the click would give free, so a refusal must not undo what a later
    // load has brought.
    EXPECT_TRUE(p->state()->room().occupied);
}

TEST_F(RoomPageTest, AHousemaidSeesNoBlockSwitchButWithoutARecordItIsOffered)
{
    // The role is changed in the sample hotel, and the session learns of it through reloadMe().
    // This has to come before open(), as the page offers the block switch according to the user's
    // role.
    hotel.staffList()[1].roleId = 5;
    test::await(state->reloadMe());
    RoomPage* p = open(502);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->blockedSwitch(), nullptr);
    EXPECT_NE(p->occupiedSwitch(), nullptr);
    navigator->back();
    closedWith(false);
    // Without a user record (signed out): role 1 is taken.
    test::await(state->logout());
    // A state on its own, without a page, is enough to ask for the right after signing out.
    RoomPageState bare(*state, roomOf(502));
    EXPECT_TRUE(bare.mayBlock());
}

TEST_F(RoomPageTest, AChatRowClosesThePageFirstThenHandsTheOpenOn)
{
    RoomPage* p = open(501);
    ASSERT_NE(p, nullptr);
    std::vector<std::pair<bool, PushOpen>> seen; // page still there, the open
    // Whether the page is still open is noted inside the handler. Checked after the click, it
    // would be closed in either case and the order of the two steps would be lost.
    QObject::connect(state.get(), &AppState::opens, window.get(),
            [&](const PushOpen& o) { seen.push_back({page() && !page()->isFinished(), o}); });
    const QList<QWidget*> rows = p->rows(QStringLiteral("chats"));
    ASSERT_FALSE(rows.isEmpty());
    QTest::mouseClick(rows.first(), Qt::LeftButton);
    // Checked without waiting: closing the page and handing on the open both happen within the
    // click.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].first) << "the page closes before the open is handed on";
    EXPECT_EQ(seen[0].second.type, QStringLiteral("chat"));
    EXPECT_EQ(seen[0].second.monitorId, 501);
    EXPECT_TRUE(closedWith(false));
}

// A row of the room's lists that leads somewhere is one button to a screen
// reader, named by its two lines, and its Press does what its click does: a
// conversation or a request closes the page and hands the open on, an order
// opens over the page. A review's row leads nowhere and is no button.
TEST_F(RoomPageTest, ARowsPressFromAScreenReaderDoesWhatItsClickDoes)
{
    const QString press = QAccessibleActionInterface::pressAction();
    const int company = room(501)->companyId;
    // Gives the orders and reviews lists a known first row, which the second half of the test
    // needs.
    hotel.orders().push_back(onlyOrderOf501());
    hotel.reviews().push_back({9002, company, 501, 5, 4, 0, QStringLiteral("Lovely stay"), QStringLiteral("2026-12-14T18:00:00.000Z")});
    std::vector<PushOpen> handed;
    QObject::connect(state.get(), &AppState::opens, window.get(), [&](const PushOpen& o) { handed.push_back(o); });
    // The expected button name is the row's text with its line break turned into a comma and a
    // space. A failed name is reported but does not stop the test, while an empty list gives
    // nullptr, which callers assert on.
    const auto firstRow = [&](RoomPage* p, const QString& list) -> QWidget* {
        const QList<QWidget*> rows = p->rows(list);
        if (rows.isEmpty())
            return nullptr;
        EXPECT_TRUE(test::readsAsButton(rows.first(), p->rowTexts(list).first().replace(u'\n', QStringLiteral(", "))));
        return rows.first();
    };

    const struct {
        const char* list;
        const char* type;
    } handedOn[] = {{"chats", "chat"}, {"requests", "requests"}};
    for (const auto& c : handedOn) {
        SCOPED_TRACE(c.list);
        // Opened anew in each round, because the press closes the page.
        RoomPage* p = open(501);
        ASSERT_NE(p, nullptr);
        QWidget* row = firstRow(p, QString::fromLatin1(c.list));
        ASSERT_NE(row, nullptr);
        handed.clear();
        ASSERT_TRUE(test::takeAccessibleAction(row, press));
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(handed[0].type, QString::fromLatin1(c.type));
        EXPECT_TRUE(closedWith(false));
    }

    RoomPage* p = open(501);
    ASSERT_NE(p, nullptr);
    const QList<QWidget*> reviews = p->rows(QStringLiteral("reviews"));
    ASSERT_FALSE(reviews.isEmpty());
    // The row has an accessible interface like the others, but neither the button role nor a press
    // action, so a screen reader does not offer what would do nothing.
    EXPECT_NE(QAccessible::queryAccessibleInterface(reviews.first())->role(), QAccessible::Button);
    EXPECT_FALSE(test::accessibleActions(reviews.first()).contains(press));
    QWidget* orderRow = firstRow(p, QStringLiteral("orders"));
    ASSERT_NE(orderRow, nullptr);
    handed.clear();
    ASSERT_TRUE(test::takeAccessibleAction(orderRow, press));
    OrderView* view = nullptr;
    // The view appears before its order has loaded, so the wait covers both.
    ASSERT_TRUE(test::waitUntil([&] { return (view = window->findChild<OrderView*>()) && view->state()->order(); }));
    EXPECT_EQ(view->state()->order()->id, QStringLiteral("9102"));
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(page(), p) << "the room page stays beneath";
}

TEST_F(RoomPageTest, TheBlockSwitchShowsTheBlockGlyphInTheDangerColour)
{
    RoomPage* p = open(502);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->blockedSwitch(), nullptr);
    // The switch and its glyph share a parent, so the search starts there and does not pick up
    // icons from other parts of the page.
    auto* glyph = p->blockedSwitch()->parentWidget()->findChild<IconView*>();
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->icon(), QStringLiteral("block"));
    EXPECT_TRUE(icons::exists(glyph->icon())) << "the glyph ships, so the row draws it";
    EXPECT_EQ(glyph->color(), ThemeX::cc().danger);
}

// A user granted no list: the column beside the room's cards says so; in
// one column, below them, nothing is added.
TEST_F(RoomPageTest, NoListsAreToldOnlyBesideTheRoomsCards)
{
    // Set before open(), like the grants in the first test.
    hotel.staffList()[1].sections = {"rooms"};
    RoomPage* p = open(501);
    ASSERT_NE(p, nullptr);
    struct Case {
        int width;
        bool twoColumns;
    };
    // Wide, narrow and wide again, on the same open page: the message has to go away with the
    // second column and come back with it.
    for (const Case& c : {Case{1200, true}, Case{700, false}, Case{1200, true}}) {
        SCOPED_TRACE(c.width);
        window->resize(c.width, 860);
        test::drainPosted();
        EXPECT_EQ(p->twoColumns(), c.twoColumns);
        EXPECT_TRUE(p->listCards().isEmpty());
        EXPECT_EQ(p->showsNoLists(), c.twoColumns);
        // The widget exists at both widths and is merely hidden in one column. That is why it must
        // be found each time, and its visibility is asked relative to the page.
        auto* empty = p->findChild<QWidget*>(QStringLiteral("roomListEmpty"));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->isVisibleTo(p), c.twoColumns);
    }
}

// The room's orders and reviews as their rows show them: an order row opens
// the order over the page, which stays open beneath it; review rows lead
// nowhere.
TEST_F(RoomPageTest, TheOrderAndReviewRows)
{
    const int company = room(501)->companyId;
    sample::OrderRow late = onlyOrderOf501();
    late.note = QStringLiteral("No onions");
    sample::OrderRow early = late;
    early.id = QStringLiteral("9101");
    early.items = 1;
    early.total = 4;
    early.status = 4;
    early.at = QStringLiteral("2026-12-15T08:00:00.000Z");
    early.note.clear();
    // Added with the earlier order first, yet the rows are expected with the later one on top, so
    // the page's order does not follow the order of insertion.
    hotel.orders().push_back(early);
    hotel.orders().push_back(late);
    // Leaves room 501 with just the two reviews added below, so rows and scores can be compared as
    // whole lists.
    std::erase_if(hotel.reviews(), [](const sample::ReviewRow& r) { return r.roomId == 501; });
    hotel.reviews().push_back({9002, company, 501, 5, 4, 0, QStringLiteral("Lovely stay"), QStringLiteral("2026-12-14T18:00:00.000Z")});
    hotel.reviews().push_back({9001, company, 501, 0, 0, 0, QString(), QStringLiteral("2026-12-13T18:00:00.000Z")});

    RoomPage* p = open(501);
    ASSERT_NE(p, nullptr);
    const format::Context ctx = format::contextOf(p);
    const QString currency = p->state()->currency();
    // Times are formatted with the page's own context, so the expected text follows the same
    // language and time settings as the rows.
    const auto at = [&](const char* iso) { return format::shortTime(ctx, models::asTime(Json(iso))); };
    const QString dot = QStringLiteral(" \u00B7 ");
    EXPECT_EQ(p->rowTexts(QStringLiteral("orders")),
              (QStringList{QStringLiteral("Items: 3") + dot + format::money(24.5, currency) + u'\n' +
                               at("2026-12-15T09:30:00.000Z") + dot + QStringLiteral("No onions"),
                           QStringLiteral("Items: 1") + dot + format::money(4, currency) + u'\n' +
                               at("2026-12-15T08:00:00.000Z")}));
    // A review without text shows a dash in place of its first line, so the row keeps two lines.
    EXPECT_EQ(p->rowTexts(QStringLiteral("reviews")),
              (QStringList{QStringLiteral("Lovely stay\n") + at("2026-12-14T18:00:00.000Z"),
                           QStringLiteral("\u2014\n") + at("2026-12-13T18:00:00.000Z")}));
    QStringList scores;
    for (QWidget* score : p->findChildren<QWidget*>(QStringLiteral("reviewScore")))
        scores << score->accessibleName();
    // A score of 0 is not counted: 5, 4, 0 gives (5 + 4) / 2 = 4.5, not 9 / 3 = 3. With three
    // zeros there is nothing to average and a dash stands for the score.
    EXPECT_EQ(scores, (QStringList{QStringLiteral("\u2605 4.5"), QStringLiteral("\u2605 \u2014")}));

    // A review row is not a way anywhere.
    const QList<QWidget*> reviews = p->rows(QStringLiteral("reviews"));
    ASSERT_EQ(reviews.size(), 2);
    std::vector<PushOpen> handed;
    QObject::connect(state.get(), &AppState::opens, window.get(), [&](const PushOpen& o) { handed.push_back(o); });
    QTest::mouseClick(reviews.first(), Qt::LeftButton);
    test::drainPosted();
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(window->findChild<OrderView*>(), nullptr);
    EXPECT_EQ(page(), p);

    // An order row opens that order over the page.
    const QList<QWidget*> orders = p->rows(QStringLiteral("orders"));
    ASSERT_EQ(orders.size(), 2);
    QTest::mouseClick(orders.first(), Qt::LeftButton);
    OrderView* view = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (view = window->findChild<OrderView*>()) && view->state()->order(); }));
    EXPECT_EQ(view->state()->order()->id, QStringLiteral("9102"));
    EXPECT_TRUE(handed.empty()) << "nothing is handed to the shell";
    EXPECT_EQ(page(), p) << "the room page stays beneath";
    EXPECT_FALSE(p->isFinished());
    // Finishes the frame that holds the order and nothing else, so the room page beneath must
    // still be the same object afterwards.
    ui::ModalFrame::of(view)->finish();
    ASSERT_TRUE(test::waitUntil([&] { return window->findChild<OrderView*>() == nullptr; }));
    EXPECT_EQ(page(), p);
    navigator->back();
    // Looking at an order changes nothing about the room, so the page closes with false.
    EXPECT_TRUE(closedWith(false));
}

} // namespace
} // namespace roomstest
