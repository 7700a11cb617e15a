// The shared paged list on its own, against the fake server on the virtual
// clock: what the requests and orders sections' tests do not reach through
// their states — a state gone while its answers are on their way, and
// records without a key, which are never taken for repeats.
#include "requests_fixture.h"

#include "state/paged_list.h"

#include <QPointer>

namespace requeststest {
namespace {

struct Row {
    QString id;
    QString name;
};

struct RowPage {
    QList<Row> records;
    bool more = false;
};

RowPage readRows(const Json& answer)
{
    RowPage page;
    for (const Json& r : models::asList(models::member(answer, "rows")))
        page.records.push_back({models::asStr(models::member(r, "id")).value_or(QString()),
                                models::asStr(models::member(r, "name")).value_or(QString())});
    page.more = models::asBool(models::member(answer, "more"));
    return page;
}

Json rows(std::initializer_list<std::pair<const char*, const char*>> list, bool more)
{
    Json out = Json::array();
    for (const auto& [id, name] : list)
        out.push_back(id ? Json{{"id", id}, {"name", name}} : Json{{"name", name}});
    return Json{{"rows", out}, {"more", more}};
}

// A screen's state as the sections hold theirs: the list is its member.
class RowsState : public QObject {
public:
    int changes = 0;
    int failures = 0;
    PagedList<RowPage, QString> list;

    explicit RowsState(AppState& app)
        : list(this, app,
               {.action = QStringLiteral("rows"),
                .query = [] { return Json{{"limit", 2}}; },
                .after = [](Json& q, const Row& last) { q["before"] = last.id.toStdString(); },
                .read = readRows,
                .key = [](const Row& r) { return r.id.isEmpty() ? std::nullopt : std::optional<QString>(r.id); }},
               {.changed = [this] { ++changes; }, .failed = [this](std::exception_ptr) { ++failures; }})
    {
    }
    QStringList names() const
    {
        QStringList out;
        for (const Row& r : list.records())
            out << r.name;
        return out;
    }
};

class PagedListTest : public RequestsTest {
protected:
    PagedListTest() { server.setClock(&clock.clock); }
};

TEST_F(PagedListTest, RecordsWithoutAKeyAreNeverRepeats)
{
    RowsState s(*state);
    server.script(QStringLiteral("rows"), test::Answer::json(rows({{"a", "A"}, {nullptr, "first"}}, true)));
    test::await(s.list.load());
    server.script(QStringLiteral("rows"),
                  test::Answer::json(rows({{nullptr, "second"}, {"a", "A again"}, {"b", "B"}}, true)));
    test::await(s.list.loadMore());
    EXPECT_EQ(s.names(), (QStringList{"A", "first", "second", "B"}));
    EXPECT_TRUE(s.list.more());
}

TEST_F(PagedListTest, AStateGoneWhileItsAnswersAreOnTheirWayTakesNothing)
{
    // The first page and a later page, each answered after the state is gone.
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "a later page" : "the first page");
        auto s = std::make_unique<RowsState>(*state);
        if (later) {
            server.script(QStringLiteral("rows"), test::Answer::json(rows({{"a", "A"}}, true)));
            test::await(s->list.load());
        }
        const int before = int(server.requestsFor(QStringLiteral("rows")).size());
        server.script(QStringLiteral("rows"), test::Answer::json(rows({{"b", "B"}}, true)).after(500));
        QCoro::Task<> waiting = later ? s->list.loadMore() : s->list.load();
        ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("rows"), before + 1));
        QPointer<RowsState> gone(s.get());
        s.reset();
        ASSERT_TRUE(gone.isNull());
        // Runs into freed memory under the address sanitizer if anything of
        // the state is touched.
        advance(600);
        test::await(std::move(waiting));
        ASSERT_TRUE(quietNow());
    }
}

TEST_F(PagedListTest, AFailedLaterPageIsSilentAndAskedForAgain)
{
    RowsState s(*state);
    server.script(QStringLiteral("rows"), test::Answer::json(rows({{"a", "A"}, {"b", "B"}}, true)));
    test::await(s.list.load());
    server.script(QStringLiteral("rows"), test::Answer::empty(500));
    test::await(s.list.loadMore());
    EXPECT_EQ(s.failures, 0);
    EXPECT_FALSE(s.list.loadingMore());
    EXPECT_TRUE(s.list.more()) << "the next scroll near the end asks again";
    EXPECT_FALSE(s.list.error()) << "what is listed is not a failed list";
    server.script(QStringLiteral("rows"), test::Answer::json(rows({{"c", "C"}}, false)));
    test::await(s.list.loadMore());
    EXPECT_EQ(s.names(), (QStringList{"A", "B", "C"}));
    EXPECT_FALSE(s.list.more());
}

} // namespace
} // namespace requeststest
