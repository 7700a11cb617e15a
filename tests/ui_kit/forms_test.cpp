/*
 * Drives the form widgets the way a user, a keyboard or a screen reader would, and checks what
 * each reports to its owner. Most fields take a starting value and a callback: a value set from
 * outside changes what is shown, while a confirmed choice goes to the callback. Dialogs, file
 * picks and saves finish through the event loop, so tests wait for a result, or drain posted
 * events before claiming that nothing came. The fixture supplies the shown window that holds
 * fields, dialogs and error messages. The file picker and the image source are global hooks, which
 * have to be reset after use.
 */
#include "kit_test_util.h"

#include "test_support.h"
#include "ui/widgets/discard_guard.h"
#include "ui/widgets/choice_field.h"
#include "ui/widgets/forms.h"
#include "ui/widgets/images_field.h"
#include "ui/widgets/room_chips_field.h"
#include "ui/widgets/time_field.h"
#include "ui/widgets/image_source.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/owned_controllers.h"
#include "ui/widgets/snack_host.h"
#include "ui/widgets/text_setting.h"

#include "platform/fake_clock.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class FormsTest : public ::testing::Test {
protected:
    // The host is installed on the same window the fields get as parent, so an error raised by a
    // field can be read back through it.
    void SetUp() override
    {
        kittest::loadTestCatalog();
        window.resize(900, 700);
        window.show();
        host = ui::SnackHost::install(&window);
    }
    // The picker is global, and a test's fake may hold references to that test's locals. Left in
    // place, it would reach into a finished test.
    void TearDown() override { forms::setFilePicker({}); }

    // Fields made on the stack of a test are destroyed before this window and take themselves out
    // of its children, so the window does not delete them a second time.
    QWidget window;
    ui::SnackHost* host = nullptr;
};

// --- prices ---------------------------------------------------------------------

