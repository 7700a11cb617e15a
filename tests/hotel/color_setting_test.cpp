// The colour texts of the guest page: reading them, writing them, the
// picker's start, presets, preview and Done, and the colour field.
#include "hotel_fixture.h"

#include "base/async.h"

#include "ui/screens/hotel/color_setting.h"
#include "ui/widgets/asking_button.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace hoteltest {
namespace {

using namespace hotel_settings_screen;

// Pins how colour text turns into a colour, back into text, and through the picker to its owner.
// The first three tests run plain functions over tables or single values; the later ones drive
// real widgets in a window. There the text field is the shared state: a swatch writes to it, and
// the ring, the preview and the Done button follow from it. pickColor shows the picker in a modal
// frame and returns an optional text, and ColorSetting passes a chosen one to its callback.
TEST(ColorTexts, ReadEveryFormAndGreyForTheRest)
{
    struct Case {
        const char* text;
        QRgb argb;
    };
    // Expected values are alpha, red, green, blue. Channels keep their low eight bits instead of
    // being clamped: 300 gives 44 (2C), 256 gives 0, and a long run of nines gives FF, being one
    // less than a multiple of 256. Alpha is scaled by 255, rounded and cut the same way: 0.5 gives
    // 127.5, so 128 (80), and 2 gives 510, so 254 (FE). An alpha that is no number counts as
    // opaque, while a text in no known form gives the grey 888888.
    const Case cases[] = {
        {"#1E7755", 0xFF1E7755},
        {" #1e7755 ", 0xFF1E7755},
        {"\t#1e7755\n", 0xFF1E7755},
        {"#1E775", 0xFF888888},
        {"1E7755", 0xFF888888},
        {"#1E77555", 0xFF888888},
        {"rgb(30, 119, 85)", 0xFF1E7755},
        {"rgba(0,0,0,0.5)", 0x80000000},
        {"rgba(0,0,0,0.002)", 0x01000000},  // 0.51 rounds away from zero
        {"rgba(0,0,0,0.0019)", 0x00000000}, // 0.4845 rounds down
        {"RGB(1,2,3)", 0xFF888888},
        {"border: rgb(1,2,3 solid", 0xFF010203},
        {"rgba(10,20,30,abc)", 0xFF0A141E},
        {"rgba(10,20,30,.)", 0xFF0A141E},
        {"rgba(10,20,30,1.2.3)", 0xFF0A141E},
        {"rgb(300,256,511)", 0xFF2C00FF},
        {"rgba(0,0,0,2)", 0xFE000000},
        {"rgba(0,0,0,.5)", 0x80000000},
        {"rgb(12345678901234567890,0,0)", 0xFFD20000},
        {"rgb(99999999999999999999999999999999999999,1,1)", 0xFFFF0101},
        {"rgba(1,1,1,99999999999999999999999999999999999999999)", 0x00010101},
        {"rgb( 1 ,2 , 3 )", 0xFF010203},
        {"", 0xFF888888},
        {"none", 0xFF888888},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cssColor(QString::fromUtf8(c.text)).rgba(), c.argb)
            << std::hex << cssColor(QString::fromUtf8(c.text)).rgba();
    }
}

