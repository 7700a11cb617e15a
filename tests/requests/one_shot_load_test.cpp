// The shared one-shot load on its own, against the fake server on the
// virtual clock: what the screens' own tests do not reach through their
// states — an older answer arriving after a newer one, a state gone while
// its answer is on the way, and when a failure is told.
#include "requests_fixture.h"

#include "state/one_shot_load.h"

#include <QPointer>

namespace requeststest {
namespace {

// A screen's state as the non-paged screens hold theirs: the load is its
// member, the answer's "name" is what it shows.
class NameState : public QObject {
public:
    QString name;
    int changes = 0;
    int loads = 0;
    QList<std::pair<bool, bool>> seenAtChange; // loading, error: at each changed()
    int failures = 0;
    OneShotLoad<QString> load;

    NameState(AppState& app, OneShotLoad<QString>::Start start = OneShotLoad<QString>::Start::Keep)
        : load(
              this,
              {.request = [&app]() -> QCoro::Task<QString> {
                   const QString action = QStringLiteral("name");
                   const Json answer = models::asMap(co_await app.api().act(action));
                   co_return models::asStr(models::member(answer, "name")).value_or(QString());
               },
               .apply = [this](QString&& value) { name = std::move(value); },
               .changed =
                   [this] {
                       ++changes;
                       seenAtChange.append({load.loading(), bool(load.error())});
                   },
               .loaded = [this] { ++loads; },
               .failed = [this](std::exception_ptr) { ++failures; }},
              start)
    {
    }
};

class OneShotLoadTest : public RequestsTest {
protected:
    OneShotLoadTest() { server.setClock(&clock.clock); }
    void answer(const char* name, int afterMs = 0)
    {
        server.script(QStringLiteral("name"), test::Answer::json(Json{{"name", name}}).after(afterMs));
    }
    void refuse() { server.script(QStringLiteral("name"), test::Answer::empty(500)); }
    int asked() const { return int(server.requestsFor(QStringLiteral("name")).size()); }
};

TEST_F(OneShotLoadTest, AnOlderAnswerComingLastIsDropped)
{
    for (const bool superseded : {false, true}) {
        SCOPED_TRACE(superseded ? "superseded by the state" : "overtaken by a newer load");
        NameState s(*state);
        answer("old", 500);
        QCoro::Task<> older = s.load.load();
        ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("name"), asked() + 1));
        if (superseded) {
            s.load.supersede();
        } else {
            answer("new");
            test::await(s.load.load());
            EXPECT_EQ(s.name, "new");
        }
        advance(600);
        test::await(std::move(older));
        EXPECT_EQ(s.name, superseded ? QString() : QStringLiteral("new"));
        EXPECT_EQ(s.loads, superseded ? 0 : 1);
        EXPECT_EQ(s.load.loading(), superseded) << "a dropped answer ends no spinner";
    }
}

TEST_F(OneShotLoadTest, AStateGoneWhileItsAnswerIsOnTheWayTakesNothing)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "a failure" : "an answer");
        auto s = std::make_unique<NameState>(*state);
        const int before = asked();
        if (fails)
            server.script(QStringLiteral("name"), test::Answer::empty(500).after(500));
        else
            answer("late", 500);
        QCoro::Task<> waiting = s->load.load();
        ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("name"), before + 1));
        QPointer<NameState> gone(s.get());
        s.reset();
        ASSERT_TRUE(gone.isNull());
        // Runs into freed memory under the address sanitizer if anything of
        // the state (its hooks, its request) is touched.
        advance(600);
        test::await(std::move(waiting));
        ASSERT_TRUE(quietNow());
    }
}

TEST_F(OneShotLoadTest, AFailureKeepsTheAnswerAndIsToldOnlyOverOneAskedFor)
{
    NameState s(*state);
    refuse();
    test::await(s.load.load());
    EXPECT_TRUE(s.load.error());
    EXPECT_FALSE(s.load.loading());
    EXPECT_EQ(s.failures, 0) << "an empty screen shows the failure itself";

    answer("Seaside");
    test::await(s.load.load());
    EXPECT_FALSE(s.load.error());
    EXPECT_TRUE(s.load.answered());

    refuse();
    test::await(s.load.load(true));
    EXPECT_EQ(s.failures, 0) << "a quiet reload fails quietly";
    refuse();
    test::await(s.load.load());
    EXPECT_EQ(s.failures, 1);
    EXPECT_TRUE(s.load.error());
    EXPECT_EQ(s.name, "Seaside") << "the last answer stays";
}

TEST_F(OneShotLoadTest, OnlyAFreshStartShowsTheSpinnerAgain)
{
    struct Case {
        const char* name;
        OneShotLoad<QString>::Start start;
        // loading and error at each changed() of a failed load, then of a reload
        QList<std::pair<bool, bool>> seen;
    };
    using Start = OneShotLoad<QString>::Start;
    const Case cases[] = {
        {"keep", Start::Keep, {{false, true}, {false, false}}},
        {"afresh", Start::Afresh, {{true, false}, {false, true}, {true, false}, {false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NameState s(*state, c.start);
        refuse();
        test::await(s.load.load());
        answer("Seaside");
        test::await(s.load.load());
        EXPECT_EQ(s.seenAtChange, c.seen);
    }
}

TEST_F(OneShotLoadTest, AQuietReloadWaitsForTheEndOfABurst)
{
    NameState s(*state);
    answer("first");
    test::await(s.load.load());
    const int before = asked();
    server.scriptSticky(QStringLiteral("name"), test::Answer::json(Json{{"name", "again"}}));
    for (int i = 0; i < 3; ++i) {
        s.load.reloadQuietly(400, QStringLiteral("name reload"));
        advance(300);
    }
    EXPECT_EQ(asked(), before);
    advance(100);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("name"), before + 1));
    ASSERT_TRUE(quietNow());
    EXPECT_EQ(asked(), before + 1);
    EXPECT_EQ(s.name, "again");
}

} // namespace
} // namespace requeststest