TEST_F(FormsTest, ParsePriceTable)
{
    // An empty or blank text is a price of zero, not an error. A comma counts as the decimal
    // point, which is why "1,000.50" fails: it would have two. An exponent is allowed, but 1e999
    // is too large for a double and is refused, as are negative amounts, while "-0" passes as
    // zero.
    struct Case {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"", 0.0},          {"   ", 0.0},       {"12,5", 12.5},        {" 12.5 ", 12.5},  {"1,000.50", std::nullopt},
        {"-3", std::nullopt}, {"abc", std::nullopt}, {"0", 0.0},      {"-0", 0.0},       {"1e999", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e2", 100.0}, {".5", 0.5},       {"5.", 5.0},
        {"+3", 3.0},        {"12.5.1", std::nullopt}, {"0x10", std::nullopt}, {"1 000", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(forms::parsePrice(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST_F(FormsTest, PriceTextIsShortAndReadsBack)
{
    // The text is the shortest that gives the value, with no exponent even for 1e21, and minus
    // zero loses its sign.
    struct Case {
        double value;
        const char* text;
    } cases[] = {{12.0, "12"}, {12.5, "12.5"}, {0.1, "0.1"}, {0.75, "0.75"}, {0, "0"}, {-0.0, "0"},
                 {1234567.891, "1234567.891"}, {1e21, "1000000000000000000000"}, {0.0001, "0.0001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(forms::priceText(c.value), QString::fromLatin1(c.text));
    }
    // The comparison is exact, so the text must carry enough digits to restore the same double.
    // 0.1 + 0.2 is 0.30000000000000004, and writing it as 0.3 would fail.
    for (double v : {12.0, 12.5, 0.1, 0.3, 99.99, 1e-7, 123456.789012, 0.1 + 0.2}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(forms::parsePrice(forms::priceText(v)), v);
    }
    // A value that is not finite gives an empty text. That text parses as zero, so the round trip
    // above holds for finite values only.
    EXPECT_EQ(forms::priceText(std::numeric_limits<double>::quiet_NaN()), QString());
    EXPECT_EQ(forms::priceText(std::numeric_limits<double>::infinity()), QString());
}

// --- choice and time --------------------------------------------------------------

TEST_F(FormsTest, ChoiceFieldShowsOnlyKnownValuesAndReportsOnlyChoices)
{
    QList<QString> reported;
    // The starting value "9" is not among the options. The field then selects nothing, rather than
    // falling back to the first entry and showing a role nobody chose.
    ChoiceField field("Role", QStringLiteral("Who may do what"), QStringLiteral("9"),
                      {{"1", "Owner"}, {"2", "Reception"}, {"5", "Housemaid"}},
                      [&](QString v) { reported << v; }, &window);
    field.show();
    EXPECT_EQ(field.shownValue(), std::nullopt);
    EXPECT_EQ(field.combo()->currentIndex(), -1);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(field.combo()->accessibleName(), QStringLiteral("Role"));
    field.setValue(QStringLiteral("2"));
    EXPECT_EQ(field.shownValue(), QStringLiteral("2"));
    EXPECT_TRUE(reported.isEmpty()); // a value set from outside is not a choice
    // QComboBox sends activated for a user's choice, not for a change made in code. Sending it by
    // hand leaves the current index on "2", so the reported "5" comes from the signal's index.
    emit field.combo()->activated(2);
    EXPECT_EQ(reported, QList<QString>{QStringLiteral("5")});
}

TEST_F(FormsTest, TimePickerStart)
{
    // Hour and minute are judged apart, each with its own fallback, 12 and 0. So "x:30" opens at
    // 12:30, "10:61" at 10:00 and "-1:30" at 12:30. A text without exactly two parts, such as
    // "1:2:3", falls back as a whole to 12:00.
    struct Case {
        const char* value;
        QTime start;
    } cases[] = {{"7:5", QTime(7, 5)}, {"07:05", QTime(7, 5)}, {"abc", QTime(12, 0)}, {"x:30", QTime(12, 30)},
                 {"10:y", QTime(10, 0)}, {"", QTime(12, 0)}, {"99:99", QTime(12, 0)}, {"10:61", QTime(10, 0)},
                 {"1:2:3", QTime(12, 0)}, {"-1:30", QTime(12, 30)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TimeField::pickerStart(QString::fromLatin1(c.value)), c.start);
    }
    EXPECT_EQ(TimeField::format(QTime(7, 5)), QStringLiteral("07:05"));
}

TEST_F(FormsTest, TimeFieldPicksClearsAndCancels)
{
    QStringList reported;
    TimeField field("Breakfast from", "7:5", [&](QString v) { reported << v; }, &window);
    field.show();
    // The field shows the value as it was given, without padding; the two-digit form comes from
    // the picker when the time is confirmed.
    EXPECT_EQ(field.shownText(), QStringLiteral("7:5"));
    field.openPicker();
    // The picker is looked up from the window because it opens there, not inside the field.
    auto* edit = window.findChild<QTimeEdit*>("timeEdit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->time(), QTime(7, 5));
    window.findChild<QPushButton*>("timeOk")->click();
    EXPECT_TRUE(test::waitUntil([&] { return !reported.isEmpty(); }));
    EXPECT_EQ(reported, QStringList{QStringLiteral("07:05")});

    field.openPicker();
    window.findChild<QPushButton*>("timeCancel")->click();
    // Lets a late report arrive before the count is checked; otherwise a report still waiting in
    // the queue would go unnoticed.
    test::drainPosted();
    EXPECT_EQ(reported.size(), 1); // cancelling reports nothing

    field.endButton()->click(); // a value is set: the end button clears
    EXPECT_EQ(reported.last(), QString());
    // Clearing reports an empty text, and an empty value set on the field shows as a dash.
    field.setValue(QString());
    EXPECT_EQ(field.shownText(), QStringLiteral("\u2014"));
}

// The time is one button to a screen reader, named by the field's label,
// the time its description, the end button a control of its own inside
// it; a click, Enter, Space and its Press each open the picker. It has no
// text a screen reader could set: the time comes from the picker.
TEST_F(FormsTest, ATimeFieldIsAButtonToItsPickerFromEveryDoor)
{
    TimeField field("Check-in", "15:00", [](QString) {}, &window);
    field.show();
    auto* box = field.findChild<QWidget*>("timeDisplay");
    auto* end = field.findChild<QToolButton*>("timeEnd");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(test::readsAsButton(box, QStringLiteral("Check-in"), {end}));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
    EXPECT_EQ(face->text(QAccessible::Description), QStringLiteral("15:00"));
    EXPECT_EQ(face->textInterface(), nullptr);
    EXPECT_EQ(face->editableTextInterface(), nullptr);
    // Each round has to close its picker and wait until it is gone, since the next one expects to
    // find exactly one open.
    for (const test::Door& door : test::everyDoor()) {
        SCOPED_TRACE(door.name);
        door.take(box);
        const std::vector<ui::ModalFrame*> open = ui::ModalFrame::openOn(&window);
        ASSERT_EQ(open.size(), 1u) << "the picker opened";
        auto* cancel = open[0]->findChild<QPushButton*>("timeCancel");
        ASSERT_NE(cancel, nullptr);
        cancel->click();
        ASSERT_TRUE(test::waitUntil([&] { return ui::ModalFrame::openOn(&window).empty(); }));
    }
    // The interface fetched before the loop is read again, so the description has to follow the
    // field's value rather than keep the one it began with.
    field.setValue(QStringLiteral("07:05"));
    EXPECT_EQ(face->text(QAccessible::Description), QStringLiteral("07:05"));
}

// The picker's time tells a screen reader the time it shows (in minutes
// since midnight), its range, and its step: the section its Up key steps.
// Increase and Decrease do what Up and Down do, at the bounds too, and the
// time they reach is the one confirmed; a value set is the time shown.
TEST_F(FormsTest, ThePickersTimeTellsItsTimeAndStepsAsItsKeysDo)
{
    QStringList reported;
    // With no value the picker starts at 12:00, which is 720 minutes. The upper bound is 23:59, or
    // 23 * 60 + 59 = 1439.
    TimeField field("Check-in", "", [&](QString v) { reported << v; }, &window);
    field.show();
    field.openPicker();
    auto* edit = window.findChild<QTimeEdit*>("timeEdit");
    ASSERT_NE(edit, nullptr);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(edit);
    EXPECT_EQ(face->role(), QAccessible::SpinBox);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Check-in"));
    QAccessibleValueInterface* value = face->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toDouble(), 720.0);
    EXPECT_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 1439.0);
    EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("12:00"));
    ASSERT_NE(face->textInterface(), nullptr);
    EXPECT_EQ(face->textInterface()->text(0, face->textInterface()->characterCount()), QStringLiteral("12:00"));

    // The step is in minutes like the value itself, so it is 60 while the hours are selected and 1
    // for the minutes.
    struct Case {
        const char* name;
        QTime from;
        QDateTimeEdit::Section section;
        double step;
    };
    // The last three start at or near a bound, where one of the two directions would leave the
    // day.
    const Case cases[] = {
        {"hours", QTime(12, 0), QDateTimeEdit::HourSection, 60},
        {"minutes", QTime(12, 0), QDateTimeEdit::MinuteSection, 1},
        {"the last hour", QTime(23, 30), QDateTimeEdit::HourSection, 60},
        {"the first minute", QTime(0, 0), QDateTimeEdit::MinuteSection, 1},
        {"the last minute", QTime(23, 59), QDateTimeEdit::MinuteSection, 1},
    };
    const QString increase = QAccessibleActionInterface::increaseAction();
    const QString decrease = QAccessibleActionInterface::decreaseAction();
    for (const Case& c : cases) {
        // The key runs first and its result is what the action must match. So the test needs no
        // opinion on what happens at a bound, only that both ways agree.
        for (const auto& [action, key] : {std::pair{increase, Qt::Key_Up}, std::pair{decrease, Qt::Key_Down}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + action.toStdString());
            edit->setTime(c.from);
            edit->setCurrentSection(c.section);
            EXPECT_EQ(value->minimumStepSize().toDouble(), c.step);
            QTest::keyClick(edit, key);
            const QTime byKey = edit->time();
            // Puts time and section back as they were before the key, otherwise the action would
            // start from the time the key had reached.
            edit->setTime(c.from);
            edit->setCurrentSection(c.section);
            ASSERT_TRUE(test::takeAccessibleAction(edit, action));
            EXPECT_EQ(edit->time(), byKey);
            EXPECT_EQ(value->currentValue().toDouble(), byKey.hour() * 60 + byKey.minute());
            EXPECT_EQ(face->text(QAccessible::Value), TimeField::format(byKey));
        }
    }

    // The loop leaves the time wherever its last case ended, so a known start is set again. One
    // step up in the hours gives the 13:00 expected below.
    edit->setTime(QTime(12, 0));
    edit->setCurrentSection(QDateTimeEdit::HourSection);
    ASSERT_TRUE(test::takeAccessibleAction(edit, increase));
    ASSERT_TRUE(test::takeAccessibleAction(window.findChild<QPushButton*>("timeOk")));
    ASSERT_TRUE(test::waitUntil([&] { return !reported.isEmpty(); }));
    EXPECT_EQ(reported, QStringList{QStringLiteral("13:00")});

    // The first dialog must be gone before a second opens, and the new time editor is then taken
    // from the open frame. The old pointer belongs to the closed dialog.
    ASSERT_TRUE(test::waitUntil([&] { return ui::ModalFrame::openOn(&window).empty(); }));
    field.openPicker();
    const std::vector<ui::ModalFrame*> open = ui::ModalFrame::openOn(&window);
    ASSERT_EQ(open.size(), 1u);
    edit = open[0]->findChild<QTimeEdit*>("timeEdit");
    ASSERT_NE(edit, nullptr);
    // 450 minutes is 7 * 60 + 30. A value set by a screen reader must also be what Done reports,
    // not just what is shown.
    QAccessible::queryAccessibleInterface(edit)->valueInterface()->setCurrentValue(450.0);
    EXPECT_EQ(edit->time(), QTime(7, 30));
    open[0]->findChild<QPushButton*>("timeOk")->click();
    ASSERT_TRUE(test::waitUntil([&] { return reported.size() == 2; }));
    EXPECT_EQ(reported.last(), QStringLiteral("07:30"));
}

// The picker is worked by keys alone: Tab goes from the hours to the
// minutes, then to Cancel and Done and round again within the dialog;
// Return and Enter confirm the time on show, as Done does.
TEST_F(FormsTest, ThePickersKeysConfirmTheTimeAndTabReachesItsButtons)
{
    // Qt gives keyboard focus only within the active window; without this, focusWidget() could
    // stay null and the walk would have nothing to follow.
    QApplication::setActiveWindow(&window);
    QStringList reported;
    TimeField field("Check-in", "07:30", [&](QString v) { reported << v; }, &window);
    field.show();
    field.openPicker();
    std::vector<ui::ModalFrame*> open = ui::ModalFrame::openOn(&window);
    ASSERT_EQ(open.size(), 1u);
    auto* edit = open[0]->findChild<QTimeEdit*>("timeEdit");
    auto* cancel = open[0]->findChild<QPushButton*>("timeCancel");
    auto* ok = open[0]->findChild<QPushButton*>("timeOk");
    ASSERT_TRUE(edit && cancel && ok);
    // Where the focus is: a button, or the time and its section.
    const auto at = [&]() -> QString {
        QWidget* focus = QApplication::focusWidget();
        if (focus == cancel || focus == ok)
            return static_cast<QPushButton*>(focus)->text();
        // The focus may sit in an inner part of the time editor, so its descendants count as well.
        // Hours and minutes are one widget, and the current section alone tells them apart.
        if (focus == edit || edit->isAncestorOf(focus))
            return edit->currentSection() == QDateTimeEdit::HourSection ? QStringLiteral("hours") : QStringLiteral("minutes");
        return focus ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("nothing");
    };
    ASSERT_TRUE(test::waitUntil([&] { return at() == QLatin1String("hours"); })) << at().toStdString();
    QStringList walked{at()};
    // Four steps visit the minutes and both buttons and come back to the hours, which proves that
    // Tab stays inside the dialog.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << at();
    }
    // The buttons are compared by their own texts, so the test does not depend on the wording in
    // the catalogue.
    EXPECT_EQ(walked, QStringList({"hours", "minutes", cancel->text(), ok->text(), "hours"}));
    QStringList back{at()};
    // Three steps back from the hours end on the minutes. The picker stays open in that state for
    // the first case below, which is why the section is set again there.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        back << at();
    }
    EXPECT_EQ(back, QStringList({"hours", ok->text(), cancel->text(), "minutes"}));

    struct Case {
        const char* name;
        Qt::Key key;
        const char* reported;
    };
    // The cases build on each other: 07:30 plus one hour is 08:30, which is set as the field's
    // value, and one more hour gives 09:30.
    const Case cases[] = {{"Return", Qt::Key_Return, "08:30"}, {"Enter", Qt::Key_Enter, "09:30"}};
    // Reads edit by reference, so after the loop points it at a newly opened picker the same check
    // applies to that one.
    const auto inTime = [&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == edit || edit->isAncestorOf(focus));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first in the picker the walk left open, the next in one opened anew.
        if (ui::ModalFrame::openOn(&window).empty())
            field.openPicker();
        open = ui::ModalFrame::openOn(&window);
        ASSERT_EQ(open.size(), 1u);
        edit = open[0]->findChild<QTimeEdit*>("timeEdit");
        ASSERT_TRUE(test::waitUntil(inTime));
        edit->setCurrentSection(QDateTimeEdit::HourSection);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), c.key);
        ASSERT_TRUE(test::waitUntil([&] { return !reported.isEmpty(); }));
        EXPECT_EQ(reported, QStringList{QString::fromLatin1(c.reported)});
        ASSERT_TRUE(test::waitUntil([&] { return ui::ModalFrame::openOn(&window).empty(); }));
        // Taking the report out empties the list, so the next round's wait cannot be satisfied by
        // the old one. Setting it on the field gives the next picker its start.
        field.setValue(reported.takeFirst());
    }
}

