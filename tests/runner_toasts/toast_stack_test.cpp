// The toast stack's state machine, timing and window, driven by a virtual clock.
#include "bell.h"
#include "toast_stack.h"
#include "toast_window.h"

#include "platform/fake_clock.h"
#include "test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>

namespace {

using runner::Bell;
using runner::Toast;
using runner::ToastStack;
namespace geo = runner::toast_geometry;

// A clock whose timers fire only when the test says so, at whatever time the
// test has set: it stands for a window thread that was blocked.
class ManualClock final : public platform::Clock {
public:
    // The wall clock stands still. Tests move the monotonic time alone, by changing mono.
    platform::Micros now() const override { return platform::Micros{}; }
    std::int64_t monotonicMs() const override { return mono; }
    // The delay and the context object are ignored: nothing runs until fire() is called. Ids start
    // at 1, so a caller never gets 0 as the id of a timer.
    platform::TimerId schedule(std::int64_t, QObject*, std::function<void()> fn) override
    {
        pending.push_back({++next, std::move(fn)});
        return next;
    }
    void cancel(platform::TimerId id) override
    {
        // An id that has already fired or was never given out matches nothing, and the call then
        // has no effect.
        std::erase_if(pending, [id](const auto& p) { return p.first == id; });
    }
    // Runs the timer that was scheduled first, whatever its delay. There must be one: front() on
    // an empty queue is undefined.
    void fire()
    {
        // The function is moved out and its entry removed before the call, because the call may
        // schedule or cancel timers and so change the queue.
        auto fn = std::move(pending.front().second);
        pending.pop_front();
        fn();
    }
    std::int64_t mono = 5000;
    platform::TimerId next = 0;
    std::deque<std::pair<platform::TimerId, std::function<void()>>> pending;
};

// A stack whose callbacks only record what happens. The member order matters: the stack is
// declared last and so destroyed first, while the owner window, the counter and the list that its
// callbacks use still exist. The clock is borrowed and must outlive the fixture.
struct Fixture {
    explicit Fixture(platform::Clock& clock)
    {
        owner.setWindowTitle(QStringLiteral("owner"));
        owner.resize(400, 300);
        // The bell's player just counts, so rings tells how often a sound would have started once
        // the bell's own minimum gap has been applied.
        auto bell = std::make_unique<Bell>([this] { ++rings; }, clock);
        stack = std::make_unique<ToastStack>(
            &owner, [this](QByteArray id) { taps.push_back(id); }, std::move(bell), QString(), clock);
    }
    QWidget owner;
    int rings = 0;
    std::vector<QByteArray> taps;
    std::unique_ptr<ToastStack> stack;
};

class ToastStackTest : public ::testing::Test {
protected:
    // The clock comes first because the fixture takes a reference to it when it is built. Members
    // are destroyed in reverse order, so the stack is gone before the clock.
    platform::FakeClock clock;
    Fixture f{clock};
    ToastStack& stack = *f.stack;

