// The requests section against the sample hotel on the fake server (real
// HTTP on 127.0.0.1), its timers on a virtual clock.
#include "requests_fixture.h"

#include "ui/screens/request_vocabulary.h"
#include "ui/screens/requests/request_card.h"
#include "ui/widgets/snack_host.h"

#include <QDir>
#include <QPushButton>

namespace requeststest {
namespace {

// Paging is keyed by id, not by offset: the next page asks for requests older than the last one
// listed, so the test checks the query as well as the joined list.
TEST_F(RequestsTest, FirstPageThenNextPageByIdOnTheOpenTab)
{
    // page() counts ids down, so the first answer holds 100 to 61 and the one for before_id holds
    // 60 to 21.
    server.on("requests", [](const test::Request& r) {
        return r.queryValue(u"before_id").has_value() ? test::Answer::json(page(60, 40, false))
                                             : test::Answer::json(page(100, 40, true));
    });
    RequestsScreen screen(*state);
    RequestsScreenState* s = screen.state();
    ASSERT_TRUE(test::waitUntil([&] { return !s->loading(); }));
    EXPECT_EQ(s->requests().size(), 40);
    EXPECT_TRUE(s->more());
    test::await(s->loadMore());
    EXPECT_EQ(s->requests().size(), 80);
    EXPECT_FALSE(s->more());
    const auto sent = server.requestsFor("requests");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].queryValue(u"status").value_or(QString()), "open");
    EXPECT_EQ(sent[0].queryValue(u"limit").value_or(QString()), "40");
    // The lowest id of the first page: 100 - 40 + 1 = 61.
    EXPECT_EQ(sent[1].queryValue(u"before_id").value_or(QString()), "61");

    // The all tab asks without a status and starts from an empty list.
    s->setTab(false);
    // Both conditions are needed: the call is counted when it reaches the server, while its answer
    // may still be under way.
    ASSERT_TRUE(test::waitUntil([&] { return calls("requests") == 3 && !s->loading(); }));
    EXPECT_FALSE(server.requestsFor("requests").back().queryValue(u"status").has_value());
}

TEST_F(RequestsTest, BurstOfTicksGivesOneQuietReload)
{
    server.on("requests", [](const test::Request&) { return test::Answer::json(page(10, 3, false)); });
    RequestsScreen screen(*state);
    ASSERT_TRUE(test::waitUntil([&] { return !screen.state()->loading(); }));
    // Ticks of the session's own start settle first.
    advance(1000);
    ASSERT_TRUE(quietNow());
    // Only calls from here on count, so the screen's first load is out of the tally below.
    server.clearRequests();
    // The ticks fall at 0, 100, 200, 300 and 400 ms, and the loop ends at 500. A wait of 400 ms
    // counted from the first tick would have ended by then, so no call yet shows that each tick
    // starts the wait anew.
    for (int i = 0; i < 5; ++i) {
        screen.state()->quiet();
        advance(100);
    }
    EXPECT_EQ(calls("requests"), 0);
    // Now at 800 ms, which is 400 ms after the last tick.
    advance(300);
    ASSERT_TRUE(test::waitUntil([&] { return calls("requests") == 1; }));
    // Another second shows that the earlier ticks left no reload of their own behind.
    advance(1000);
    EXPECT_EQ(calls("requests"), 1);
}

TEST_F(RequestsTest, StaleAnswerOfAnOlderLoadIsDropped)
{
    int n = 0;
    server.on("requests", [&n](const test::Request&) {
        // The screen's own opening load takes n = 1, so the two loads started below are 2 and 3.
        ++n;
        // The first answer comes late, after the second load's answer.
        return n == 2 ? test::Answer::json(page(500, 1, false)).after(200) : test::Answer::json(page(900, 2, false));
    });
    RequestsScreen screen(*state);
    RequestsScreenState* s = screen.state();
    ASSERT_TRUE(test::waitUntil([&] { return !s->loading(); }));
    auto older = s->load(true);
    auto newer = s->load(true);
    // The newer answer is awaited first, so its list is already in place when the older one
    // arrives.
    test::await(std::move(newer));
    advance(250);
    // The older task has to finish before the check; otherwise the test would pass just because
    // its answer had not come yet.
    test::await(std::move(older));
    // The stale page has the single id 500, the newer one 900 and 899, so size and first id
    // together tell which list stayed.
    ASSERT_EQ(s->requests().size(), 2);
    EXPECT_EQ(s->requests().front().id, 900);
}