// --- rooms ---------------------------------------------------------------------------

TEST_F(FormsTest, RoomChipsResultKeepsTheOrderOfAllThenUnknownChoices)
{
    const QStringList all = {"101", "102", "103"};
    // "999" is not among the known rooms, yet it stays because it is both chosen and in the third
    // list. It comes after the known ones.
    EXPECT_EQ(RoomChipsField::result(all, {"103", "999"}, {"103", "999"}), (QStringList{"103", "999"}));
    // Rooms come out in the order of the full list, not in the order they were chosen.
    EXPECT_EQ(RoomChipsField::result(all, {"103", "101"}, {}), (QStringList{"101", "103"}));
    EXPECT_EQ(RoomChipsField::toggleAll(all, {"101", "102", "103"}), QStringList{});
    // With some rooms missing the toggle chooses the rest, and only a full choice is emptied. The
    // outcome goes through result() because toggleAll's own order is not what is tested.
    const QStringList some = RoomChipsField::toggleAll(all, {"103", "101"});
    EXPECT_EQ(RoomChipsField::result(all, some, {}), all);
}

TEST_F(FormsTest, RoomChipsDialog)
{
    QList<QStringList> reported;
    RoomChipsField field("Rooms", "Where the button shows", {"101", "102", "103"}, {"103", "999"},
                         [&](QStringList v) { reported << v; }, &window);
    field.show();
    field.openDialog();
    // Done without any change still reports, and it keeps "999", for which the known rooms offer
    // no match. Confirming the dialog must not silently drop a stored room.
    window.findChild<QPushButton*>("roomsDone")->click();
    EXPECT_TRUE(test::waitUntil([&] { return !reported.isEmpty(); }));
    EXPECT_EQ(reported.last(), (QStringList{"103", "999"}));

    field.openDialog();
    // The chip is really toggled before cancelling, so the unchanged count shows that the edit was
    // dropped.
    window.findChild<QAbstractButton*>("roomChip_101")->click();
    window.findChild<QPushButton*>("roomsCancel")->click();
    test::drainPosted();
    EXPECT_EQ(reported.size(), 1); // cancel changes nothing

    field.setSelected({"101", "102"});
    field.openDialog();
    window.findChild<QPushButton*>("roomsSelectAll")->click(); // two of three chosen: all
    window.findChild<QPushButton*>("roomsDone")->click();
    EXPECT_TRUE(test::waitUntil([&] { return reported.size() == 2; }));
    EXPECT_EQ(reported.last(), (QStringList{"101", "102", "103"}));

    field.setSelected({});
    EXPECT_NE(field.findChild<QLabel*>("roomsNone"), nullptr);
}