    void show(const char* id, const char* title = "Title", bool sound = false)
    {
        stack.show(QByteArray(id), QString::fromUtf8(title), QStringLiteral("Body"), sound);
    }
    // The ids keep the stack's order, oldest first. Cards that are fading out are still in
    // toasts() but are left out here.
    std::vector<QByteArray> liveIds() const
    {
        std::vector<QByteArray> ids;
        for (const Toast& t : stack.toasts())
            if (!t.dismissed)
                ids.push_back(t.id);
        return ids;
    }
    // A live card and a fading one may share an id, so the caller says which is meant. The pointer
    // leads into the stack's own list: look the card up again after a call or a clock step that
    // can change that list.
    const Toast* find(const char* id, bool dismissed = false) const
    {
        for (const Toast& t : stack.toasts())
            if (t.id == id && t.dismissed == dismissed)
                return &t;
        return nullptr;
    }
    // A point on the card's body, away from its close button.
    QPointF bodyOf(const char* id) const
    {
        // The card must be live, since the result of find() is used unchecked. The point follows
        // the card's present top: for a card at rest it is (114, 268), well left of the close
        // button, which starts at 344.
        const QRectF r = geo::cardRect(*find(id));
        return r.topLeft() + QPointF(100, 50);
    }
};

TEST_F(ToastStackTest, NewCardSlidesInAndRestsAtTheBottom)
{
    show("a");
    ASSERT_EQ(stack.toasts().size(), 1u);
    // The card takes its final height at once. Only its appearance is animated from 0, and the
    // timer runs in 16 ms steps meanwhile.
    EXPECT_FLOAT_EQ(stack.toasts()[0].appear, 0.0f);
    EXPECT_FLOAT_EQ(stack.toasts()[0].top, 218.0f);
    EXPECT_EQ(stack.toasts()[0].remainingMs, 6000u);
    EXPECT_TRUE(stack.isWindowVisible());
    EXPECT_EQ(stack.timerInterval(), 16);

    clock.advance(100);
    const float appear = stack.toasts()[0].appear;
    // 100 of 180 ms would be about 0.56. The bounds are wide because the animation moves in whole
    // timer steps, not continuously.
    EXPECT_GT(appear, 0.4f);
    EXPECT_LT(appear, 0.7f);
    clock.advance(200); // a fade-in lasts 180 ms
    EXPECT_FLOAT_EQ(stack.toasts()[0].appear, 1.0f);
    clock.advance(100);
    EXPECT_EQ(stack.timerInterval(), 250); // nothing moves: slow steps
}

TEST_F(ToastStackTest, AtMostThreeLiveCardsTheOldestGoesFirst)
{
    show("a");
    show("b");
    show("c");
    // Long enough for the movement to end, short enough that no countdown of 6000 ms runs out.
    // Resting cards are 84 apart: 218, 134, 50.
    clock.advance(1500);
    EXPECT_FLOAT_EQ(find("a")->top, 50.0f);
    EXPECT_FLOAT_EQ(find("b")->top, 134.0f);
    EXPECT_FLOAT_EQ(find("c")->top, 218.0f);

    show("d");
    // The fourth card dismisses the oldest within show() itself, before any time passes. The card
    // stays in the list as dismissed until its fade has ended.
    EXPECT_EQ(liveIds(), (std::vector<QByteArray>{"b", "c", "d"}));
    ASSERT_NE(find("a", true), nullptr);
    clock.advance(80);
    // The pushed-out card fades where it was while the others move up by 84.
    ASSERT_NE(find("a", true), nullptr);
    EXPECT_FLOAT_EQ(find("a", true)->top, 50.0f);
    EXPECT_LT(find("a", true)->appear, 1.0f);
    clock.advance(1500);
    EXPECT_EQ(find("a", true), nullptr);
    EXPECT_FLOAT_EQ(find("b")->top, 50.0f);
    EXPECT_FLOAT_EQ(find("c")->top, 134.0f);
    EXPECT_FLOAT_EQ(find("d")->top, 218.0f);
}

TEST_F(ToastStackTest, SameIdReplacesTheLiveCardInPlace)
{
    show("a");
    show("b", "old");
    show("c");
    // The cards are now at rest at 50, 134 and 218 with half of their time used, so a kept
    // position and a restarted countdown can be told apart from a new card's values.
    clock.advance(3000);
    stack.setDuration(10000);
    show("b", "new");

    // The replacement goes to the end of the list as the newest card, so it has to travel from 134
    // down to 218 while "c" moves up into its place.
    EXPECT_EQ(liveIds(), (std::vector<QByteArray>{"a", "c", "b"}));
    const Toast* b = find("b");
    EXPECT_EQ(b->title, QStringLiteral("new"));
    EXPECT_FLOAT_EQ(b->appear, 1.0f);   // no slide-in
    EXPECT_FLOAT_EQ(b->top, 134.0f);    // from the old card's place
    EXPECT_EQ(b->remainingMs, 10000u);  // a fresh countdown with the current time
    EXPECT_EQ(stack.toasts().size(), 3u); // the old card left at once, without fading
    clock.advance(1500);
    EXPECT_FLOAT_EQ(find("b")->top, 218.0f);
    EXPECT_FLOAT_EQ(find("c")->top, 134.0f);
}

TEST_F(ToastStackTest, SameIdAsAFadingCardAddsANewCard)
{
    show("a");
    clock.advance(500);
    // remove() only starts the fade, so the old card is still in the list when the same id is
    // shown again. It no longer counts as live and is not replaced.
    stack.remove("a");
    show("a", "again");
    ASSERT_NE(find("a", true), nullptr);
    ASSERT_NE(find("a", false), nullptr);
    EXPECT_FLOAT_EQ(find("a", false)->appear, 0.0f);
    clock.advance(400);
    EXPECT_EQ(find("a", true), nullptr);
    EXPECT_EQ(find("a", false)->title, QStringLiteral("again"));
}

TEST_F(ToastStackTest, DefaultCountdownEndsBetween6000And6250Ms)
{
    show("a");
    // Resting cards are stepped every 250 ms, so a countdown of 6000 ms may be noticed up to one
    // step late. One millisecond before 6000 the card must still be live; at 6250 it must be gone.
    clock.advance(5999);
    EXPECT_EQ(liveIds().size(), 1u);
    clock.advance(251);
    EXPECT_TRUE(liveIds().empty());
    clock.advance(500);
    EXPECT_TRUE(stack.toasts().empty());
    EXPECT_FALSE(stack.isWindowVisible());
    EXPECT_EQ(stack.timerInterval(), 0);
    // The timer has to stop with the last card, or the program would keep waking up with nothing
    // to show.
    EXPECT_EQ(clock.pending(), 0u); // no timer left while no card exists
}

TEST_F(ToastStackTest, DurationIsClampedAndAppliesToNewCardsOnly)
{
    const struct {
        quint32 ms;
        quint32 expected;
    } cases[] = {{500, 2000}, {0, 2000}, {2000, 2000}, {2001, 2001}, {30000, 30000},
                 {60000, 60000}, {60001, 60000}, {0xFFFFFFFFu, 60000}};
    // Accepted durations are 2000 to 60000 ms, both ends included. Anything outside is moved to
    // the nearer end, from 0 up to the largest 32-bit value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        stack.setDuration(c.ms);
        EXPECT_EQ(stack.duration(), c.expected);
    }

