// The requests section as the user handles it, against the sample hotel on
// the virtual clock: pulling a filled list, the spinner row of a page on its
// way, a first page too short for the view, the glide to a highlighted
// request and its highlight fading in and out, the empty and error states
// (a retry that outlives its click), the columns by width, and a status
// chosen in a card's menu.
#include "requests_fixture.h"

#include "l10n/format.h"
#include "l10n/l10n.h"
#include "ui/icons.h"
#include "ui/screens/requests/request_card.h"
#include "ui/screens/section_frame.h"
#include "ui/theme.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/refresh_area.h"
#include "ui/widgets/snack_host.h"

#include <QAccessible>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QWidgetAction>

namespace requeststest {
namespace {

void wheel(QWidget* target, int dy)
{
    const QPointF at(target->width() / 2.0, 10);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

class RequestsViewTest : public RequestsTest {
protected:
    // The glide and the highlight are timed on the virtual clock: animations
    // on, whatever the binary's other suites chose.
    void SetUp() override
    {
        m_animations = theme::animationsEnabled();
        theme::setAnimationsEnabled(true);
    }
    void TearDown() override { theme::setAnimationsEnabled(m_animations); }
    bool m_animations = true;

    // Further open requests of the hotel, newest first, without a word on the
    // feed (the list would reload on it).
    void fill(int n)
    {
        for (int i = 0; i < n; ++i) {
            sample::GuestRequestRow r;
            r.id = 1000 + i;
            r.companyId = hotel.guestRequests().front().companyId;
            r.type = 2 + i % 10;
            r.room = r.title = QString::number(100 + i);
            r.text = QStringLiteral("Request number %1").arg(i);
            r.seen = true;
            r.at = hotel.nowText();
            hotel.guestRequests().push_back(r);
        }
    }
    // The screen on show at a size, its first page listed.
    std::unique_ptr<RequestsScreen> shown(QSize size)
    {
        auto screen = std::make_unique<RequestsScreen>(*state);
        screen->resize(size);
        screen->show();
        // The list on show: a card that is not shown yet takes no action.
        EXPECT_TRUE(test::waitUntil(
            [&] { return !screen->state()->loading() && screen->list() && screen->list()->isVisible(); }));
        return screen;
    }
    int pagesAsked() const
    {
        int n = 0;
        for (const test::Request& r : listCalls())
            n += r.queryValue(u"before_id").has_value() ? 1 : 0;
        return n;
    }
};

// --- pull to refresh -----------------------------------------------------------

struct PullCase {
    const char* name;
    std::function<void(RequestsScreen&)> pull;
};

void PrintTo(const PullCase& c, std::ostream* out) { *out << c.name; }

class PullTest : public RequestsViewTest, public ::testing::WithParamInterface<PullCase> {};

TEST_P(PullTest, PullingAFilledListRunsAFullLoad)
{
    auto screen = shown({600, 800});
    ASSERT_TRUE(quietNow());
    const int before = listCount();
    ASSERT_EQ(ids(*screen->state()), (QList<qint64>{203, 202, 201}));
    sample::GuestRequestRow fresh;
    fresh.text = QStringLiteral("Ice, please");
    hotel.guestRequests().push_back(fresh);
    hotel.guestRequests().back().id = 204;
    hotel.guestRequests().back().companyId = hotel.guestRequests().front().companyId;

    GetParam().pull(*screen);
    ASSERT_TRUE(listCalled(before + 1));
    const test::Request asked = listCalls().back();
    EXPECT_FALSE(asked.queryValue(u"before_id").has_value()) << "the first page, from the top";
    EXPECT_EQ(asked.queryValue(u"status").value_or(QString()), QStringLiteral("open"));
    EXPECT_FALSE(screen->state()->loading()) << "the list stays on show while it reloads";
    ASSERT_TRUE(test::waitUntil([&] { return ids(*screen->state()).size() == 4; }));
    EXPECT_EQ(ids(*screen->state()).front(), 204);
    ASSERT_TRUE(quietNow());
    EXPECT_EQ(listCount(), before + 1) << "one load per pull";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PullTest,
    ::testing::Values(
        PullCase{"wheel_past_the_top",
                 [](RequestsScreen& s) {
                     for (int i = 0; i < 3; ++i)
                         wheel(s.list()->viewport(), 120);
                 }},
        PullCase{"drag_down",
                 [](RequestsScreen& s) {
                     QWidget* row = s.list()->builtWidget(0);
                     QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, QPoint(300, 5));
                     QTest::mouseMove(row, QPoint(300, 60));
                     QTest::mouseMove(row, QPoint(300, 110));
                     QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, QPoint(300, 110));
                 }},
        PullCase{"f5", [](RequestsScreen& s) { QTest::keyClick(s.list(), Qt::Key_F5); }},
        PullCase{"ctrl_r", [](RequestsScreen& s) { QTest::keyClick(s.list(), Qt::Key_R, Qt::ControlModifier); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RequestsViewTest, APullThatFailsIsToldAndTheListStays)
{
    auto screen = shown({600, 800});
    ui::SnackHost* snacks = ui::SnackHost::install(screen.get());
    ASSERT_TRUE(quietNow());
    server.script(QStringLiteral("requests"), test::Answer::error(503, QStringLiteral("unavailable")));
    QTest::keyClick(screen->list(), Qt::Key_F5);
    ASSERT_TRUE(test::waitUntil([&] { return snacks->isShowing(); }));
    EXPECT_TRUE(snacks->currentIsError());
    EXPECT_EQ(ids(*screen->state()), (QList<qint64>{203, 202, 201}));
    EXPECT_NE(screen->list(), nullptr);
}

// --- paging --------------------------------------------------------------------

TEST_F(RequestsViewTest, AFirstPageThatDoesNotFillTheViewGoesOnPagingWhileMoreHolds)
{
    fill(85); // 88 open requests: pages of 40, 40 and 8
    auto screen = shown({1280, 7000});
    ASSERT_TRUE(test::waitUntil([&] { return !screen->state()->more(); }));
    ASSERT_TRUE(quietNow());
    const std::vector<test::Request> asked = listCalls();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1].queryValue(u"before_id").value_or(QString()), QStringLiteral("1045"));
    EXPECT_EQ(asked[2].queryValue(u"before_id").value_or(QString()), QStringLiteral("1005"));
    EXPECT_EQ(screen->state()->requests().size(), 88);
    EXPECT_LT(screen->list()->contentHeight(), screen->list()->viewport()->height()) << "the view was never filled";
}

TEST_F(RequestsViewTest, AShortListStopsPagingWhenTheViewIsFilled)
{
    fill(200);
    auto screen = shown({1280, 4000});
    ASSERT_TRUE(quietNow());
    ui::LazyList* list = screen->list();
    EXPECT_GE(list->contentHeight(), list->viewport()->height());
    // Each page that was asked for came while the view was not yet filled:
    // the pages before the last one leave it short.
    const int pages = pagesAsked();
    EXPECT_GE(pages, 1);
    EXPECT_EQ(screen->state()->requests().size(), 40 * (pages + 1));
    EXPECT_TRUE(screen->state()->more());
    // From here on only the user's scroll near the end asks.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    ASSERT_TRUE(listCalled(pages + 2));
}

TEST_F(RequestsViewTest, AFailedPageOfAShortListIsNotAskedForInALoop)
{
    fill(85);
    server.setOverride([](const test::Request& r) -> std::optional<test::Answer> {
        if (r.queryValue(u"a") == QStringLiteral("requests") && r.queryValue(u"before_id").has_value())
            return test::Answer::error(503, QStringLiteral("unavailable"));
        return std::nullopt;
    });
    auto screen = shown({1280, 7000});
    ASSERT_TRUE(listCalled(2));
    ASSERT_TRUE(quietNow());
    EXPECT_FALSE(screen->state()->loadingMore());
    EXPECT_TRUE(screen->state()->more()) << "the next try is the user's";
    EXPECT_EQ(listCount(), 2);
    EXPECT_FALSE(screen->list()->isLoadingMore());

    // A pull lists the first page anew, and paging goes on from it.
    server.setOverride({});
    QTest::keyClick(screen->list(), Qt::Key_F5);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->state()->more(); }));
    EXPECT_EQ(screen->state()->requests().size(), 88);
}

