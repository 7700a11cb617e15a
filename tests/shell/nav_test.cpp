// The rail and the bottom bar: badges that follow the session's counters,
// the bar's "more" entry and its sheet, the mirrored badge in right-to-left
// languages, the rail button's hover and the bar's labels cut to fit; the
// items and the hotel switcher's rows worked from a screen reader.
#include "shell_fixture.h"

#include "l10n/l10n.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/screens/shell/object_switcher.h"
#include "ui/screens/shell/shell_nav.h"
#include "ui/theme.h"
#include "ui/widgets/modal.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QScopeGuard>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

namespace shelltest {
namespace {

class NavTest : public ShellTest {
protected:
    HomeShell* shell = nullptr;

    void build(QSize size)
    {
        shell = new HomeShell(*state);
        show(shell, size);
    }
    void counters(qint64 chats, qint64 requests, qint64 orders) { setCounters(chats, requests, orders); }
};

TEST(NavBadge, CountsOfTheSectionsThatHaveThem)
{
    const models::Counts counts{3, 120, 7};
    EXPECT_EQ(shell::badge(QStringLiteral("chats"), counts), 3);
    EXPECT_EQ(shell::badge(QStringLiteral("requests"), counts), 120);
    EXPECT_EQ(shell::badge(QStringLiteral("orders"), counts), 7);
    for (const char* key : {"stats", "menu", "rooms", "settings", "more"})
        EXPECT_EQ(shell::badge(QString::fromLatin1(key), counts), 0) << key;

    const struct {
        qint64 count;
        const char* capped;
        const char* full;
    } texts[] = {{0, "", ""}, {-2, "", ""}, {1, "1", "1"}, {99, "99", "99"}, {100, "99+", "100"}, {4321, "99+", "4321"}};
    for (const auto& t : texts) {
        EXPECT_EQ(shell::badgeText(t.count), QString::fromLatin1(t.capped)) << t.count;
        EXPECT_EQ(shell::badgeText(t.count, false), QString::fromLatin1(t.full)) << t.count;
    }
}

TEST_F(NavTest, BadgesFollowTheCountersOnTheRail)
{
    signInAs(kOwner);
    build({1200, 800});
    shell::RailButton* chats = shell->rail()->button(QStringLiteral("chats"));
    shell::RailButton* requests = shell->rail()->button(QStringLiteral("requests"));
    shell::RailButton* orders = shell->rail()->button(QStringLiteral("orders"));
    EXPECT_TRUE(chats->badgeLabel().isEmpty());
    EXPECT_TRUE(chats->badgeRect().isEmpty());

    const struct {
        qint64 chats;
        const char* label;
    } cases[] = {{0, ""}, {99, "99"}, {100, "99+"}, {5, "5"}};
    for (const auto& c : cases) {
        counters(c.chats, 2, 0);
        EXPECT_EQ(chats->badgeLabel(), QString::fromLatin1(c.label)) << c.chats;
        EXPECT_EQ(requests->badgeLabel(), QStringLiteral("2"));
        EXPECT_TRUE(orders->badgeLabel().isEmpty());
    }
    // Sections without a counter never carry a badge.
    counters(1, 1, 1);
    for (shell::RailButton* b : shell->rail()->buttons()) {
        const bool counted = QStringList{"chats", "requests", "orders"}.contains(b->item().key);
        EXPECT_EQ(b->count(), counted ? 1 : 0) << b->item().key.toStdString();
    }
    // A shell built later starts from the counters there are.
    auto* second = new HomeShell(*state);
    show(second);
    EXPECT_EQ(second->rail()->button(QStringLiteral("orders"))->badgeLabel(), QStringLiteral("1"));
}

TEST_F(NavTest, TheBarShowsSixAndPutsTheRestBehindMore)
{
    signInAs(kOwner); // six sections and settings: seven items
    build({600, 800});
    ASSERT_FALSE(shell->showsRail());
    QStringList shown;
    for (shell::BottomItem* item : shell->bottomNav()->shownItems())
        shown << item->item().key;
    EXPECT_EQ(shown, (QStringList{"stats", "chats", "requests", "orders", "menu", "more"}));
    QStringList rest;
    for (const shell::NavItem& item : shell->bottomNav()->remaining())
        rest << item.key;
    EXPECT_EQ(rest, (QStringList{"rooms", "settings"}));
    shell::BottomItem* more = shell->bottomNav()->item(QStringLiteral("more"));
    EXPECT_EQ(more->item().label, englishText(QStringLiteral("more")));
    EXPECT_FALSE(more->isSelected());

    // Counters: the bar's own badges, "more" sums the rest (which have none).
    counters(100, 7, 0);
    EXPECT_EQ(shell->bottomNav()->item(QStringLiteral("chats"))->badgeLabel(), QStringLiteral("99+"));
    EXPECT_EQ(shell->bottomNav()->item(QStringLiteral("requests"))->badgeLabel(), QStringLiteral("7"));
    EXPECT_EQ(more->count(), 0);

    // The sheet lists the rest; choosing closes it, then selects.
    QTest::mouseClick(more, Qt::LeftButton);
    auto frames = ui::ModalFrame::openOn(window.get());
    ASSERT_EQ(frames.size(), 1u);
    auto* sheet = frames.front()->content()->findChild<shell::MoreSheet*>();
    if (!sheet)
        sheet = qobject_cast<shell::MoreSheet*>(frames.front()->content());
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->rows().size(), 2);
    EXPECT_EQ(sheet->rows()[0]->accessibleName(), englishText(QStringLiteral("nav_rooms")));
    QTest::mouseClick(sheet->rows()[0], Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return shell->section() == QLatin1String("rooms"); }));
    EXPECT_TRUE(ui::ModalFrame::openOn(window.get()).empty() || frames.front()->isFinished());
    EXPECT_TRUE(more->isSelected());
    EXPECT_FALSE(shell->bottomNav()->item(QStringLiteral("stats"))->isSelected());

    // Selecting a shown item takes the highlight off "more".
    QTest::mouseClick(shell->bottomNav()->item(QStringLiteral("orders")), Qt::LeftButton);
    EXPECT_EQ(shell->section(), QStringLiteral("orders"));
    EXPECT_FALSE(more->isSelected());
}

