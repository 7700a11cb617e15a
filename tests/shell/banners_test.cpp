// The strip of banners above the home shell's sections: which banner shows
// for which record, hub status and updater state, what each says and
// offers, and which element keeps the window's top inset.
#include "bar_fixture.h"

#include "sample_release.h"
#include "state/shell/shell_banners_state.h"
#include "ui/screens/admin/plan_screen.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/screens/shell/shell_banners.h"
#include "ui/screens/shell/update_banner.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/common.h"
#include "ui/widgets/navigator.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace shelltest {
namespace {

constexpr qint64 kDayMs = 24 * kHourMs;

// Plan ends are reckoned from platform::Clock, the same clock the decision tests read, so both
// sides agree on what "now" is.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(platform::Clock::current().now().time_since_epoch())
        .count();
}

class BannersTest : public BarTest {
protected:
    // Null until showStrip() or the test itself makes one. accessColour() reads through it
    // unchecked.
    shell::BannerStrip* strip = nullptr;

    void showStrip()
    {
        strip = new shell::BannerStrip(*state);
        show(strip, {900, 400});
    }
    // The name of the colour role in the label's tvColor property, not a painted colour, so the
    // expectation holds in light and dark alike.
    QByteArray accessColour() const
    {
        return strip->access()->findChild<QLabel*>(QStringLiteral("accessText"))->property("tvColor").toByteArray();
    }
    // Changes the sample hotel only: the session learns of it at the next sign-in or reload().
    // inMs counts from now, negative for an end already past, and nullopt takes the end away. A
    // flag left out is put back to false, so nothing carries over from an earlier call.
    void planEnds(std::optional<qint64> inMs, bool expired = false, bool trial = false)
    {
        hotel.plan().untilMs = inMs ? std::optional<qint64>(nowMs() + *inMs) : std::nullopt;
        hotel.plan().expired = expired;
        hotel.plan().trial = trial;
    }
};

TEST_F(BannersTest, TheAccessBannerFollowsThePlan)
{
    // Ends carry an extra hour so that time passing before the record is judged cannot cost a day:
    // 3 days and 1 hour still counts as 3, while exactly 3 days would drop to 2 a moment later.
    // The rows fix the limit as well: 4 whole days give no banner, 3 do. The expired flag is
    // separate from the end, so a past end without it still reads as 0 days left.
    struct Case {
        const char* name;
        int roleId;
        bool planSection;
        std::optional<qint64> endsInMs;
        bool expired;
        bool trial;
        QString text; // empty: no banner
        QByteArray colour;
    } cases[] = {
        {"open-ended", 1, true, std::nullopt, false, false, {}, {}},
        {"four days left", 1, true, 4 * kDayMs + kHourMs, false, false, {}, {}},
        {"three days left", 1, true, 3 * kDayMs + kHourMs, false, false, "Days left on the plan: 3", "warning"},
        {"end passed without the expired flag", 1, true, -2 * kDayMs, false, false, "Days left on the plan: 0",
         "warning"},
        {"trial", 1, true, kDayMs + kHourMs, false, true, "Days left in the trial: 1", "warning"},
        {"expired, owner", 1, true, -kDayMs, true, false, englishText("plan_expired_owner"), "danger"},
        {"expired, reception", 2, true, -kDayMs, true, false, englishText("plan_expired_staff"), "danger"},
        {"expired, kitchen, no plan section", 3, false, -kDayMs, true, false, englishText("plan_expired_staff"),
         "danger"},
        {"ending, no plan section", 1, false, kHourMs, false, false, "Days left on the plan: 0", "warning"},
        {"expired without an end", 1, true, std::nullopt, true, false, englishText("plan_expired_owner"), "danger"},
        {"far away", 1, true, 400 * kDayMs, false, false, {}, {}},
    };
    signInAs(kOwner);
    showStrip();
    // One strip goes through all the rows, so the banner must also close, open again and change
    // its words and colour on a live widget. The hotel is changed before reload(), which is what
    // brings the change to the strip.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ownerBecomes(c.roleId, c.planSection);
        planEnds(c.endsInMs, c.expired, c.trial);
        reload();
        EXPECT_EQ(strip->access()->text(), c.text);
        EXPECT_EQ(strip->shown()[0], !c.text.isEmpty());
        EXPECT_EQ(taken(strip->access()) > 0, !c.text.isEmpty()) << "a hidden banner takes no height";
        // Colour, glyph and button mean something only while the banner is open.
        if (c.text.isEmpty())
            continue;
        EXPECT_EQ(accessColour(), c.colour);
        EXPECT_EQ(strip->access()->glyph(), c.expired ? QStringLiteral("lock_clock") : QStringLiteral("hourglass_top"));
        // isVisibleTo() asks whether the button would show if the strip did, so the answer rests
        // on the button's own state and not on the window's.
        EXPECT_EQ(strip->access()->renewButton()->isVisibleTo(strip), c.planSection)
            << "only users granted the plan";
    }
}