TEST_F(RequestsViewTest, ThePageOnItsWayIsASpinnerRowAfterTheLastCards)
{
    fill(85);
    server.setClock(&clock.clock);
    server.setOverride([](const test::Request& r) -> std::optional<test::Answer> {
        if (r.queryValue(u"a") == QStringLiteral("requests") && r.queryValue(u"before_id").has_value())
            return test::Answer::json(page(900, 40, true)).after(1'000);
        return std::nullopt;
    });
    auto screen = shown({600, 800});
    ui::LazyList* list = screen->list();
    EXPECT_FALSE(list->isLoadingMore());
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    ASSERT_TRUE(screen->state()->loadingMore());
    ASSERT_TRUE(list->isLoadingMore());
    QWidget* spinnerRow = list->footer();
    ASSERT_NE(spinnerRow, nullptr);
    const int lastRow = list->count() - 1;
    ASSERT_NE(list->builtWidget(lastRow), nullptr);
    EXPECT_EQ(spinnerRow->geometry().top(), list->builtWidget(lastRow)->geometry().bottom() + 1);
    EXPECT_EQ(list->contentHeight(), list->entryOffset(lastRow + 1) + spinnerRow->height() + 16);

    // The answer is timed from its arrival on the server's clock.
    ASSERT_TRUE(test::waitUntil([&] { return server.pendingAnswers() == 1; }));
    clock.clock.advance(1'000);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->state()->loadingMore(); }));
    EXPECT_FALSE(list->isLoadingMore());
    EXPECT_EQ(list->footer(), nullptr);
    EXPECT_EQ(screen->state()->requests().size(), 80);
}

// --- highlight -----------------------------------------------------------------

TEST_F(RequestsViewTest, TheRevealGlidesToACardNotBuiltThenAlignsIt)
{
    fill(60);
    auto screen = shown({600, 800});
    RequestsScreenState* s = screen->state();
    ASSERT_EQ(screen->columns(), 1);
    const qint64 id = s->requests().at(30).id;
    ASSERT_EQ(screen->cardOf(id), nullptr) << "far below the view";
    ui::LazyList* list = screen->list();
    QScrollBar* bar = list->verticalScrollBar();

    test::await(s->highlight(id));
    EXPECT_EQ(bar->value(), 0) << "the glide starts where the list is";
    clock.clock.advance(150);
    const int halfWay = bar->value();
    EXPECT_GT(halfWay, 0);
    clock.clock.advance(150);
    RequestCard* card = screen->cardOf(id);
    ASSERT_NE(card, nullptr) << "built when the first glide ends";
    EXPECT_GT(bar->value(), halfWay);

    // Then 250 ms to alignment 0.2: the card's top 0.2 of the free height down.
    clock.clock.advance(250);
    EXPECT_FALSE(list->isAnimating());
    QWidget* row = card->parentWidget();
    const int top = row->mapTo(list->viewport(), QPoint(0, 0)).y();
    EXPECT_NEAR(top, 0.2 * (list->viewport()->height() - row->height()), 1.0);
    EXPECT_TRUE(card->isHighlighted());
}

TEST_F(RequestsViewTest, AChangeOfHighlightingMovesTheCardsLookOverThreeHundredMilliseconds)
{
    auto screen = shown({600, 800});
    RequestsScreenState* s = screen->state();
    RequestCard* card = screen->cardOf(202);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->highlightLook(), 0.0);

    test::await(s->highlight(202));
    ASSERT_EQ(screen->cardOf(202), card) << "the same card, rebound";
    EXPECT_TRUE(card->isHighlighted());
    EXPECT_EQ(card->highlightLook(), 0.0);
    clock.clock.advance(150);
    EXPECT_NEAR(card->highlightLook(), 0.5, 0.06);
    clock.clock.advance(150);
    EXPECT_EQ(card->highlightLook(), 1.0);

    // The mark goes after 3 seconds, and the look follows it out.
    clock.clock.advance(2'700);
    EXPECT_FALSE(s->highlightedId().has_value());
    EXPECT_EQ(screen->cardOf(202)->highlightLook(), 1.0);
    clock.clock.advance(150);
    EXPECT_NEAR(screen->cardOf(202)->highlightLook(), 0.5, 0.06);
    clock.clock.advance(150);
    EXPECT_EQ(screen->cardOf(202)->highlightLook(), 0.0);
}

TEST_F(RequestsViewTest, WithAnimationsOffTheHighlightAndTheRevealAreImmediate)
{
    theme::setAnimationsEnabled(false);
    fill(60);
    auto screen = shown({600, 800});
    const qint64 id = screen->state()->requests().at(30).id;
    test::await(screen->state()->highlight(id));
    RequestCard* card = screen->cardOf(id);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->highlightLook(), 1.0);
    EXPECT_FALSE(screen->list()->isAnimating());
}

// --- empty and error -----------------------------------------------------------

TEST_F(RequestsViewTest, AnEmptyTabIsA360PixelAreaInAListThatCanBePulled)
{
    for (sample::GuestRequestRow& r : hotel.guestRequests())
        r.status = 4;
    auto screen = std::make_unique<RequestsScreen>(*state);
    screen->resize(600, 800);
    screen->show();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->state()->loading(); }));
    auto* empty = screen->findChild<RefreshableEmpty*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->emptyState()->height(), 360);
    EXPECT_EQ(empty->emptyState()->title(), L10n::of(screen.get()).t(QStringLiteral("requests_empty_open")));
    test::drainPosted();
    EXPECT_TRUE(test::grabToPng(screen.get(), QStringLiteral("requests/empty_open.png")));
    ASSERT_TRUE(quietNow());
    const int before = listCount();
    sample::GuestRequestRow fresh;
    fresh.text = QStringLiteral("Ice, please");
    hotel.addRequest(fresh);
    QTest::keyClick(empty->refreshArea()->scroller(), Qt::Key_F5);
    ASSERT_TRUE(listCalled(before + 1));
    ASSERT_TRUE(test::waitUntil([&] { return screen->list() != nullptr; }));
}

