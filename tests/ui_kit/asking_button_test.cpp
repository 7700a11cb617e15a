// The kit's controls that ask their owner, worked through their accessible
// action as a screen reader works them (the AT-SPI action on Linux, UI
// Automation's Toggle or Invoke on Windows): the action is the click, so the
// owner is asked and the control moves only when its owner says so; and
// what assistive technology is told they are.
#include "kit_test_util.h"

#include "test_support.h"
#include "ui/widgets/bottom_sheet.h"
#include "ui/widgets/control_faces.h"
#include "ui/widgets/emoji_picker.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/popup_button.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/tappable_row.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Works the kit's controls and Qt's own buttons through their accessible interfaces and checks
// that an action does at once what a click does. An action goes in through doAction, or through
// takeAccessibleAction where it must also be offered; the control then signals its owner, and the
// test compares that signal with a state that should move only where the owner or Qt's own click
// moves it. Controls live in the fixture's window, which has to be shown first, because a control
// not on show offers no action. The later tests are tables that run one set of checks over many
// kinds of control.
QAccessibleInterface* faceOf(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

// Taken from Qt's own constants, which are not translated, so they compare equal to an interface's
// action names in any language.
const QString kToggle = QAccessibleActionInterface::toggleAction();
const QString kPress = QAccessibleActionInterface::pressAction();
const QString kSetFocus = QAccessibleActionInterface::setFocusAction();

// Each test gets a fresh fixture, and so a fresh window; controls made as its children are deleted
// with it unless a test deletes them sooner.
class AskingAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kittest::loadTestCatalog();
        window.resize(400, 300);
        // The constructor installs the layout on the window, which then owns it; tests reach it
        // through window.layout().
        new QVBoxLayout(&window);
    }
    // Call it after adding controls: the events processed here let the layout give them an area,
    // and a control without one reads as not on show. Calling it again on a window already shown
    // lays out what was added since.
    void show()
    {
        window.show();
        QCoreApplication::processEvents();
    }

    QWidget window;
};

// A switch's request and its state are separate: asked carries the state wanted, while isOn()
// changes through setOn(). With the switch off, one Toggle gives asked(true) and isOn() stays
// false.
TEST_F(AskingAccessTest, ASwitchsToggleAsksAsAClickDoesAndMovesNothing)
{
    auto* sw = new ui::Switch(&window);
    sw->setTip(QStringLiteral("Sound"));
    window.layout()->addWidget(sw);
    show();
    EXPECT_TRUE(test::readsAsSwitch(sw, QStringLiteral("Sound"), false));

    QSignalSpy asked(sw, &ui::Switch::asked);
    // Not cleared between rounds, so the check after the loop covers setOn(true) as well: a move
    // made by the owner must not emit toggled either.
    QSignalSpy toggled(sw, &QAbstractButton::toggled);
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        sw->setOn(on);
        EXPECT_TRUE(test::readsAsSwitch(sw, QStringLiteral("Sound"), on));
        // Each round counts its own request; without this the second would see two.
        asked.clear();
        ASSERT_TRUE(test::takeAccessibleAction(sw));
        ASSERT_EQ(asked.size(), 1) << "the screen reader's toggle asks the owner";
        EXPECT_EQ(asked[0][0].toBool(), !on);
        EXPECT_EQ(sw->isOn(), on) << "and moves nothing before the owner answers";
        EXPECT_TRUE(test::readsAsSwitch(sw, QStringLiteral("Sound"), on));
    }
    EXPECT_TRUE(toggled.isEmpty());

    // Switched off by its owner: no action to take, and one sent anyway asks nothing.
    sw->setEnabled(false);
    EXPECT_FALSE(test::accessibleActions(sw).contains(kToggle));
    asked.clear();
    // Sent straight to the interface, since takeAccessibleAction fails on an action that is not
    // offered and would never reach the switch.
    faceOf(sw)->actionInterface()->doAction(kToggle);
    EXPECT_TRUE(asked.isEmpty());
}

