// The kit's controlled controls: a switch and a tab chip show what their
// owner says, and a click or a key only asks.
#include "kit_test_util.h"

#include "test_support.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/switch.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class ControlledTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kittest::loadTestCatalog();
        window.resize(300, 200);
        new QVBoxLayout(&window);
    }
    void show()
    {
        window.show();
        QCoreApplication::processEvents();
    }

    QWidget window;
};

TEST_F(ControlledTest, ASwitchAsksAndMovesOnlyWhenItsOwnerShowsTheAnswer)
{
    auto* sw = new ui::Switch(&window);
    window.layout()->addWidget(sw);
    show();
    QSignalSpy asked(sw, &ui::Switch::asked);
    QSignalSpy toggled(sw, &QAbstractButton::toggled);

    struct Step {
        const char* name;
        std::function<void()> input;
        bool asks; // the position asked for
    };
    const Step steps[] = {
        {"a mouse click", [&] { QTest::mouseClick(sw, Qt::LeftButton); }, true},
        {"the space key", [&] { QTest::keyClick(sw, Qt::Key_Space); }, true},
        {"click()", [&] { sw->click(); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        asked.clear();
        sw->setFocus();
        step.input();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0][0].toBool(), step.asks);
        EXPECT_FALSE(sw->isOn()) << "nothing moves before the owner answers";
    }
    // The owner takes it: the switch shows it, and the next click asks for off.
    sw->setOn(true);
    EXPECT_TRUE(sw->isOn());
    asked.clear();
    QTest::mouseClick(sw, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_FALSE(asked[0][0].toBool());
    EXPECT_TRUE(sw->isOn());
    EXPECT_TRUE(toggled.isEmpty()) << "setOn shows a position without telling anyone";
}

TEST_F(ControlledTest, AnOwnerThatAnswersInsideTheAskShowsItsValueAtOnce)
{
    auto* sw = new ui::Switch(&window);
    window.layout()->addWidget(sw);
    show();
    // A state that takes the first change and ignores the next while it is on its way.
    bool held = false;
    bool busy = false;
    QObject::connect(sw, &ui::Switch::asked, sw, [&](bool on) {
        if (busy)
            return;
        busy = true;
        held = on;
        sw->setOn(held);
    });
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_TRUE(sw->isOn());
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_TRUE(sw->isOn()) << "an ignored tap leaves the value the record holds";
    // The server refuses: the record goes back, and so does the switch.
    busy = false;
    held = false;
    sw->setOn(held);
    EXPECT_FALSE(sw->isOn());
}

TEST_F(ControlledTest, AFormRowTakesEveryPositionAsked)
{
    ui::Switch* sw = nullptr;
    QList<bool> told;
    QWidget* row = ui::switchRow(QStringLiteral("Title"), QStringLiteral("Line"), false,
                                 [&](bool on) { told << on; }, &sw, &window);
    window.layout()->addWidget(row);
    show();
    ASSERT_TRUE(sw);
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_TRUE(sw->isOn());
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(told, (QList<bool>{true, false}));
}

TEST_F(ControlledTest, ATabChipShowsItsDataNotItsClicks)
{
    int taps = 0;
    auto* chip = new TabChip(TabChipData{QStringLiteral("Open"), true, [&] { ++taps; }, std::nullopt}, &window);
    auto* other = new TabChip(TabChipData{QStringLiteral("All"), false, [&] { ++taps; }, std::nullopt}, &window);
    window.layout()->addWidget(chip);
    window.layout()->addWidget(other);
    show();
    // The tab on show chosen again stays selected; another one waits for its owner.
    QTest::mouseClick(chip, Qt::LeftButton);
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(taps, 2);
    EXPECT_TRUE(chip->isChecked());
    EXPECT_FALSE(other->isChecked());
    TabChipData now = other->data();
    now.selected = true;
    other->setData(now);
    EXPECT_TRUE(other->isChecked());
}

TEST_F(ControlledTest, ATabChipWhoseTapHandsItNewDataRunsTheTapItWasGiven)
{
    auto* chip = new TabChip(TabChipData{}, &window);
    window.layout()->addWidget(chip);
    show();
    int first = 0;
    int second = 0;
    // The tap's own redraw replaces the chip's data while the tap runs.
    // (The sanitizer build sees a tap that was freed under it.)
    chip->setData(TabChipData{QStringLiteral("Open"), false, [&, chip] {
                                  chip->setData(TabChipData{QStringLiteral("Open"), true, [&] { ++second; },
                                                            std::nullopt});
                                  ++first;
                              },
                              std::nullopt});
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(chip->isChecked());
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(second, 1);
}

} // namespace
