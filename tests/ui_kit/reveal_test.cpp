// The strip that slides open and closed, and the button that spins while its
// work runs.
#include "kit_test_util.h"

#include "test_support.h"
#include "ui/widgets/animated_height.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/spinner.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

// A page with the strip on top of a filler, and the strip's content.
struct Page {
    // Declared first and held by value: the strip and the filler are its children, so it deletes
    // them, and the pointers below only borrow.
    QWidget window;
    ui::AnimatedHeight* strip;
    QLabel* content;
    QWidget* below;

    Page()
    {
        // With no margins or spacing, the filler's top equals the strip's height: a 40 px strip
        // puts it at 40, a hidden one at 0.
        auto* col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        strip = new ui::AnimatedHeight(&window);
        content = new QLabel(QStringLiteral("A strip"));
        content->setFixedHeight(40);
        strip->setContent(content);
        col->addWidget(strip);
        below = new QWidget(&window);
        // The stretch factor hands the spare height to the filler, so the strip isn't stretched
        // past its content.
        col->addWidget(below, 1);
        window.resize(400, 300);
    }
    void show()
    {
        window.show();
        QCoreApplication::processEvents();
    }
};

// Turns animations on for one scope. The destructor switches them off whatever the setting was
// before, so the guard does not nest.
class AnimationsOn {
public:
    AnimationsOn() { theme::setAnimationsEnabled(true); }
    ~AnimationsOn() { theme::setAnimationsEnabled(false); }
};

TEST(AnimatedHeight, AClosedStripTakesNoHeightAndAnOpenOneItsContents)
{
    Page page;
    page.show();
    EXPECT_FALSE(page.strip->isVisible());
    EXPECT_EQ(page.below->geometry().top(), 0);

    // No AnimationsOn guard here: the full 40 px is expected after a single round of events, with
    // no slide in between.
    page.strip->setOpen(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.strip->isVisible());
    EXPECT_EQ(page.strip->height(), 40);
    EXPECT_EQ(page.below->geometry().top(), 40);

    // The content grows: the strip follows once its layout has run.
    page.content->setFixedHeight(64);
    ASSERT_TRUE(test::waitUntil([&] { return page.strip->height() == 64; }));
    EXPECT_EQ(page.below->geometry().top(), 64);

    page.strip->setOpen(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.strip->isVisible());
    EXPECT_EQ(page.below->geometry().top(), 0);
}

TEST(AnimatedHeight, OpeningAndClosingMoveOverTheDuration)
{
    // Declared before the page so that it is destroyed after it, and the setting holds for the
    // strip's whole life.
    AnimationsOn on;
    Page page;
    page.show();
    page.strip->setOpen(true);
    auto* anim = page.strip->findChild<QVariantAnimation*>();
    ASSERT_NE(anim, nullptr);
    ASSERT_EQ(anim->state(), QAbstractAnimation::Running);
    EXPECT_EQ(anim->duration(), ui::AnimatedHeight::kDurationMs);
    EXPECT_EQ(page.strip->targetHeight(), 40);
    // Moves the animation's clock by hand instead of sleeping, so the halfway check doesn't depend
    // on machine speed. 100 has to lie inside the duration for the height to fall strictly between
    // 0 and 40.
    anim->setCurrentTime(100);
    EXPECT_GT(page.strip->currentHeight(), 0);
    EXPECT_LT(page.strip->currentHeight(), 40);
    anim->setCurrentTime(ui::AnimatedHeight::kDurationMs);
    ASSERT_TRUE(test::waitUntil([&] { return anim->state() == QAbstractAnimation::Stopped; }));
    EXPECT_EQ(page.strip->currentHeight(), 40);

    // Closing keeps the strip on show until it has slid shut.
    page.strip->setOpen(false);
    // The same animation object has to run again for closing, since the pointer found earlier is
    // reused.
    ASSERT_EQ(anim->state(), QAbstractAnimation::Running);
    anim->setCurrentTime(100);
    EXPECT_TRUE(page.strip->isVisible());
    anim->setCurrentTime(ui::AnimatedHeight::kDurationMs);
    ASSERT_TRUE(test::waitUntil([&] { return anim->state() == QAbstractAnimation::Stopped; }));
    EXPECT_EQ(page.strip->currentHeight(), 0);
    EXPECT_FALSE(page.strip->isVisible());
}

TEST(AnimatedHeight, AStripOpenedBeforeItsWindowShowsStartsOpen)
{
    AnimationsOn on;
    Page page;
    // Opened while the window is still hidden, the strip must skip the slide even with animations
    // on.
    page.strip->setOpen(true);
    page.show();
    EXPECT_EQ(page.strip->findChild<QVariantAnimation*>()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(page.strip->height(), 40);
}

TEST(BusyButton, TheSpinnerStandsInForTheLabelAndNothingCanBePressed)
{
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    auto* button = new ui::BusyButton(16, 2.0, &window);
    button->setLabel(QStringLiteral("Accept"));
    // Left alignment keeps the button at its own preferred width. Filling the column, it would
    // keep its width whatever it showed, and the later width check would prove nothing.
    col->addWidget(button, 0, Qt::AlignLeft);
    window.show();
    QCoreApplication::processEvents();
    const int width = button->width();
    EXPECT_EQ(button->text(), QStringLiteral("Accept"));
    EXPECT_FALSE(button->spinner()->isVisible());

    button->setBusy(true);
    // Lets a pending relayout run, so a changed size hint would show up in the width.
    QCoreApplication::processEvents();
    EXPECT_TRUE(button->text().isEmpty());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->spinner()->isVisible());
    EXPECT_EQ(button->width(), width);
    // The visible text is empty now, so the accessible name has to carry the label for assistive
    // tools.
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Accept"));
    // A new label while busy waits for the end.
    button->setLabel(QStringLiteral("Accept again"));
    EXPECT_TRUE(button->text().isEmpty());

    button->setBusy(false);
    // Checked without processing events first: the latest label must be back by the time setBusy
    // returns.
    EXPECT_EQ(button->text(), QStringLiteral("Accept again"));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->spinner()->isVisible());
}

} // namespace