// An item that selects (a tab chip, a section, a theme's tile) is chosen by
// every door a row is opened by: the pointer, Return, Enter, Space, Press.
TEST_F(AskingAccessTest, AnItemThatSelectsIsChosenFromEveryDoor)
{
    int taps = 0;
    auto* chip = new TabChip(TabChipData{QStringLiteral("All"), false, [&] { ++taps; }, std::nullopt}, &window);
    window.layout()->addWidget(chip);
    show();
    for (const test::Door& door : test::everyDoor()) {
        SCOPED_TRACE(door.name);
        // Counted from the value before each door, so a door that taps twice fails as surely as
        // one that does nothing, and does not upset the doors after it.
        const int before = taps;
        chip->setFocus();
        door.take(chip);
        EXPECT_EQ(taps, before + 1);
        EXPECT_FALSE(chip->isChecked()) << "its owner says what is chosen";
    }
}

TEST_F(AskingAccessTest, ATabChipIsAButtonWithItsSelectedStateAndItsPressTaps)
{
    int taps = 0;
    // The count becomes part of the accessible name: "Open" with 4 reads as "Open 4", while a chip
    // with no count reads as its text alone.
    auto* open = new TabChip(TabChipData{QStringLiteral("Open"), true, [&] { ++taps; }, 4}, &window);
    auto* all = new TabChip(TabChipData{QStringLiteral("All"), false, [&] { ++taps; }, std::nullopt}, &window);
    window.layout()->addWidget(open);
    window.layout()->addWidget(all);
    show();
    EXPECT_TRUE(test::readsAsChoice(open, QStringLiteral("Open 4"), true));
    EXPECT_TRUE(test::readsAsChoice(all, QStringLiteral("All"), false));

    // Pressed, and toggled if a platform says so: each taps, and neither
    // chip changes before its owner hands it new data.
    for (const QString& action : {kPress, kToggle}) {
        SCOPED_TRACE(action.toStdString());
        const int before = taps;
        // A chip offers Press and not Toggle, so both are sent directly. The chip already selected
        // has to tap as well, which makes two taps a round.
        faceOf(all)->actionInterface()->doAction(action);
        faceOf(open)->actionInterface()->doAction(action);
        EXPECT_EQ(taps, before + 2);
        EXPECT_FALSE(all->isChecked());
        EXPECT_TRUE(open->isChecked());
    }
    // Plays the owner's answer: a copy of the chip's data with the selection changed is handed
    // back, and only then does the chip read as selected.
    TabChipData now = all->data();
    now.selected = true;
    all->setData(now);
    EXPECT_TRUE(test::readsAsChoice(all, QStringLiteral("All"), true));
}