    stack.setDuration(20000);
    show("long");
    stack.setDuration(2000);
    show("short");
    // A card takes its time when it is shown. Shortening the duration to 2000 afterwards leaves
    // this card at 20000, and after 2250 ms only the short one has ended.
    EXPECT_EQ(find("long")->remainingMs, 20000u);
    clock.advance(2250);
    EXPECT_EQ(liveIds(), (std::vector<QByteArray>{"long"}));
}

TEST_F(ToastStackTest, HoveringACardOrThePillPausesEveryCountdown)
{
    show("a");
    show("b");
    clock.advance(1000);

    stack.pointerMoved(bodyOf("b"));
    EXPECT_TRUE(stack.isPaused());
    // The value is an index into toasts(), where "b" is second. -1 stands for no card.
    EXPECT_EQ(stack.hovered(), 1);
    // More than three times the whole countdown: without the pause both cards would be gone.
    clock.advance(20000);
    EXPECT_EQ(liveIds().size(), 2u);

    const QRectF pill = stack.hideAllPillRect();
    stack.pointerMoved(pill.center());
    EXPECT_TRUE(stack.pillHovered());
    EXPECT_TRUE(stack.isPaused());
    clock.advance(20000);
    EXPECT_EQ(liveIds().size(), 2u);

    stack.pointerLeft();
    EXPECT_FALSE(stack.isPaused());
    EXPECT_EQ(stack.hovered(), -1);
    // Each card had used 1000 ms before the pause, so 5000 remain, plus one slow step of 250. The
    // 40 seconds under the pointer are not counted.
    clock.advance(5000 + 250);
    EXPECT_TRUE(liveIds().empty());
}

TEST_F(ToastStackTest, PillOnlyWithTwoLiveCards)
{
    show("a");
    clock.advance(1000);
    // The rectangle can be asked for with one card too, but it is neither painted nor hit then:
    // moving to it sets no hover and releasing on it dismisses nothing.
    const QRectF pill = stack.hideAllPillRect();
    EXPECT_FLOAT_EQ(pill.bottom(), 218 - 8);
    EXPECT_FLOAT_EQ(pill.right(), 374);
    EXPECT_FLOAT_EQ(pill.height(), 28);
    EXPECT_FALSE(stack.frame().showPill);
    stack.pointerMoved(pill.center());
    EXPECT_FALSE(stack.pillHovered());
    stack.pointerReleased(pill.center());
    EXPECT_EQ(liveIds().size(), 1u);

    show("b");
    clock.advance(1000);
    EXPECT_TRUE(stack.frame().showPill);
    const QRectF pill2 = stack.hideAllPillRect();
    EXPECT_FLOAT_EQ(pill2.bottom(), 134 - 8); // above the highest live card
    // A release is judged by its own position, so it works without a move to the pill before it.
    stack.pointerReleased(pill2.center());
    EXPECT_TRUE(liveIds().empty());
    EXPECT_TRUE(f.taps.empty()); // the application is not told
}

