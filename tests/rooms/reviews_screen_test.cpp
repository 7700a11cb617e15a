// The reviews page: the first load and its failure, paging by the last
// review's id one page at a time, pages that repeat listed reviews, and the
// rating rows of a card.
#include "rooms_fixture.h"

#include "state/rooms/reviews_screen_state.h"
#include "ui/screens/rooms/reviews_screen.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/text_view.h"

namespace roomstest {
namespace {

// Scores and text have defaults because the paging tests look at ids alone. The rating test passes
// zeros and an empty text, which the card treats as not given.
Json review(qint64 id, int service = 4, int atmosphere = 4, int kitchen = 4, const char* text = "Nice")
{
    return Json{{"id", id},           {"title", "101"}, {"service", service},          {"atmosphere", atmosphere},
                {"kitchen", kitchen}, {"text", text},   {"at", "2026-12-01T10:00:00Z"}};
}

// The order of ids matters: the client asks for the next page with the id of the last review
// listed, so page({30, 29, 28}, true) leads to before_id=28.
Json page(std::initializer_list<qint64> ids, bool more)
{
    Json list = Json::array();
    for (qint64 id : ids)
        list.push_back(review(id));
    return Json{{"reviews", list}, {"more", more}};
}

class ReviewsTest : public RoomsTest {
protected:
    ReviewsScreen* screen = nullptr;

    // Answers must be scripted before this call, since opening the screen sends the first request.
    // It returns once that load has ended either way, so the failure test can use it too.
    ReviewsScreen* build(QSize size = {900, 800})
    {
        window->resize(size);
        auto result = navigator->open(screen = new ReviewsScreen(*state, navigator));
        (void)result;
        test::waitUntil([&] { return screen->state()->reviews() || screen->state()->error(); });
        test::drainPosted();
        return screen;
    }
    QStringList pageQueries() const
    {
        QStringList out;
        for (const test::Request& r : server.requestsFor(QStringLiteral("reviews")))
            out << r.queryValue(u"before_id").value_or(QStringLiteral("-"));
        return out;
    }
    // Dereferences the loaded reviews, so it needs a first page that has arrived.
    QList<qint64> ids() const
    {
        QList<qint64> out;
        for (const models::Review& r : *screen->state()->reviews())
            out << r.id;
        return out;
    }
};

TEST_F(ReviewsTest, PagesByTheLastIdOneAtATimeAndSkipsRepeats)
{
    server.script(QStringLiteral("reviews"), test::Answer::json(page({30, 29, 28}, true)));
    // The delay keeps the second page on its way long enough for the test to ask again meanwhile.
    // It starts with 28, which the first page has already listed.
    server.script(QStringLiteral("reviews"), test::Answer::json(page({28, 27}, true)).after(300));
    server.script(QStringLiteral("reviews"), test::Answer::json(page({26}, false)));
    build({900, 3000}); // tall: a short first page leaves the view unfilled
    // The view is not filled, so the next page is asked for at once; while
    // it is on its way, asking again sends nothing.
    ASSERT_TRUE(test::waitUntil([&] { return screen->state()->loadingMore(); }));
    // A call made during a load comes back already finished instead of waiting for that load. The
    // three queries checked at the end show that it sent nothing.
    QCoro::Task<> again = screen->state()->loadMore();
    EXPECT_TRUE(again.isReady());
    ASSERT_TRUE(test::waitUntil([&] { return ids().size() >= 4; }));
    // The view may have asked for the last page by itself, so the test asks only if more is still
    // set.
    if (screen->state()->more())
        test::await(screen->state()->loadMore());
    ASSERT_TRUE(test::waitUntil([&] { return !screen->state()->more(); }));
    ASSERT_TRUE(test::quiet(state->api()));
    EXPECT_EQ(ids(), (QList<qint64>{30, 29, 28, 27, 26})) << "28 came again and was left out";
    EXPECT_EQ(pageQueries(), (QStringList{"-", "28", "27"}));
    // With no more, nothing is sent.
    test::await(screen->state()->loadMore());
    EXPECT_EQ(calls(QStringLiteral("reviews")), 3);
}

TEST_F(ReviewsTest, TheSampleHotelsReviewsPageUntilTheEnd)
{
    // A low window, which the first ten reviews fill. A tall one, as in the paging test, would ask
    // for the next page at once and spoil the count of ten.
    build({900, 500});
    ASSERT_NE(screen->list(), nullptr);
    EXPECT_EQ(screen->state()->reviews()->size(), 10);
    while (screen->state()->more())
        test::await(screen->state()->loadMore());
    EXPECT_EQ(screen->state()->reviews()->size(), 24);
}

TEST_F(ReviewsTest, EmptyAndFailedFirstLoads)
{
    struct Case {
        const char* name;
        test::Answer answer;
        const char* title;
    };
    // An answer without the reviews key counts as an empty list, not as an error. In the failing
    // case the title is the general network text and not the server's own "Nope".
    const Case cases[] = {
        {"no_reviews_key", test::Answer::json(Json{{"more", false}}), "reviews_empty"},
        {"failure_with_message", test::Answer::error(400, QStringLiteral("bad"), QStringLiteral("Nope")), "err_network"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.script(QStringLiteral("reviews"), c.answer);
        build();
        auto* empty = screen->body() ? qobject_cast<EmptyState*>(screen->body()) : nullptr;
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->title(), text(c.title));
        navigator->back();
        test::drainPosted();
    }
}

TEST_F(ReviewsTest, RatingRowsBelowOneAreLeftOut)
{
    // Scores 5, 0, 3 give two rows, so the kitchen row moves up to index 1. With 0, 0, 0 the card
    // has no rating rows and shows just its text.
    Json list = Json::array({review(1, 5, 0, 3, ""), review(2, 0, 0, 0, "Just fine")});
    server.script(QStringLiteral("reviews"), test::Answer::json(Json{{"reviews", list}, {"more", false}}));
    build();
    ReviewCard* first = screen->cardAt(0);
    ASSERT_NE(first, nullptr);
    const auto rows = first->ratingRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].first, QStringLiteral("rv_service"));
    EXPECT_EQ(rows[0].second->filled(), 5);
    EXPECT_EQ(rows[1].first, QStringLiteral("rv_kitchen"));
    EXPECT_EQ(rows[1].second->filled(), 3);
    EXPECT_EQ(first->textView(), nullptr) << "no empty line for a review without text";
    ReviewCard* second = screen->cardAt(1);
    EXPECT_TRUE(second->ratingRows().isEmpty());
    ASSERT_NE(second->textView(), nullptr);
    EXPECT_EQ(second->textView()->text(), QStringLiteral("Just fine"));
    EXPECT_LE(first->width(), ReviewCard::kMaxWidth);
}

} // namespace
} // namespace roomstest
