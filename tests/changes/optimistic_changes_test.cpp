// OptimisticChanges: one change on its way per target, changes asked for
// meanwhile dropped, queued with only the newest kept or all queued in turn,
// and refusals that roll back only a value that is still the one the change
// set. The server here is a map of values answering after 100 ms of a virtual
// clock, so the tests decide exactly what overlaps.
#include "platform/fake_clock.h"
#include "state/optimistic_changes.h"
#include "test_support.h"

#include <QMap>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using changes::Outcome;
using changes::WhileBusy;

// The server's delay and the step that answer() moves the clock by are the same number, so one
// answer() ends the sleeps that began at the present virtual time and leaves later ones waiting.
constexpr int kAnswerMs = 100;

struct Sent {
    QString key;
    int value;
    bool operator==(const Sent&) const = default;
};

// GoogleTest finds this by argument lookup and prints a failed comparison as a=2; without it the
// record would be dumped as raw bytes.
void PrintTo(const Sent& s, std::ostream* out) { *out << s.key.toStdString() << "=" << s.value; }

class OptimisticChangesTest : public ::testing::Test {
protected:
    // The sleeps in ask() run on this clock, so a send stays unanswered until answer() moves the
    // time on.
    platform::ScopedFakeClock clock;
    // What the screen shows.
    QMap<QString, int> shown{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 1}};
    // What the server holds, and the values it refuses.
    QMap<QString, int> server = shown;
    // Refusal goes by value, not by key: with 4 in here, a change to 4 is refused for a and b
    // alike.
    QSet<int> refused;
    // Filled when a send begins, in order, so refused changes and those still waiting for their
    // answer are listed too.
    std::vector<Sent> sent;
    // Counts the helper's own writes to the screen, rollbacks included. A test that assigns to
    // shown directly is not counted, which is how a reload is told from a change.
    int writes = 0;

    // The helper sees the screen only through these two callbacks: one reads a target, the other
    // writes it. Both capture the fixture, so the helper must not be used after it; the tests keep
    // it in a local variable.
    std::unique_ptr<OptimisticChanges<QString, int>> make(WhileBusy whileBusy)
    {
        return std::make_unique<OptimisticChanges<QString, int>>(
            whileBusy,
            [this](const QString& key) -> std::optional<int> {
                // QMap::value() would give 0 for an unknown key, which looks like a real value.
                // The empty optional lets the helper answer Gone instead.
                if (!shown.contains(key))
                    return std::nullopt;
                return shown.value(key);
            },
            [this](const QString& key, const int& value) {
                ++writes;
                shown[key] = value;
            });
    }

    // A change of key to value as a screen starts it: its result lands in *out.
    QCoro::Task<void> ask(OptimisticChanges<QString, int>& helper, QString key, int value,
                          std::shared_ptr<std::optional<changes::Result>> out)
    {
        // After the sleep this coroutine still reads this, key and value through the lambda
        // object, so whoever holds the send has to keep it alive until its task has finished.
        OptimisticChanges<QString, int>::Send send = [this, key, value]() -> QCoro::Task<void> {
            sent.push_back({key, value});
            co_await platform::sleepFor(kAnswerMs);
            // Looked up after the sleep, as a real refusal arrives only with the answer. The throw
            // skips the assignment below, so the server keeps its old value.
            if (refused.contains(value))
                throw std::runtime_error("refused");
            server[key] = value;
        };
        QCoro::Task<changes::Result> change = helper.change(key, value, std::move(send));
        *out = co_await std::move(change);
    }
    // Starts a change without waiting for its answer. Draining the posted calls lets through
    // whatever needs no time, such as a dropped change; the returned optional stays empty while
    // the change is pending. It is shared with the coroutine, which may fill it long after this
    // returns.
    std::shared_ptr<std::optional<changes::Result>> start(OptimisticChanges<QString, int>& helper, const char* key,
                                                          int value)
    {
        auto out = std::make_shared<std::optional<changes::Result>>();
        tasks.push_back(ask(helper, QString::fromLatin1(key), value, out));
        test::drainPosted();
        return out;
    }
    // Lets one round of answers in. A waiting change that is sent as a result starts its own 100
    // ms sleep at the new time, so it needs another call.
    void answer()
    {
        clock.clock.advance(kAnswerMs);
        test::drainPosted();
    }
    int shownOf(const char* key) const { return shown.value(QString::fromLatin1(key)); }

    // Keeps the started changes for the length of the test. As the last member it is destroyed
    // first, before the maps and the clock the coroutines use.
    std::vector<QCoro::Task<void>> tasks;
};