TEST_F(ToastStackTest, PillWidthFollowsTheLabel)
{
    show("a");
    show("b");
    const qreal before = stack.hideAllPillRect().width();
    stack.setHideAllLabel(QString());
    EXPECT_EQ(stack.hideAllLabel(), QStringLiteral("Hide all")); // an empty label is ignored
    stack.setHideAllLabel(QStringLiteral("Hide all notifications now"));
    const qreal after = stack.hideAllPillRect().width();
    EXPECT_GT(after, before + 50);
    // The pill is 28 wider than its measured label, whatever the label. The tolerance absorbs
    // floating-point rounding.
    EXPECT_NEAR(after, runner::ToastPainter::pillLabelWidth(stack.hideAllLabel()) + 28, 0.01);
}

TEST_F(ToastStackTest, ClickOnACardDismissesItAndReportsItsId)
{
    show("a");
    show("b");
    clock.advance(1000);
    // A release on the body does two things: the card becomes dismissed at once, and its id goes
    // to the tap callback. The quick timer then runs the fade.
    stack.pointerReleased(bodyOf("a"));
    EXPECT_EQ(liveIds(), (std::vector<QByteArray>{"b"}));
    EXPECT_EQ(f.taps, (std::vector<QByteArray>{"a"}));
    EXPECT_EQ(stack.timerInterval(), 16);
}

TEST_F(ToastStackTest, ClickOnTheCloseButtonDismissesWithoutReport)
{
    show("a");
    clock.advance(1000);
    // The button lies inside the card, so the same point hits both. The button has to win, or
    // closing a card would be reported as opening it.
    const QRectF close = geo::closeButtonRect(*find("a"));
    stack.pointerMoved(close.center());
    EXPECT_TRUE(stack.closeHovered());
    stack.pointerReleased(close.center());
    EXPECT_TRUE(liveIds().empty());
    EXPECT_TRUE(f.taps.empty());
}

TEST_F(ToastStackTest, HitTestUsesHalfOpenRectangles)
{
    show("a");
    clock.advance(1000);
    const QRectF card = geo::cardRect(*find("a"));
    EXPECT_EQ(card, QRectF(14, 218, 360, 76));
    // The left and top edges belong to the card, the right and bottom edges do not: 14 hits and
    // 374 = 14 + 360 misses. Two areas that share an edge can therefore never both be hit.
    EXPECT_EQ(stack.hitTest(QPointF(14, 218)), 0);
    EXPECT_EQ(stack.hitTest(QPointF(373.9, 293.9)), 0);
    EXPECT_EQ(stack.hitTest(QPointF(374, 250)), -1);
    EXPECT_EQ(stack.hitTest(QPointF(200, 294)), -1);
    EXPECT_EQ(geo::closeButtonRect(*find("a")), QRectF(344, 224, 24, 24));
}

TEST_F(ToastStackTest, RemoveAndHideAll)
{
    show("a");
    show("b");
    show("c");
    clock.advance(1000);
    EXPECT_EQ(stack.timerInterval(), 250);
    // An unknown id changes no card, yet the call still wakes the quick timer. The next step finds
    // nothing moving and goes back to 250 ms.
    stack.remove("nobody");
    EXPECT_EQ(liveIds().size(), 3u);
    EXPECT_EQ(stack.timerInterval(), 16);
    clock.advance(16);
    EXPECT_EQ(stack.timerInterval(), 250); // one quick step, then back to rest

    stack.remove("b");
    EXPECT_EQ(liveIds(), (std::vector<QByteArray>{"a", "c"}));
    stack.hideAll();
    EXPECT_TRUE(liveIds().empty());
    // Enough for the fades to finish. The window is hidden when the last fading card leaves, not
    // when hideAll() is called.
    clock.advance(200);
    EXPECT_FALSE(stack.isWindowVisible());
}

TEST_F(ToastStackTest, BellRingsAtMostOncePer800Ms)
{
    show("a", "t", true); // the very first card rings, whatever the clock says
    EXPECT_EQ(f.rings, 1);
    // The ring refused at 500 ms does not restart the gap: the next one at 800 ms is measured from
    // the ring at 0 and is let through.
    clock.advance(500);
    show("b", "t", true);
    EXPECT_EQ(f.rings, 1);
    clock.advance(300);
    show("c", "t", true); // 800 ms after the last ring
    EXPECT_EQ(f.rings, 2);
    clock.advance(2000);
    show("d", "t", false);
    EXPECT_EQ(f.rings, 2);
}