TEST_F(NavTest, SixItemsAreAllShown)
{
    grant(kOwner, {"stats", "chats", "requests", "orders", "menu"});
    signInAs(kOwner);
    build({600, 800});
    QStringList shown;
    for (shell::BottomItem* item : shell->bottomNav()->shownItems())
        shown << item->item().key;
    EXPECT_EQ(shown, (QStringList{"stats", "chats", "requests", "orders", "menu", "settings"}));
    EXPECT_TRUE(shell->bottomNav()->remaining().isEmpty());
}

TEST_F(NavTest, TheMoreSheetCountsInFull)
{
    // A sheet of sections that have counters shows them uncapped.
    const QList<shell::NavItem> items = {{"requests", "room_service", "room_service-fill", "Requests"},
                                         {"settings", "settings", "settings-fill", "Settings"}};
    shell::MoreSheet sheet(items, QStringLiteral("settings"), models::Counts{0, 250, 0});
    ASSERT_EQ(sheet.rows().size(), 2);
    EXPECT_FALSE(sheet.rows()[0]->isChecked());
    EXPECT_TRUE(sheet.rows()[1]->isChecked());
    // Read out with the row, in full.
    EXPECT_EQ(sheet.rows()[0]->accessibleDescription(), QStringLiteral("250"));
    EXPECT_TRUE(sheet.rows()[1]->accessibleDescription().isEmpty());
}