// One answer() settles both a and b, because their sends began at the same virtual time. The
// dropped 4 for a never reaches sent, while the same 4 for b does.
TEST_F(OptimisticChangesTest, DropRefusesASecondChangeOfABusyTargetButNotOfAnother)
{
    auto helper = make(WhileBusy::Drop);
    auto first = start(*helper, "a", 2);
    EXPECT_EQ(shownOf("a"), 2) << "shown at once";
    EXPECT_TRUE(helper->busy(QStringLiteral("a")));
    auto second = start(*helper, "a", 4);
    ASSERT_TRUE(second->has_value());
    EXPECT_EQ((*second)->outcome, Outcome::Dropped);
    EXPECT_EQ(shownOf("a"), 2) << "a dropped change shows nothing";
    auto other = start(*helper, "b", 4);
    EXPECT_EQ(helper->busyKeys(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));

    answer();
    ASSERT_TRUE(first->has_value() && other->has_value());
    EXPECT_TRUE((*first)->ok());
    EXPECT_TRUE((*other)->ok());
    EXPECT_EQ(sent, (std::vector<Sent>{{"a", 2}, {"b", 4}}));
    EXPECT_FALSE(helper->anyBusy());
    EXPECT_EQ(server.value(QStringLiteral("a")), 2);
}

// No answer() is needed: a already shows 1 and zz is not in the map, so both results are there
// before any time has passed.
TEST_F(OptimisticChangesTest, NothingIsSentForTheValueShownOrForATargetNotShown)
{
    auto helper = make(WhileBusy::Drop);
    auto same = start(*helper, "a", 1);
    auto missing = start(*helper, "zz", 3);
    ASSERT_TRUE(same->has_value() && missing->has_value());
    EXPECT_EQ((*same)->outcome, Outcome::Unchanged);
    EXPECT_EQ((*missing)->outcome, Outcome::Gone);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(writes, 0);
}

struct RefusalCase {
    const char* name;
    // What a reload shows while the change is on its way (0: no reload).
    int reloadedTo;
    bool rolledBack;
    int shownAfter;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class RefusalTest : public OptimisticChangesTest, public ::testing::WithParamInterface<RefusalCase> {};

// The change takes a from 1 to 4 and is refused. If a reload has put 9 there meanwhile, 9 is not
// the 4 this change set, so it stays; otherwise a goes back to 1.
TEST_P(RefusalTest, ARefusalRollsBackOnlyTheValueThisChangeSet)
{
    const RefusalCase& c = GetParam();
    auto helper = make(WhileBusy::Drop);
    refused.insert(4);
    auto result = start(*helper, "a", 4);
    EXPECT_EQ(shownOf("a"), 4);
    if (c.reloadedTo)
        shown[QStringLiteral("a")] = c.reloadedTo; // a live tick's reload lands first
    answer();
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->outcome, Outcome::Failed);
    EXPECT_TRUE((*result)->error);
    EXPECT_EQ((*result)->rolledBack, c.rolledBack);
    EXPECT_EQ(shownOf("a"), c.shownAfter);
    EXPECT_FALSE(helper->busy(QStringLiteral("a")));
}