TEST(BellTest, APlayerMadeOnDemandIsMadeOnceAtTheFirstRingAndPlaysAtOnce)
{
    platform::FakeClock clock;
    int made = 0;
    int rings = 0;
    // The bell is given a function that makes the player, not the player itself. The two counters
    // keep making and playing apart, so it shows when each of them happens.
    auto bell = Bell::onDemand(
        [&]() -> Bell::Player {
            ++made;
            return [&] { ++rings; };
        },
        clock);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(bell->prepared());
    EXPECT_TRUE(bell->ring()); // the first card rings on time, not after a later turn
    EXPECT_EQ(made, 1);
    EXPECT_EQ(rings, 1);
    // A distance of exactly the minimum gap is enough, as the second ring shows. It uses the
    // player made for the first.
    clock.advance(Bell::kMinGapMs);
    EXPECT_TRUE(bell->ring());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(rings, 2);
}

TEST(BellTest, APreparedPlayerIsNotMadeAgain)
{
    platform::FakeClock clock;
    int made = 0;
    int rings = 0;
    auto bell = Bell::onDemand(
        [&]() -> Bell::Player {
            ++made;
            return [&] { ++rings; };
        },
        clock);
    // Preparing makes the player ahead of time without a sound. Doing it twice is harmless, and
    // the later ring finds the player ready.
    bell->prepare();
    bell->prepare();
    EXPECT_TRUE(bell->prepared());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(rings, 0);
    EXPECT_TRUE(bell->ring());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(rings, 1);
}

TEST(BellTest, AMissingFileRingsInSilence)
{
    platform::FakeClock clock;
    auto bell = Bell::fromFile(QStringLiteral("/nonexistent/bell.wav"), clock);
    // ring() returns true although there is nothing to play, so its result does not tell whether a
    // sound was heard. hasPlayer() tells whether a player could be made.
    EXPECT_TRUE(bell->ring());
    EXPECT_FALSE(bell->hasPlayer());
    EXPECT_FALSE(bell->ring());
}

TEST(BellTest, TheShippedBellPlaysThroughThePlayerLibraryLoadedWhenReadied)
{
    platform::FakeClock clock;
    const QString data = QStringLiteral(TAVIO_DATA_DIR);
    // The third argument names the library that does the playing. Creating the bell does not ready
    // it yet: prepared() stays false until prepare() is called.
    auto bell = Bell::fromFile(data + "/app_assets/assets/sound/bell.wav", clock, data + "/sound.so");
    EXPECT_FALSE(bell->prepared());
    bell->prepare();
    EXPECT_TRUE(bell->hasPlayer());
    EXPECT_TRUE(bell->ring()); // without an audio device it plays into nothing
}

TEST(BellTest, AMissingPlayerLibraryLeavesTheBellSilent)
{
    platform::FakeClock clock;
    const QString data = QStringLiteral(TAVIO_DATA_DIR);
    auto bell = Bell::fromFile(data + "/app_assets/assets/sound/bell.wav", clock, data + "/no-such-sound.so");
    EXPECT_TRUE(bell->ring());
    // A failed load still counts as prepared, so prepared() means that the attempt was made, and
    // hasPlayer() that it worked.
    EXPECT_TRUE(bell->prepared());
    EXPECT_FALSE(bell->hasPlayer());
}

TEST_F(ToastStackTest, StillPointerFollowsCardsThatLeave)
{
    // Clicking a card under a pointer that then stays still: once the card is
    // gone nothing is hovered, so the other card's countdown goes on.
    show("a");
    show("b");
    clock.advance(1000);
    const QPointF at = bodyOf("a");
    stack.pointerMoved(at);
    // The release comes at the same place as the move, and no other pointer event follows. The
    // stack has to work out by itself what lies under the pointer it last heard of.
    stack.pointerReleased(at);
    EXPECT_EQ(f.taps, (std::vector<QByteArray>{"a"}));
    clock.advance(100);
    EXPECT_FALSE(stack.isPaused());
    EXPECT_EQ(stack.hovered(), -1);
    // A full countdown and one slow step, which is enough for "b" in any case. Had the hover
    // stayed on the clicked card, "b" would still be live.
    clock.advance(6250);
    EXPECT_TRUE(liveIds().empty());
}

TEST_F(ToastStackTest, StillPointerNoticesACardMovingUnderIt)
{
    show("a");
    show("b");
    clock.advance(1000);
    // The pointer rests where the newest card is; that card is removed and
    // the older one slides down under the pointer.
    const QPointF at = bodyOf("b");
    stack.pointerMoved(at);
    stack.remove("b");
    // Dismissing the hovered card ends the pause within remove(). The pointer at y = 268 is over
    // empty space until "a", moving from 134 to 218, has its lower edge below it.
    EXPECT_FALSE(stack.isPaused());
    clock.advance(1000);
    // Index 0, not 1: "b" has left the list and "a" is now the first card. It was found by the
    // stack's own steps, since no pointer event arrived.
    EXPECT_EQ(stack.hovered(), 0);
    EXPECT_TRUE(stack.isPaused());
    EXPECT_EQ(liveIds(), (std::vector<QByteArray>{"a"}));
}