// The chosen rooms are one button to a screen reader, named by the field's
// label, the rooms (or that none are chosen) its description; a click,
// Enter, Space and its Press each open the dialog.
TEST_F(FormsTest, TheChosenRoomsOpenTheirDialogFromEveryDoor)
{
    RoomChipsField field("Rooms", "Where the button shows", {"101", "102", "103"}, {"103", "999"},
                         [](const QStringList&) {}, &window);
    field.show();
    auto* box = field.findChild<QWidget*>("roomChipsBox");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(test::readsAsButton(box, QStringLiteral("Rooms")));
    // The description lists the rooms as chosen, including one that the full list does not have.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description), QStringLiteral("103, 999"));
    for (const test::Door& door : test::everyDoor()) {
        SCOPED_TRACE(door.name);
        door.take(box);
        const std::vector<ui::ModalFrame*> open = ui::ModalFrame::openOn(&window);
        ASSERT_EQ(open.size(), 1u) << "the dialog opened";
        auto* cancel = open[0]->findChild<QPushButton*>("roomsCancel");
        ASSERT_NE(cancel, nullptr);
        cancel->click();
        ASSERT_TRUE(test::waitUntil([&] { return ui::ModalFrame::openOn(&window).empty(); }));
    }
    field.setSelected({});
    auto* none = field.findChild<QLabel*>("roomsNone");
    ASSERT_NE(none, nullptr);
    // Compared with the label's own text, so the screen reader and the screen must say the same
    // whatever the catalogue's wording.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description), none->text());
}