// Asks the decision directly with a record built by hand: no server, session or widget takes part,
// and one fixed "now" serves both sides, so no spare hour is needed.
TEST(AccessDecision, DaysAreCountedInWholeDaysAndClamped)
{
    models::Me me;
    me.roleId = 1;
    const models::Time now = platform::Clock::current().now();
    const auto daysFromNow = [&](std::chrono::hours h) { me.plan.until = now + h; };
    // 47 hours are 1 day and 23 hours; the part day is dropped, not rounded up to 2.
    daysFromNow(std::chrono::hours(47));
    EXPECT_EQ(shell_banners::access(me, now)->days, 1) << "47 hours are one whole day";
    // An end 200 days ago would count as -200 and is held at 0.
    daysFromNow(std::chrono::hours(-25 * 24 * 200));
    EXPECT_EQ(shell_banners::access(me, now)->days, 0);
    me.plan.expired = true;
    // The end lies 300 days ahead, yet the expired flag outweighs it.
    me.plan.until = now + std::chrono::hours(24 * 300);
    EXPECT_EQ(shell_banners::access(me, now)->days, 0) << "an expired plan names no days";
    EXPECT_FALSE(shell_banners::access(std::nullopt, now).has_value());
}

TEST_F(BannersTest, TheRenewButtonOpensThePlan)
{
    // Set before signing in, so the first record already carries the end and no reload() is
    // needed.
    planEnds(kDayMs + kHourMs);
    signInAs(kOwner);
    auto* root = new QWidget();
    auto* navigator = new ui::Navigator(root);
    // The strip lives inside the widget handed to the navigator, and the navigator is what gets
    // shown, so the click has to find its way from the banner to that navigator.
    strip = new shell::BannerStrip(*state, root);
    show(navigator, {900, 600});
    strip->access()->renewButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<PlanScreen*>(navigator->top()) != nullptr; }));
}

TEST_F(BannersTest, TheTermsBannerShowsTheChangeAndItsAddress)
{
    // An empty change text falls back to the standard hint, and an empty address takes the read
    // button away; the two are independent of each other.
    struct Case {
        const char* name;
        QString changes;
        QString url;
        QString body;
        bool read;
    } cases[] = {
        {"change and address", "Chats are kept for 90 days.", "https://service.example/terms",
         "Chats are kept for 90 days.", true},
        {"no change text", "", "https://service.example/terms", englishText("terms_updated_hint"), true},
        {"no address", "Chats are kept for 90 days.", "", "Chats are kept for 90 days.", false},
        // The service's text is shown as it stands, never as markup.
        {"markup", "<b>bold</b> & <a href='x'>link</a>", "", "<b>bold</b> & <a href='x'>link</a>", false},
    };
    // Entry 1 of the staff list is the member kReception signs in as, just as entry 0 goes with
    // kOwner.
    hotel.staffList()[1].termsAccepted = false;
    signInAs(kReception);
    showStrip();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hotel.termsChange() = {c.changes, c.url};
        reload();
        ASSERT_TRUE(strip->terms()->isOpen());
        EXPECT_TRUE(strip->shown()[1]);
        EXPECT_EQ(strip->terms()->title(), englishText("terms_updated"));
        EXPECT_EQ(strip->terms()->body(), c.body);
        EXPECT_EQ(strip->terms()->readButton()->isVisibleTo(strip), c.read);
    }
    // Accepted on the server's side without a click here: the fetched record alone must close the
    // banner.
    hotel.staffList()[1].termsAccepted = true;
    reload();
    EXPECT_FALSE(strip->terms()->isOpen());
    EXPECT_EQ(taken(strip->terms()), 0);
}

