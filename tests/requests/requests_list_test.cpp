// The requests list's own timing against the sample hotel: seen marks sent
// once per id and only while the user looks at the list, the single re-poll
// after an answer still being translated, and a page that comes back after
// a reload.
#include "requests_fixture.h"

namespace requeststest {
namespace {

Json translatingPage(qint64 fromId)
{
    Json answer = page(fromId, 2, false);
    answer["translating"] = true;
    return answer;
}

class SeenMarksTest : public RequestsTest {
protected:
    // The bodies of the "request_seen" calls so far.
    std::vector<Json> seenCalls() const
    {
        std::vector<Json> out;
        for (const test::Request& r : server.requestsFor(QStringLiteral("request_seen")))
            out.push_back(r.json());
        return out;
    }
    static Json idsBody(std::initializer_list<qint64> ids)
    {
        Json list = Json::array();
        for (qint64 id : ids)
            list.push_back(id);
        return Json{{"ids", list}};
    }
};

// The sample hotel's open tab lists 203 (unseen), 202 (seen) and 201 (unseen).
TEST_F(SeenMarksTest, UnseenRequestsGoOutOnceInOneCallAndAreDrawnSeenThreeSecondsLater)
{
    state->setWindowFocused(true);
    RequestsScreen screen(*state);
    RequestsScreenState* s = screen.state();
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("request_seen"), 1));
    EXPECT_EQ(seenCalls(), std::vector<Json>{idsBody({203, 201})});
    EXPECT_TRUE(row(201)->seen && row(203)->seen) << "the hotel keeps the marks";
    ASSERT_TRUE(quietNow()); // the answer is in

    // The 3 seconds start when the answer is in, so never sooner; the clock
    // then moves a millisecond at a time until they are drawn seen.
    advance(2'999);
    EXPECT_FALSE(s->requests().front().seen) << "drawn seen only 3 s after the server accepted";
    ASSERT_TRUE(test::waitUntil([&] {
        clock.clock.advance(1);
        return s->requests().front().seen && s->requests().back().seen;
    }));

    // Further triggers send nothing for ids already sent, even when a later
    // answer lists one of them as unseen again.
    state->setWindowFocused(false);
    state->setWindowFocused(true);
    row(201)->seen = false;
    test::await(s->load(true));
    EXPECT_FALSE(s->requests().back().seen);
    ASSERT_TRUE(quietNow());
    EXPECT_EQ(seenCalls().size(), 1u);

    // A request that comes in is sent on its own.
    sample::GuestRequestRow fresh;
    fresh.text = QStringLiteral("Fresh towels, please");
    const qint64 freshId = hotel.addRequest(fresh);
    s->quiet();
    advance(400);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("request_seen"), 2));
    EXPECT_EQ(seenCalls().back(), idsBody({freshId}));
    ASSERT_TRUE(quietNow());
    EXPECT_EQ(seenCalls().size(), 2u);
}

struct NotLookingCase {
    const char* name;
    bool focused;
    bool hidden;
    bool locked;
};

void PrintTo(const NotLookingCase& c, std::ostream* out) { *out << c.name; }

class SeenMarksWaitTest : public SeenMarksTest, public ::testing::WithParamInterface<NotLookingCase> {};

TEST_P(SeenMarksWaitTest, NothingIsMarkedUntilTheUserLooksAtAnUnlockedList)
{
    const NotLookingCase& c = GetParam();
    // The list's first answer is locked; later ones come from the hotel.
    auto lockedAnswer = std::make_shared<bool>(c.locked);
    server.setOverride([lockedAnswer](const test::Request& r) -> std::optional<test::Answer> {
        if (!*lockedAnswer || r.queryValue(u"a") != QStringLiteral("requests") ||
            r.queryValue(u"limit") != QStringLiteral("40"))
            return std::nullopt;
        *lockedAnswer = false;
        return test::Answer::json(Json{{"requests", Json::array({requestRow(203, 1, false), requestRow(201, 1, false)})},
                                       {"more", false},
                                       {"locked", true}});
    });
    state->setWindowFocused(c.focused, c.hidden);
    RequestsScreen screen(*state);
    RequestsScreenState* s = screen.state();
    ASSERT_TRUE(test::waitUntil([&] { return !s->loading(); }));
    EXPECT_EQ(s->locked(), c.locked);
    ASSERT_TRUE(quietNow());
    EXPECT_EQ(calls(QStringLiteral("request_seen")), 0);
    EXPECT_FALSE(row(201)->seen);

    // Looking at the window again, or the lock lifted at the next load:
    // everything unseen in one call.
    state->setWindowFocused(true, false);
    if (c.locked)
        test::await(s->load(true));
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("request_seen"), 1));
    EXPECT_EQ(seenCalls(), std::vector<Json>{idsBody({203, 201})});
}

INSTANTIATE_TEST_SUITE_P(Cases, SeenMarksWaitTest,
                         ::testing::Values(NotLookingCase{"unfocused", false, false, false},
                                           NotLookingCase{"hidden", true, true, false},
                                           NotLookingCase{"locked", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SeenMarksTest, AFailedCallIsSentAgainAtTheNextTrigger)
{
    server.script(QStringLiteral("request_seen"), test::Answer::error(503, QStringLiteral("unavailable")));
    state->setWindowFocused(true);
    RequestsScreen screen(*state);
    RequestsScreenState* s = screen.state();
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("request_seen"), 1));
    ASSERT_TRUE(test::waitUntil([&] { return s->seenPending().isEmpty(); })) << "a refused call gives its ids back";
    advance(5'000);
    EXPECT_FALSE(s->requests().front().seen) << "nothing is drawn for a refused call";
    EXPECT_FALSE(row(203)->seen);

    state->setWindowFocused(false);
    state->setWindowFocused(true);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("request_seen"), 2));
    EXPECT_EQ(seenCalls().back(), idsBody({203, 201}));
    ASSERT_TRUE(test::waitUntil([&] { return row(203)->seen && row(201)->seen; }));
}

