// Dialogs and sheets over a window: what lies beneath an open one acts from
// no door and reads as unavailable; the one on top holds the keyboard focus
// however it was opened, keeps Tab inside and closes first on Escape; a
// frame closes with the page that opened it; and a kit button that is not
// on show acts from no door either.
#include "kit_test_util.h"

#include "test_support.h"
#include "ui/theme.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/bottom_sheet.h"
#include "ui/widgets/common.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/snack_host.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/tappable_row.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kFramesPress = QAccessibleActionInterface::pressAction();
const QString kFramesToggle = QAccessibleActionInterface::toggleAction();

// Animations on, as in the program: a frame that closes fades out over
// 120 ms while the next one opens.
struct FramesAnimated {
    FramesAnimated() { theme::setAnimationsEnabled(true); }
    ~FramesAnimated() { theme::setAnimationsEnabled(false); }
};

QAccessible::State stateOf(QWidget* w) { return QAccessible::queryAccessibleInterface(w)->state(); }

bool holdsFocus(const QWidget* frame)
{
    const QWidget* focus = QApplication::focusWidget();
    return frame && focus && (focus == frame || frame->isAncestorOf(focus));
}

// Two buttons in a dialog's content.
QWidget* twoButtons(const char* first, const char* second)
{
    auto* content = new QWidget();
    auto* col = new QVBoxLayout(content);
    auto* a = new QPushButton(QString::fromLatin1(first), content);
    a->setObjectName(QString::fromLatin1(first));
    auto* b = new QPushButton(QString::fromLatin1(second), content);
    b->setObjectName(QString::fromLatin1(second));
    col->addWidget(a);
    col->addWidget(b);
    return content;
}

// A kit row that counts its clicks.
class CountingRow final : public ui::TappableRow {
public:
    explicit CountingRow(QWidget* parent) : ui::TappableRow(parent)
    {
        setAccessibleName(QStringLiteral("Row"));
        setMinimumHeight(40);
    }
};

using FramesTest = kittest::WindowTest;

// --- beneath an open frame ------------------------------------------------------

TEST_F(FramesTest, NothingBeneathAnOpenDialogActsFromAnyDoorAndItReadsAsUnavailable)
{
    auto* page = new QWidget(&window);
    page->setGeometry(window.rect());
    auto* col = new QVBoxLayout(page);
    auto* save = new QPushButton(QStringLiteral("Save"), page);
    auto* field = new QLineEdit(page);
    field->setAccessibleName(QStringLiteral("Name"));
    auto* check = new QCheckBox(QStringLiteral("Breakfast"), page);
    auto* sw = new ui::Switch(page);
    sw->setTip(QStringLiteral("Sound"));
    auto* row = new CountingRow(page);
    auto* locked = new QPushButton(QStringLiteral("Locked"), page);
    locked->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{save, field, check, sw, row, locked})
        col->addWidget(w);
    auto* search = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), page);
    search->setContext(Qt::WidgetWithChildrenShortcut);
    ui::SnackHost* snacks = ui::SnackHost::install(&window);
    page->show();
    field->setFocus();
    test::drainPosted();

    QSignalSpy saves(save, &QAbstractButton::pressed);
    QSignalSpy rowClicks(row, &QAbstractButton::clicked);
    QSignalSpy asked(sw, &ui::Switch::asked);
    QSignalSpy searches(search, &QShortcut::activated);
    snacks->show(QStringLiteral("Saved"), false);
    QWidget* snack = window.findChild<QWidget*>(QStringLiteral("snackBar"));
    ASSERT_NE(snack, nullptr);

    QPointer<ui::ModalFrame> dialog =
        ui::ModalFrame::open(field, twoButtons("A", "B"), ui::ModalFrame::Kind::Dialog, 300);
    ASSERT_TRUE(holdsFocus(dialog)) << "the dialog takes the focus from the field";

    // A screen reader finds every control beneath unavailable, and its
    // actions refused: Qt's own controls and the kit's alike.
    for (QWidget* w : std::initializer_list<QWidget*>{save, field, check, sw, row}) {
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_TRUE(stateOf(w).disabled);
        EXPECT_FALSE(test::accessibleActions(w).contains(kFramesPress));
        EXPECT_FALSE(test::accessibleActions(w).contains(kFramesToggle));
    }
    QAccessible::queryAccessibleInterface(save)->actionInterface()->doAction(kFramesPress);
    QAccessible::queryAccessibleInterface(check)->actionInterface()->doAction(kFramesToggle);
    QAccessible::queryAccessibleInterface(sw)->actionInterface()->doAction(kFramesToggle);
    QAccessible::queryAccessibleInterface(row)->actionInterface()->doAction(kFramesPress);
    EXPECT_EQ(saves.count(), 0) << "a press would have pressed it at once";
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(asked.count(), 0);
    EXPECT_EQ(rowClicks.count(), 0);
    // What floats over everything (the snack bar) is no part of the page.
    EXPECT_FALSE(ui::ModalFrame::covers(snack));

    // Keys: the page's shortcut is out of reach, and Tab walks the dialog only.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(searches.count(), 0);
    QStringList walked;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), i < 2 ? Qt::Key_Tab : Qt::Key_Backtab);
        ASSERT_TRUE(holdsFocus(dialog)) << "Tab " << i;
        walked << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(walked, (QStringList{"B", "A", "B", "A"}));

    // The pointer: a click where the button shows lands on the scrim.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, save->mapTo(&window, save->rect().center()));
    EXPECT_EQ(saves.count(), 0);
    EXPECT_TRUE(dialog.isNull() || dialog->isFinished()) << "the scrim dismissed the dialog";

    // Closed, everything beneath is available again, but for what its owner
    // had disabled; the focus is back on the field.
    for (QWidget* w : std::initializer_list<QWidget*>{save, field, check, sw, row}) {
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_FALSE(stateOf(w).disabled);
    }
    EXPECT_FALSE(locked->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), field);
    QAccessible::queryAccessibleInterface(row)->actionInterface()->doAction(kFramesPress);
    EXPECT_EQ(rowClicks.count(), 1);
}

