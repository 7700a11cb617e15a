// The sample hotel's requests through the client: status changes chosen on
// the cards, seen marks, the type filter and pages come from and reach its
// model; bad input is refused in the service's error shape; and guests send
// new requests every so often when asked to.
#include "requests_fixture.h"

#include "base/api_exception.h"
#include "ui/screens/requests/request_card.h"

#include <QPushButton>

namespace requeststest {
namespace {

class SampleRequestsTest : public RequestsTest {
protected:
    SampleRequestsTest()
    {
        // The hotel's row pushes reach the session only once its feed is online.
        EXPECT_TRUE(test::waitUntil([&] { return state->realtime().status() == RtStatus::online; }));
    }

    // The screen on show, so its cards are built.
    std::unique_ptr<RequestsScreen> showScreen()
    {
        auto screen = std::make_unique<RequestsScreen>(*state);
        screen->resize(600, 800);
        screen->show();
        EXPECT_TRUE(test::waitUntil([&] { return !screen->state()->loading(); }));
        test::drainPosted();
        return screen;
    }
    void click(RequestsScreen& screen, qint64 id, const QString& key)
    {
        RequestCard* card = screen.cardOf(id);
        ASSERT_NE(card, nullptr) << id;
        QPushButton* button = card->button(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        button->click();
    }
};

TEST_F(SampleRequestsTest, StatusesChosenOnTheCardsReachTheHotel)
{
    auto screen = showScreen();
    RequestsScreenState* s = screen->state();
    ASSERT_EQ(ids(*s), (QList<qint64>{203, 202, 201}));
    const int tick = state->requestsTick();

    click(*screen, 201, QStringLiteral("accept"));
    ASSERT_TRUE(test::waitUntil([&] { return row(201)->status == 2; }));
    EXPECT_EQ(server.requestsFor(QStringLiteral("request_status")).back().json(), (Json{{"id", 201}, {"status", 2}}));
    EXPECT_TRUE(row(201)->seen);
    ASSERT_TRUE(test::waitUntil([&] { return state->requestsTick() > tick; })) << "the change went out on the feed";
    ASSERT_TRUE(test::waitUntil([&] { return s->busyIds().isEmpty(); }));
    EXPECT_EQ(s->requests().back().status, 2);

    // Done on the open tab: gone from the list once the hotel took it.
    click(*screen, 201, QStringLiteral("done"));
    ASSERT_TRUE(test::waitUntil([&] { return row(201)->status == 4; }));
    // The list lets it go a moment after the answer; the clock moves on
    // until it has.
    ASSERT_TRUE(test::waitUntil([&] {
        clock.clock.advance(50);
        return !ids(*s).contains(201) && s->busyIds().isEmpty();
    }));

    // The all tab lists it done, and it can be reopened.
    s->setTab(false);
    ASSERT_TRUE(test::waitUntil([&] { return !s->loading() && ids(*s).contains(201); }));
    test::drainPosted();
    click(*screen, 201, QStringLiteral("reopen"));
    ASSERT_TRUE(test::waitUntil([&] { return row(201)->status == 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return state->counts().requests == 3; }))
        << "the counters follow: 201 is open again, beside 202 and 203";
}

TEST_F(SampleRequestsTest, TheTypeFilterAndPagesComeFromTheHotel)
{
    for (int i = 0; i < 45; ++i) {
        sample::GuestRequestRow r;
        r.type = i % 5 == 0 ? 7 : 9;
        r.text = QStringLiteral("Request %1").arg(i);
        hotel.addRequest(r);
    }
    RequestsScreen screen(*state);
    RequestsScreenState* s = screen.state();
    ASSERT_TRUE(test::waitUntil([&] { return !s->loading(); }));
    EXPECT_EQ(s->requests().size(), 40);
    EXPECT_TRUE(s->more());
    test::await(s->loadMore());
    EXPECT_EQ(s->requests().size(), 48) << "45 new and the 3 open ones of the day";
    EXPECT_FALSE(s->more());
    const QList<qint64> listed = ids(*s);
    EXPECT_EQ(QSet<qint64>(listed.begin(), listed.end()).size(), listed.size()) << "no request twice";

    s->setTypeFilter(7);
    ASSERT_TRUE(test::waitUntil([&] { return listCount() == 3 && !s->loading(); }));
    EXPECT_EQ(listCalls().back().queryValue(u"type").value_or(QString()), QStringLiteral("7"));
    EXPECT_EQ(s->requests().size(), 10) << "9 new ones and 202";
    for (const models::GuestRequest& r : s->requests())
        EXPECT_EQ(r.type, 7) << r.id;
}

TEST_F(SampleRequestsTest, SeenAllMarksEveryRequestOfTheHotel)
{
    RequestsScreen screen(*state);
    RequestsScreenState* s = screen.state();
    ASSERT_TRUE(test::waitUntil([&] { return !s->loading(); }));
    test::await(s->seenAll());
    EXPECT_EQ(server.requestsFor(QStringLiteral("seen_all")).back().body, QByteArray("{}"));
    for (const sample::GuestRequestRow& r : hotel.guestRequests())
        EXPECT_TRUE(r.seen) << r.id;
    for (const models::GuestRequest& r : s->requests())
        EXPECT_TRUE(r.seen) << r.id;
    test::await(state->refreshCounts());
    EXPECT_EQ(state->counts().requests, 3) << "seen or not, the three are still open";
}

struct BadInput {
    const char* name;
    const char* action;
    std::optional<Json> body; // none: a GET
    Json query;
    int status;
    const char* error;
};

void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name; }

class SampleRequestsRefusalTest : public SampleRequestsTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(SampleRequestsRefusalTest, BadInputIsRefusedAndChangesNothing)
{
    sample::GuestRequestRow elsewhere;
    elsewhere.id = 900;
    elsewhere.companyId = 14; // the other hotel of the account
    hotel.addRequest(elsewhere);
    const BadInput& c = GetParam();
    try {
        test::await(state->api().act(QString::fromLatin1(c.action), c.body, c.query));
        FAIL() << "accepted";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), c.status);
        EXPECT_EQ(e.error(), QString::fromLatin1(c.error));
    }
    EXPECT_EQ(row(201)->status, 1);
    EXPECT_FALSE(row(201)->seen);
    EXPECT_FALSE(row(203)->seen);
    EXPECT_EQ(row(900)->status, 1);
    EXPECT_FALSE(row(900)->seen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleRequestsRefusalTest,
    ::testing::Values(
        BadInput{"statusWithoutFields", "request_status", Json::object(), Json::object(), 400, "bad_request"},
        BadInput{"statusIdAsText", "request_status", Json{{"id", "201"}, {"status", 2}}, Json::object(), 400, "bad_request"},
        BadInput{"statusUnknown", "request_status", Json{{"id", 201}, {"status", 3}}, Json::object(), 400, "bad_request"},
        BadInput{"statusOfUnknownRequest", "request_status", Json{{"id", 999}, {"status", 2}}, Json::object(), 404, "not_found"},
        BadInput{"statusOfAnotherHotel", "request_status", Json{{"id", 900}, {"status", 2}}, Json::object(), 404, "not_found"},
        BadInput{"seenIdsNotAList", "request_seen", Json{{"ids", 201}}, Json::object(), 400, "bad_request"},
        BadInput{"seenIdsWithText", "request_seen", Json{{"ids", {201, "x"}}}, Json::object(), 400, "bad_request"},
        BadInput{"seenEmptyList", "request_seen", Json{{"ids", Json::array()}}, Json::object(), 400, "bad_request"},
        BadInput{"seenIdAndIds", "request_seen", Json{{"id", 201}, {"ids", {203}}}, Json::object(), 400, "bad_request"},
        BadInput{"seenAllOfUnknownScope", "seen_all", Json{{"scope", "rooms"}}, Json::object(), 400, "bad_request"},
        BadInput{"listTypeAsText", "requests", std::nullopt, Json{{"type", "cleaning"}}, 400, "bad_request"},
        BadInput{"listUnknownStatus", "requests", std::nullopt, Json{{"status", "closed"}}, 400, "bad_request"},
        BadInput{"listBeforeIdAsText", "requests", std::nullopt, Json{{"before_id", "last"}}, 400, "bad_request"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SampleRequestsTest, SeenMarksOfAnotherHotelsRequestsAreLeftAlone)
{
    sample::GuestRequestRow elsewhere;
    elsewhere.id = 900;
    elsewhere.companyId = 14;
    hotel.addRequest(elsewhere);
    test::await(state->api().act(QStringLiteral("request_seen"), Json{{"ids", {201, 900, 12345}}}));
    EXPECT_TRUE(row(201)->seen);
    EXPECT_FALSE(row(900)->seen);
    test::await(state->api().act(QStringLiteral("request_seen"), Json{{"id", 203}}));
    EXPECT_TRUE(row(203)->seen);
    test::await(state->api().act(QStringLiteral("seen_all"), Json::object()));
    EXPECT_FALSE(row(900)->seen);
}

TEST_F(SampleRequestsTest, GuestsSendVariedRequestsEverySoOften)
{
    const std::size_t before = hotel.guestRequests().size();
    const int tick = state->requestsTick();
    hotel.sendGuestRequestsEvery(45'000);
    advance(44'999);
    EXPECT_EQ(hotel.guestRequests().size(), before);
    advance(1);
    ASSERT_EQ(hotel.guestRequests().size(), before + 1);
    ASSERT_TRUE(test::waitUntil([&] { return state->requestsTick() > tick; })) << "announced on the feed";
    for (int i = 0; i < 5; ++i)
        advance(45'000);
    ASSERT_EQ(hotel.guestRequests().size(), before + 6);

    QSet<qint64> types;
    QSet<QString> rooms;
    QSet<qint64> newIds;
    for (std::size_t i = before; i < hotel.guestRequests().size(); ++i) {
        const sample::GuestRequestRow& r = hotel.guestRequests()[i];
        types.insert(r.type);
        rooms.insert(r.room);
        newIds.insert(r.id);
        EXPECT_FALSE(r.text.isEmpty());
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(r.seen);
    }
    EXPECT_EQ(types.size(), 6) << "a different type each time";
    EXPECT_GE(rooms.size(), 3);
    EXPECT_EQ(newIds.size(), 6);

    // They are listed as the service lists them; the translated ones carry
    // the guest's own wording.
    RequestsScreen screen(*state);
    RequestsScreenState* s = screen.state();
    ASSERT_TRUE(test::waitUntil([&] { return !s->loading(); }));
    EXPECT_TRUE(newIds.contains(s->requests().front().id));
    EXPECT_TRUE(std::any_of(s->requests().begin(), s->requests().end(),
                            [](const models::GuestRequest& r) { return r.translated(); }));

    hotel.sendGuestRequestsEvery(0);
    advance(200'000);
    EXPECT_EQ(hotel.guestRequests().size(), before + 6);
}

// The feed tells the client by a request's type which list changed; every
// request a guest sends is one the requests list reloads for, so it is
// listed as soon as its announcement comes, not only with the next one.
TEST_F(SampleRequestsTest, EveryRequestAGuestSendsIsListedOnItsOwnAnnouncement)
{
    auto screen = showScreen();
    RequestsScreenState* s = screen->state();
    // More turns than the guests have wordings: every one of them comes.
    for (int turn = 0; turn < 14; ++turn) {
        const int ticks = state->requestsTick() + state->ordersTick();
        const qint64 id = hotel.addGuestRequest();
        const sample::GuestRequestRow& sent = *row(id);
        SCOPED_TRACE("type " + std::to_string(sent.type) + ": " + sent.text.toStdString());
        ASSERT_TRUE(test::waitUntil([&] { return state->requestsTick() + state->ordersTick() > ticks; }))
            << "announced on the feed";
        advance(400); // the list's quiet reload after a tick
        ASSERT_TRUE(quietNow());
        test::drainPosted();
        ASSERT_FALSE(s->requests().isEmpty());
        EXPECT_EQ(s->requests().front().id, id);
    }
}

} // namespace
} // namespace requeststest