// The last case pins down that the check goes by value: a reload that shows 4 cannot be told from
// the change's own 4, so it is rolled back to 1 as well.
INSTANTIATE_TEST_SUITE_P(Cases, RefusalTest,
                         ::testing::Values(RefusalCase{"still_shown", 0, true, 1},
                                           RefusalCase{"reload_with_newer_data", 9, false, 9},
                                           RefusalCase{"reload_with_the_same_value", 4, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// While 2 is on its way, 3 waits and is then replaced by 4. The first answer sends 4 straight
// away, so a stays busy until the second answer.
TEST_F(OptimisticChangesTest, KeepNewestSendsOnlyTheLastOfTheChangesAskedForMeanwhile)
{
    auto helper = make(WhileBusy::KeepNewest);
    auto first = start(*helper, "a", 2);
    auto second = start(*helper, "a", 3);
    EXPECT_EQ(shownOf("a"), 3) << "the waiting change is shown at once";
    auto third = start(*helper, "a", 4);
    EXPECT_EQ(shownOf("a"), 4);
    ASSERT_TRUE(second->has_value());
    EXPECT_EQ((*second)->outcome, Outcome::Superseded);
    EXPECT_EQ(sent, (std::vector<Sent>{{"a", 2}}));

    answer();
    ASSERT_TRUE(first->has_value());
    EXPECT_TRUE((*first)->ok());
    EXPECT_EQ(shownOf("a"), 4) << "the first answer does not show its own value again";
    EXPECT_EQ(sent, (std::vector<Sent>{{"a", 2}, {"a", 4}}));
    EXPECT_TRUE(helper->busy(QStringLiteral("a")));
    EXPECT_FALSE(third->has_value());

    answer();
    ASSERT_TRUE(third->has_value());
    EXPECT_TRUE((*third)->ok());
    EXPECT_FALSE(helper->anyBusy());
    EXPECT_EQ(server.value(QStringLiteral("a")), 4);
}

// Both 2 and 3 are refused. The first refusal leaves the screen alone since 3 is showing; the
// second must restore 1, so the value to return to cannot simply be the 2 shown when 3 was asked
// for.
TEST_F(OptimisticChangesTest, KeepNewestGoesBackToWhatTheServerHoldsWhenTheLastChangeIsRefused)
{
    auto helper = make(WhileBusy::KeepNewest);
    refused = {2, 3};
    auto first = start(*helper, "a", 2);
    auto second = start(*helper, "a", 3);
    answer();
    ASSERT_TRUE(first->has_value());
    EXPECT_EQ((*first)->outcome, Outcome::Failed);
    EXPECT_FALSE((*first)->rolledBack) << "the waiting change's value stays on show";
    EXPECT_EQ(shownOf("a"), 3);
    answer();
    ASSERT_TRUE(second->has_value());
    EXPECT_EQ((*second)->outcome, Outcome::Failed);
    EXPECT_TRUE((*second)->rolledBack);
    EXPECT_EQ(shownOf("a"), 1) << "back to the value from before both, not to the refused first";
}

// The user goes from 1 to 2, back to 1 and to 2 again before the first answer. The server has then
// taken 2, the very value still waiting, so that one ends as Unchanged with no second send.
TEST_F(OptimisticChangesTest, KeepNewestSendsNothingForAWaitingValueTheServerJustTook)
{
    auto helper = make(WhileBusy::KeepNewest);
    auto on = start(*helper, "a", 2);
    auto off = start(*helper, "a", 1);
    auto onAgain = start(*helper, "a", 2);
    answer();
    ASSERT_TRUE(on->has_value() && off->has_value());
    EXPECT_EQ((*off)->outcome, Outcome::Superseded);
    ASSERT_TRUE(test::waitUntil([&] { return onAgain->has_value(); }));
    EXPECT_EQ((*onAgain)->outcome, Outcome::Unchanged);
    EXPECT_EQ(sent, (std::vector<Sent>{{"a", 2}}));
    EXPECT_FALSE(helper->anyBusy());
}

// Unlike Drop, this mode sends a 1 although 1 is already shown, and sends 4 twice.
TEST_F(OptimisticChangesTest, QueueSendsEveryChangeInTurnEvenTheValueShown)
{
    auto helper = make(WhileBusy::Queue);
    refused.insert(3);
    auto same = start(*helper, "a", 1);
    auto second = start(*helper, "a", 3);
    auto third = start(*helper, "a", 4);
    auto fourth = start(*helper, "a", 4);
    EXPECT_EQ(shownOf("a"), 4) << "the newest is shown at once";
    EXPECT_FALSE(second->has_value()) << "nothing waiting is replaced";
    EXPECT_EQ(sent, (std::vector<Sent>{{"a", 1}}));
    // Each send starts its sleep only after the one before is answered, so four changes take four
    // rounds.
    for (int turn = 0; turn < 4; ++turn)
        answer();
    ASSERT_TRUE(same->has_value() && second->has_value() && third->has_value() && fourth->has_value());
    EXPECT_TRUE((*same)->ok());
    EXPECT_EQ((*second)->outcome, Outcome::Failed);
    EXPECT_FALSE((*second)->rolledBack) << "a change waits behind it";
    EXPECT_TRUE((*third)->ok());
    EXPECT_TRUE((*fourth)->ok());
    EXPECT_EQ(sent, (std::vector<Sent>{{"a", 1}, {"a", 3}, {"a", 4}, {"a", 4}}));
    EXPECT_EQ(shownOf("a"), 4);
    EXPECT_FALSE(helper->anyBusy());

    // The last in line refused: back to what the server took before it.
    refused.insert(5);
    auto fifth = start(*helper, "a", 5);
    answer();
    ASSERT_TRUE(fifth->has_value());
    EXPECT_TRUE((*fifth)->rolledBack);
    EXPECT_EQ(shownOf("a"), 4);
}

// The send of 2 is already out and still reports its refusal to its caller, but with the helper
// gone nothing may write to the screen. The 3 was never sent, so it ends as Abandoned without
// waiting for the clock.
TEST_F(OptimisticChangesTest, AfterTheHelperIsGoneNothingIsShownAndWaitingChangesAreAbandoned)
{
    auto helper = make(WhileBusy::KeepNewest);
    refused.insert(2);
    auto first = start(*helper, "a", 2);
    auto waiting = start(*helper, "a", 3);
    const int writesBefore = writes;
    helper.reset();
    test::drainPosted();
    ASSERT_TRUE(waiting->has_value());
    EXPECT_EQ((*waiting)->outcome, Outcome::Abandoned);
    answer();
    ASSERT_TRUE(first->has_value());
    EXPECT_EQ((*first)->outcome, Outcome::Failed);
    EXPECT_FALSE((*first)->rolledBack);
    EXPECT_EQ(writes, writesBefore) << "no rollback without its owner";
    EXPECT_EQ(sent, (std::vector<Sent>{{"a", 2}}));
}

} // namespace