TEST(ColorTexts, WriteTheHashFormWithoutAlpha)
{
    // The alpha of 80 is dropped, not blended in, and 0A keeps its leading zero so that the
    // channel still fills two digits.
    EXPECT_EQ(hexOf(QColor::fromRgba(0x800A0B0C)), QStringLiteral("#0A0B0C"));
    EXPECT_EQ(hexOf(QColor::fromRgba(0xFFFFFFFF)), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(hexOf(QColor::fromRgba(0xFF1E7755)), QStringLiteral("#1E7755"));
    EXPECT_EQ(hexOf(cssColor(QStringLiteral("nothing"))), QStringLiteral("#888888"));
}

// A text that starts with a hash is put in upper case but neither trimmed nor completed, so #12
// stays in the field to be finished. Other texts become a colour first: rgba(1,2,3,0.5) loses its
// alpha and starts as #010203, and an unreadable or empty text starts as the grey.
TEST(ColorTexts, ThePickerStartsFromAHashTextAsItStands)
{
    struct Case {
        const char* initial;
        const char* start;
        bool valid;
    };
    const Case cases[] = {
        {"rgb(255,0,0)", "#FF0000", true},
        {"#ff0000", "#FF0000", true},
        {"#12", "#12", false},
        {"#ffffff ", "#FFFFFF ", true},
        {"rgba(1,2,3,0.5)", "#010203", true},
        {"bad", "#888888", true},
        {"", "#888888", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial);
        const QString start = pickerStartText(QString::fromUtf8(c.initial));
        EXPECT_EQ(start, QString::fromUtf8(c.start));
        EXPECT_EQ(isHexText(start), c.valid);
    }
}

class ColorPickerTest : public HotelTest {};

TEST_F(ColorPickerTest, PresetsHighlightTheFieldAndDoneFollowsTheText)
{
    auto* host = new QWidget();
    show(host, {600, 700});
    auto* picker = new ColorPicker(QStringLiteral("Accent"), QStringLiteral("#000000"), host);
    ASSERT_EQ(picker->swatches().size(), 24);
    EXPECT_EQ(picker->highlighted(), QStringLiteral("#000000"));
    EXPECT_TRUE(picker->doneButton()->isEnabled());

    picker->swatches()[7]->click();
    EXPECT_EQ(picker->field()->text(), QStringLiteral("#1E7755"));
    EXPECT_EQ(picker->highlighted(), QStringLiteral("#1E7755"));
    ASSERT_TRUE(picker->previewColor());
    EXPECT_EQ(picker->previewColor()->rgba(), 0xFF1E7755u);

    // A blank after the text: no preset is the text in upper case, yet it is valid.
    picker->field()->setText(QStringLiteral("#1e7755 "));
    EXPECT_EQ(picker->highlighted(), QString());
    EXPECT_TRUE(picker->doneButton()->isEnabled());

    // The three-digit short form of CSS isn't accepted here: without six digits there is neither a
    // preview colour nor a way to press Done.
    picker->field()->setText(QStringLiteral("#fff"));
    EXPECT_FALSE(picker->doneButton()->isEnabled());
    EXPECT_FALSE(picker->previewColor());
    // Nothing blocks the typing on the way to a valid text.
    QTest::keyClicks(picker->field(), QStringLiteral("fff"));
    EXPECT_EQ(picker->field()->text(), QStringLiteral("#ffffff"));
    EXPECT_TRUE(picker->doneButton()->isEnabled());
    EXPECT_EQ(picker->highlighted(), QStringLiteral("#FFFFFF"));
}

// The preset the field holds is ringed: a screen reader reads it, and only
// it, as selected; its Press puts its colour in the field as a click does.
TEST_F(ColorPickerTest, TheRingedPresetReadsSelected)
{
    auto* host = new QWidget();
    show(host, {600, 700});
    auto* picker = new ColorPicker(QStringLiteral("Accent"), QStringLiteral("#000000"), host);
    // A screen reader acts on what is on show, laid out.
    picker->show();
    ASSERT_TRUE(test::waitUntil([&] { return ui::isOnShow(picker->swatches()[7]); }));
    // Compares the picker's own highlight and the accessible state for each swatch, so the two
    // can't drift apart. An empty argument expects no ring, since a swatch's accessible name is
    // its colour text.
    const auto readsRinged = [&](const QString& ringed) {
        for (QAbstractButton* swatch : picker->swatches()) {
            const QString color = swatch->accessibleName();
            SCOPED_TRACE(color.toStdString());
            EXPECT_EQ(picker->highlighted() == color, color == ringed) << "drawn";
            EXPECT_TRUE(test::readsAsChoice(swatch, color, color == ringed));
        }
    };
    readsRinged(QStringLiteral("#000000"));
    ASSERT_TRUE(test::takeAccessibleAction(picker->swatches()[7], QAccessibleActionInterface::pressAction()));
    EXPECT_EQ(picker->field()->text(), QStringLiteral("#1E7755"));
    readsRinged(QStringLiteral("#1E7755"));
    // Pressing the ringed swatch again must leave it selected: presets are choices, not toggles.
    ASSERT_TRUE(test::takeAccessibleAction(picker->swatches()[7], QAccessibleActionInterface::pressAction()));
    readsRinged(QStringLiteral("#1E7755"));
    picker->field()->setText(QStringLiteral("#123456"));
    readsRinged(QString());
}

TEST_F(ColorPickerTest, DoneReturnsTheTrimmedTextInUpperCaseAndCancelNothing)
{
    auto* host = new QWidget();
    show(host, {600, 700});
    // The outer optional tells whether the coroutine has finished, the inner one whether a colour
    // was chosen. With one level, a cancel would look like a picker that is still open.
    std::optional<std::optional<QString>> got;
    // The coroutine reaches host and got through the lambda's captures, so the lambda has to live
    // in this variable until its runs have ended; a temporary would leave the suspended coroutine
    // with dangling captures. The initial text is taken by value so that it outlives the caller's
    // temporary.
    auto run = [&](QString initial) -> QCoro::Task<> {
        const QString title = QStringLiteral("Text");
        got = co_await pickColor(host, title, initial);
    };

    async::spawn(run(QStringLiteral("#12")), QStringLiteral("pick"));
    ui::ModalFrame* frame = openFrame();
    ASSERT_NE(frame, nullptr);
    auto* picker = frame->findChild<ColorPicker*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->field()->text(), QStringLiteral("#12"));
    EXPECT_FALSE(picker->doneButton()->isEnabled());
    picker->field()->clear();
    QTest::keyClicks(picker->field(), QStringLiteral(" #ffffff"));
    picker->doneButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return got.has_value(); }));
    ASSERT_TRUE(got && *got);
    EXPECT_EQ(**got, QStringLiteral("#FFFFFF"));

    // Without this reset the wait below would pass at once on the first run's result.
    got.reset();
    async::spawn(run(QStringLiteral("rgb(255,0,0)")), QStringLiteral("pick"));
    frame = openFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->findChild<ColorPicker*>()->field()->text(), QStringLiteral("#FF0000"));
    frame->findChild<ColorPicker*>()->cancelButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return got.has_value(); }));
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got);
}