TEST_F(FramesTest, OnlyTheTopmostFrameActsAndEscapeClosesItFirst)
{
    auto* root = new QLabel(QStringLiteral("root"));
    auto* nav = new ui::Navigator(root, &window);
    nav->setGeometry(window.rect());
    nav->show();
    auto* page = new ui::Page();
    auto* pageCol = new QVBoxLayout(page);
    auto* edit = new QPushButton(QStringLiteral("Edit"), page);
    pageCol->addWidget(edit);
    nav->open(page);
    edit->setFocus();
    test::drainPosted();

    ui::ModalFrame* sheet = ui::openSheet(edit, twoButtons("SheetA", "SheetB"));
    sheet->content()->findChild<QWidget*>(QStringLiteral("SheetB"))->setFocus();
    ui::ModalFrame* dialog = ui::ModalFrame::open(sheet->content(), twoButtons("DialogA", "DialogB"),
                                                  ui::ModalFrame::Kind::Dialog, 300);
    EXPECT_TRUE(holdsFocus(dialog));
    EXPECT_TRUE(stateOf(sheet->content()->findChild<QWidget*>(QStringLiteral("SheetA"))).disabled)
        << "the sheet beneath the dialog";

    // Escape closes the dialog, then the sheet, then leaves the page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isFinished());
    EXPECT_FALSE(sheet->isFinished());
    EXPECT_EQ(QApplication::focusWidget(), sheet->content()->findChild<QWidget*>(QStringLiteral("SheetB")))
        << "back where it was in the sheet";
    EXPECT_FALSE(stateOf(QApplication::focusWidget()).disabled);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(sheet->isFinished());
    EXPECT_EQ(nav->top(), page);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(nav->top(), nullptr);
}

// --- the focus of a dialog opened from a sheet that is closing ----------------------

TEST_F(FramesTest, AConfirmationOpenedFromASheetTakesTheFocusFromEveryDoor)
{
    FramesAnimated animations;
    auto* page = new QWidget(&window);
    page->setGeometry(window.rect());
    auto* more = new QPushButton(QStringLiteral("More"), page);
    page->show();
    for (const char* door : {"click", "Space", "Press"}) {
        SCOPED_TRACE(door);
        more->setFocus();
        test::drainPosted();
        // A sheet whose row asks to confirm, as a list's row sheet does.
        auto ask = [](QWidget* context) -> QCoro::Task<bool> {
            const QList<ui::SheetAction> actions = {{QStringLiteral("edit"), QStringLiteral("Edit"), {}},
                                                    {QStringLiteral("del"), QStringLiteral("Delete"), {}, true}};
            const QString title = QStringLiteral("Room 101");
            QCoro::Task<QString> sheet = ui::showActionSheet(context, actions, title);
            const QString code = co_await std::move(sheet);
            if (code != QLatin1String("del"))
                co_return false;
            const QString label = QStringLiteral("Delete");
            const QString question = QStringLiteral("Delete this room?");
            QCoro::Task<bool> confirming = common::confirm(context, label, question);
            const bool sure = co_await std::move(confirming);
            co_return sure;
        };
        QCoro::Task<bool> asked = ask(page);
        QPointer<ui::ModalFrame> sheet = top();
        ASSERT_NE(sheet, nullptr);
        auto* del = sheet->findChild<QAbstractButton*>(QStringLiteral("sheetAction_del"));
        ASSERT_NE(del, nullptr);
        const std::string name(door);
        for (const test::Door& d : test::everyDoor())
            if (name == d.name)
                d.take(del);
        ASSERT_TRUE(test::waitUntil(
            [&] { return top() && top()->content()->objectName() == QLatin1String("confirmDialog"); }));
        ui::ModalFrame* confirm = top();
        // The sheet has faded out and gone meanwhile.
        ASSERT_TRUE(test::waitUntil([&] { return sheet.isNull(); }));
        ASSERT_TRUE(holdsFocus(confirm));
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("confirmOk"));
        EXPECT_TRUE(stateOf(more).disabled);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("confirmCancel"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("confirmOk"));
        // Return answers the dialog, and the focus goes back to the page.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(test::await(std::move(asked)));
        EXPECT_EQ(QApplication::focusWidget(), more);
        EXPECT_FALSE(stateOf(more).disabled);
        ASSERT_TRUE(test::waitUntil([&] { return window.findChildren<ui::ModalFrame*>().isEmpty(); }));
    }
}