TEST_F(RequestsViewTest, TheErrorStateShowsTheCloudOffEmblemAndRetries)
{
    server.script(QStringLiteral("requests"), test::Answer::error(500, QStringLiteral("boom")));
    auto screen = std::make_unique<RequestsScreen>(*state);
    screen->resize(600, 800);
    screen->show();
    ASSERT_TRUE(test::waitUntil([&] { return screen->state()->error() != nullptr; }));
    auto* empty = screen->findChild<EmptyState*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), L10n::of(screen.get()).t(QStringLiteral("err_network")));
    auto* emblem = empty->findChild<EmptyEmblem*>();
    ASSERT_NE(emblem, nullptr);
    EXPECT_EQ(emblem->icon(), QStringLiteral("cloud_off"));
    EXPECT_TRUE(icons::exists(emblem->icon())) << "the glyph ships, so the emblem draws it";
    EXPECT_EQ(screen->findChild<RefreshableEmpty*>(), nullptr) << "the error state is not pulled";
    test::drainPosted();
    EXPECT_TRUE(test::grabToPng(screen.get(), QStringLiteral("requests/load_failed.png")));

    static_cast<QPushButton*>(empty->action())->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen->list() != nullptr; }));
    EXPECT_EQ(ids(*screen->state()), (QList<qint64>{203, 202, 201}));
}