TEST_F(NavTest, RightToLeftMirrorsTheBadge)
{
    signInAs(kOwner);
    build({1200, 800});
    counters(3, 0, 0);
    shell::RailButton* chats = shell->rail()->button(QStringLiteral("chats"));
    const QRectF ltr = chats->badgeRect();
    ASSERT_FALSE(ltr.isEmpty());
    window->setLayoutDirection(Qt::RightToLeft);
    QCoreApplication::processEvents();
    const QRectF rtl = chats->badgeRect();
    // Mirrored about the button's middle: the badge sits at the glyph's other top corner.
    EXPECT_NEAR(rtl.left(), chats->width() - ltr.right(), 0.01);
    EXPECT_EQ(rtl.top(), ltr.top());
    EXPECT_LT(rtl.center().x(), chats->width() / 2.0);
    EXPECT_GT(ltr.center().x(), chats->width() / 2.0);
    // The rail stands on the right, the sections to its left.
    EXPECT_GT(shell->rail()->mapTo(shell, QPoint(0, 0)).x(), shell->width() / 2);
}

TEST_F(NavTest, HoverOnlyMarksUnselectedButtons)
{
    signInAs(kOwner);
    build({1200, 800});
    shell::RailButton* orders = shell->rail()->button(QStringLiteral("orders"));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(orders, &enter);
    EXPECT_TRUE(orders->isHovered());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(orders, &leave);
    EXPECT_FALSE(orders->isHovered());
    EXPECT_EQ(orders->toolTip(), englishText(QStringLiteral("nav_orders")));
    EXPECT_EQ(orders->accessibleName(), englishText(QStringLiteral("nav_orders")));
    EXPECT_TRUE(orders->isCheckable());
    // A click selects through the shell; the button does not toggle itself.
    QTest::mouseClick(orders, Qt::LeftButton);
    EXPECT_TRUE(orders->isSelected());
    QTest::mouseClick(orders, Qt::LeftButton);
    EXPECT_TRUE(orders->isSelected());
}

TEST_F(NavTest, TheFirstSelectionShowsAtOnceAndALaterOneFades)
{
    signInAs(kOwner);
    // The settled looks, without animations: the first section selected, then orders.
    build({1200, 800});
    QString first;
    for (shell::RailButton* b : shell->rail()->buttons())
        if (b->isSelected())
            first = b->item().key;
    ASSERT_FALSE(first.isEmpty());
    ASSERT_NE(first, QStringLiteral("orders"));
    const QImage firstSelected = shell->rail()->button(first)->grab().toImage();
    QTest::mouseClick(shell->rail()->button(QStringLiteral("orders")), Qt::LeftButton);
    const QImage ordersSelected = shell->rail()->button(QStringLiteral("orders"))->grab().toImage();

    theme::setAnimationsEnabled(true);
    const auto off = qScopeGuard([] { theme::setAnimationsEnabled(false); });
    auto* second = new HomeShell(*state);
    show(second);
    // A shell's first frame shows its section selected, not a fade towards it.
    ASSERT_TRUE(second->rail()->button(first)->isSelected());
    EXPECT_EQ(second->rail()->button(first)->grab().toImage(), firstSelected);
    // What the user chooses fades in.
    shell::RailButton* orders = second->rail()->button(QStringLiteral("orders"));
    QTest::mouseClick(orders, Qt::LeftButton);
    ASSERT_TRUE(orders->isSelected());
    EXPECT_NE(orders->grab().toImage(), ordersSelected);
}

TEST_F(NavTest, ARailButtonShowsItsTooltipAboveItself)
{
    signInAs(kOwner);
    build({1200, 800});
    // Away from the screen's left edge, where the tip would be pushed aside.
    shell->window()->move(300, 200);
    shell::RailButton* orders = shell->rail()->button(QStringLiteral("orders"));
    const QPoint pointer(22, 25);
    QHelpEvent help(QEvent::ToolTip, pointer, orders->mapToGlobal(pointer));
    QCoreApplication::sendEvent(orders, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), englishText(QStringLiteral("nav_orders")));
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            tip = w;
    ASSERT_NE(tip, nullptr);
    const QRect button(orders->mapToGlobal(QPoint(0, 0)), orders->size());
    EXPECT_LT(tip->geometry().bottom(), button.top()) << "above the button, not over the next one";
    EXPECT_LE(std::abs(tip->geometry().center().x() - button.center().x()), 1);
    QToolTip::hideText();
}