// --- photos ------------------------------------------------------------------------------

QByteArray pngBytes(int w = 30, int h = 20)
{
    // Builds a real PNG in memory instead of dummy bytes. The buffer writes straight into the byte
    // array and has to be open for writing before the image is saved to it.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Once the platform's file dialog closes, however it closes, the focus goes
// back to the control that opened it; not to one that went out of sight
// meanwhile.
TEST_F(FormsTest, TheFileDialogGivesTheFocusBackToItsOpener)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = dir.filePath(QStringLiteral("photo.png"));
    {
        // The inner scope closes the file, so its bytes are on disk before the dialog is asked to
        // choose it.
        QFile file(png);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngBytes());
    }
    struct Case {
        const char* name;
        bool choose;
        bool hideOpener;
    };
    const Case cases[] = {{"cancelled", false, false}, {"a file chosen", true, false}, {"opener hidden", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::setActiveWindow(&window);
        auto* opener = new QPushButton(QStringLiteral("Attach"), &window);
        opener->show();
        opener->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == opener; }));
        bool done = false;
        // Stays without a value when the dialog is cancelled, which is how a cancel is told from a
        // choice.
        std::optional<QList<files::PickedFile>> picked;
        // The lambda is a coroutine, and its captures live in the lambda object, not in the
        // coroutine's frame. It therefore needs a name and must outlive the wait; calling a
        // temporary would leave the references dangling once it suspends.
        auto run = [&]() -> QCoro::Task<> {
            QCoro::Task<std::optional<QList<files::PickedFile>>> pick =
                forms::pickFiles(opener, {QStringLiteral("png")}, false);
            picked = co_await std::move(pick);
            done = true;
        };
        QCoro::Task<> running = run();
        QFileDialog* dialog = nullptr;
        // The dialog appears only after the event loop has run, so it is polled for. Finding it as
        // a QFileDialog under the window also requires that it is a Qt widget there.
        ASSERT_TRUE(test::waitUntil([&] {
            dialog = window.findChild<QFileDialog*>();
            return dialog && dialog->isVisible();
        }));
        // The dialog has the focus while it is open.
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == dialog; }));
        // Hidden while the dialog is still open, so the code that returns the focus meets an
        // opener that can no longer take it.
        if (c.hideOpener)
            opener->hide();
        if (c.choose) {
            // The name typed into the dialog, and Return.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            QTest::keyClicks(name, png);
            QTest::keyClick(name, Qt::Key_Return);
        } else {
            dialog->reject();
        }
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
        EXPECT_EQ(picked.has_value(), c.choose);
        if (c.hideOpener) {
            // A focus that must not arrive gives nothing to wait for, so the event loop is first
            // left to settle. Checking at once could pass before a wrong focus change had
            // happened.
            ASSERT_TRUE(test::waitQuiet([] { return true; }));
            EXPECT_NE(QApplication::focusWidget(), opener);
        } else {
            EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == opener; }))
                << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        }
        // The next round searches for a dialog by type and would find this one if it were still
        // there.
        ASSERT_TRUE(test::waitUntil([&] { return window.findChild<QFileDialog*>() == nullptr; }));
        delete opener;
    }
}

TEST_F(FormsTest, ImagesFieldShowsNewFilesOverExistingOnes)
{
    ImagesField field({"/storage/a.jpg", "/storage/b.jpg"}, {}, {}, std::nullopt, &window);
    EXPECT_EQ(field.thumbnailCount(), 2);
    EXPECT_FALSE(field.showsReplaceNote());
    // New files take the place of the stored photos instead of joining them: two stored and one
    // new give one thumbnail, and the note says that a replacement will happen.
    field.setImages({"/storage/a.jpg", "/storage/b.jpg"}, {UploadFile{"new.png", pngBytes()}});
    EXPECT_EQ(field.thumbnailCount(), 1);
    EXPECT_TRUE(field.showsReplaceNote());
    // With no stored photos there is nothing to replace, so the same new file brings no note.
    field.setImages({}, {UploadFile{"new.png", pngBytes()}});
    EXPECT_FALSE(field.showsReplaceNote());
}

