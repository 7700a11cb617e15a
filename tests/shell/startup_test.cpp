// The shell's step after its first frame: the question about notifications,
// then the open that waited for a shell; a shell thrown away before that
// leaves the open to the next one.
#include "bar_fixture.h"

#include "core/push.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/screens/shell/push_health.h"

namespace shelltest {
namespace {

class StartUpTest : public BarTest {
protected:
    ui::Completion<bool> answered;
    QStringList steps;

    StartUpTest()
    {
        push_health::setPrompt([this]() -> QCoro::Task<> {
            steps << QStringLiteral("prompt");
            co_await answered;
        });
    }
    ~StartUpTest() override { push_health::setPrompt({}); }

    // A requests open that came while no shell listened.
    void openWaits()
    {
        PushOpen open;
        open.type = QStringLiteral("requests");
        state->requestOpen(open);
        ASSERT_TRUE(state->pendingOpen().has_value());
    }
};

TEST_F(StartUpTest, ThePromptComesFirstThenThePendingOpen)
{
    signInAs(kReception);
    openWaits();
    auto* shell = new HomeShell(*state);
    const QString first = shell->section();
    ASSERT_NE(first, QStringLiteral("requests"));
    // A start-up queued by the shell itself would have run by now.
    test::drainPosted();
    EXPECT_TRUE(steps.isEmpty()) << "nothing before the shell's first frame";

    show(shell);
    ASSERT_TRUE(test::waitUntil([&] { return steps == QStringList{"prompt"}; }));
    test::drainPosted();
    EXPECT_TRUE(state->pendingOpen().has_value()) << "the open waits for the prompt";
    EXPECT_EQ(shell->section(), first);

    answered.complete(true);
    ASSERT_TRUE(test::waitUntil([&] { return !state->pendingOpen().has_value(); }));
    EXPECT_EQ(shell->section(), QStringLiteral("requests"));
    EXPECT_EQ(steps.size(), 1);
}

TEST_F(StartUpTest, AShellThrownAwayLeavesTheOpenToTheNext)
{
    signInAs(kReception);
    openWaits();
    auto* shell = new HomeShell(*state);
    show(shell);
    ASSERT_TRUE(test::waitUntil([&] { return steps.size() == 1; }));
    delete shell;
    answered.complete(true);
    // The answer reaches the start-up on a posted turn.
    test::drainPosted();
    EXPECT_TRUE(state->pendingOpen().has_value()) << "no shell routed it";

    // The next shell takes it over (its prompt has been answered already).
    auto* next = new HomeShell(*state);
    show(next);
    ASSERT_TRUE(test::waitUntil([&] { return !state->pendingOpen().has_value(); }));
    EXPECT_EQ(next->section(), QStringLiteral("requests"));
    EXPECT_EQ(steps.size(), 2);
}

TEST_F(StartUpTest, WithoutAPendingOpenTheShellStaysOnItsFirstSection)
{
    push_health::setPrompt({});
    signInAs(kReception);
    auto* shell = new HomeShell(*state);
    const QString first = shell->section();
    show(shell);
    test::await(push_health::maybeShowReliabilityPrompt());
    // The start-up queued behind the first frame has run.
    test::drainPosted();
    EXPECT_EQ(shell->section(), first);
}

} // namespace
} // namespace shelltest