class RepollTest : public RequestsTest {};

TEST_F(RepollTest, ATranslatingAnswerGetsOneRepollAfterFiveSecondsAndNotTwo)
{
    server.on("requests", [](const test::Request&) { return test::Answer::json(translatingPage(50)); });
    RequestsScreen screen(*state);
    RequestsScreenState* s = screen.state();
    ASSERT_TRUE(test::waitUntil([&] { return !s->loading(); }));
    ASSERT_TRUE(quietNow());
    EXPECT_TRUE(s->repollPending());
    EXPECT_EQ(listCount(), 1);

    advance(4'999);
    EXPECT_EQ(listCount(), 1);
    advance(1);
    ASSERT_TRUE(listCalled(2));
    ASSERT_TRUE(test::waitUntil([&] { return !s->repollPending(); })) << "the re-poll's own answer clears the mark";

    // The re-poll found the text still being translated: no further polling.
    advance(5'000);
    advance(20'000);
    ASSERT_TRUE(quietNow());
    EXPECT_EQ(listCount(), 2);

    // A third load that finds it again schedules one more.
    s->quiet();
    advance(400);
    ASSERT_TRUE(listCalled(3));
    ASSERT_TRUE(test::waitUntil([&] { return s->repollPending(); }));
    advance(5'000);
    ASSERT_TRUE(listCalled(4));
    advance(10'000);
    ASSERT_TRUE(quietNow());
    EXPECT_EQ(listCount(), 4);
    for (const test::Request& r : listCalls())
        EXPECT_EQ(r.queryValue(u"status").value_or(QString()), QStringLiteral("open")) << "the same query each time";
}

TEST_F(RepollTest, ARepollWhoseDelayEndsAfterAFilterChangeDoesNothing)
{
    int n = 0;
    server.on("requests", [&n](const test::Request&) {
        ++n;
        return n == 1 ? test::Answer::json(translatingPage(50)) : test::Answer::json(page(80, 1, false));
    });
    RequestsScreen screen(*state);
    RequestsScreenState* s = screen.state();
    ASSERT_TRUE(test::waitUntil([&] { return !s->loading() && s->repollPending(); }));
    advance(2'000);
    s->setTab(false);
    ASSERT_TRUE(test::waitUntil([&] { return listCount() == 2 && !s->loading(); }));
    EXPECT_FALSE(s->repollPending());
    advance(3'000);
    advance(10'000);
    ASSERT_TRUE(quietNow());
    EXPECT_EQ(listCount(), 2);
    EXPECT_EQ(ids(*s), QList<qint64>{80});
}

TEST_F(RepollTest, AHighlightDoesNotWaitForTheRepollOfItsLoad)
{
    // The request is only on the all tab, whose answer is still being translated.
    server.on("requests", [](const test::Request& r) {
        if (r.queryValue(u"status").has_value())
            return test::Answer::json(Json{{"requests", Json::array()}, {"more", false}});
        Json answer = translatingPage(50);
        answer["requests"][0]["seen"] = false;
        return test::Answer::json(answer);
    });
    server.on("request_seen", [](const test::Request&) { return test::Answer::json(Json::object()); });
    RequestsScreen screen(*state);
    RequestsScreenState* s = screen.state();
    ASSERT_TRUE(test::waitUntil([&] { return !s->loading(); }));
    bool done = false;
    auto highlight = [](RequestsScreenState* st, bool& flag) -> QCoro::Task<> {
        co_await st->highlight(50);
        flag = true;
    }(s, done);
    ASSERT_TRUE(test::waitUntil([&] { return done; })) << "no virtual time passed";
    EXPECT_EQ(s->highlightedId(), 50);
    EXPECT_TRUE(s->repollPending());
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("request_seen"), 1));
    advance(5'000);
    ASSERT_TRUE(listCalled(3)) << "the re-poll still runs, on the side";
}

TEST_F(RequestsTest, APageThatComesBackAfterAReloadIsDropped)
{
    // The server's delays run on the virtual clock: the page's answer waits
    // until the test lets it go, after the reload's.
    server.setClock(&clock.clock);
    server.on("requests", [](const test::Request& r) {
        if (r.queryValue(u"before_id").has_value())
            return test::Answer::json(page(60, 40, false)).after(1'000);
        return test::Answer::json(page(100, 40, true));
    });
    RequestsScreen screen(*state);
    RequestsScreenState* s = screen.state();
    ASSERT_TRUE(test::waitUntil([&] { return !s->loading(); }));
    auto more = s->loadMore();
    EXPECT_TRUE(s->loadingMore());
    ASSERT_TRUE(listCalled(2));

    // A tick's quiet reload answers first, with a list that changed meanwhile.
    server.on("requests", [](const test::Request&) { return test::Answer::json(page(120, 3, false)); });
    s->quiet();
    advance(400);
    ASSERT_TRUE(test::waitUntil([&] { return !s->requests().isEmpty() && s->requests().front().id == 120; }));
    EXPECT_TRUE(s->loadingMore()) << "the page is still under way";

    advance(600);
    test::await(std::move(more));
    EXPECT_EQ(ids(*s), (QList<qint64>{120, 119, 118})) << "the page's answer is dropped";
    EXPECT_FALSE(s->more());
    EXPECT_FALSE(s->loadingMore());
    const test::Request asked = listCalls().at(1);
    EXPECT_EQ(asked.queryValue(u"before_id").value_or(QString()), QStringLiteral("61"));
}

} // namespace
} // namespace requeststest