// Opens a new sheet for each action, takes the row's default action and reads the answer before
// the event loop runs again, so an answer that came later would fail.
TEST_F(AskingAccessTest, ASheetsSwitchRowAnswersItsCodeAndShowsWhatTheCallerHolds)
{
    show();
    // The first action fills in more fields than the second, and its row is expected to read as a
    // switch that is on; the second is expected to read as a plain button.
    const QList<ui::SheetAction> actions = {
        {QStringLiteral("shown"), QStringLiteral("Shown to guests"), QStringLiteral("visibility"), false, false, {},
         true},
        {QStringLiteral("edit"), QStringLiteral("Edit"), QStringLiteral("edit")},
    };
    struct Case {
        const char* code;
        std::function<::testing::AssertionResult(QWidget*)> reads;
    };
    const Case cases[] = {
        {"shown", [](QWidget* row) { return test::readsAsSwitch(row, QStringLiteral("Shown to guests"), true); }},
        {"edit",
         [](QWidget* row) {
             if (QAccessible::queryAccessibleInterface(row)->role() != QAccessible::Button)
                 return ::testing::AssertionFailure() << "no button";
             // The whole list is compared, so a Toggle offered besides, or Press not coming first,
             // fails.
             return ::testing::AssertionResult(test::accessibleActions(row) == QStringList{kPress, kSetFocus});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ui::ModalFrame* frame = ui::openActionSheet(&window, actions, QStringLiteral("Breakfast button"));
        // Taken before the action, because answering closes the sheet and the result has to be
        // readable without going through the frame.
        const ui::Completion<QVariant> result = frame->result();
        // A QPointer turns null if the row is deleted, so the assertion after the action guards
        // the last read of isChecked().
        QPointer<QAbstractButton> row =
            frame->findChild<QAbstractButton*>(QStringLiteral("sheetAction_") + QString::fromLatin1(c.code));
        ASSERT_TRUE(row);
        EXPECT_TRUE(c.reads(row));
        // One control: the switch drawn inside the row is no second one.
        EXPECT_EQ(faceOf(row)->childCount(), 0);
        const bool checked = row->isChecked();
        ASSERT_TRUE(test::takeAccessibleAction(row));
        ASSERT_TRUE(result.isDone()) << "the action answers as a click does";
        EXPECT_EQ(result.value()->toString(), QString::fromLatin1(c.code));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->isChecked(), checked) << "the caller flips what it shows";
        // The sheet may take a while to close; the next round must start with no modal open on the
        // window.
        ASSERT_TRUE(test::waitUntil([&] { return ui::ModalFrame::openOn(&window).empty(); }));
    }
}

// A button that a list rebinds in place presses at once, whatever it
// holds; of what it holds, a screen reader finds its own controls (a row's
// switch) when the button keeps them, and nothing when all it holds is its
// picture.
TEST_F(AskingAccessTest, AButtonThatPressesThroughItsClicksKeepsOnlyTheControlsItIsToldToKeep)
{
    for (const ui::Inside inside : {ui::Inside::Picture, ui::Inside::Controls}) {
        const bool keeps = inside == ui::Inside::Controls;
        SCOPED_TRACE(keeps ? "controls" : "picture");
        auto* row = new QPushButton(&window);
        row->setAccessibleName(QStringLiteral("Airport transfer"));
        auto* line = new QHBoxLayout(row);
        line->addWidget(new QLabel(QStringLiteral("Airport transfer"), row));
        auto* sw = new ui::Switch(row);
        sw->setTip(QStringLiteral("Shown to guests"));
        line->addWidget(sw);
        ui::pressesThroughClicks(row, inside);
        window.layout()->addWidget(row);
        show();

        // Its label is its picture either way.
        EXPECT_TRUE(test::readsAsButton(row, QStringLiteral("Airport transfer"), keeps ? QList<QWidget*>{sw}
                                                                                      : QList<QWidget*>{}));
        // Asked for directly, the switch reads the same in both modes. What differs is whether a
        // screen reader comes upon it from the row.
        EXPECT_TRUE(test::readsAsSwitch(sw, QStringLiteral("Shown to guests"), false));

        QSignalSpy clicked(row, &QAbstractButton::clicked);
        QSignalSpy asked(sw, &ui::Switch::asked);
        // No event loop runs between the Press and the count, so a click put off by a timer would
        // count as 0.
        ASSERT_TRUE(test::takeAccessibleAction(row, kPress));
        EXPECT_EQ(clicked.size(), 1) << "clicked by the Press itself";
        ASSERT_TRUE(test::takeAccessibleAction(sw, kToggle));
        EXPECT_EQ(asked.size(), 1) << "the switch still asks";
        // The spy still holds the row's own click from the Press; a switch whose Toggle leaked to
        // the row would make it 2.
        EXPECT_EQ(clicked.size(), 1) << "and is no press on the row";
        // Takes the label and the switch along, so the next mode starts with an empty layout.
        delete row;
    }
}

TEST_F(AskingAccessTest, AnEmojiTabSelectsItsCategoryFromAScreenReaderAsFromAClick)
{
    auto* picker = new EmojiPicker([](const QString&) {}, &window);
    window.layout()->addWidget(picker);
    show();
    ASSERT_EQ(picker->tab(), 0);
    // Kept to prove at the end that the cells follow the tab, and not just the tab's number:
    // returning to tab 0 must bring back the same first cell.
    const QString firstFace = picker->cells().value(0)->text();
    // Pressed, and toggled if a platform says so; and taken again on the tab
    // on show, which stays the one shown.
    const struct {
        int tab;
        QString action;
    } steps[] = {{1, kPress}, {2, kToggle}, {2, kPress}, {0, kPress}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.action.toStdString() + " on tab " + std::to_string(step.tab));
        faceOf(picker->tabButton(step.tab))->actionInterface()->doAction(step.action);
        EXPECT_EQ(picker->tab(), step.tab) << "the picker shows the tab taken";
        // All three tabs are read after each step, so the old tab must lose its selected state as
        // the new one gains it. On tab 2 the expected states are false, false, true.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(test::readsAsChoice(picker->tabButton(i), picker->tabButton(i)->toolTip(), i == step.tab))
                << "tab " << i;
    }
    EXPECT_EQ(picker->cells().value(0)->text(), firstFace) << "back on the faces";
}

// A row of the kit with a name, for the checks of what is not on show.
class ProbeRow final : public ui::TappableRow {
public:
    explicit ProbeRow(QWidget* parent) : ui::TappableRow(parent) { setAccessibleName(QStringLiteral("Row")); }
};