TEST_F(FormsTest, ImagesFieldTakesExistingPhotosFromTheImageSource)
{
    // Records what it is asked for and answers at once with a null image, so the test looks at the
    // requests and not at any drawing.
    struct Source final : ui::ImageSource {
        QStringList asked;
        QCoro::Task<QImage> image(QString reference, int width) override
        {
            asked << QStringLiteral("%1 at %2").arg(reference).arg(width);
            co_return QImage();
        }
    } source;
    // The source must be set before the field exists, because the photos are requested while it is
    // being built. It is a local object, so the global pointer is cleared again before the test
    // ends.
    ui::setImageSource(&source);
    ImagesField field({"/storage/a.jpg", "/storage/b.jpg"}, {}, {}, std::nullopt, &window);
    ui::setImageSource(nullptr);
    EXPECT_EQ(source.asked, (QStringList{"/storage/a.jpg at 200", "/storage/b.jpg at 200"}));
}

TEST_F(FormsTest, PickingSkipsFilesThatAreTooLarge)
{
    QTemporaryDir dir;
    const QString small = dir.filePath("small.png");
    const QString large = dir.filePath("large.png");
    {
        QFile f(small);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pngBytes());
        QFile g(large);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest file that must be refused.
        g.write(QByteArray(files::kMaxImageBytes + 1, 'x'));
    }
    // Stands in for the platform's dialog and also checks the request itself: the four image
    // types, with several files allowed.
    forms::setFilePicker([&](QWidget*, QStringList ext, bool multiple) -> QCoro::Task<std::optional<QList<files::PickedFile>>> {
        EXPECT_EQ(ext, (QStringList{"jpg", "jpeg", "png", "gif"}));
        EXPECT_TRUE(multiple);
        co_return QList<files::PickedFile>{{small, "small.png", std::nullopt}, {large, "large.png", std::nullopt}};
    });
    QList<UploadFile> got;
    ImagesField field({}, {}, [&](QList<UploadFile> f) { got = f; }, std::nullopt, &window);
    field.show();
    field.pick();
    EXPECT_TRUE(test::waitUntil([&] { return !got.isEmpty(); }));
    // The large file is left out without costing the user the good one, and the error message
    // tells that something was skipped.
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].name, QStringLiteral("small.png"));
    EXPECT_EQ(host->currentText(), QStringLiteral("Text of err_file_too_large"));
    EXPECT_TRUE(host->currentIsError());
}

TEST_F(FormsTest, APickThatCannotBeReadChangesNothingAndSaysSo)
{
    forms::setFilePicker([](QWidget*, QStringList, bool) -> QCoro::Task<std::optional<QList<files::PickedFile>>> {
        // The path does not exist, so the pick succeeds and the failure comes later, when the file
        // is read.
        co_return QList<files::PickedFile>{{"/nonexistent/dir/photo.png", "photo.png", 10}};
    });
    bool called = false;
    ImagesField field({}, {}, [&](QList<UploadFile>) { called = true; }, std::nullopt, &window);
    field.pick();
    EXPECT_TRUE(test::waitUntil([&] { return host->isShowing(); }));
    // Checked after the message is up, when the pick has run its course. A call with an empty list
    // would have wiped the files the owner already had.
    EXPECT_FALSE(called);
    EXPECT_TRUE(host->currentIsError());
}

TEST_F(FormsTest, PickingNothingGivesNone)
{
    forms::setFilePicker([](QWidget*, QStringList, bool) -> QCoro::Task<std::optional<QList<files::PickedFile>>> {
        co_return std::nullopt;
    });
    // A cancelled dialog comes through as no value at all, which differs from an empty list of
    // files.
    EXPECT_EQ(test::await(forms::pickImages(&window, false)), std::nullopt);
}

// --- text setting ------------------------------------------------------------------------

struct SaveLog {
    QStringList texts;
    // Saves still waiting for their answer, in the order they began. Completing a stored copy
    // resumes the coroutine that awaits the original, so copies share one state.
    std::vector<ui::Completion<bool>> answers;
    // When true, a save ends at once with the result below; when false, it stays open until the
    // test completes its answer.
    bool autoAnswer = true;
    bool result = true;

    // The returned function holds a pointer to this log, so the log has to outlive the field,
    // including a save started by the field's destructor. Tests declare it before the field for
    // that reason.
    TextSetting::SaveFn fn()
    {
        return [this](QString text) -> QCoro::Task<bool> {
            // Written down when the save begins, before any answer, so the number of texts is the
            // number of saves started and not of those finished.
            texts << text;
            if (autoAnswer)
                co_return result;
            ui::Completion<bool> answer;
            answers.push_back(answer);
            co_return co_await answer;
        };
    }
};