TEST_F(ToastStackTest, HugeTextsAreCut)
{
    stack.show("a", QString(50000, QLatin1Char('x')), QString(50000, QLatin1Char('y')), false);
    EXPECT_EQ(find("a")->title.size(), ToastStack::kMaxTextLength);
    EXPECT_EQ(find("a")->body.size(), ToastStack::kMaxTextLength);
    // Never half of a surrogate pair.
    QString emoji;
    while (emoji.size() < 2 * ToastStack::kMaxTextLength)
        emoji += QString::fromUtf8("\xF0\x9F\x94\x94");
    // The bell sign takes two UTF-16 units, so after one leading letter the pairs start at odd
    // positions. An even limit then falls inside a pair: a plain cut at 4 would keep the letter,
    // one pair and half of the next.
    emoji.prepend(QLatin1Char('x'));
    stack.show("b", emoji, QString(), false);
    const QString kept = find("b")->title;
    EXPECT_FALSE(kept.back().isHighSurrogate());
}

TEST(ToastStackBlocked, OneStepCountsAtMostOneSecond)
{
    ManualClock clock;
    Fixture f(clock);
    f.stack->show("a", QStringLiteral("t"), QStringLiteral("b"), false);
    // Showing a card schedules exactly one timer, which fire() below will run.
    ASSERT_EQ(clock.pending.size(), 1u);
    clock.mono += 5000; // the window thread was blocked for 5 s
    clock.fire();
    const Toast& t = f.stack->toasts().at(0);
    EXPECT_FALSE(t.dismissed);
    // 5000 ms have passed, but a step takes at most 1000 off the countdown: 6000 becomes 5000.
    // Otherwise a blocked program could drop cards that nobody had a chance to see.
    EXPECT_EQ(t.remainingMs, 5000u);
    EXPECT_NEAR(t.appear, 100.0f / 180.0f, 1e-4); // the animation moved by 100 ms only
    clock.mono += 4999;
    clock.fire();
    // The second long delay counts as 1000 again. The card is fetched anew because the step in
    // between may have changed the list.
    EXPECT_EQ(f.stack->toasts().at(0).remainingMs, 4000u);
}

// The same fixture under another name, which groups the tests that look at the real window.
class ToastWindowTest : public ToastStackTest {};