// The retry starts a load whose spinner takes the error state's place at
// once: the button is still there when its own click returns.
TEST_F(RequestsViewTest, TheRetryOfTheErrorStateOutlivesItsOwnClick)
{
    server.script(QStringLiteral("requests"), test::Answer::error(500, QStringLiteral("boom")));
    auto screen = std::make_unique<RequestsScreen>(*state);
    screen->resize(600, 800);
    screen->show();
    ASSERT_TRUE(test::waitUntil([&] { return screen->state()->error() != nullptr; }));
    auto* empty = screen->findChild<EmptyState*>();
    ASSERT_NE(empty, nullptr);
    QPointer<QPushButton> retry = qobject_cast<QPushButton*>(empty->action());
    ASSERT_FALSE(retry.isNull());
    retry->click();
    EXPECT_FALSE(retry.isNull()) << "the button was deleted inside its own click";
    EXPECT_TRUE(screen->state()->loading()) << "the retry's load shows its spinner at once";
    ASSERT_TRUE(test::waitUntil([&] { return screen->list() != nullptr; }));
    EXPECT_EQ(ids(*screen->state()), (QList<qint64>{203, 202, 201}));
}

// --- columns and the cancel item -----------------------------------------------

TEST_F(RequestsViewTest, TheColumnsFollowTheWidthOfTheBody)
{
    const struct {
        int width;
        int columns;
    } cases[] = {{600, 1}, {719, 1}, {720, 2}, {1099, 2}, {1100, 3}, {1600, 3}};
    auto screen = shown({600, 800});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(SectionFrame::columnsFor(c.width), c.columns);
        screen->resize(c.width, 800);
        EXPECT_EQ(screen->columns(), c.columns);
        RequestCard* card = screen->cardOf(203);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->parentWidget()->findChildren<RequestCard*>().size(), c.columns);
    }
}