// A field with an address prefix ("https://t.me/") in a right-to-left
// window keeps the prefix and the text in one left-to-right line, the text
// going on after the prefix.
TEST_F(FormsTest, APrefixedTextSettingReadsLeftToRightAfterItsPrefix)
{
    SaveLog log;
    // The direction is turned before the field is created, so the field is built inside a
    // right-to-left window.
    window.setLayoutDirection(Qt::RightToLeft);
    TextSetting field("Telegram", "seaside", log.fn(), {.prefix = QStringLiteral("https://t.me/")}, &window);
    field.resize(420, field.sizeHint().height());
    field.show();
    test::drainPosted();
    auto* line = qobject_cast<QLineEdit*>(field.editor());
    ASSERT_NE(line, nullptr);
    QLabel* prefix = nullptr;
    for (QLabel* label : line->findChildren<QLabel*>())
        if (label->text() == QLatin1String("https://t.me/"))
            prefix = label;
    ASSERT_NE(prefix, nullptr);
    // With the cursor at position 0 its rectangle marks where the text begins, which must be to
    // the right of the prefix. The prefix itself must lie in the left half despite the window's
    // direction.
    line->setCursorPosition(0);
    EXPECT_LT(prefix->geometry().left(), line->width() / 2);
    EXPECT_GE(line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(), prefix->geometry().right());
    window.setLayoutDirection(Qt::LeftToRight);
}

TEST_F(FormsTest, TextSettingSavesOnce900MsAfterTheLastKey)
{
    platform::ScopedFakeClock clock;
    SaveLog log;
    TextSetting field("Hotel name", "Grand", log.fn(), {}, &window);
    field.show();
    // The four edits cover two seconds, well over 900 ms, yet nothing is saved because each edit
    // starts the wait again. The 400 ms that follow bring the time since the last edit to exactly
    // 900.
    for (const char* t : {"Grand ", "Grand P", "Grand Pa", "Grand Pal"}) {
        field.setText(QString::fromLatin1(t));
        clock.clock.advance(500);
    }
    EXPECT_TRUE(log.texts.isEmpty());
    clock.clock.advance(400);
    EXPECT_TRUE(test::waitUntil([&] { return log.texts.size() == 1; }));
    EXPECT_EQ(log.texts, QStringList{"Grand Pal"});
    EXPECT_TRUE(test::waitUntil([&] { return field.isSaved(); }));
    // The saved mark is temporary and goes once its time is up, without another edit.
    clock.clock.advance(TextSetting::kTickMs);
    EXPECT_FALSE(field.isSaved());
    // The same text again is not saved again.
    field.saveNow();
    test::drainPosted();
    EXPECT_EQ(log.texts.size(), 1);
}

TEST_F(FormsTest, TextSettingSavesWhenLeftAndWhenItGoesAway)
{
    // The fake clock is never advanced here, so the 900 ms wait cannot run out. Both saves must
    // come from leaving the field.
    platform::ScopedFakeClock clock;
    SaveLog log;
    auto* field = new TextSetting("Wi-Fi", "guest", log.fn(), {}, &window);
    auto* other = new QLineEdit(&window);
    field->show();
    other->show();
    field->editor()->setFocus();
    field->setText("guest5");
    // Sent straight to the editor, so the test does not depend on the platform really moving the
    // focus.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(field->editor(), &out);
    EXPECT_TRUE(test::waitUntil([&] { return log.texts.size() == 1; }));
    field->setText("guest55");
    delete field; // leaving the page with unsaved text saves it
    EXPECT_TRUE(test::waitUntil([&] { return log.texts.size() == 2; }));
    EXPECT_EQ(log.texts.last(), QStringLiteral("guest55"));
}

TEST_F(FormsTest, TextSettingRunsOneSaveAtATimeAndEndsWithTheTextOnScreen)
{
    platform::ScopedFakeClock clock;
    SaveLog log;
    // Answers are held back, which keeps the first save open while the text changes twice more.
    log.autoAnswer = false;
    TextSetting field("Greeting", "", log.fn(), {}, &window);
    field.setText("Hello");
    field.saveNow();
    ASSERT_EQ(log.texts.size(), 1);
    field.setText("Hello there");
    field.saveNow();
    field.setText("Hello there!");
    field.saveNow();
    EXPECT_EQ(log.texts.size(), 1); // the second waits for the first
    // Ending the first save releases the waiting one. "Hello there" was overtaken while it waited
    // and is not sent, so the text stored last is the one on screen.
    log.answers[0].complete(true);
    EXPECT_TRUE(test::waitUntil([&] { return log.texts.size() == 2; }));
    EXPECT_EQ(log.texts.last(), QStringLiteral("Hello there!")); // only the newest
    log.answers[1].complete(true);
    EXPECT_TRUE(test::waitUntil([&] { return field.isSaved(); }));
}

TEST_F(FormsTest, TextSettingTriesAgainAfterAFailedSaveEvenOfAnEmptyText)
{
    SaveLog log;
    log.result = false;
    TextSetting field("Note", "old", log.fn(), {}, &window);
    field.setText("");
    field.saveNow();
    // Waits for the save to end and not just to begin. A second call during a running save would
    // be queued, and the test would no longer show a retry.
    EXPECT_TRUE(test::waitUntil([&] { return log.texts.size() == 1 && !field.isSaving(); }));
    EXPECT_FALSE(field.isSaved());
    field.saveNow(); // the same (empty) text: tried again because it failed
    EXPECT_TRUE(test::waitUntil([&] { return log.texts.size() == 2; }));
    EXPECT_EQ(log.texts, (QStringList{"", ""}));
}

