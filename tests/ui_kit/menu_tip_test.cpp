// Menu items drawn in a colour of their own, and tooltips shown above their
// button: what the style sheet and the toolkit do not do by themselves.
#include "kit_test_util.h"

#include "test_support.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/tooltips.h"

#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace {

// Opens real widgets on screen and checks them by geometry, pixels and signals. The menu test goes
// from drawing to input: it compares the coloured item with a plain one, then moves and clicks on
// the menu itself. The tooltip test places one button with room above it, then at the screen's
// top, and compares global coordinates. The fixture loads the test catalogue before each test.
class MenuTipTest : public ::testing::Test {
protected:
    void SetUp() override { kittest::loadTestCatalog(); }
};

// Compares exact RGB and leaves alpha out, so blended glyph edges do not count: one pixel of the
// pure colour is enough.
bool holdsColor(const QImage& image, QColor color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == color.rgb())
                return true;
    return false;
}

TEST_F(MenuTipTest, AColoredItemIsDrawnInItsColourAndTriggersLikeAnyOther)
{
    QMenu menu;
    QAction* plain = menu.addAction(QStringLiteral("Back to new"));
    QAction* cancel = ui::addColoredAction(&menu, QStringLiteral("Cancel request"), QStringLiteral("danger"));
    QSignalSpy triggered(cancel, &QAction::triggered);
    menu.popup(QPoint(100, 100));
    // popup() returns at once, unlike exec(), so the test waits before it grabs or clicks.
    ASSERT_TRUE(test::waitUntil([&] { return menu.isVisible(); }));

    // The cast is unchecked: it relies on addColoredAction making a QWidgetAction behind the
    // QAction it returns.
    auto* item = static_cast<QWidgetAction*>(cancel)->defaultWidget();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->objectName(), QStringLiteral("menuItem_danger"));
    EXPECT_TRUE(holdsColor(item->grab().toImage(), ThemeX::cc().danger)) << "the text is in the danger colour";
    EXPECT_FALSE(holdsColor(menu.grab(menu.actionGeometry(plain)).toImage(), ThemeX::cc().danger));
    EXPECT_GE(menu.actionGeometry(cancel).width(), item->sizeHint().width());

    // The pointer goes through the item's widget to the menu, which triggers it.
    QTest::mouseMove(&menu, menu.actionGeometry(cancel).center());
    EXPECT_EQ(menu.activeAction(), cancel);
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(cancel).center());
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_FALSE(menu.isVisible()) << "the menu closes as for any item";
}

TEST_F(MenuTipTest, ATipAboveShowsCentredOverItsAnchor)
{
    QWidget window;
    window.resize(300, 400);
    auto* button = new QPushButton(QStringLiteral("R"), &window);
    button->setGeometry(120, 200, 44, 44);
    window.show();
    QWidget* tip = ui::showTipAbove(button, QStringLiteral("Requests"));
    ASSERT_NE(tip, nullptr);
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    EXPECT_LT(tip->geometry().bottom(), anchor.top());
    // One pixel is allowed for integer centres: a width of 44 from x = 0 spans 0 to 43, and its
    // centre rounds to 21.
    EXPECT_LE(std::abs(tip->geometry().center().x() - anchor.center().x()), 1);

    // No room above on the screen: below instead.
    button->move(120, 0);
    window.move(0, 0);
    tip = ui::showTipAbove(button, QStringLiteral("Requests"));
    ASSERT_NE(tip, nullptr);
    // Row height - 1, here 43, is the button's last, so the tip must start below it.
    EXPECT_GT(tip->geometry().top(), button->mapToGlobal(QPoint(0, button->height() - 1)).y());

    // An empty text gives null instead of a tip.
    EXPECT_EQ(ui::showTipAbove(button, QString()), nullptr);
}

} // namespace
