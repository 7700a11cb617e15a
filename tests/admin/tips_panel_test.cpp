// The tips panel over answers of its own: the trend of a figure, the
// colours of advice cards, the bars' shares, the links of advice buttons,
// and what each kind of block shows.
#include "stats_fixture.h"

#include "models/json.h"
#include "ui/screens/admin/rooms_manage_screen.h"
#include "ui/screens/admin/services_screen.h"
#include "ui/screens/admin/stats_parts.h"
#include "ui/screens/admin/tips_panel.h"
#include "ui/screens/rooms/reviews_screen.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/theme.h"
#include "ui/widgets/text_view.h"

#include <QPushButton>

#include <cmath>
#include <limits>

namespace statstest {
namespace {

using Trend = TipsPanel::Trend;

// Dereferences the parse result directly, so every literal passed in has to be valid JSON.
Json parsed(const char* text) { return *models::parseJson(text); }

// The percentage is the change divided by the size of the previous value, rounded to a whole
// number: 120 against 100 gives 20/100, "↑ 20%", and -15 against -10 gives -5/10, "↓ 50%". The
// arrow carries the sign, so the number itself is shown without one, and the colour follows the
// direction.
TEST(TipsTrend, ComparesWithThePreviousValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double value;
        std::optional<double> prev;
        // Empty means that no trend is shown at all, which differs from a trend of "= 0%": 100.4
        // against 100 did change and says so, while 0 against 0 has nothing to compare.
        std::optional<Trend> trend;
    };
    // The two rounding cases sit exactly on the half: 100.5 and 99.5 against 100 are changes of
    // +0.5% and -0.5%, and both have to come out as 1%, not 0%. A previous value of 0 cannot be
    // divided by, so 5 after 0 keeps the arrow and drops the percentage.
    const Case cases[] = {
        {"up a fifth", 120, 100, Trend{"\u2191 20%", "positive"}},
        {"down a fifth", 80, 100, Trend{"\u2193 20%", "danger"}},
        {"rounds to nothing", 100.4, 100, Trend{"= 0%", "textMuted"}},
        {"a half rounds away from zero", 100.5, 100, Trend{"\u2191 1%", "positive"}},
        {"a negative half too", 99.5, 100, Trend{"\u2193 1%", "danger"}},
        {"from nothing", 5, 0, Trend{"\u2191", "positive"}},
        {"down to nothing", 0, 5, Trend{"\u2193 100%", "danger"}},
        {"nothing both times", 0, 0, std::nullopt},
        {"no previous value", 7, std::nullopt, std::nullopt},
        // Against the size of the previous value: -10 to -5 is a rise.
        {"a negative value rising", -5, -10, Trend{"\u2191 50%", "positive"}},
        {"a negative value falling", -15, -10, Trend{"\u2193 50%", "danger"}},
        {"a value that is no number", nan, 100, std::nullopt},
        {"an endless value", inf, 100, std::nullopt},
        {"a previous value that is no number", 100, nan, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TipsPanel::trend(c.value, c.prev), c.trend);
    }
}

TEST(TipsColours, AdviceColoursGoThroughTheCommonReadingAndAllGoodIsGreen)
{
    // The fallback for a card whose colour is absent or not in the accepted form.
    const QColor brand = QColor::fromRgb(theme::kBrandBlue);
    struct Case {
        const char* card;
        bool allGood;
        QColor color;
    };
    // Six hex digits are read with or without the "#". "red" and "#abc" are forms that QColor
    // itself understands, yet here they have to fall back to the brand blue. In the last two cases
    // the all-good flag wins over the card's own colour as well as over the fallback.
    const Case cases[] = {
        {R"({"color": "#16a34a"})", false, QColor(0x16, 0xa3, 0x4a)},
        {R"({"color": "ea580c"})", false, QColor(0xea, 0x58, 0x0c)},
        {R"({"color": "red"})", false, brand},
        {R"({"color": "#abc"})", false, brand},
        {R"({})", false, brand},
        {R"({"color": "#ff0000"})", true, QColor(0x16, 0xa3, 0x4a)},
        {R"({})", true, QColor(0x16, 0xa3, 0x4a)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        // Compared as 8-bit RGB values, so alpha and the way a QColor stores its components play
        // no part.
        EXPECT_EQ(TipsPanel::adviceColor(parsed(c.card), c.allGood).rgb(), c.color.rgb());
    }
}

TEST(TipsBars, TheShareIsHeldBetweenNothingAndFull)
{
    struct Case {
        const char* bar;
        double share;
    };
    // Numbers outside the range go to the nearer end, 1.5 to 1 and -0.2 to 0, and a number written
    // as a string still counts. Whatever gives no number ends at 0. "NaN" needs its own case
    // because a NaN compares false with both bounds and would slip through a plain clamp.
    const Case cases[] = {
        {R"({"share": 0.4})", 0.4},   {R"({"share": 1.5})", 1.0},    {R"({"share": -0.2})", 0.0},
        {R"({})", 0.0},               {R"({"share": "0.25"})", 0.25}, {R"({"share": "lots"})", 0.0},
        {R"({"share": "NaN"})", 0.0}, {R"({"share": null})", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        EXPECT_DOUBLE_EQ(TipsPanel::shareOf(parsed(c.bar)), c.share);
    }
}

TEST(TipsLinks, OnlyTheFourLinksLeadAnywhere)
{
    using Link = TipsPanel::Link;
    struct Case {
        const char* link;
        Link target;
    };
    // The match is exact: another letter case, a trailing slash, a leading space or a full address
    // in front of the path all give None. Note that "/qr-gen" leads to the rooms page, although
    // its name does not say so.
    const Case cases[] = {
        {"/services", Link::Services}, {"/reviews", Link::Reviews},   {"/qr-gen", Link::Rooms},
        {"/menu", Link::Menu},         {"", Link::None},              {"/Menu", Link::None},
        {"/menu/", Link::None},        {" /reviews", Link::None},     {"https://example.com/menu", Link::None},
        {"/settings", Link::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(TipsPanel::linkOf(QString::fromUtf8(c.link)), c.target);
    }
}

TEST(TipsGrid, FiguresStandThreeToARowFrom640)
{
    // Both sides of the boundary: 640 itself already belongs to the wide layout.
    EXPECT_EQ(TipsPanel::figuresPerRow(639), 1);
    EXPECT_EQ(TipsPanel::figuresPerRow(640), 3);
    EXPECT_EQ(TipsPanel::figuresPerRow(1200), 3);
}

class TipsPanelTest : public StatsTest {
protected:
    // Signs in before a test body runs, so the state already has its session when a panel is built
    // on it.
    TipsPanelTest() { signInAs(kOwner); }

    // The default width of 900 lies above the 640 boundary, so figures stand three to a row unless
    // a test asks for a narrower panel.
    TipsPanel* panelOf(const char* json, int width = 900)
    {
        auto* panel = new TipsPanel(*state, parsed(json));
        show(panel, {width, 1400});
        return panel;
    }
    // Searches at every depth and returns the raw button text, in which an ampersand meant to be
    // seen is still doubled.
    static QStringList buttonTexts(const QWidget* panel)
    {
        QStringList out;
        for (const QPushButton* b : panel->findChildren<QPushButton*>())
            out << b->text();
        return out;
    }
};

TEST_F(TipsPanelTest, AdviceHasAButtonOnlyWithItsTextAndAllGoodComesLast)
{
    TipsPanel* panel = panelOf(R"({
        "recommendations": [
            {"kind": "A", "title": "With", "button": "Go & see", "link": "/reviews", "color": "#7c3aed"},
            {"kind": "B", "title": "Without", "button": "", "link": "/reviews"},
            "not an object"],
        "all_good": {"title": "Fine", "color": "#ff0000"}})");
    const QList<QWidget*> advice = panel->findChildren<QWidget*>(QStringLiteral("tipsAdvice"));
    // The plain string in the list gets a card too, so three entries make three. The all-good card
    // is not among them: it carries an object name of its own, and the loop below would otherwise
    // compare it with itself and fail.
    ASSERT_EQ(advice.size(), 3);
    // A server's "&" is shown, never taken as a keyboard shortcut.
    EXPECT_EQ(buttonTexts(panel), QStringList{QStringLiteral("Go && see")});
    QWidget* allGood = panel->findChild<QWidget*>(QStringLiteral("tipsAllGood"));
    ASSERT_NE(allGood, nullptr);
    // y() counts from the parent widget, so this comparison holds only while the advice cards and
    // the all-good card share one parent.
    for (QWidget* a : advice)
        EXPECT_LT(a->y(), allGood->y());
}

TEST_F(TipsPanelTest, AllGoodShowsForAnyValueButNull)
{
    // An explicit null and an absent key mean the same, no card. The 1 in the next check is not
    // even an object and still brings the card up, so it is presence that decides and not content.
    EXPECT_EQ(panelOf(R"({"all_good": null})")->findChild<QWidget*>(QStringLiteral("tipsAllGood")), nullptr);
    EXPECT_NE(panelOf(R"({"all_good": 1})")->findChild<QWidget*>(QStringLiteral("tipsAllGood")), nullptr);
    EXPECT_EQ(panelOf(R"({})")->findChild<QWidget*>(QStringLiteral("tipsAllGood")), nullptr);
}

TEST_F(TipsPanelTest, BlocksShowWhatTheirTypeHolds)
{
    TipsPanel* panel = panelOf(R"({"blocks": [
        {"title": "T", "type": "table", "rows": [["a", 1, 2], "not a list"]},
        {"title": "B", "type": "bars", "rows": [{"label": "x", "share": 1.5}, {"label": "y", "share": -0.2}]},
        {"title": "N", "type": "number", "value": 42, "unit": "rooms", "color": "#2563eb"},
        {"title": "O", "type": "pie", "big": "9", "line": "a line", "note": "<b>a note</b>"}]})");
    const QList<QWidget*> blocks = panel->findChildren<QWidget*>(QStringLiteral("tipsBlock"));
    // The unknown type "pie" still gets a block of its own instead of being dropped.
    ASSERT_EQ(blocks.size(), 4);
    // The table: a head row even without "head", then a row per item.
    QWidget* table = blocks[0]->findChild<QWidget*>(QStringLiteral("tipsTable"));
    ASSERT_NE(table, nullptr);
    // Nine cells: the head row, the list and the item that is not a list make three rows, each
    // filled up to the three columns of ["a", 1, 2].
    EXPECT_EQ(table->findChildren<TextView*>(QStringLiteral("tipsCell")).size(), 3 * 3);
    // The bars, held to 0..1.
    const QList<QWidget*> bars = blocks[1]->findChildren<QWidget*>(QStringLiteral("tipsBar"));
    // Both rows have a bar, even the one whose share of -0.2 comes down to 0.
    ASSERT_EQ(bars.size(), 2);
    // The number, in its colour.
    auto* number = blocks[2]->findChild<TextView*>(QStringLiteral("tipsNumber"));
    ASSERT_NE(number, nullptr);
    // The unit is not part of this text; the number stands in its widget alone.
    EXPECT_EQ(number->text(), QStringLiteral("42"));
    EXPECT_EQ(number->color(), QColor(0x25, 0x63, 0xeb));
    // Another type: only its title, big text, line and note; the note plain.
    EXPECT_EQ(blocks[3]->findChild<QWidget*>(QStringLiteral("tipsTable")), nullptr);
    EXPECT_TRUE(blocks[3]->findChildren<QWidget*>(QStringLiteral("tipsBar")).isEmpty());
    EXPECT_EQ(blocks[3]->findChild<TextView*>(QStringLiteral("tipsNumber")), nullptr);
    auto* note = blocks[3]->findChild<TextView*>(QStringLiteral("tipsNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("<b>a note</b>"));
    // The brand blue for a note without a colour.
    EXPECT_EQ(note->color(), QColor::fromRgb(theme::kBrandBlue));
}

TEST_F(TipsPanelTest, AFigureWithoutAValueReadsItAsNothingAndShowsItsTrend)
{
    // Card "a" has no value, so it counts as 0 against 5: -5/5 is "↓ 100%". Card "b" compares 0
    // with 0 and card "c" has no previous value, so both show a bare 0. Card "d" rises by 1/5, "↑
    // 20%".
    TipsPanel* panel = panelOf(R"({"cards": [
        {"label": "a", "prev": 5},
        {"label": "b", "value": null, "prev": 0},
        {"label": "c"},
        {"label": "d", "value": 6, "prev": 5}]})");
    QStringList shown;
    // The accessible name joins figure and trend into one string, so a single comparison covers
    // both. The expected list relies on findChildren returning the values in card order.
    for (const QWidget* value : panel->findChildren<QWidget*>(QStringLiteral("tipsValue")))
        shown << value->accessibleName();
    EXPECT_EQ(shown, (QStringList{QString::fromUtf8("0 \u2193 100%"), QStringLiteral("0"), QStringLiteral("0"),
                                  QString::fromUtf8("6 \u2191 20%")}));
}

TEST_F(TipsPanelTest, FiguresStandOneToARowWhenNarrow)
{
    const char* json = R"({"cards": [{"label": "a", "value": 1}, {"label": "b"}, {"label": "c", "value": 3}]})";
    // 600 is below the 640 boundary: the cells share their x and go down the page.
    TipsPanel* narrow = panelOf(json, 600);
    auto* grid = narrow->findChild<stats::WrapGrid*>(QStringLiteral("tipsFigures"));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->cells().size(), 3);
    EXPECT_EQ(grid->cells()[0]->x(), grid->cells()[1]->x());
    EXPECT_LT(grid->cells()[0]->y(), grid->cells()[1]->y());
    TipsPanel* wide = panelOf(json, 900);
    grid = wide->findChild<stats::WrapGrid*>(QStringLiteral("tipsFigures"));
    ASSERT_NE(grid, nullptr);
    // The first and the last cell at one height mean that all three stand in a single row.
    EXPECT_EQ(grid->cells()[0]->y(), grid->cells()[2]->y());
    // 24 pixels of the row stay outside the three equal cells; a grid 900 wide would give (900 -
    // 24) / 3 = 292 to each.
    EXPECT_EQ(grid->cells()[0]->width(), (grid->width() - 24) / 3);
}

TEST_F(TipsPanelTest, ButtonsOpenTheirPagesOnTheNavigator)
{
    auto* root = new QWidget();
    ui::Navigator* nav = navigatorWindow(root);
    // The widget passed in only marks the place from which the navigator is found. The depth
    // counts pages above the root, so going back to the root before each link makes a depth of 1
    // mean exactly one new page.
    TipsPanel::open(*state, root, QStringLiteral("/reviews"));
    ASSERT_EQ(nav->depth(), 1);
    EXPECT_NE(qobject_cast<ReviewsScreen*>(nav->top()), nullptr);
    ASSERT_TRUE(settled());
    nav->popToRoot();
    TipsPanel::open(*state, root, QStringLiteral("/services"));
    ASSERT_EQ(nav->depth(), 1);
    EXPECT_NE(qobject_cast<ServicesScreen*>(nav->top()), nullptr);
    ASSERT_TRUE(settled());
    nav->popToRoot();
    TipsPanel::open(*state, root, QStringLiteral("/qr-gen"));
    ASSERT_EQ(nav->depth(), 1);
    EXPECT_NE(qobject_cast<RoomsManageScreen*>(nav->top()), nullptr);
    ASSERT_TRUE(settled());
    nav->popToRoot();
    // Outside the home shell "/menu" has nowhere to go; other links nothing.
    for (const char* link : {"/menu", "", "/settings", "/Reviews"}) {
        TipsPanel::open(*state, root, QString::fromLatin1(link));
        EXPECT_EQ(nav->depth(), 0) << link;
    }
}

TEST_F(TipsPanelTest, TheMenuLinkSelectsTheShellsMenuSection)
{
    auto* shell = new HomeShell(*state);
    show(shell, {1200, 800});
    // The section's screen has to exist first, because it is the widget the link is opened from
    // below.
    ASSERT_TRUE(test::waitUntil([&] { return shell->sectionScreen(shell->section()) != nullptr; }));
    // Starting on the menu would let the wait below succeed without the link doing anything.
    ASSERT_NE(shell->section(), QStringLiteral("menu"));
    TipsPanel::open(*state, shell->sectionScreen(shell->section()), QStringLiteral("/menu"));
    ASSERT_TRUE(test::waitUntil([&] { return shell->section() == QLatin1String("menu"); }));
    // The shell switches its section in place; no page is pushed over it.
    EXPECT_EQ(shell->navigator()->depth(), 0);
    ASSERT_TRUE(settled());
}

} // namespace
} // namespace statstest