TEST_F(FormsTest, TextSettingReportsAFailedSaveOnLeaving)
{
    SaveLog log;
    log.result = false;
    auto* field = new TextSetting("Note", "old", log.fn(), {}, &window);
    field->setText("new");
    // The field is gone by the time the failure is known, so the message has to come through the
    // window's host rather than the field.
    delete field;
    EXPECT_TRUE(test::waitUntil([&] { return host->isShowing(); }));
    EXPECT_TRUE(host->currentIsError());
}

TEST_F(FormsTest, TextSettingNumberKeyboardTakesDigitsOnlyAndStopsAtTheLimit)
{
    SaveLog log;
    // The limit is three. Of "1a2b34" the letters are dropped as they are typed, leaving 1, 2, 3
    // and 4, and the fourth digit no longer fits. Refused letters do not use up room.
    TextSetting field("Floor", "", log.fn(), {std::nullopt, {}, 1, 3, TextSetting::Keyboard::Number}, &window);
    field.show();
    field.editor()->setFocus();
    QTest::keyClicks(field.editor(), "1a2b34");
    EXPECT_EQ(field.text(), QStringLiteral("123"));
}

// --- discard guard -------------------------------------------------------------------------

TEST_F(FormsTest, DiscardGuardLetsACleanPageGoAndAsksForADirtyOne)
{
    ui::Navigator nav(new QLabel("list"), &window);
    nav.resize(window.size());
    nav.show();
    auto* page = new ui::Page();
    auto* name = new QLineEdit("Room 101", page);
    // The guard compares snapshots from this function, not a record of edits, so typing a
    // character and deleting it again leaves the page clean. The name is filled in before the
    // guard is made, so it belongs to the starting state.
    auto* guard = new DiscardGuard(page, [name] { return models::Json{{"name", name->text().toStdString()}}; });
    QCoro::Task<QVariant> result = nav.push(page);

    name->setText("Room 1012");
    name->setText("Room 101"); // typed and deleted again
    EXPECT_TRUE(guard->isClean());
    name->setText("Room 102");
    // False means that the page has not left; the question is now open and its answer decides.
    EXPECT_FALSE(nav.back());
    ASSERT_EQ(ui::ModalFrame::openOn(&window).size(), 1u);
    EXPECT_FALSE(nav.back()); // one question at a time
    EXPECT_EQ(ui::ModalFrame::openOn(&window).size(), 1u);
    window.findChild<QPushButton*>("confirmCancel")->click();
    // The next back() must come after the question is finished, or it would be turned away like
    // the second call above.
    EXPECT_TRUE(test::waitUntil([&] { return !guard->isAsking(); }));
    EXPECT_EQ(nav.top(), page);

    EXPECT_FALSE(nav.back());
    window.findChild<QPushButton*>("confirmOk")->click();
    // An invalid QVariant is how the caller of push() sees that the page was discarded and not
    // saved.
    EXPECT_FALSE(test::await(std::move(result)).isValid()); // closed without a result
    EXPECT_EQ(nav.top(), nullptr);
}

TEST_F(FormsTest, DiscardGuardNeverHoldsASave)
{
    ui::Navigator nav(new QLabel("list"), &window);
    auto* page = new ui::Page();
    auto* name = new QLineEdit("a", page);
    auto* guard = new DiscardGuard(page, [name] { return models::Json(name->text().toStdString()); });
    QCoro::Task<QVariant> result = nav.push(page);
    name->setText("b");
    EXPECT_FALSE(guard->isClean());
    // Finishing with a result goes past the guard even though the page is dirty. Otherwise the
    // user would be asked about discarding the very text being saved.
    page->finish(true);
    EXPECT_EQ(test::await(std::move(result)), QVariant(true));
    EXPECT_TRUE(ui::ModalFrame::openOn(&window).empty());
}

TEST_F(FormsTest, OwnedControllersHoldTheDialogsTexts)
{
    // A QPointer turns null when its object is deleted, which is how the last line can tell that
    // the controllers go with their owner.
    QPointer<TextController> kept;
    // The builder receives the controllers in the order of the starting texts. The second is never
    // bound to a widget and must still keep its "120".
    auto* owner = new OwnedControllers({"Deluxe", "120"}, [&](QWidget* context, const QList<TextController*>& cs) {
        auto* box = new QWidget(context);
        auto* col = new QVBoxLayout(box);
        auto* name = new QLineEdit(box);
        name->setObjectName("name");
        cs[0]->bind(name);
        col->addWidget(name);
        kept = cs[1];
        return box;
    });
    auto* name = owner->findChild<QLineEdit*>("name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Deluxe"));
    name->setText("Suite");
    EXPECT_EQ(owner->texts(), (QStringList{"Suite", "120"}));
    // The binding works both ways: typing reached the controller above, and a text set on the
    // controller now reaches the line edit.
    owner->controllers()[0]->setText("Deluxe");
    EXPECT_EQ(name->text(), QStringLiteral("Deluxe"));
    delete owner;
    EXPECT_TRUE(kept.isNull());
}

} // namespace