TEST_F(BannersTest, TheTermsPageOpensOnlyOutsideTheProgram)
{
    QStringList opened;
    // Stands in for the real opener, so the address is recorded and no browser starts.
    common::setLinkOpener([&](QString address) -> QCoro::Task<bool> {
        opened << address;
        co_return true;
    });
    hotel.staffList()[1].termsAccepted = false;
    hotel.termsChange() = {"New terms", "https://service.example/terms"};
    signInAs(kReception);
    showStrip();
    strip->terms()->readButton()->click();
    // An EXPECT, not an ASSERT: the test must go on to the last line and take the opener out even
    // when nothing was opened.
    EXPECT_TRUE(test::waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened, QStringList{"https://service.example/terms"});
    // The opener holds a reference to the local list and is not owned by the test, so it has to go
    // before the list does.
    common::setLinkOpener({});
}

TEST_F(BannersTest, AcceptingTheTermsIsBusyUntilTheAnswerAndFailuresAreTold)
{
    hotel.staffList()[1].termsAccepted = false;
    signInAs(kReception);
    showStrip();
    ui::BusyButton* accept = strip->terms()->acceptButton();

    // Refused: an error snack, the banner stays and can be pressed again.
    server.script(QStringLiteral("terms_accept"), Answer::error(500, QStringLiteral("down"), QStringLiteral("Try later")));
    accept->click();
    // Read straight after the click, with no turn of the event loop between: the busy state must
    // be set within the click itself, or a second press could slip in.
    EXPECT_TRUE(strip->terms()->state()->busy());
    EXPECT_TRUE(accept->isBusy());
    ASSERT_TRUE(test::waitUntil([&] { return !strip->terms()->state()->busy(); }));
    EXPECT_TRUE(snacks->isShowing());
    EXPECT_TRUE(snacks->currentIsError());
    EXPECT_TRUE(strip->terms()->isOpen());
    EXPECT_FALSE(accept->isBusy());
    EXPECT_TRUE(accept->isEnabled());

    // Accepted: the notice leaves the record, and the banner with it.
    accept->click();
    ASSERT_TRUE(test::waitUntil([&] { return !strip->terms()->isOpen(); }));
    // One request for each click: the refused one was not repeated on its own.
    EXPECT_EQ(server.countFor(QStringLiteral("terms_accept")), 2);
    EXPECT_FALSE(strip->shown()[1]);
}