// Crosses nine kinds of control with six situations, 54 combinations, each on a holder of its own.
// In each one the action must be offered, act and leave the control reading as available, or do
// none of these.
TEST_F(AskingAccessTest, AKitControlThatIsNotShownOrIsDisabledActsFromNoDoorAndReadsSo)
{
    show();
    // put() changes a control that is already on show; shown and enabled tell what it should read
    // as afterwards. Both must hold for the action to act.
    struct Case {
        const char* name;
        std::function<void(QWidget& holder, QWidget& c)> put;
        bool shown;
        bool enabled = true;
    };
    const Case cases[] = {
        {"on show", [](QWidget&, QWidget&) {}, true},
        {"hidden", [](QWidget&, QWidget& c) { c.hide(); }, false},
        {"hidden with what holds it", [](QWidget& holder, QWidget&) { holder.hide(); }, false},
        {"no area", [](QWidget&, QWidget& c) { c.setGeometry(0, 0, 0, 0); }, false},
        {"held by something without an area", [](QWidget& holder, QWidget&) { holder.resize(200, 0); }, false},
        {"held by something disabled, as behind a dialog", [](QWidget& holder, QWidget&) { holder.setEnabled(false); },
         true, false},
    };
    // A control of each kind of face the kit gives, and whether the action
    // acted (a button's click, a drop-down's list shown).
    struct Made {
        QWidget* control;
        // Call it once, right after the action: the drop-down's version closes the list it has
        // just found open.
        std::function<bool()> acted;
    };
    struct Kind {
        const char* name;
        std::function<Made(QWidget*)> make;
        QString action;
    };
    const auto clicks = [](QAbstractButton* b) {
        // A std::function needs a callable that can be copied, and a QSignalSpy cannot be, so the
        // lambda shares ownership of the spy and keeps it alive as long as the Made.
        auto spy = std::make_shared<QSignalSpy>(b, &QAbstractButton::clicked);
        return Made{b, [spy] { return spy->count() > 0; }};
    };
    const Kind kinds[] = {
        {"row", [&](QWidget* p) { return clicks(new ProbeRow(p)); }, kPress},
        {"switch", [&](QWidget* p) {
             auto* sw = new ui::Switch(p);
             sw->setTip(QStringLiteral("Sound"));
             // The switch counts by clicked like the other buttons: its own state does not move on
             // a Toggle, so it could not show whether the action acted.
             return clicks(sw);
         }, kToggle},
        {"button that presses through its clicks", [&](QWidget* p) {
             auto* b = new QPushButton(QStringLiteral("Done"), p);
             ui::pressesThroughClicks(b);
             return clicks(b);
         }, kPress},
        {"button that opens a pop-up", [&](QWidget* p) {
             auto* b = new QPushButton(QStringLiteral("Filter"), p);
             ui::opensPopup(b);
             return clicks(b);
         }, kPress},
        {"drop-down", [](QWidget* p) {
             auto* combo = new QComboBox(p);
             combo->addItems({QStringLiteral("English"), QStringLiteral("Deutsch")});
             combo->setAccessibleName(QStringLiteral("Language"));
             return Made{combo, [combo] {
                             const bool open = combo->view()->isVisible();
                             // Closed after reading, so that no open list is carried into the next
                             // combination.
                             combo->hidePopup();
                             return open;
                         }};
         }, QAccessibleActionInterface::showMenuAction()},
        // Qt's own, with the face the program gives them.
        {"Qt's push button", [&](QWidget* p) {
             return clicks(new QPushButton(QStringLiteral("Later"), p));
         }, kPress},
        {"Qt's tool button", [&](QWidget* p) {
             auto* b = new QToolButton(p);
             b->setText(QStringLiteral("Retry"));
             return clicks(b);
         }, kPress},
        {"Qt's check box", [&](QWidget* p) {
             return clicks(new QCheckBox(QStringLiteral("Remember me"), p));
         }, kToggle},
        {"Qt's radio button", [&](QWidget* p) {
             return clicks(new QRadioButton(QStringLiteral("Monthly"), p));
         }, kToggle},
    };
    for (const Kind& k : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.name) + ", " + c.name);
            auto* holder = new QWidget(&window);
            holder->setGeometry(10, 10, 200, 80);
            const Made made = k.make(holder);
            made.control->setGeometry(0, 0, 160, 40);
            // Shown before put() runs: the other way round, this show() would undo the case that
            // hides the holder. The geometry is set earlier for the same reason, as two cases take
            // the area away.
            holder->show();
            c.put(*holder, *made.control);
            const bool acts = c.shown && c.enabled;
            EXPECT_EQ(test::accessibleActions(made.control).contains(k.action), acts);
            // Sent whether or not it is offered, because assistive technology can send an action
            // the control does not list; out of sight or disabled, it must do nothing.
            QAccessible::queryAccessibleInterface(made.control)->actionInterface()->doAction(k.action);
            EXPECT_EQ(made.acted(), acts);
            const QAccessible::State s = faceOf(made.control)->state();
            // Either flag will do, since a control can be out of sight by being hidden or by
            // having no area.
            EXPECT_EQ(s.invisible || s.offscreen, !c.shown);
            // Expected for controls out of sight too, not just for disabled ones: a hidden button
            // whose own isEnabled() is true still has to read as disabled.
            EXPECT_EQ(bool(s.disabled), !acts) << "unavailable where it does not act";
            delete holder;
        }
    }
}