TEST_F(ToastWindowTest, WindowNeverTakesTheFocusAndHasNoOwner)
{
    f.owner.show();
    // The owner is active first, so that a toast window taking the activation away would show up
    // in the check further down.
    f.owner.activateWindow();
    show("a");
    QWidget* w = stack.window();
    ASSERT_NE(w, nullptr);
    // A window with a parent would be hidden together with it. The cards must stay when the main
    // window is hidden, as the end of this test checks.
    EXPECT_EQ(w->parentWidget(), nullptr);
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(w->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(w->objectName(), QStringLiteral("TAVIO_TOAST_STACK"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tavio"));
    // Activation changes arrive as events, so the queued ones are handled before the active window
    // is read.
    test::drainPosted();
    // The offscreen platform activates whatever it shows; an X server obeys
    // the window's flags (see the runner_toasts_x11 test).
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
        EXPECT_NE(QApplication::activeWindow(), w);
    }

    // Hiding the main window leaves the cards.
    f.owner.hide();
    test::drainPosted();
    EXPECT_TRUE(stack.isWindowVisible());
}

TEST_F(ToastWindowTest, PlacedAtTheBottomRightOfTheWorkArea)
{
    f.owner.show();
    show("a");
    const QRect work = f.owner.screen()->availableGeometry();
    const QRect g = stack.window()->geometry();
    EXPECT_EQ(g.size(), QSize(388, 308));
    // Position plus size is compared because QRect::right() and bottom() lie one less than the
    // real edge.
    EXPECT_EQ(g.x() + g.width(), work.x() + work.width());
    EXPECT_EQ(g.y() + g.height(), work.y() + work.height());
    EXPECT_EQ(geo::deviceSize(1.5), QSize(582, 462));
    // 388 x 1.25 = 485 and 308 x 1.25 = 385, so these scales give whole pixels and need no
    // rounding.
    EXPECT_EQ(geo::deviceSize(1.25), QSize(485, 385));
    EXPECT_EQ(geo::deviceSize(1.0), QSize(388, 308));
}

TEST_F(ToastWindowTest, MouseOnTheWindowReachesTheStack)
{
    show("a");
    show("b");
    clock.advance(1000);
    QWidget* w = stack.window();
    // Widget coordinates and the stack's coordinates are the same, so a point of a card can be
    // sent to the window as it is.
    const QPoint onA = bodyOf("a").toPoint();
    QTest::mouseMove(w, onA);
    // The move may be delivered later by the event loop, so the test waits for its effect and does
    // not read the hover at once.
    EXPECT_TRUE(test::waitUntil([&] { return stack.hovered() == 0; }));
    EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(w, Qt::LeftButton, {}, onA);
    EXPECT_EQ(f.taps, (std::vector<QByteArray>{"a"}));
    const QPoint empty(5, 5);
    QTest::mouseMove(w, empty);
    EXPECT_TRUE(test::waitUntil([&] { return stack.hovered() == -1; }));
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
}

// What a screen reader finds on the window: top to bottom, the "Hide all"
// button while two or more cards are live, then each live card, oldest
// first, a notification named by what it says.
struct Part {
    QAccessible::Role role;
    QString name;
    bool operator==(const Part&) const = default;
};
// GoogleTest finds this function by the argument's type and uses it to print readable parts when a
// comparison fails.
void PrintTo(const Part& p, std::ostream* out) { *out << int(p.role) << " \"" << p.name.toStdString() << '"'; }

std::vector<Part> partsOf(QAccessibleInterface* window)
{
    std::vector<Part> parts;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* part = window->child(i);
        // Besides collecting, this checks that the tree is consistent in both directions: each
        // child names the window as its parent and is found again at its own index. EXPECT is used
        // since ASSERT needs a function that returns nothing.
        EXPECT_EQ(part->parent(), window);
        EXPECT_EQ(window->indexOfChild(part), i);
        parts.push_back({part->role(), part->text(QAccessible::Name)});
    }
    return parts;
}

// The part of the window with this name; null for none.
QAccessibleInterface* partNamed(QAccessibleInterface* window, const QString& name)
{
    // If names repeat, the first match is returned. The interface belongs to Qt's accessibility
    // layer, so callers must not delete it.
    for (int i = 0; i < window->childCount(); ++i)
        if (window->child(i)->text(QAccessible::Name) == name)
            return window->child(i);
    return nullptr;
}

TEST_F(ToastWindowTest, ScreenReadersFindTheCardsAndOpenThemAsAClickDoes)
{
    stack.show("a", QStringLiteral("Room 12"), QStringLiteral("Towels please"), false);
    // The empty body matters for the name: a card with both texts is read as title, colon and
    // body, one without a body as the title alone.
    stack.show("b", QStringLiteral("Room 14"), QString(), false);
    clock.advance(1000);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(stack.window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Tavio"));
    using R = QAccessible::Role;
    EXPECT_EQ(partsOf(window), (std::vector<Part>{{R::Button, QStringLiteral("Hide all")},
                                                  {R::Notification, QStringLiteral("Room 12: Towels please")},
                                                  {R::Notification, QStringLiteral("Room 14")}}));
    QAccessibleInterface* a = partNamed(window, QStringLiteral("Room 12: Towels please"));
    ASSERT_NE(a, nullptr);
    // Where the card is drawn, so a screen reader's pointer finds it too.
    const QPoint middle = stack.window()->mapToGlobal(geo::cardRect(*find("a")).center().toPoint());
    EXPECT_TRUE(a->rect().contains(middle));
    // Comparing pointers also requires that asking twice for the same card gives the same
    // interface object.
    EXPECT_EQ(window->childAt(middle.x(), middle.y()), a);
    ASSERT_NE(a->actionInterface(), nullptr);
    EXPECT_EQ(a->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});

    // Press is the click on the card's body: it goes, and the owner hears of it.
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.taps, (std::vector<QByteArray>{"a"}));
    EXPECT_EQ(liveIds(), (std::vector<QByteArray>{"b"}));
    // With one card left the button is not drawn, and no part of it is left.
    EXPECT_EQ(partsOf(window), (std::vector<Part>{{R::Notification, QStringLiteral("Room 14")}}));

    // A card shown again with its id is read with its new words.
    stack.show("b", QStringLiteral("Room 14"), QStringLiteral("Late check-out?"), false);
    EXPECT_EQ(partsOf(window), (std::vector<Part>{{R::Notification, QStringLiteral("Room 14: Late check-out?")}}));
}