TEST_F(BannersTest, TheConnectionBannerShowsWhileTheHubConnectsAgain)
{
    signInAs(kReception);
    showStrip();
    // The banner also shows during the first connection once the record is there, so the closed
    // state can be checked only after the hub is online.
    ASSERT_TRUE(test::waitUntil([&] { return state->realtime().status() == RtStatus::online; }));
    EXPECT_FALSE(strip->connection()->isOpen());

    // Nothing of the session changes: the hub's status alone opens it.
    QSignalSpy sessionChanges(state.get(), &AppState::changed);
    dropLink(QStringLiteral("data-feed"));
    ASSERT_TRUE(test::waitUntil([&] { return strip->connection()->isOpen(); }));
    EXPECT_EQ(strip->connection()->text(), englishText("reconnecting"));
    EXPECT_TRUE(strip->shown()[2]);
    EXPECT_GT(taken(strip->connection()), 0);

    // Moves the fixture's clock five seconds on, enough for the link to try again without the test
    // really waiting that long.
    clock.clock.advance(5'000);
    ASSERT_TRUE(test::waitUntil([&] { return state->realtime().status() == RtStatus::online; }));
    EXPECT_FALSE(strip->connection()->isOpen());
    EXPECT_EQ(taken(strip->connection()), 0);
    // Zero over both the drop and the return: a strip that listened only to AppState::changed
    // would have missed the two of them.
    EXPECT_EQ(sessionChanges.count(), 0);
}

// The second argument tells whether the user's record has arrived. Only connecting together with a
// record opens the banner; offline does not, even with one.
TEST(ConnectionDecision, OnlyOnceTheRecordIsThere)
{
    EXPECT_TRUE(shell_banners::connectionShown(RtStatus::connecting, true));
    EXPECT_FALSE(shell_banners::connectionShown(RtStatus::connecting, false)) << "the session is still starting";
    EXPECT_FALSE(shell_banners::connectionShown(RtStatus::online, true));
    EXPECT_FALSE(shell_banners::connectionShown(RtStatus::offline, true));
}

TEST_F(BannersTest, AnUpdaterChangeAloneShowsTheUpdateBanner)
{
    signInAs(kOwner);
    showStrip();
    EXPECT_FALSE(strip->update()->isOpen());
    sample::serveRelease(server);
    QSignalSpy sessionChanges(state.get(), &AppState::changed);
    // The strip is not told about this check. It has to hear of the offer from the updater, as the
    // count of session changes below confirms.
    ASSERT_TRUE(test::await(updater->check(true)).has_value());
    EXPECT_TRUE(strip->update()->isOpen());
    EXPECT_TRUE(strip->shown()[3]);
    EXPECT_EQ(strip->update()->message(), QStringLiteral("Tavio 1.0.25 is available"));
    EXPECT_EQ(sessionChanges.count(), 0);

    strip->update()->laterButton()->click();
    // "Later" takes effect within the click, without another check or a reload.
    EXPECT_FALSE(strip->update()->isOpen());
    EXPECT_EQ(taken(strip->update()), 0);
}

TEST_F(BannersTest, OnlyTheTopmostElementKeepsTheTopInset)
{
    // Two whole days are within the three that open the access banner, so together with the
    // unaccepted terms the first two banners are open at the start.
    planEnds(2 * kDayMs + kHourMs);
    hotel.staffList()[0].termsAccepted = false;
    signInAs(kOwner);
    auto* root = new QWidget();
    auto* col = new QVBoxLayout(root);
    strip = new shell::BannerStrip(*state, root);
    auto* below = new QWidget(root);
    col->addWidget(strip);
    // The stretch goes to the element below, so spare height in the window does not end up in the
    // strip.
    col->addWidget(below, 1);
    // Names the element that takes over the inset when no banner is open.
    strip->setBelow(below);
    show(root, {900, 600});
    test::spin(20);

    // What the inset adds to the top padding of each element: the four
    // banners and the element below.
    const auto padding = [&] {
        // The banners carry the inset in the margins of their layout, the element below in its own
        // contents margins, hence the two ways of reading it.
        const auto top = [](QWidget* w) { return w->layout()->contentsMargins().top(); };
        return std::array<int, 5>{top(strip->access()), top(strip->terms()->content()),
                                  top(strip->connection()->content()), top(strip->update()->content()),
                                  below->contentsMargins().top()};
    };
    // Measures with inset 0 and again with 24 and subtracts, so each banner's own padding cancels
    // out: a top of 12 that becomes 36 gives 24, an unchanged one gives 0. The strip is left with
    // inset 24.
    const auto added = [&] {
        strip->setTopInset(0);
        const std::array<int, 5> without = padding();
        strip->setTopInset(24);
        const std::array<int, 5> with = padding();
        std::array<int, 5> out{};
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = with[i] - without[i];
        return out;
    };

    // Access and terms: the first keeps the inset, everything below loses it.
    EXPECT_EQ(strip->insetOwner(), 0);
    EXPECT_EQ(added(), (std::array<int, 5>{24, 0, 0, 0, 0}));

    // Terms alone: it keeps the inset now.
    planEnds(std::nullopt);
    // The owner changes while an inset of 24 is already set, so it must be handed on to the next
    // banner and not only worked out when it is set.
    reload();
    EXPECT_EQ(strip->insetOwner(), 1);
    EXPECT_EQ(added(), (std::array<int, 5>{0, 24, 0, 0, 0}));

    // No banner: the element below keeps it, and the strip takes no height.
    hotel.staffList()[0].termsAccepted = true;
    reload();
    EXPECT_EQ(strip->insetOwner(), shell::BannerStrip::kBelow);
    EXPECT_EQ(added(), (std::array<int, 5>{0, 0, 0, 0, 24}));
    EXPECT_EQ(strip->height(), 0);
}

TEST_F(BannersTest, TheShellPlacesTheStripAboveItsSections)
{
    planEnds(kDayMs + kHourMs);
    signInAs(kOwner);
    // The shell makes its own strip; the fixture's pointer stays null here, so everything goes
    // through bannerStrip().
    auto* shell = new HomeShell(*state);
    show(shell, {1200, 800});
    ASSERT_NE(shell->bannerStrip(), nullptr);
    EXPECT_TRUE(shell->bannerStrip()->shown()[0]);
    QWidget* stack = shell->findChild<QWidget*>(QStringLiteral("sectionStack"));
    ASSERT_NE(stack, nullptr);
    // The top of the sections in the shell's coordinates. It may lie lower than the banner's
    // height, but not higher, or the banner would cover them.
    EXPECT_GE(stack->mapTo(shell, QPoint(0, 0)).y(), shell->bannerStrip()->access()->height());
}

} // namespace
} // namespace shelltest