TEST_F(RequestsViewTest, CancellingIsOfferedInTheDangerColourAndReachesTheHotel)
{
    auto screen = shown({600, 800});
    RequestCard* card = screen->cardOf(201);
    ASSERT_NE(card, nullptr);
    QToolButton* more = card->menuButton();
    ASSERT_NE(more, nullptr);
    const QList<QAction*> items = more->menu()->actions();
    ASSERT_EQ(items.size(), 1);
    auto* cancel = qobject_cast<QWidgetAction*>(items.front());
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->defaultWidget()->objectName(), QStringLiteral("menuItem_danger"));
    EXPECT_EQ(cancel->text(), L10n::of(card).t(QStringLiteral("cancel_request")));
    cancel->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return row(201)->status == 9; }));
}

// A status chosen in the card's menu binds the card anew, and the new
// statuses replace the menu's items: the item clicked is still there when its
// own click returns, and the change goes out after it.
TEST_F(RequestsViewTest, AStatusClickedInTheCardsMenuOutlivesItsClickAndReachesTheHotel)
{
    auto screen = shown({600, 800});
    RequestCard* card = screen->cardOf(201);
    ASSERT_NE(card, nullptr);
    QToolButton* more = card->menuButton();
    ASSERT_NE(more, nullptr);
    QPointer<QMenu> menu = more->menu();
    ASSERT_FALSE(menu.isNull());
    const test::MenuClick click = test::chooseFromMenu(more, menu, QVariant(qint64(9)));
    EXPECT_TRUE(click.clicked) << "the menu opened";
    EXPECT_TRUE(click.outlived) << "the item was deleted inside its own click";
    ASSERT_TRUE(test::waitUntil([&] { return row(201)->status == 9; }));
    ASSERT_FALSE(menu.isNull());
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(menu->actions().isEmpty()) << "a cancelled request offers no further status in its menu";
}

// The list rebinds cards in place as requests come and change: a screen
// reader's Press on a status button changes the request the card shows
// there and then, as a click does, not a moment later, when the card may
// show another request.
TEST_F(RequestsViewTest, AScreenReadersPressOnAStatusChangesTheRequestTheCardShowsAtOnce)
{
    auto screen = shown({600, 800});
    RequestCard* card = screen->cardOf(201);
    ASSERT_NE(card, nullptr);
    QPushButton* accept = card->button(QStringLiteral("accept"));
    ASSERT_NE(accept, nullptr);
    ASSERT_TRUE(accept->isVisibleTo(card));
    // Named by the request it acts on: every card has one.
    const format::Context ctx = format::contextOf(card);
    const QString label = L10n::of(card).t(QStringLiteral("accept")) + QStringLiteral(", ") + card->titleText() +
                          QStringLiteral(", ") + format::roomOf(ctx, card->request().title) + QStringLiteral(", ") +
                          format::fullDate(ctx, card->request().at);
    EXPECT_TRUE(test::readsAsButton(accept, label));
    ASSERT_TRUE(test::takeAccessibleAction(accept, QAccessibleActionInterface::pressAction()));
    EXPECT_EQ(screen->state()->busyIds(), QSet<qint64>{201}) << "changed by the Press itself";
    ASSERT_TRUE(test::waitUntil([&] { return row(201)->status == 2; }));
}

} // namespace
} // namespace requeststest