// Qt's own buttons read as Qt reads them, and a screen reader's action is
// their click, there and then: Qt's face clicks a push button 100 ms after
// the Press, and answers a check box's Toggle with toggle(), which the
// owners that follow clicked never hear.
TEST_F(AskingAccessTest, QtsOwnButtonsReadAsQtReadsThemAndTheirActionIsTheClickAtOnce)
{
    show();
    auto* holder = new QWidget(&window);
    holder->setGeometry(10, 10, 300, 200);
    holder->show();
    struct Case {
        const char* name;
        std::function<QAbstractButton*()> make;
        QAccessible::Role role;
        // The accessible name expected, while name above labels the case in a failure.
        QString name_;
        QString action;
        // The state after one action from unchecked: true for whatever can be checked, false for a
        // plain button, which a click leaves as it was.
        bool checkedAfter;
    };
    const Case cases[] = {
        {"push button", [&] { return new QPushButton(QStringLiteral("&Later"), holder); }, QAccessible::Button,
         QStringLiteral("Later"), kPress, false},
        {"push button named for assistive technology", [&] {
             auto* b = new QPushButton(QStringLiteral("x"), holder);
             // An accessible name set explicitly wins over the button's text, here "x".
             b->setAccessibleName(QStringLiteral("Close the banner"));
             return b;
         }, QAccessible::Button, QStringLiteral("Close the banner"), kPress, false},
        {"tool button", [&] {
             auto* b = new QToolButton(holder);
             b->setText(QStringLiteral("Retry"));
             return b;
         }, QAccessible::Button, QStringLiteral("Retry"), kPress, false},
        {"checkable push button", [&] {
             auto* b = new QPushButton(QStringLiteral("Bold"), holder);
             // Being checkable changes how Qt presents a push button: its role becomes CheckBox
             // and its action Toggle in place of Press.
             b->setCheckable(true);
             return b;
         }, QAccessible::CheckBox, QStringLiteral("Bold"), kToggle, true},
        {"check box", [&] { return new QCheckBox(QStringLiteral("Remember me"), holder); }, QAccessible::CheckBox,
         QStringLiteral("Remember me"), kToggle, true},
        {"radio button", [&] { return new QRadioButton(QStringLiteral("Monthly"), holder); },
         QAccessible::RadioButton, QStringLiteral("Monthly"), kToggle, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAbstractButton* b = c.make();
        b->setGeometry(0, 0, 160, 40);
        b->show();
        QAccessibleInterface* face = faceOf(b);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), c.role);
        EXPECT_EQ(face->text(QAccessible::Name), c.name_);
        EXPECT_EQ(bool(face->state().checkable), b->isCheckable());
        EXPECT_FALSE(face->state().checked);
        EXPECT_TRUE(test::accessibleActions(b).contains(c.action));
        QSignalSpy clicked(b, &QAbstractButton::clicked);
        face->actionInterface()->doAction(c.action);
        EXPECT_EQ(clicked.count(), 1) << "clicked at once";
        EXPECT_EQ(b->isChecked(), c.checkedAfter);
        // Read again through the interface fetched before the action, so the face has to report
        // the button's present state and not the one it had at first.
        EXPECT_EQ(bool(face->state().checked), c.checkedAfter);
        // The interface goes with its button, so face must not be used past this point. The holder
        // is left empty for the next case.
        delete b;
    }
}

} // namespace