TEST(NavBottomItem, ALabelCutToFitCarriesItsFullTextAsTooltip)
{
    const QString label = QStringLiteral("Kostenpflichtige Leistungen");
    shell::BottomItem item(shell::NavItem{QStringLiteral("services"), QStringLiteral("spa"), QStringLiteral("spa"), label});
    item.show();
    item.resize(44, 64);
    EXPECT_TRUE(item.labelCut());
    EXPECT_EQ(item.toolTip(), label);
    // Room enough again: the label shows whole and needs no tooltip.
    item.resize(400, 64);
    EXPECT_FALSE(item.labelCut());
    EXPECT_TRUE(item.toolTip().isEmpty());
    // A new, longer label in the narrow item is cut again.
    item.resize(44, 64);
    item.setItem(shell::NavItem{QStringLiteral("more"), QStringLiteral("more_horiz"), QStringLiteral("more_horiz"),
                                QStringLiteral("Lisätoiminnot")});
    EXPECT_EQ(item.toolTip(), QStringLiteral("Lisätoiminnot"));
}

// Arabic, Urdu and Thai labels come from fallback fonts whose lines stand
// taller than the base font's: the glyph and the label still fit the bar,
// no letter runs into its bottom edge.
TEST(NavBottomItem, ALabelInATallScriptStaysInsideTheBar)
{
    theme::Manager::I().setBrightness(theme::Brightness::Light);
    for (const char* label : {"الإحصاءات", "مزید", "คำสั่งซื้อ", "Statistik"}) {
        SCOPED_TRACE(label);
        shell::BottomItem item(shell::NavItem{QStringLiteral("stats"), QStringLiteral("bar_chart"),
                                              QStringLiteral("bar_chart-fill"), QString::fromUtf8(label)});
        item.setLayoutDirection(directionOf(QString::fromUtf8(label).isRightToLeft() ? QStringLiteral("ar")
                                                                                      : QStringLiteral("en")));
        item.resize(item.sizeHint());
        QImage image(item.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        item.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int lowest = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    lowest = y;
        EXPECT_GT(lowest, 40) << "the label is drawn";
        EXPECT_LT(lowest, image.height() - 2) << "the label runs into the bar's bottom edge";
    }
}

// Worked from a screen reader: each item is a button with its selected state
// and its label, and its action selects through the shell as a tap does,
// never by itself; the hotel switcher's rows the same.

// The one sheet open over a window and not closing, or nullptr.
ui::ModalFrame* sheetOn(const QWidget* window)
{
    const auto open = ui::ModalFrame::openOn(window);
    return open.size() == 1 && !open.front()->isFinished() ? open.front() : nullptr;
}

TEST_F(NavTest, TheRailsItemSelectsItsSectionAsATapDoes)
{
    signInAs(kOwner);
    build({1200, 800});
    ASSERT_TRUE(shell->showsRail());
    ASSERT_EQ(shell->section(), QStringLiteral("stats"));
    shell::RailButton* rooms = shell->rail()->button(QStringLiteral("rooms"));
    shell::RailButton* stats = shell->rail()->button(QStringLiteral("stats"));
    EXPECT_TRUE(test::readsAsChoice(rooms, englishText(QStringLiteral("nav_rooms")), false));
    EXPECT_TRUE(test::readsAsChoice(stats, englishText(QStringLiteral("nav_stats")), true));

    // The item on show, taken again, stays the one selected.
    ASSERT_TRUE(test::takeAccessibleAction(stats));
    EXPECT_EQ(shell->section(), QStringLiteral("stats"));
    EXPECT_TRUE(stats->isSelected());

    // Another one opens its section, and the selection moves with it.
    ASSERT_TRUE(test::takeAccessibleAction(rooms));
    EXPECT_EQ(shell->section(), QStringLiteral("rooms"));
    ASSERT_NE(shell->sectionScreen(QStringLiteral("rooms")), nullptr);
    EXPECT_TRUE(shell->sectionScreen(QStringLiteral("rooms"))->isVisible());
    EXPECT_TRUE(test::readsAsChoice(rooms, englishText(QStringLiteral("nav_rooms")), true));
    EXPECT_TRUE(test::readsAsChoice(stats, englishText(QStringLiteral("nav_stats")), false));
    for (shell::RailButton* b : shell->rail()->buttons())
        EXPECT_EQ(b->isSelected(), b == rooms) << b->item().key.toStdString();
}

TEST_F(NavTest, TheBarsItemsAndTheMoreSheetsRowsSelectThroughTheShell)
{
    signInAs(kOwner); // seven items: five, "more", and two behind it
    build({600, 800});
    ASSERT_FALSE(shell->showsRail());
    shell::BottomNav* bar = shell->bottomNav();
    shell::BottomItem* orders = bar->item(QStringLiteral("orders"));
    EXPECT_TRUE(test::readsAsChoice(orders, englishText(QStringLiteral("nav_orders")), false));
    ASSERT_TRUE(test::takeAccessibleAction(orders));
    EXPECT_EQ(shell->section(), QStringLiteral("orders"));
    EXPECT_TRUE(orders->isSelected());

    // "More" opens its sheet; a row of it closes the sheet and selects.
    shell::BottomItem* more = bar->item(QStringLiteral("more"));
    EXPECT_TRUE(test::readsAsChoice(more, englishText(QStringLiteral("more")), false));
    ASSERT_TRUE(test::takeAccessibleAction(more));
    ui::ModalFrame* sheet = sheetOn(window.get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(more->isSelected()) << "opening the sheet selects nothing";
    auto* rows = sheet->findChild<shell::MoreSheet*>();
    ASSERT_NE(rows, nullptr);
    QAbstractButton* rooms = rows->rows().value(0);
    ASSERT_NE(rooms, nullptr);
    EXPECT_TRUE(test::readsAsChoice(rooms, englishText(QStringLiteral("nav_rooms")), false));
    ASSERT_TRUE(test::takeAccessibleAction(rooms));
    EXPECT_FALSE(rooms->isChecked()) << "the row waits for the shell";
    ASSERT_TRUE(test::waitUntil([&] { return shell->section() == QLatin1String("rooms"); }));
    EXPECT_TRUE(more->isSelected());
    EXPECT_FALSE(orders->isSelected());
}

TEST_F(NavTest, TheSwitchersRowSwitchesTheHotelAsATapDoes)
{
    constexpr qint64 kSeaside = 12;
    constexpr qint64 kHarbour = 14;
    signInAs(kOwner);
    build({1200, 800});
    QCoro::Task<> switching = home_shell::showObjectSwitcher(shell);
    ASSERT_TRUE(test::waitUntil([&] { return sheetOn(window.get()) != nullptr; }));
    ui::ModalFrame* sheet = sheetOn(window.get());
    const ui::Completion<QVariant> chosen = sheet->result();
    auto* seaside = sheet->findChild<QAbstractButton*>(QStringLiteral("object_%1").arg(kSeaside));
    auto* harbour = sheet->findChild<QAbstractButton*>(QStringLiteral("object_%1").arg(kHarbour));
    ASSERT_TRUE(seaside && harbour);
    EXPECT_TRUE(test::readsAsChoice(seaside, QStringLiteral("Seaside Inn"), true));
    EXPECT_TRUE(test::readsAsChoice(harbour, QStringLiteral("Harbour Lodge"), false));
    // Its avatar, name and tick are the row's picture, not controls of their own.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(seaside)->childCount(), 0);

    ASSERT_TRUE(test::takeAccessibleAction(harbour));
    ASSERT_TRUE(chosen.isDone()) << "the sheet answers as for a tap";
    EXPECT_FALSE(harbour->isChecked()) << "the row waits for the session";
    test::await(std::move(switching));
    EXPECT_EQ(server.countFor(QStringLiteral("switch")), 1);
    EXPECT_EQ(state->me()->company.id, kHarbour);
}

} // namespace
} // namespace shelltest
