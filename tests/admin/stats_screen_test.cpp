// The statistics section: the period's rules (its text form, what the date
// picker offers), the tiles and their columns, and the section against the
// sample hotel: loading figures and tips, stale answers, refused dates, the
// tips permission, failures, and the reload when the section is shown again.
#include "stats_fixture.h"

#include "base/async.h"
#include "l10n/format.h"
#include "l10n/l10n.h"
#include "state/admin/stats_screen_state.h"
#include "ui/screens/admin/stats_parts.h"
#include "ui/screens/admin/stats_screen.h"
#include "ui/screens/admin/tips_panel.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/text_view.h"

#include <QAccessible>
#include <QPushButton>

namespace statstest {
namespace {

using End = StatsScreenState::End;
using Range = StatsScreenState::PickRange;

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// The year is padded to four digits as well as the month and the day, so the year 987 is written
// 0987.
TEST(StatsPeriod, DaysAreWrittenYearMonthDay)
{
    EXPECT_EQ(StatsScreenState::ymd(d(2026, 3, 7)), QStringLiteral("2026-03-07"));
    EXPECT_EQ(StatsScreenState::ymd(d(2000, 12, 31)), QStringLiteral("2000-12-31"));
    EXPECT_EQ(StatsScreenState::ymd(d(987, 1, 2)), QStringLiteral("0987-01-02"));
}

// The day of a time is taken as written, without a shift to the device's zone: 23:30 UTC on 1
// December stays 1 December, though it is already the 2nd further east. Other orders, impossible
// days such as 30 February, and bare numbers give no day rather than a guess.
TEST(StatsPeriod, ServerDaysAreReadAsDatesOrTimes)
{
    struct Case {
        const char* json;
        std::optional<QDate> day;
    };
    const Case cases[] = {
        {R"("2026-12-01")", d(2026, 12, 1)},
        {R"("2026-12-01T23:30:00Z")", d(2026, 12, 1)},
        {R"("01.12.2026")", std::nullopt},
        {R"("2026-02-30")", std::nullopt},
        {R"(null)", std::nullopt},
        {R"(20261201)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(StatsScreenState::parseDay(*models::parseJson(c.json)), c.day);
    }
}

// The first day may run from 2000-01-01 to the chosen last day, the last day from the chosen first
// day to today. A limit taken from the other end is dropped when it lies outside 2000 to today.
// The picker opens on the end's own day if that is in range, otherwise on the last allowed day,
// not the nearest: with 12 to 10 December and today the 15th, the last day opens on the 15th.
TEST(StatsPeriod, ThePickerOffersTheDaysTheOtherEndAllows)
{
    const QDate y2k = d(2000, 1, 1);
    const QDate today = d(2026, 12, 15);
    const QDate device = d(2026, 12, 20);
    struct Case {
        const char* name;
        End end;
        std::optional<QDate> from, to, today;
        Range range;
    };
    const Case cases[] = {
        {"first day, nothing chosen", End::First, {}, {}, today, {y2k, today, today}},
        {"first day up to the last", End::First, d(2026, 12, 1), d(2026, 12, 10), today,
         {y2k, d(2026, 12, 1), d(2026, 12, 10)}},
        {"last day from the first up to today", End::Last, d(2026, 12, 1), d(2026, 12, 10), today,
         {d(2026, 12, 1), d(2026, 12, 10), today}},
        {"last day without one opens on today", End::Last, d(2026, 12, 1), {}, today, {d(2026, 12, 1), today, today}},
        {"no today from the server: the device's day", End::Last, {}, {}, {}, {y2k, device, device}},
        {"a first day before 2000 opens on the last allowed", End::First, d(1999, 5, 1), {}, today,
         {y2k, today, today}},
        {"a last day after today opens on today", End::Last, {}, d(2027, 1, 1), today, {y2k, today, today}},
        {"upside down, first end", End::First, d(2026, 12, 12), d(2026, 12, 10), today,
         {y2k, d(2026, 12, 10), d(2026, 12, 10)}},
        {"upside down, last end", End::Last, d(2026, 12, 12), d(2026, 12, 10), today,
         {d(2026, 12, 12), today, today}},
        {"a first day after today, last end", End::Last, d(2027, 2, 1), {}, today, {y2k, today, today}},
        {"a last day before 2000, first end", End::First, {}, d(1990, 1, 1), today, {y2k, today, today}},
        {"a server today before 2000", End::First, {}, {}, d(1999, 1, 1), {d(1999, 1, 1), d(1999, 1, 1), d(1999, 1, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Range r = StatsScreenState::pickRange(c.end, c.from, c.to, c.today, device);
        EXPECT_EQ(r, c.range);
        // A date picker needs its limits in order with the opening day between them. The case with
        // a server day in 1999 is the tight one: the lower limit gives way, and all three days
        // become that day.
        EXPECT_LE(r.first, r.initial);
        EXPECT_LE(r.initial, r.last);
    }
}

// The sells flag alone decides between eight and twelve tiles: the first answer has a revenue of
// 100 and still gives eight. A missing or unreadable figure counts as 0, and a number in a string
// is read, so "30" gives 30.
TEST(StatsTiles, EightTilesOrTwelveWithTheSplitWhenTheHotelSells)
{
    shelltest::loadTexts();
    const L10n en(QStringLiteral("en"));
    // The split tile is told apart by its rows, not by a label, so it appears in the list as the
    // word split.
    auto labels = [](const QList<StatsScreenState::Tile>& tiles) {
        QStringList out;
        for (const auto& t : tiles)
            out << (t.split.isEmpty() ? t.label : QStringLiteral("split"));
        return out;
    };
    const QStringList eight = {
        en.t("stat_requests"), en.t("stat_done"), en.t("stat_cancelled"), en.t("stat_avg_time"),
        en.t("stat_reviews"),  en.t("stat_rating"), en.t("stat_qr"),      en.t("stat_instagram")};
    const Json plain = *models::parseJson(
        R"({"requests": 12, "done": 10.5, "avg_time": 125.9, "avg_score": 4.46, "qr": "30", "instagram": "many",
            "revenue": 100})");
    const QList<StatsScreenState::Tile> tiles = StatsScreenState::tiles(plain, en);
    EXPECT_EQ(labels(tiles), eight);
    QStringList values;
    for (const auto& t : tiles)
        values << t.value;
    // Each kind of figure is rounded its own way: a count keeps its fraction (10.5), the average
    // time is cut to whole seconds (125.9 to 125), and the rating is rounded to one decimal (4.46
    // to 4.5).
    EXPECT_EQ(values, (QStringList{"12", "10.5", "0", format::secondsText(en, 125), "0", "4.5", "30", "0"}));
    EXPECT_EQ(tiles[0].icon, QStringLiteral("bar_chart"));

    const Json sells = *models::parseJson(
        R"({"sells": 1, "revenue": 1250, "orders": 9, "avg_check": 138.888, "food": 700, "drinks": 300.5,
            "currency": "EUR"})");
    const QList<StatsScreenState::Tile> twelve = StatsScreenState::tiles(sells, en);
    ASSERT_EQ(twelve.size(), 12);
    EXPECT_EQ(labels(twelve).mid(0, 8), eight);
    EXPECT_EQ(twelve[8].value, format::money(1250, QStringLiteral("EUR")));
    EXPECT_EQ(twelve[8].icon, QString());
    EXPECT_EQ(twelve[9].value, QStringLiteral("9"));
    EXPECT_EQ(twelve[10].value, format::money(138.888, QStringLiteral("EUR")));
    // The split keeps a row for services although the answer has no such figure; it shows a zero
    // amount in the hotel's currency.
    const QList<std::pair<QString, QString>> split = {
        {en.t("stat_food"), format::money(700, "EUR")},
        {en.t("stat_drinks"), format::money(300.5, "EUR")},
        {en.t("stat_services"), format::money(0, "EUR")}};
    EXPECT_EQ(twelve[11].split, split);
}

// The steps lie at 640 and 980: a width equal to a step already gets the larger number of columns,
// and one pixel less does not.
TEST(StatsTiles, ColumnsFollowTheWidth)
{
    struct Case {
        int width;
        int columns;
    };
    for (const Case c : {Case{500, 2}, Case{639, 2}, Case{640, 3}, Case{700, 3}, Case{979, 3}, Case{980, 4},
                         Case{1000, 4}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(StatsScreenState::columnsFor(c.width), c.columns);
    }
}

// ---------------------------------------------------------------------------

class StatsScreenTest : public StatsTest {
protected:
    // The fixture doesn't delete the screen itself; the pointer turns null once the widget is
    // destroyed.
    QPointer<StatsScreen> screen;

    StatsScreenState& st() const { return *screen->state(); }
    // Sign in, grant permissions and script the answers before calling this, because the first
    // load belongs to opening the screen. The end of loading() is not enough to wait for, as other
    // requests may still run, so the session has to be quiet too. A failed ASSERT here leaves this
    // method but not the test that called it.
    void open(QSize size = {1100, 900})
    {
        screen = new StatsScreen(*state);
        show(screen, size);
        ASSERT_TRUE(test::waitUntil([&] { return !st().loading(); }));
        ASSERT_TRUE(settled());
    }
    // Needs figures to be held already: the optional is dereferenced without a check, so call it
    // after a load that succeeded.
    double figure(const char* key) const { return StatsScreenState::numberOf(models::member(*st().stats(), key)); }
};

TEST_F(StatsScreenTest, TheFirstLoadShowsTheFiguresAndTheTips)
{
    signInAs(kOwner);
    open();
    ASSERT_TRUE(st().stats().has_value());
    ASSERT_TRUE(st().tips().has_value());
    EXPECT_EQ(screen->body(), StatsScreen::Body::Figures);
    EXPECT_EQ(calls("stats"), 1);
    EXPECT_EQ(calls("tips"), 1);
    // The server chose the period: no dates were sent.
    EXPECT_FALSE(server.requestsFor("stats").at(0).hasQuery(u"stats_from"));
    EXPECT_FALSE(st().custom());
    ASSERT_TRUE(st().from() && st().to() && st().today());
    // Both ends count, so 29 days between them make a period of 30 days ending today.
    EXPECT_EQ(st().from()->daysTo(*st().to()), 29);
    EXPECT_EQ(*st().to(), *st().today());
    // The sample hotel sells: twelve tiles, four to a row at this width.
    ASSERT_NE(screen->tileGrid(), nullptr);
    const QList<QWidget*> tiles = screen->tileGrid()->cells();
    ASSERT_EQ(tiles.size(), 12);
    EXPECT_EQ(tiles[0]->height(), StatsScreenState::kTileHeight);
    EXPECT_EQ(tiles[0]->y(), tiles[3]->y());
    EXPECT_LT(tiles[3]->y(), tiles[4]->y());
    // Four tiles in a row leave three gaps of 12 pixels. A grid 1000 pixels wide would give (1000
    // - 36) / 4 = 241 for each tile.
    EXPECT_EQ(tiles[0]->width(), (screen->tileGrid()->width() - 3 * 12) / 4);
    ASSERT_NE(screen->tipsPanel(), nullptr);
    EXPECT_EQ(screen->tipsPanel()->tips(), *st().tips());
}

// The grid is resized by hand rather than through the window, so the widths are exact and don't
// depend on the page's margins. The widths come out as (500 - 12) / 2 = 244, (700 - 24) / 3 = 225
// with the remainder dropped, and (1000 - 36) / 4 = 241.
TEST_F(StatsScreenTest, TilesStandInTwoThreeOrFourColumns)
{
    signInAs(kOwner);
    open({500, 900});
    struct Case {
        int width;
        int columns;
    };
    for (const Case c : {Case{500, 2}, Case{700, 3}, Case{1000, 4}}) {
        SCOPED_TRACE(c.width);
        stats::WrapGrid* grid = screen->tileGrid();
        grid->resize(c.width, grid->heightForWidth(c.width));
        const QList<QWidget*> tiles = grid->cells();
        EXPECT_EQ(tiles[0]->width(), (c.width - (c.columns - 1) * 12) / c.columns);
        // The last tile of the first row and the first tile of the second together pin the number
        // of columns.
        EXPECT_EQ(tiles[c.columns - 1]->y(), tiles[0]->y());
        EXPECT_GT(tiles[c.columns]->y(), tiles[0]->y());
    }
}

// The request count and the revenue stand in tiles of the same narrow grid, so the short value
// shows that scaling happens only where it is needed.
TEST_F(StatsScreenTest, AValueTooWideForItsTileIsScaledDown)
{
    signInAs(kOwner);
    server.scriptSticky("stats", test::Answer::json({{"requests", 12}, {"sells", true}, {"currency", "EUR"},
                                                     {"revenue", 123456789012.5}}));
    open({500, 900});
    const QList<QWidget*> tiles = screen->tileGrid()->cells();
    ASSERT_EQ(tiles.size(), 12);
    auto* small = tiles[0]->findChild<stats::FitText*>(QStringLiteral("statValue"));
    auto* large = tiles[8]->findChild<stats::FitText*>(QStringLiteral("statValue"));
    ASSERT_TRUE(small && large);
    EXPECT_EQ(small->scale(), 1.0);
    EXPECT_LT(large->scale(), 1.0);
    // The size hint is the width at full scale, so it is multiplied by the scale before the
    // comparison; the extra pixel allows for rounding.
    EXPECT_LE(large->sizeHint().width() * large->scale(), large->width() + 1);
    EXPECT_LE(large->geometry().right(), tiles[8]->width());
}

// The answers arrive in reverse: the first load's is held back by 1000 ms on the virtual clock,
// the second's comes at once. The late 111 must then be dropped, or an older answer would
// overwrite a newer one.
TEST_F(StatsScreenTest, OfTwoQuickRefreshesOnlyTheSecondAnswerApplies)
{
    signInAs(kOwner);
    open();
    server.script("stats", test::Answer::json({{"requests", 111}}).after(1000));
    server.script("stats", test::Answer::json({{"requests", 222}}));
    async::spawn(st().load(), QStringLiteral("first"));
    async::spawn(st().load(), QStringLiteral("second"));
    ASSERT_TRUE(test::waitUntil([&] { return figure("requests") == 222; }));
    // The held answer is released only when the clock moves. Without this step the test would pass
    // without the late answer ever arriving.
    advance(1000);
    ASSERT_TRUE(settled());
    EXPECT_EQ(figure("requests"), 222);
    EXPECT_EQ(calls("stats"), 3);
}

// The dates go out as they were picked, first day after last, with no swap or check on this side.
// The answer's own period then replaces both days and ends the custom state, so a later refresh
// does not repeat the refused dates.
TEST_F(StatsScreenTest, RefusedDatesKeepTheAnswersFiguresAndTellTheUser)
{
    signInAs(kOwner);
    open();
    const QDate today = *st().today();
    // The wrong way round: the server gives its own period and says so.
    st().setDay(End::First, today.addDays(-2));
    st().setDay(End::Last, today.addDays(-5));
    test::await(st().show());
    ASSERT_TRUE(settled());
    const test::Request sent = server.requestsFor("stats").back();
    EXPECT_EQ(sent.queryValue(u"stats_from"), StatsScreenState::ymd(today.addDays(-2)));
    EXPECT_EQ(sent.queryValue(u"stats_to"), StatsScreenState::ymd(today.addDays(-5)));
    EXPECT_EQ(snackText(), shelltest::englishText("stat_bad_dates"));
    EXPECT_TRUE(snacks->currentIsError());
    EXPECT_EQ(screen->body(), StatsScreen::Body::Figures);
    EXPECT_FALSE(st().custom());
    EXPECT_EQ(*st().from(), today.addDays(-29));
    EXPECT_EQ(*st().to(), today);
    // Picking a period does not reload the tips.
    EXPECT_EQ(calls("tips"), 1);
}

// Setting the days only changes the state; show() is what asks for them. Once the answer confirms
// the period as custom, a plain load() sends the days again instead of letting the server choose.
TEST_F(StatsScreenTest, APickedPeriodIsAskedForUntilTheServerLetsItGo)
{
    signInAs(kOwner);
    open();
    const QDate today = *st().today();
    st().setDay(End::First, today.addDays(-3));
    st().setDay(End::Last, today.addDays(-1));
    test::await(st().show());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(st().custom());
    EXPECT_EQ(*st().from(), today.addDays(-3));
    EXPECT_EQ(snackText(), QString());
    // A refresh asks for the same days.
    test::await(st().load());
    ASSERT_TRUE(settled());
    const test::Request again = server.requestsFor("stats").back();
    EXPECT_EQ(again.queryValue(u"stats_from"), StatsScreenState::ymd(today.addDays(-3)));
}

// With today as the whole period, a request added straight to the model has to be counted on the
// next load. The figure is compared with the one before, so the test does not depend on how many
// requests the sample hotel starts with.
TEST_F(StatsScreenTest, TheSampleHotelCountsWhatItsModelHolds)
{
    signInAs(kOwner);
    open();
    const QDate today = *st().today();
    st().setDay(End::First, today);
    st().setDay(End::Last, today);
    test::await(st().show());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(st().custom());
    const double before = figure("requests");
    sample::GuestRequestRow request;
    request.label = QStringLiteral("Towels");
    request.room = QStringLiteral("101");
    request.title = QStringLiteral("Towels");
    hotel.addRequest(request);
    test::await(st().load());
    ASSERT_TRUE(settled());
    EXPECT_EQ(figure("requests"), before + 1);
    EXPECT_EQ(*st().from(), today);
}

// The answer names a first day and no last one, so the state has only half a period. show() must
// then return without a request and without turning the period into a custom one; the single call
// is the one made by open().
TEST_F(StatsScreenTest, ShowWithADayMissingSendsNothing)
{
    signInAs(kOwner);
    server.scriptSticky("stats", test::Answer::json({{"requests", 3}, {"period", {{"from", "2026-12-01"}}}}));
    open();
    ASSERT_FALSE(st().to());
    test::await(st().show());
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls("stats"), 1);
    EXPECT_FALSE(st().custom());
}

// Here the half period is already custom, so a load would have to send a day it does not have. It
// fails before reaching the server, shows the general error, and leaves the figures of the last
// answer in place.
TEST_F(StatsScreenTest, ACustomPeriodWithADayMissingFailsWithoutARequest)
{
    signInAs(kOwner);
    // The server says the period was the user's, but names only its first day.
    server.scriptSticky("stats",
                        test::Answer::json({{"requests", 3}, {"period", {{"from", "2026-12-01"}, {"custom", true}}}}));
    open();
    ASSERT_TRUE(st().custom());
    ASSERT_FALSE(st().to());
    test::await(st().loadStats());
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls("stats"), 1);
    EXPECT_EQ(figure("requests"), 3);
    EXPECT_EQ(snackText(), shelltest::englishText("err_generic"));
}

TEST_F(StatsScreenTest, WithoutTheTipsPermissionTipsAreNeverAsked)
{
    // The grant leaves tips out and comes before signing in, so the session starts without that
    // permission. Both the first load and the refresh must respect it.
    grant(kReception, {"requests", "stats"});
    signInAs(kReception);
    open();
    test::await(st().load());
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls("stats"), 2);
    EXPECT_EQ(calls("tips"), 0);
    EXPECT_EQ(screen->tipsPanel(), nullptr);
}

// The tips are an addition to the page, so their failure is not reported. Each scripted error
// covers one request: the first load has no panel, the next one builds it, and the third must
// leave it standing.
TEST_F(StatsScreenTest, AFailingTipsRequestKeepsThePanelQuietly)
{
    signInAs(kOwner);
    server.script("tips", test::Answer::error(500, QStringLiteral("server_error")));
    open();
    // Absent on the first load, and no word of it.
    EXPECT_EQ(screen->tipsPanel(), nullptr);
    EXPECT_EQ(snackText(), QString());
    test::await(st().load());
    ASSERT_TRUE(settled());
    QPointer<TipsPanel> panel = screen->tipsPanel();
    ASSERT_NE(panel, nullptr);
    server.script("tips", test::Answer::error(500, QStringLiteral("server_error")));
    test::await(st().load());
    ASSERT_TRUE(settled());
    // The widget itself is compared, so a panel rebuilt after the failure would not pass.
    EXPECT_EQ(screen->tipsPanel(), panel.data());
    EXPECT_EQ(snackText(), QString());
}

// Where a failure is told depends on what is on the page. With no figures yet the body itself
// shows it, with a retry and no snack; with figures held they stay, and a snack tells of the
// failed reload.
TEST_F(StatsScreenTest, AFailedFirstLoadOffersARetryAndAFailedReloadKeepsTheFigures)
{
    signInAs(kOwner);
    server.script("stats", test::Answer::error(500, QStringLiteral("server_error")));
    open();
    EXPECT_EQ(screen->body(), StatsScreen::Body::Failed);
    EXPECT_EQ(screen->failureView()->title(), shelltest::englishText("err_network"));
    EXPECT_EQ(snackText(), QString());
    auto* retry = qobject_cast<QPushButton*>(screen->failureView()->action());
    ASSERT_NE(retry, nullptr);
    retry->click();
    // The click returns before the answer is there, so the test waits for the figures themselves.
    ASSERT_TRUE(test::waitUntil([&] { return st().stats().has_value(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen->body(), StatsScreen::Body::Figures);
    const Json shown = *st().stats();
    server.script("stats", test::Answer::error(500, QStringLiteral("server_error")));
    test::await(st().load());
    ASSERT_TRUE(settled());
    EXPECT_EQ(*st().stats(), shown);
    EXPECT_EQ(screen->body(), StatsScreen::Body::Figures);
    EXPECT_TRUE(snacks->isShowing() && snacks->currentIsError());
}

TEST_F(StatsScreenTest, ThePickerChangesOnlyTheDayPicked)
{
    signInAs(kOwner);
    open();
    const QDate from = *st().from();
    const QDate to = *st().to();
    std::optional<Range> offered;
    // Takes the place of the date dialog: it notes the range it was offered and gives back a fixed
    // answer, where no value means the user cancelled. The answer is captured by value because the
    // parameter is gone by the time pick() calls the inner function.
    auto picker = [&](std::optional<QDate> answer) {
        return [&offered, answer](QDate first, QDate initial, QDate last) -> QCoro::Task<std::optional<QDate>> {
            offered = Range{first, initial, last};
            co_return answer;
        };
    };
    test::await(st().pick(End::First, picker(std::nullopt)));
    ASSERT_TRUE(offered);
    EXPECT_EQ(*offered, (Range{QDate(2000, 1, 1), from, to}));
    EXPECT_EQ(*st().from(), from);
    test::await(st().pick(End::Last, picker(to.addDays(-1))));
    // The range follows the other end as it stands: the last day can go back to the first day and
    // forward to today, while above the first day was limited by the last.
    EXPECT_EQ(*offered, (Range{from, to, *st().today()}));
    EXPECT_EQ(*st().to(), to.addDays(-1));
    const format::Context fc = format::contextOf(screen);
    EXPECT_TRUE(screen->toButton()->text().contains(format::fullDay(fc, to.addDays(-1))));
    EXPECT_EQ(screen->periodLine()->text(), QStringLiteral("Period: ") + format::fullDay(fc, from)
                                                + QString::fromUtf8(" \u2014 ") + format::fullDay(fc, to.addDays(-1)));
    ASSERT_TRUE(settled());
    // The button and the period line already show the new day, yet no request has gone out:
    // picking changes only the state.
    EXPECT_EQ(calls("stats"), 1);
}

// The two days are fields whose values come from a picker: to a screen
// reader each is a button named by its end of the period, the day told as
// its description, whose Press opens the day's picker.
TEST_F(StatsScreenTest, EachDayIsAButtonNamedByItsEndWithTheDayAsDescription)
{
    signInAs(kOwner);
    open();
    const format::Context fc = format::contextOf(screen);
    const std::tuple<QPushButton*, const char*, QDate> days[] = {
        {screen->fromButton(), "stat_from", *st().from()},
        {screen->toButton(), "stat_to", *st().to()},
    };
    for (const auto& [button, key, day] : days) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(test::readsAsButton(button, shelltest::englishText(QString::fromLatin1(key))));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description), format::fullDay(fc, day));
        ASSERT_TRUE(test::takeAccessibleAction(button, QAccessibleActionInterface::pressAction()));
        ASSERT_TRUE(test::waitUntil([&] { return !ui::ModalFrame::openOn(screen->window()).empty(); }));
        ui::ModalFrame* picker = ui::ModalFrame::openOn(screen->window()).front();
        ASSERT_NE(picker->findChild<QWidget*>("statDatePicker"), nullptr);
        picker->dismiss();
        // The dialog has to be gone before the next round, or front() could return the first day's
        // picker while the second day's is being checked.
        ASSERT_TRUE(test::waitUntil([&] { return ui::ModalFrame::openOn(screen->window()).empty(); }));
    }
}

// The section screen is not expected to reload while it is away, only when it is shown again,
// which accounts for exactly one more call of each kind.
TEST_F(StatsScreenTest, AnotherSectionAndBackReloadsFiguresAndTips)
{
    signInAs(kOwner);
    auto* shell = new HomeShell(*state);
    show(shell, {1200, 800});
    shell->scope()->selectSection(QStringLiteral("stats"));
    ASSERT_TRUE(test::waitUntil([&] { return shell->sectionScreen(QStringLiteral("stats")) != nullptr; }));
    auto* stats = qobject_cast<StatsScreen*>(shell->sectionScreen(QStringLiteral("stats")));
    ASSERT_NE(stats, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return stats->state()->tips().has_value(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls("stats"), 1);
    EXPECT_EQ(calls("tips"), 1);
    shell->scope()->selectSection(QStringLiteral("requests"));
    // The other section has to be current before the way back starts, so that the second selection
    // is a real return to the statistics.
    ASSERT_TRUE(test::waitUntil([&] { return shell->scope()->section() == QLatin1String("requests"); }));
    shell->scope()->selectSection(QStringLiteral("stats"));
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("tips"), 2));
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls("stats"), 2);
    EXPECT_EQ(calls("tips"), 2);
}

} // namespace
} // namespace statstest