TEST_F(ColorPickerTest, TheFieldPassesOnlyAChosenColour)
{
    auto* host = new QWidget();
    show(host, {600, 700});
    QStringList changes;
    auto* field = new ColorSetting(QStringLiteral("Background colour"), QStringLiteral("#1a1a2e"),
                                   [&](QString c) { changes << c; }, host);
    field->show();
    field->button()->click();
    ui::ModalFrame* frame = openFrame();
    ASSERT_NE(frame, nullptr);
    auto* picker = frame->findChild<ColorPicker*>();
    EXPECT_EQ(picker->field()->text(), QStringLiteral("#1A1A2E"));
    EXPECT_EQ(picker->highlighted(), QStringLiteral("#1A1A2E"));
    picker->cancelButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !openFrame(); }));
    // Runs the work still queued after the frame has closed, so that a late callback would show up
    // before the list is checked.
    test::drainPosted();
    EXPECT_TRUE(changes.isEmpty());

    field->button()->click();
    frame = openFrame();
    ASSERT_NE(frame, nullptr);
    frame->findChild<ColorPicker*>()->swatches()[9]->click();
    frame->findChild<ColorPicker*>()->doneButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !changes.isEmpty(); }));
    EXPECT_EQ(changes, QStringList{QStringLiteral("#1D4ED8")});
    // The field shows what its owner passes next, not what was picked.
    EXPECT_EQ(field->value(), QStringLiteral("#1a1a2e"));
}

} // namespace
} // namespace hoteltest