struct StatusCase {
    const char* name;
    bool refused;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class RequestStatusTest : public RequestsTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(RequestStatusTest, OptimisticChangeKeptOrRolledBack)
{
    Json first = Json{{"requests", Json::array({requestRow(7, 1, false)})}, {"more", false}};
    server.on("requests", [first](const test::Request&) { return test::Answer::json(first); });
    server.on("request_status", [](const test::Request&) {
        return GetParam().refused ? test::Answer::error(409, "refused") : test::Answer::json(Json::object());
    });
    RequestsScreen screen(*state);
    // Installed before the change, so that a refusal has a host to appear in.
    ui::SnackHost* snacks = ui::SnackHost::install(&screen);
    RequestsScreenState* s = screen.state();
    int failures = 0;
    QObject::connect(s, &RequestsScreenState::failed, [&](std::exception_ptr) { ++failures; });
    s->setTab(false); // stays listed after the change
    ASSERT_TRUE(test::waitUntil([&] { return !s->loading(); }));
    // The task is kept, not awaited: the checks that follow see the state before the event loop
    // has delivered any answer.
    auto task = s->setStatus(7, 2);
    EXPECT_EQ(s->requests().front().status, 2); // shown at once
    EXPECT_TRUE(s->busyIds().contains(7));
    // Same id while 7 is still in busyIds(): the single "request_status" call counted below shows
    // that this one sent nothing.
    auto twice = s->setStatus(7, 2); // ignored while busy
    test::await(std::move(task));
    EXPECT_EQ(calls("request_status"), 1);
    EXPECT_FALSE(s->busyIds().contains(7));
    // The state tells of a refusal; the screen shows it as an error snack.
    EXPECT_EQ(failures, GetParam().refused ? 1 : 0);
    EXPECT_EQ(snacks->isShowing(), GetParam().refused);
    EXPECT_EQ(snacks->currentIsError(), GetParam().refused);
    if (GetParam().refused) {
        // A refusal puts the row back as the server listed it: status 1 and still unseen.
        EXPECT_EQ(s->requests().front().status, 1);
        EXPECT_FALSE(s->requests().front().seen);
    } else {
        EXPECT_EQ(s->requests().front().status, 2);
        EXPECT_EQ(server.requestsFor("request_status").front().json(), (Json{{"id", 7}, {"status", 2}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, RequestStatusTest,
                         ::testing::Values(StatusCase{"accepted", false}, StatusCase{"refused", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RequestsTest, HighlightOfRequestNotListedLoadsAllTabAndMarksSeen)
{
    // The open tab, which sends a status, is empty; only the all tab lists 42. The highlight can
    // therefore succeed only by switching tabs and loading again.
    server.on("requests", [](const test::Request& r) {
        if (r.queryValue(u"status").has_value())
            return test::Answer::json(Json{{"requests", Json::array()}, {"more", false}});
        return test::Answer::json(Json{{"requests", Json::array({requestRow(42, 4, false)})}, {"more", false}});
    });
    server.on("request_seen", [](const test::Request&) { return test::Answer::json(Json::object()); });
    RequestsScreen screen(*state);
    RequestsScreenState* s = screen.state();
    ASSERT_TRUE(test::waitUntil([&] { return !s->loading(); }));
    test::await(s->highlight(42));
    EXPECT_FALSE(s->openTab());
    EXPECT_EQ(s->highlightedId(), 42);
    // Drawn seen with no virtual time passed, unlike the marks the list sends by itself, which are
    // drawn 3 seconds after the answer.
    EXPECT_TRUE(s->requests().front().seen);
    // A highlight sends a single "id"; the list's own marks send an "ids" array.
    EXPECT_EQ(server.requestsFor("request_seen").front().json(), (Json{{"id", 42}}));
    advance(3000);
    EXPECT_FALSE(s->highlightedId().has_value());
}

TEST_F(RequestsTest, CardActionsFollowStatus)
{
    struct Row {
        qint64 status;
        QStringList buttons;
        QList<qint64> menu;
    };
    // Status 1 can be accepted or done, with 9 in the menu; 2 can also go back to 1. From 4 and 9
    // the one way on is to reopen, and 6 and 3 offer nothing.
    const QList<Row> rows = {{1, {"accept", "done"}, {9}}, {2, {"done"}, {1, 9}}, {4, {"reopen"}, {}},
                             {9, {"reopen"}, {}},          {6, {}, {}},          {3, {}, {}}};
    for (const Row& row : rows) {
        models::GuestRequest r = models::GuestRequest::fromJson(requestRow(1, row.status));
        RequestCard card(r, false, false, false, {});
        // All three keys are tried for each status, so a button that should be absent is checked
        // too.
        for (const QString& key : {QStringLiteral("accept"), QStringLiteral("done"), QStringLiteral("reopen")})
            EXPECT_EQ(card.button(key) != nullptr, row.buttons.contains(key)) << row.status << key.toStdString();
        EXPECT_EQ(card.menuStatuses(), row.menu) << row.status;
    }
    // The argument is a filter, not a request type: one filter can cover several types.
    EXPECT_EQ(requests_screen::filterTypes(5), (QList<qint64>{7, 9, 10}));
    // A type this client does not know is named like a chat, as it is drawn.
    EXPECT_EQ(request_vocabulary::typeKey(12), QStringLiteral("req_type_12"));
    // The edge of the known range: 12 still has its own key, 13 falls back to that of type 1.
    EXPECT_EQ(request_vocabulary::typeKey(13), QStringLiteral("req_type_1"));
}

} // namespace
} // namespace requeststest

namespace requeststest {
namespace {
// `requests_tests --gtest_filter='*Shots*'` writes the list to PNGs under
// <shots>/requests/ for review.
TEST_F(RequestsTest, ShotsOfTheListInOneTwoAndThreeColumns)
{
    Json list = Json::array();
    const qint64 statuses[] = {1, 2, 4, 6, 9, 3};
    // Twelve rows give each type from 1 to 12 once and each status twice; rows 0, 3, 6 and 9 are
    // unseen.
    for (int i = 0; i < 12; ++i) {
        Json row = requestRow(100 - i, statuses[i % 6], i % 3 != 0);
        row["type"] = i + 1;
        row["label"] = i == 10 ? "Extra pillows" : "";
        list.push_back(row);
    }
    server.on("requests", [list](const test::Request&) {
        return test::Answer::json(Json{{"requests", list}, {"more", false}});
    });
    const QString dir = test::shotsDir() + QStringLiteral("/requests");
    // Saving an image does not create missing folders, so the directory has to exist first.
    QDir().mkpath(dir);
    const struct {
        int width;
        int columns;
    } widths[] = {{600, 1}, {900, 2}, {1200, 3}};
    for (const auto [width, columns] : widths) {
        // A new screen for each width, sized before it is shown, so no column layout carries over
        // from the previous picture.
        RequestsScreen screen(*state);
        screen.resize(width, 800);
        screen.show();
        ASSERT_TRUE(test::waitUntil([&] { return !screen.state()->loading(); }));
        // Qt posts layout work as events; they are handled before the columns are read and the
        // picture is taken.
        test::drainPosted();
        EXPECT_EQ(screen.columns(), columns);
        EXPECT_TRUE(screen.grab().save(dir + QStringLiteral("/list_%1.png").arg(width)));
    }
}
} // namespace
} // namespace requeststest