TEST_F(ToastWindowTest, HideAllIsAButtonAScreenReaderPresses)
{
    show("a");
    show("b");
    show("c");
    // The label is changed while the cards are already shown, so the button's accessible name has
    // to follow the current label.
    stack.setHideAllLabel(QStringLiteral("Alle ausblenden"));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(stack.window());
    ASSERT_NE(window, nullptr);
    QAccessibleInterface* hideAll = partNamed(window, QStringLiteral("Alle ausblenden"));
    ASSERT_NE(hideAll, nullptr);
    EXPECT_EQ(hideAll->role(), QAccessible::Button);
    EXPECT_TRUE(hideAll->rect().contains(stack.window()->mapToGlobal(stack.hideAllPillRect().center().toPoint())));
    ASSERT_NE(hideAll->actionInterface(), nullptr);
    EXPECT_EQ(hideAll->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});

    hideAll->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(liveIds().empty());
    EXPECT_TRUE(f.taps.empty()) << "the program's own button: the application is not told";
    // The cards are still fading at this moment, but the parts go as soon as the cards are
    // dismissed.
    EXPECT_EQ(window->childCount(), 0);
    // Not drawn now: a Press that comes late does nothing.
    show("d");
    // The pointer was obtained before the button went away and must still be usable. One live card
    // shows no pill, so the late press has to leave "d" alone.
    hideAll->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(liveIds(), (std::vector<QByteArray>{"d"}));
}

// Turns on Qt's bridge to AT-SPI, as a running screen reader does: only then
// does Qt hand accessibility events on. It needs an X server and a session
// bus with the accessibility bus (the runner_toasts_x11 test has both, and
// tells Qt to stay on without a screen reader).
::testing::AssertionResult accessibilityOn()
{
    // Already active, for example because an earlier call turned it on: there is nothing to start.
    if (QAccessible::isActive())
        return ::testing::AssertionSuccess();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return ::testing::AssertionFailure() << "no session bus";
    // Asks the session bus to start the accessibility service by name. A valid reply means that
    // the service runs, not that Qt has noticed it yet, hence the wait at the end.
    const QDBusReply<void> started = bus.interface()->startService(QStringLiteral("org.a11y.Bus"));
    if (!started.isValid())
        return ::testing::AssertionFailure() << started.error().message().toStdString();
    return test::waitUntil([] { return QAccessible::isActive(); });
}

struct Announced {
    // The fields are copied out of the event inside the handler, because the event itself does not
    // outlive that call.
    QAccessible::Event type;
    QAccessible::Role role;
    QString name;
    bool operator==(const Announced&) const = default;
};
void PrintTo(const Announced& a, std::ostream* out)
{
    *out << std::hex << int(a.type) << ' ' << int(a.role) << " \"" << a.name.toStdString() << '"';
}
// The update handler is a plain function pointer, so its lambda can capture nothing and reaches
// the test's list through this pointer. It is null outside the test that sets it.
std::vector<Announced>* g_announced = nullptr;

TEST_F(ToastWindowTest, ANewCardIsAnnouncedAsANotification)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "Qt hands accessibility events on only with a platform bridge (runner_toasts_x11)";
    ASSERT_TRUE(accessibilityOn());
    std::vector<Announced> announced;
    g_announced = &announced;
    // While this handler is installed it records events and does not pass them on to the previous
    // one. Other event types and other roles are dropped, so showing the window or the button adds
    // nothing.
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
        QAccessibleInterface* part = event->accessibleInterface();
        if (g_announced && event->type() == QAccessible::ObjectShow && part && part->role() == QAccessible::Notification)
            g_announced->push_back({event->type(), part->role(), part->text(QAccessible::Name)});
    });
    // The guard runs on every way out, including a failed assertion. It is declared after the list
    // and so runs before the list is destroyed, leaving neither the handler nor the pointer
    // behind.
    const auto restore = qScopeGuard([previous] {
        QAccessible::installUpdateHandler(previous);
        g_announced = nullptr;
    });

    stack.show("a", QStringLiteral("Room 12"), QStringLiteral("Towels please"), false);
    stack.show("b", QStringLiteral("Room 14"), QString(), false);
    clock.advance(1000);
    // Removing "a" makes "b" the only card and changes what is on the window. None of this may
    // announce "b" a second time.
    stack.remove("a");
    clock.advance(1000);
    EXPECT_EQ(announced, (std::vector<Announced>{
                             {QAccessible::ObjectShow, QAccessible::Notification, QStringLiteral("Room 12: Towels please")},
                             {QAccessible::ObjectShow, QAccessible::Notification, QStringLiteral("Room 14")}}))
        << "each card once, as it appears";
}

} // namespace
