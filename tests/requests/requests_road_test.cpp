// The road of one guest request, end to end: the sample hotel adds it and
// pushes the row on the data feed; the session raises a desktop
// notification over "tavio/popups"; the program reports a click on that
// card; the home shell selects the requests section and highlights the
// request for 3 seconds.
#include "live_fixture.h"

#include "l10n/l10n.h"
#include "state/requests/requests_screen_state.h"
#include "ui/screens/requests/request_card.h"
#include "ui/screens/requests/requests_screen.h"
#include "ui/screens/shell/home_shell.h"

#include <QWidget>

namespace livetest {
namespace {

struct RoadCase {
    const char* name;
    bool visitedBefore; // the requests section was built before the click
};

void PrintTo(const RoadCase& c, std::ostream* out) { *out << c.name; }

class RequestRoadTest : public LiveTest, public ::testing::WithParamInterface<RoadCase> {
protected:
    std::unique_ptr<QWidget> window;
    HomeShell* shell = nullptr;

    ~RequestRoadTest() override
    {
        state->api().cancelAll();
        test::drainPosted();
        window.reset();
        test::drainPosted();
    }

    void showShell()
    {
        window = std::make_unique<QWidget>();
        L10n::setScope(window.get(), QStringLiteral("en"));
        shell = new HomeShell(*state, window.get());
        shell->setGeometry(0, 0, 1200, 800);
        window->resize(1200, 800);
        window->show();
        QCoreApplication::processEvents();
    }
    RequestsScreen* requestsScreen() const
    {
        return qobject_cast<RequestsScreen*>(shell->sectionScreen(QStringLiteral("requests")));
    }
};

TEST_P(RequestRoadTest, AClickOnTheCardOfANewRequestHighlightsItInTheRequestsSection)
{
    bootLive(kReception);
    showShell();
    ASSERT_EQ(shell->section(), QStringLiteral("chats"));
    if (GetParam().visitedBefore) {
        shell->scope()->selectSection(QStringLiteral("requests"));
        ASSERT_TRUE(test::waitUntil([&] { return requestsScreen() && !requestsScreen()->state()->loading(); }));
        shell->scope()->selectSection(QStringLiteral("chats"));
    }
    ASSERT_EQ(requestsScreen() != nullptr, GetParam().visitedBefore);

    sample::GuestRequestRow towels;
    towels.type = 9;
    towels.room = QStringLiteral("102");
    towels.title = QStringLiteral("102");
    towels.text = QStringLiteral("Fresh towels, please");
    const qint64 id = hotel.addRequest(towels);
    ASSERT_TRUE(test::waitUntil([&] { return state->live().feedRunning(); })) << "the row push reached the session";
    ASSERT_TRUE(settle());
    const std::string cardId = "r" + std::to_string(id);
    ASSERT_EQ(program.callsOf("show"),
              (std::vector<MethodCall>{{"show", showArgs(cardId, "Cleaning \u00B7 Room 102", "Fresh towels, please")}}));
    EXPECT_EQ(shell->section(), QStringLiteral("chats")) << "nothing moves before the click";

    program.tap(Value(cardId));
    ASSERT_TRUE(test::waitUntil([&] { return shell->section() == QStringLiteral("requests"); }));
    EXPECT_EQ(windowShown, 1);
    ASSERT_NE(requestsScreen(), nullptr);
    RequestsScreenState* s = requestsScreen()->state();
    ASSERT_TRUE(test::waitUntil([&] { return s->highlightedId() == id; }));
    ASSERT_FALSE(s->requests().isEmpty());
    EXPECT_TRUE(std::any_of(s->requests().begin(), s->requests().end(),
                            [&](const models::GuestRequest& r) { return r.id == id; }));
    RequestCard* card = requestsScreen()->cardOf(id); // the newest: in view
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isHighlighted());
    ASSERT_TRUE(test::waitUntil([&] {
        for (const sample::GuestRequestRow& r : hotel.guestRequests())
            if (r.id == id)
                return r.seen;
        return false;
    })) << "opened from its card, the request is marked seen";

    // Highlighted for 3 seconds on the session's clock.
    advance(2'999);
    EXPECT_EQ(s->highlightedId(), id);
    advance(1);
    EXPECT_FALSE(s->highlightedId().has_value());
    card = requestsScreen()->cardOf(id);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->isHighlighted());
}

TEST_F(RequestRoadTest, AnOpenIsRoutedOnceAndNotAgainByTheNextShell)
{
    bootLive(kReception);
    sample::GuestRequestRow towels;
    towels.text = QStringLiteral("Fresh towels, please");
    const qint64 id = hotel.addRequest(towels);
    ASSERT_TRUE(settle());
    PushOpen open;
    open.type = QStringLiteral("requests");
    open.receiptId = id;
    // An open that waits for a shell (the program was started by a click),
    // and one that comes while a shell listens.
    for (const bool beforeShell : {true, false}) {
        SCOPED_TRACE(beforeShell ? "before the shell" : "while a shell listens");
        window.reset();
        if (beforeShell) {
            state->requestOpen(open);
            ASSERT_TRUE(state->pendingOpen());
            showShell();
        } else {
            showShell();
            test::drainPosted();
            state->requestOpen(open);
        }
        ASSERT_TRUE(test::waitUntil([&] { return shell->section() == QStringLiteral("requests"); }));
        ASSERT_TRUE(test::waitUntil([&] { return requestsScreen() && requestsScreen()->state()->highlightedId() == id; }));
        EXPECT_FALSE(state->pendingOpen()) << "taken by the shell that routed it";

        // The next shell (another hotel, the next session) starts on its first section.
        window.reset();
        showShell();
        test::drainPosted();
        EXPECT_EQ(shell->section(), QStringLiteral("chats"));
        EXPECT_EQ(requestsScreen(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Sections, RequestRoadTest,
                         ::testing::Values(RoadCase{"visitedBefore", true}, RoadCase{"neverVisited", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace livetest