// --- a frame and its page -------------------------------------------------------------

TEST_F(FramesTest, AFrameClosesWithThePageThatOpenedIt)
{
    struct Case {
        const char* name;
        std::function<void(ui::Navigator&, ui::Page&)> leave;
    };
    const Case cases[] = {
        {"back", [](ui::Navigator& nav, ui::Page&) { nav.back(); }},
        {"finished from code", [](ui::Navigator&, ui::Page& page) { page.finish(true); }},
        {"every page closed", [](ui::Navigator& nav, ui::Page&) { nav.popToRoot(); }},
        {"covered by a page pushed over it", [](ui::Navigator& nav, ui::Page&) { nav.open(new ui::Page()); }},
        {"destroyed", [](ui::Navigator&, ui::Page& page) { delete &page; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* nav = new ui::Navigator(new QLabel(QStringLiteral("root")), &window);
        nav->setGeometry(window.rect());
        nav->show();
        auto* page = new ui::Page();
        auto* button = new QPushButton(QStringLiteral("Rooms"), page);
        nav->open(page);
        test::drainPosted();
        QPointer<ui::ModalFrame> sheet = ui::openSheet(button, twoButtons("SheetA", "SheetB"));
        QPointer<ui::ModalFrame> nested =
            ui::ModalFrame::open(sheet->content(), twoButtons("A", "B"), ui::ModalFrame::Kind::Dialog, 300);
        const ui::Completion<QVariant> answer = nested->result();
        c.leave(*nav, *page);
        EXPECT_TRUE(sheet.isNull() || sheet->isFinished());
        EXPECT_TRUE(nested.isNull() || nested->isFinished());
        EXPECT_TRUE(answer.isDone());
        EXPECT_FALSE(answer.value()->isValid()) << "closed without an answer";
        test::drainPosted();
        EXPECT_FALSE(ui::ModalFrame::covers(nav)) << "the window is available again";
        delete nav;
    }
}

TEST_F(FramesTest, AConfirmationOpenedFromASheetOutlivesTheSheetButNotThePage)
{
    auto* nav = new ui::Navigator(new QLabel(QStringLiteral("root")), &window);
    nav->setGeometry(window.rect());
    nav->show();
    auto* page = new ui::Page();
    nav->open(page);
    QPointer<ui::ModalFrame> sheet = ui::openSheet(page, twoButtons("SheetA", "SheetB"));
    QPointer<ui::ModalFrame> confirm =
        ui::ModalFrame::open(sheet->content(), twoButtons("Cancel", "Delete"), ui::ModalFrame::Kind::Dialog, 300);
    sheet->finish(QStringLiteral("del"));
    test::drainPosted();
    ASSERT_FALSE(confirm.isNull());
    EXPECT_FALSE(confirm->isFinished());
    EXPECT_TRUE(holdsFocus(confirm));
    EXPECT_TRUE(ui::ModalFrame::covers(nav));
    nav->back();
    EXPECT_TRUE(confirm.isNull() || confirm->isFinished());
}

TEST_F(FramesTest, ASheetOfASectionClosesWhenTheSectionGoesOffScreen)
{
    // Without a page of its own, a frame belongs to the section it was
    // opened from, as the home shell shows them: one at a time, under the
    // pages pushed over them.
    struct Case {
        const char* name;
        std::function<void(ui::Navigator&, QStackedWidget&)> leave;
    };
    const Case cases[] = {
        {"a page pushed over the sections", [](ui::Navigator& nav, QStackedWidget&) { nav.open(new ui::Page()); }},
        {"another section shown", [](ui::Navigator&, QStackedWidget& sections) { sections.setCurrentIndex(1); }},
        {"the section gone", [](ui::Navigator&, QStackedWidget& sections) { delete sections.widget(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* sections = new QStackedWidget();
        auto* requests = new QPushButton(QStringLiteral("Requests"));
        sections->addWidget(requests);
        sections->addWidget(new QLabel(QStringLiteral("Chats")));
        auto* nav = new ui::Navigator(sections, &window);
        nav->setGeometry(window.rect());
        nav->show();
        QPointer<ui::ModalFrame> sheet = ui::openSheet(requests, twoButtons("A", "B"));
        EXPECT_FALSE(sheet->isFinished());
        // The window hidden (in the tray) and shown again leaves it open.
        window.hide();
        window.show();
        EXPECT_FALSE(sheet.isNull() || sheet->isFinished());
        c.leave(*nav, *sections);
        EXPECT_TRUE(sheet.isNull() || sheet->isFinished());
        test::drainPosted();
        EXPECT_FALSE(ui::ModalFrame::covers(nav));
        delete nav;
    }
}

} // namespace
