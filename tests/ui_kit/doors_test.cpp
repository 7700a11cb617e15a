// What reaches the program's controls, whatever their kind, from every door:
// no query of a text hangs; Return and Enter press a focused button; a
// menu's items act only while it is open, and the one the keys highlight
// reads so; the focus goes back to what opened a dialog, a sheet, a menu or
// a page when it closes; the page behind a dialog keeps its look while
// nothing on it acts; dialogs read as dialogs; a drop-down tells its choice.
#include "kit_test_util.h"

#include "test_support.h"
#include "ui/widgets/bottom_sheet.h"
#include "ui/widgets/common.h"
#include "ui/widgets/faces.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/popup_button.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/tappable_row.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

// Drives widgets in a test window with key events and accessibility calls, then checks what was
// triggered, where the focus went and what a screen reader would be told. The fixture gives each
// test a window with a layout; put() adds widgets to it, and doorsFace() fetches the accessibility
// interface of a widget or a menu item. The text and key tests run from tables of factories: a
// loop builds a fresh control under a holder, exercises it and deletes the holder before the next
// round. The text queries run under a watchdog thread, which ends the process if one of them never
// returns.
const QString kDoorsPress = QAccessibleActionInterface::pressAction();

// Ends the process with a failure when a query does not come back: a text
// query that loops would otherwise hang the whole suite.
class QueryWatchdog {
public:
    // The thread sleeps until the question changes, the watchdog is done or the limit passes. The
    // limit applies to each question, not to the whole test: with 20 seconds, a hundred questions
    // of one second each pass, while one of 21 seconds ends the process.
    explicit QueryWatchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock<std::mutex> lock(m_mutex);
              while (!m_done) {
                  // The counter is noted before the wait, so the wait tells a new question from a
                  // spurious wake-up. A changed counter sends the loop round again with a full
                  // limit.
                  const std::uint64_t seen = m_asked;
                  // wait_for gives false only when the limit ran out with the predicate still
                  // false, so the same question is still pending.
                  if (!m_wake.wait_for(lock, limit, [&] { return m_done || m_asked != seen; })) {
                      std::fprintf(stderr, "A query of a text never came back: %s\n", m_what.c_str());
                      std::fflush(stderr);
                      // The thread that asked is stuck inside the query and cannot be unwound or
                      // joined, so the process leaves at once, without destructors or exit
                      // handlers. The message is flushed first because _Exit need not flush
                      // streams.
                      std::_Exit(3);
                  }
              }
          })
    {
    }
    ~QueryWatchdog()
    {
        {
            // The lock must be released before the join below: the waiting thread needs the mutex
            // to wake and see m_done, and a join made while holding it would never end.
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // What is asked now; the time allowed starts again.
    void asking(std::string what)
    {
        {
            // Text and counter change under one lock, so the thread cannot miss the change between
            // testing its predicate and going to sleep, and a message never pairs an old text with
            // a new question.
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_what = std::move(what);
            ++m_asked;
        }
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_what;
    // A count rather than a flag: the thread only compares it with the value it last saw, so
    // nobody has to reset it.
    std::uint64_t m_asked = 0;
    bool m_done = false;
    // Must stay the last member. Members are initialised in the order they are declared, and the
    // thread uses the mutex, the condition and the counters as soon as it starts.
    std::thread m_thread;
};

// Gives each test a window with an empty vertical layout. A widget added with put() becomes a
// child of that window, so one that a test does not delete, or leaves behind after a failed
// assertion, is still owned.
class DoorsTest : public kittest::WindowTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, before the window is touched here.
        kittest::WindowTest::SetUp();
        window.resize(700, 560);
        // A layout built with the window as its parent installs itself there; put() relies on
        // window.layout() not being null.
        new QVBoxLayout(&window);
    }
    // A template so that the caller gets back its own type, as a ui::Navigator or a QComboBox, and
    // can build and place a widget in one expression.
    template <typename W>
    W* put(W* w)
    {
        window.layout()->addWidget(w);
        w->show();
        test::drainPosted();
        return w;
    }
};

// Qt keeps and owns the interface, so callers must not delete it. Asking twice for the same living
// object gives the same pointer, which lets one test compare interfaces directly.
QAccessibleInterface* doorsFace(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

// --- text ----------------------------------------------------------------------------

struct DoorsTextKind {
    const char* name;
    // The control and the one whose face holds the text.
    std::function<QWidget*(QWidget* parent, bool empty)> make;
};

// Every kind of text the program shows: Qt's line edits and the controls
// built on one, text edits, and the kit's drop-down.
const std::vector<DoorsTextKind>& doorsTextKinds()
{
    // Two sentences and 22 characters, so the word, the sentence and the line at the end are
    // different answers: "world" covers 17 to 22, while the second sentence begins at 13.
    const QString text = QStringLiteral("Hello there. Big world");
    // Built once, on the first call. The factories outlive this function's locals, so they capture
    // the text by value.
    static const std::vector<DoorsTextKind> kinds = {
        {"a line edit", [text](QWidget* p, bool empty) { return new QLineEdit(empty ? QString() : text, p); }},
        {"a password",
         [text](QWidget* p, bool empty) {
             auto* e = new QLineEdit(empty ? QString() : text, p);
             e->setEchoMode(QLineEdit::Password);
             return e;
         }},
        {"a spin box",
         [](QWidget* p, bool empty) {
             auto* s = new QSpinBox(p);
             // The range comes before the value: a spin box stops at 99 by default and would cut
             // 2026 down to that.
             s->setRange(0, 9999);
             s->setValue(2026);
             if (empty)
                 s->clear();
             return s;
         }},
        {"a decimal spin box",
         [](QWidget* p, bool empty) {
             auto* s = new QDoubleSpinBox(p);
             s->setValue(3.5);
             if (empty)
                 s->clear();
             return s;
         }},
        {"a time edit",
         [](QWidget* p, bool empty) {
             auto* e = new QTimeEdit(QTime(10, 30), p);
             if (empty)
                 e->clear();
             return e;
         }},
        {"a date edit",
         [](QWidget* p, bool empty) {
             auto* e = new QDateEdit(QDate(2026, 12, 1), p);
             if (empty)
                 e->clear();
             return e;
         }},
        {"a date and time edit",
         [](QWidget* p, bool empty) {
             auto* e = new QDateTimeEdit(QDateTime(QDate(2026, 12, 1), QTime(9, 0)), p);
             if (empty)
                 e->clear();
             return e;
         }},
        {"the calendar's year",
         [](QWidget* p, bool empty) -> QWidget* {
             auto* calendar = new QCalendarWidget(p);
             calendar->setSelectedDate(QDate(2026, 12, 1));
             // The year is a spin box inside the calendar, found by the object name Qt gives it.
             // If the name is not found the result is null, and the test's assertion on the
             // control reports it.
             auto* year = calendar->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
             if (year && empty)
                 year->clear();
             return year;
         }},
        {"a text edit",
         [text](QWidget* p, bool empty) {
             auto* e = new QTextEdit(p);
             e->setPlainText(empty ? QString() : text);
             return e;
         }},
        {"a plain text edit", [text](QWidget* p, bool empty) { return new QPlainTextEdit(empty ? QString() : text, p); }},
        {"a text browser",
         [text](QWidget* p, bool empty) {
             auto* e = new QTextBrowser(p);
             e->setPlainText(empty ? QString() : text);
             return e;
         }},
        {"an editable drop-down's line",
         [text](QWidget* p, bool empty) {
             auto* c = new QComboBox(p);
             // Only an editable drop-down has a line edit, so this must precede the call to
             // lineEdit(), which would otherwise return null.
             c->setEditable(true);
             // The first item added to an empty drop-down becomes the current one, so its text
             // fills the line without a call to choose it.
             c->addItem(empty ? QString() : text);
             return c->lineEdit();
         }},
        {"a drop-down",
         [text](QWidget* p, bool empty) {
             auto* c = new QComboBox(p);
             c->addItem(empty ? QString() : text);
             return c;
         }},
    };
    return kinds;
}

// A screen reader asks for the word, the sentence or the line at a place in
// any text the program shows, the end among them (where the caret is after
// typing): every kind answers, and at the end it tells the last one.
TEST_F(DoorsTest, NoQueryOfATextHangsAtItsEndItsStartOrWhenItIsEmpty)
{
    // Declared ahead of the loops so that it covers every query, and so that a failed assertion,
    // which returns from the test, still stops and joins the thread.
    QueryWatchdog watchdog(std::chrono::seconds(20));
    const std::pair<QAccessible::TextBoundaryType, const char*> boundaries[] = {
        {QAccessible::WordBoundary, "word"}, {QAccessible::SentenceBoundary, "sentence"},
        {QAccessible::LineBoundary, "line"}};
    for (const DoorsTextKind& kind : doorsTextKinds()) {
        for (const bool empty : {false, true}) {
            // One holder for each control. It owns whatever the factory makes, including a
            // calendar or a drop-down of which only an inner part is returned.
            auto* holder = put(new QWidget());
            QWidget* control = kind.make(holder, empty);
            ASSERT_NE(control, nullptr) << kind.name;
            QAccessibleTextInterface* text = doorsFace(control)->textInterface();
            ASSERT_NE(text, nullptr) << kind.name << " has its text";
            const int count = text->characterCount();
            // For the 22-character text the places are 22, just past the last character, then 0,
            // and -2, the special offset that stands for the caret.
            const std::pair<int, const char*> places[] = {{count, "the end"}, {0, "the start"}, {-2, "the caret"}};
            for (const auto& [boundary, bName] : boundaries) {
                for (const auto& [offset, where] : places) {
                    const std::string what = std::string(kind.name) + (empty ? ", empty" : "") + ": the " + bName +
                                             " at " + where;
                    SCOPED_TRACE(what);
                    // In a line edit the caret is moved to the end, so there the offset -2 asks
                    // about the end as well. Other kinds keep the caret they were made with.
                    if (auto* line = qobject_cast<QLineEdit*>(control))
                        line->setCursorPosition(line->text().size());
                    watchdog.asking(what);
                    // Starts from a negative value that is no position, so a query that leaves the
                    // range untouched counts as having found nothing, just as one that sets -1
                    // does.
                    int start = -9, end = -9;
                    const QString got = text->textAtOffset(offset, boundary, &start, &end);
                    // The real character count decides here, not the flag empty, so a control that
                    // still shows characters after clear() has its answers checked like any other
                    // text. With no range found, the answer must be an empty string.
                    if (count == 0 || start < 0) {
                        EXPECT_TRUE(got.isEmpty());
                        continue;
                    }
                    EXPECT_LE(0, start);
                    EXPECT_LE(start, end);
                    EXPECT_LE(end, count);
                    // The range and the answer must agree: if the word at the end is "world", the
                    // range has to be 17 to 22, the end not included.
                    EXPECT_EQ(got, text->text(start, end));
                    // Checked for the word boundary alone and only at the end, where the answer
                    // has to be the tail of the whole text.
                    if (offset == count && boundary == QAccessible::WordBoundary && !empty) {
                        EXPECT_TRUE(text->text(0, count).endsWith(got)) << "the last word: " << got.toStdString();
                    }
                }
            }
            delete holder;
        }
    }
}

// --- Return and Enter ------------------------------------------------------------------

struct DoorsKeyCase {
    const char* name;
    // Makes the control, focused; the check tells whether the key pressed it.
    std::function<std::pair<QWidget*, std::function<bool()>>(QWidget* parent)> make;
    // What the check must return after either key. False covers both a control that ignores the
    // key and one that uses it for something else, such as starting a new line.
    bool pressedByReturn;
};

// Each case is built anew for each of the two keys, so no state is carried from Return to Enter.
// The check that comes with a control reads the outcome and, where a counter is shared, sets it
// back to zero.
TEST_F(DoorsTest, ReturnAndEnterPressAFocusedButtonAsSpaceDoes)
{
    // Shared by several cases through references, so it has to outlive both the table and the
    // controls.
    int count = 0;
    const auto counting = [&count](QAbstractButton* b) {
        QObject::connect(b, &QAbstractButton::clicked, b, [&count] { ++count; });
        // Exactly one click is required: a key handled both by the button and by something above
        // it would count 2 and fail. The exchange also clears the counter for the next round.
        return std::pair<QWidget*, std::function<bool()>>{b, [&count] { return std::exchange(count, 0) == 1; }};
    };
    const DoorsKeyCase cases[] = {
        {"a push button", [&](QWidget* p) { return counting(new QPushButton(QStringLiteral("Sign in"), p)); }, true},
        {"a tool button",
         [&](QWidget* p) {
             auto* b = new QToolButton(p);
             b->setText(QStringLiteral("Edit"));
             b->setFocusPolicy(Qt::StrongFocus);
             return counting(b);
         },
         true},
        {"a row that opens something",
         [&](QWidget* p) {
             auto* row = new ui::TappableRow(p);
             row->setAccessibleName(QStringLiteral("Add service"));
             row->setMinimumSize(120, 30);
             return counting(row);
         },
         true},
        {"a tab chip",
         [&](QWidget* p) {
             // The chip is given a callback, and the count rises there instead of on a clicked
             // signal, so the case shows that the key reaches the chip's own action.
             auto* chip = new TabChip(TabChipData{QStringLiteral("All"), false, [&count] { ++count; }, std::nullopt}, p);
             return std::pair<QWidget*, std::function<bool()>>{chip, [&count] { return std::exchange(count, 0) == 1; }};
         },
         true},
        {"a button that opens a menu",
         [](QWidget* p) {
             auto* b = new QToolButton(p);
             b->setText(QStringLiteral("More"));
             b->setFocusPolicy(Qt::StrongFocus);
             auto* menu = new QMenu(b);
             menu->addAction(QStringLiteral("Edit"));
             b->setMenu(menu);
             b->setPopupMode(QToolButton::InstantPopup);
             ui::opensPopup(b, menu);
             return std::pair<QWidget*, std::function<bool()>>{b, [menu] {
                                                                   // Being open is the sign that the key worked. It is
                                                                   // read before the menu is closed, and the menu is
                                                                   // closed so that no pop-up takes the keys of the
                                                                   // next round.
                                                                   const bool open = menu->isVisible();
                                                                   menu->close();
                                                                   return open;
                                                               }};
         },
         true},
        {"a check box, which Space alone toggles",
         [](QWidget* p) {
             auto* box = new QCheckBox(QStringLiteral("Breakfast"), p);
             // The box is new in each round and starts unchecked, so being checked can only come
             // from the key.
             return std::pair<QWidget*, std::function<bool()>>{box, [box] { return box->isChecked(); }};
         },
         false},
        {"a switch, which Space alone toggles",
         [](QWidget* p) {
             auto* sw = new ui::Switch(p);
             sw->setTip(QStringLiteral("Sound"));
             // Held by shared pointer because the factory returns before the key is pressed; the
             // slot and the check both keep the counter alive.
             auto asked = std::make_shared<int>(0);
             QObject::connect(sw, &ui::Switch::asked, sw, [asked] { ++*asked; });
             return std::pair<QWidget*, std::function<bool()>>{sw, [asked] { return std::exchange(*asked, 0) > 0; }};
         },
         false},
        {"a row holding a field, whose Return is the field's",
         [&](QWidget* p) {
             auto* row = new ui::TappableRow(p);
             row->setMinimumSize(200, 40);
             // The focus is in the field, but the clicks counted are the row's. A line edit does
             // not accept Return, so the key goes on to its parent, and the row must not take it
             // as a press of its own.
             auto* field = new QLineEdit(row);
             field->setGeometry(4, 4, 150, 30);
             QObject::connect(row, &QAbstractButton::clicked, row, [&count] { ++count; });
             return std::pair<QWidget*, std::function<bool()>>{field, [&count] { return std::exchange(count, 0) > 0; }};
         },
         false},
        {"a text of several lines, which takes Return as a new line",
         [](QWidget* p) {
             auto* edit = new QPlainTextEdit(QStringLiteral("one"), p);
             edit->moveCursor(QTextCursor::End);
             return std::pair<QWidget*, std::function<bool()>>{
                 edit, [edit] {
                     // The caret was put at the end, so Return turns "one" into "one\n". The
                     // result is turned round: a new line means the key pressed nothing, which
                     // gives the false that the table expects.
                     const bool newLine = edit->toPlainText().endsWith(QLatin1Char('\n'));
                     edit->setPlainText(QStringLiteral("one"));
                     edit->moveCursor(QTextCursor::End);
                     return !newLine;
                 }};
         },
         false},
    };
    for (const DoorsKeyCase& c : cases) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(std::string(c.name) + (key == Qt::Key_Return ? ", Return" : ", Enter"));
            auto* holder = put(new QWidget());
            holder->setMinimumSize(300, 60);
            auto [control, pressed] = c.make(holder);
            // A child added to a parent that is already visible stays hidden until shown, and a
            // hidden widget cannot take the focus.
            control->show();
            control->setFocus();
            // The Enter of the numeric pad arrives with the keypad modifier, so it is sent that
            // way; code that compares modifiers would treat a plain one differently.
            QTest::keyClick(control, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            test::drainPosted();
            EXPECT_EQ(pressed(), c.pressedByReturn);
            delete holder;
            test::drainPosted();
        }
    }
}

// --- menus ------------------------------------------------------------------------------

// A menu's items are there to read while it is closed, but act only while
// it is open, as a pointer could pick them: the kit's menus and Qt's own.
TEST_F(DoorsTest, AClosedMenusItemsActFromNoDoor)
{
    auto* more = put(new QToolButton());
    more->setText(QStringLiteral("More"));
    auto* menu = new QMenu(more);
    QAction* done = menu->addAction(QStringLiteral("Done"));
    more->setMenu(menu);
    more->setPopupMode(QToolButton::InstantPopup);
    ui::opensPopup(more, menu);
    // A menu of plain Qt that never goes through ui::opensPopup, so both ways of making a menu are
    // covered.
    auto* plain = new QMenu(&window);
    QAction* copy = plain->addAction(QStringLiteral("Copy"));
    QSignalSpy picked(done, &QAction::triggered);
    QSignalSpy copied(copy, &QAction::triggered);

    for (QAction* item : {done, copy}) {
        SCOPED_TRACE(item->text().toStdString());
        QAccessibleInterface* face = doorsFace(item);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::MenuItem);
        EXPECT_TRUE(face->state().invisible);
        EXPECT_TRUE(face->actionInterface()->actionNames().isEmpty()) << "nothing offered while closed";
        // Pressed although it was not offered: an empty list of actions alone would not prove that
        // a caller who skips the list is refused.
        face->actionInterface()->doAction(kDoorsPress);
    }
    EXPECT_EQ(picked.count(), 0);
    EXPECT_EQ(copied.count(), 0);

    // Open, an item acts: the menu closes, then the item triggers. Closed
    // again, it acts no more.
    ASSERT_TRUE(test::takeAccessibleAction(more, kDoorsPress));
    ASSERT_TRUE(menu->isVisible());
    EXPECT_TRUE(doorsFace(done)->actionInterface()->actionNames().contains(kDoorsPress));
    doorsFace(done)->actionInterface()->doAction(kDoorsPress);
    EXPECT_EQ(picked.count(), 1);
    EXPECT_FALSE(menu->isVisible());
    // The same item once more, now that its menu has closed; the count must stay at 1.
    doorsFace(done)->actionInterface()->doAction(kDoorsPress);
    EXPECT_EQ(picked.count(), 1);

    // popup() returns at once, whereas exec() would hold the test here until the menu closed. It
    // takes screen coordinates, hence the mapping.
    plain->popup(window.mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(plain->isVisible());
    doorsFace(copy)->actionInterface()->doAction(kDoorsPress);
    EXPECT_EQ(copied.count(), 1);
    doorsFace(copy)->actionInterface()->doAction(kDoorsPress);
    EXPECT_EQ(copied.count(), 1);
}

// The item the keys (or the pointer) highlight in an open menu reads focused
// and selected, and is the menu's focused part.
TEST_F(DoorsTest, TheHighlightInAnOpenMenuIsTold)
{
    auto* more = put(new QToolButton());
    more->setText(QStringLiteral("More"));
    auto* menu = new QMenu(more);
    QAction* edit = menu->addAction(QStringLiteral("Edit"));
    QAction* remove = menu->addAction(QStringLiteral("Delete"));
    more->setMenu(menu);
    more->setPopupMode(QToolButton::InstantPopup);
    ui::opensPopup(more, menu);
    ASSERT_TRUE(test::takeAccessibleAction(more, kDoorsPress));
    ASSERT_TRUE(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Down);
    // Makes sure that the first Down really landed on the first item, so the checks below judge
    // what is told and not whether the key worked.
    ASSERT_EQ(menu->activeAction(), edit);
    EXPECT_TRUE(doorsFace(edit)->state().focused);
    EXPECT_TRUE(doorsFace(edit)->state().selected);
    EXPECT_FALSE(doorsFace(remove)->state().selected);
    EXPECT_EQ(doorsFace(menu)->focusChild(), doorsFace(edit));
    // The highlight moves on, and the item it left must stop reading as selected.
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_TRUE(doorsFace(remove)->state().selected);
    EXPECT_FALSE(doorsFace(edit)->state().selected);
    menu->close();
}

// --- the focus goes back to what opened something ------------------------------------

TEST_F(DoorsTest, TheFocusGoesBackToWhatOpenedADialogASheetAMenuOrAPage)
{
    // One page serves five scenes in turn. Each must leave its dialog, menu or page closed, since
    // the next starts from the same row, button and navigator.
    auto* root = new QWidget();
    auto* col = new QVBoxLayout(root);
    auto* elsewhere = new QLineEdit(root);
    elsewhere->setAccessibleName(QStringLiteral("Search"));
    col->addWidget(elsewhere);
    auto* row = new ui::TappableRow(root);
    row->setAccessibleName(QStringLiteral("Room 101"));
    row->setMinimumHeight(40);
    col->addWidget(row);
    auto* filter = new QToolButton(root);
    filter->setText(QStringLiteral("Filter"));
    filter->setFocusPolicy(Qt::TabFocus);
    auto* menu = new QMenu(filter);
    QAction* pick = menu->addAction(QStringLiteral("New"));
    filter->setMenu(menu);
    filter->setPopupMode(QToolButton::InstantPopup);
    ui::opensPopup(filter, menu);
    col->addWidget(filter);
    auto* nav = put(new ui::Navigator(root));

    // The row is connected once and calls whatever the current scene has put here. It must be set
    // before the row is pressed, because calling an empty function throws.
    std::function<void()> onRow;
    QObject::connect(row, &QAbstractButton::clicked, row, [&] { onRow(); });
    const auto pressRow = [&] {
        // The focus is first moved away, so finding it on the row afterwards shows that it was
        // given back and had not simply stayed there.
        elsewhere->setFocus();
        // A failed assertion leaves only this lambda, so each scene checks for itself that
        // something opened.
        ASSERT_TRUE(test::takeAccessibleAction(row, kDoorsPress));
    };

    {
        SCOPED_TRACE("a dialog opened by a screen reader's Press, closed by Escape");
        onRow = [&] { ui::ModalFrame::open(row, new QPushButton(QStringLiteral("OK")), ui::ModalFrame::Kind::Dialog, 300); };
        pressRow();
        ASSERT_NE(top(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(top(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), row);
    }
    {
        SCOPED_TRACE("a confirmation asked for from a sheet, closed by Escape");
        // Empty until the row is pressed. It keeps the running task alive after the click handler
        // returns, so that its answer can be awaited at the end of the scene.
        std::optional<QCoro::Task<bool>> asked;
        onRow = [&] {
            // The coroutine captures nothing and takes the row as a parameter. Parameters are
            // copied into its frame, while captures would stay in the lambda object, which is gone
            // before the coroutine resumes.
            asked.emplace([](QWidget* context) -> QCoro::Task<bool> {
                const QList<ui::SheetAction> actions = {{QStringLiteral("del"), QStringLiteral("Delete"), {}, true}};
                const QString title = QStringLiteral("Room 101");
                QCoro::Task<QString> sheet = ui::showActionSheet(context, actions, title);
                const QString code = co_await std::move(sheet);
                // An empty code means that the sheet was closed without a choice, so nothing is
                // confirmed.
                if (code.isEmpty())
                    co_return false;
                const QString label = QStringLiteral("Delete");
                const QString question = QStringLiteral("Delete this room?");
                QCoro::Task<bool> confirming = common::confirm(context, label, question, std::nullopt, true);
                const bool sure = co_await std::move(confirming);
                co_return sure;
            }(row));
        };
        pressRow();
        ASSERT_NE(top(), nullptr);
        auto* del = top()->findChild<QAbstractButton*>(QStringLiteral("sheetAction_del"));
        ASSERT_NE(del, nullptr);
        ASSERT_TRUE(test::takeAccessibleAction(del, kDoorsPress));
        // The confirmation opens only after the sheet has given its answer, so the top may for a
        // while still be the sheet or be null. The wait checks for both and looks for the dialog's
        // content by name.
        ASSERT_TRUE(test::waitUntil([&] { return top() && top()->content()->objectName() == QLatin1String("confirmDialog"); }));
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("confirmCancel")) << "on the safe choice";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(test::await(std::move(*asked)));
        EXPECT_EQ(QApplication::focusWidget(), row) << "back on the row that opened the sheet";
    }
    {
        SCOPED_TRACE("a menu's item picked, with nothing focused before");
        // The row has the focus from the scene before. With that cleared, there is no earlier
        // focus to restore, so it has to come from the button that opened the menu.
        QApplication::focusWidget()->clearFocus();
        ASSERT_TRUE(test::takeAccessibleAction(filter, kDoorsPress));
        ASSERT_TRUE(menu->isVisible());
        doorsFace(pick)->actionInterface()->doAction(kDoorsPress);
        test::drainPosted();
        // The offscreen platform leaves no window active after a pop-up; a
        // desktop's window manager gives the window back its activity.
        EXPECT_EQ(window.focusWidget(), filter);
        QApplication::setActiveWindow(&window);
        EXPECT_EQ(QApplication::focusWidget(), filter);
    }
    {
        SCOPED_TRACE("a page opened from a row, left by Escape");
        onRow = [&] {
            auto* page = new ui::Page();
            auto* field = new QLineEdit(page);
            new QVBoxLayout(page);
            page->layout()->addWidget(field);
            nav->open(page);
            // The focus goes into the page after it is opened, so Escape is sent from inside it,
            // as when someone is typing there.
            field->setFocus();
        };
        pressRow();
        ASSERT_NE(nav->top(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        test::drainPosted();
        EXPECT_EQ(nav->top(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), row);
    }
    {
        SCOPED_TRACE("a dialog whose opener went meanwhile");
        auto* gone = new QPushButton(QStringLiteral("Gone"), root);
        col->addWidget(gone);
        gone->show();
        gone->setFocus();
        // Opened while the button has the focus, so that button is what the dialog would go back
        // to; it is deleted before the dialog closes.
        ui::ModalFrame::open(root, new QPushButton(QStringLiteral("OK")), ui::ModalFrame::Kind::Dialog, 300);
        delete gone;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "never on nothing";
        // Which widget takes over is left open; it only has to be one that ui::acts accepts.
        EXPECT_TRUE(ui::acts(focus));
    }
}

// Tab and Shift+Tab walk a dialog's every control round, a spin box among
// them: its focus goes to its line, which the walk must not take for a
// stop of its own.
TEST_F(DoorsTest, TabAndShiftTabWalkEveryControlOfADialogRound)
{
    auto* content = new QWidget();
    auto* col = new QVBoxLayout(content);
    auto* hours = new QSpinBox(content);
    hours->setAccessibleName(QStringLiteral("Hours"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), content);
    auto* done = new QPushButton(QStringLiteral("Done"), content);
    for (QWidget* w : std::initializer_list<QWidget*>{hours, cancel, done})
        col->addWidget(w);
    ui::ModalFrame::open(put(new QWidget()), content, ui::ModalFrame::Kind::Dialog, 300);
    const auto at = [] {
        QWidget* f = QApplication::focusWidget();
        // When the focus sits on a part inside a spin box, this climbs to the spin box, so the
        // name read is "Hours" and not that of its line. It stops at the first widget whose parent
        // is no spin box.
        while (f && !f->focusProxy() && f->parentWidget() && qobject_cast<QSpinBox*>(f->parentWidget()))
            f = f->parentWidget();
        return f ? doorsFace(f)->text(QAccessible::Name) : QString();
    };
    // Three controls and four presses, starting on Hours, so each walk passes the join between
    // last and first. Tab gives Cancel, Done, Hours, Cancel; Shift+Tab gives Done, Cancel, Hours,
    // Done.
    for (const auto& [key, expected] :
         {std::pair{Qt::Key_Tab, QStringList{"Cancel", "Done", "Hours", "Cancel"}},
          std::pair{Qt::Key_Backtab, QStringList{"Done", "Cancel", "Hours", "Done"}}}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
        hours->setFocus();
        QStringList walked;
        for (int i = 0; i < 4; ++i) {
            // Each press goes to whatever has the focus now, so one wrong stop shifts all that
            // follow. Shift+Tab is sent as Backtab with Shift held, as a keyboard sends it.
            QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            walked << at();
        }
        EXPECT_EQ(walked, expected);
    }
}

// --- behind a dialog ----------------------------------------------------------------

// Nothing beneath an open dialog acts and a screen reader reads it as
// unavailable, but it is drawn as it was: only the veil darkens it.
TEST_F(DoorsTest, ThePageBehindADialogKeepsItsLook)
{
    auto* page = put(new QWidget());
    auto* col = new QVBoxLayout(page);
    auto* field = new QLineEdit(QStringLiteral("Typed text"), page);
    auto* save = new QPushButton(QStringLiteral("Save"), page);
    auto* sw = new ui::Switch(page);
    sw->setTip(QStringLiteral("Sound"));
    sw->setChecked(true);
    auto* link = new QLabel(QStringLiteral("<a href=\"x\">Terms</a>"), page);
    for (QWidget* w : std::initializer_list<QWidget*>{field, save, sw, link})
        col->addWidget(w);
    test::drainPosted();
    // Grabbing draws the page and its children, not what another parent lays over it, so the veil
    // can stay out of the comparison.
    const QImage before = page->grab().toImage();

    ui::ModalFrame::open(page, new QPushButton(QStringLiteral("OK")), ui::ModalFrame::Kind::Dialog, 300);
    test::drainPosted();
    for (QWidget* w : std::initializer_list<QWidget*>{field, save, sw}) {
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_TRUE(doorsFace(w)->state().disabled) << "reads as unavailable";
        EXPECT_TRUE(test::accessibleActions(w).isEmpty()) << "offers nothing";
        // Disabled to a screen reader yet enabled as a widget: setEnabled(false) would make the
        // style draw it greyed and change the picture compared below.
        EXPECT_TRUE(w->isEnabled()) << "drawn as it was";
    }
    // Images compare pixel by pixel with no tolerance, so even a slight change of colour in one
    // control fails. The link is checked only here.
    EXPECT_EQ(page->grab().toImage(), before) << "the page beneath is drawn as it was";
}

// --- what a dialog and a drop-down tell -------------------------------------------------

TEST_F(DoorsTest, ADialogOrASheetReadsAsADialogNamedByItsTitle)
{
    auto* page = put(new QWidget());
    // The task is kept but not awaited yet: the dialog is already up when the call returns, and
    // awaiting now would wait for an answer that nobody gives.
    QCoro::Task<bool> asked = common::confirm(page, QStringLiteral("Block"), QStringLiteral("Block this room?"),
                                              QStringLiteral("Guests cannot order"), true);
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(doorsFace(top())->role(), QAccessible::Dialog);
    EXPECT_EQ(doorsFace(top())->text(QAccessible::Name), QStringLiteral("Block this room?"));
    top()->dismiss();
    // Dismissing counts as a refusal, so the task yields false. It is awaited before the sheet
    // opens, which finishes the first dialog.
    EXPECT_FALSE(test::await(std::move(asked)));

    const QList<ui::SheetAction> actions = {{QStringLiteral("edit"), QStringLiteral("Edit"), {}}};
    QCoro::Task<QString> sheet = ui::showActionSheet(page, actions, QStringLiteral("Room 101"));
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(doorsFace(top())->role(), QAccessible::Dialog);
    EXPECT_EQ(doorsFace(top())->text(QAccessible::Name), QStringLiteral("Room 101"));
    top()->dismiss();
    // A dismissed sheet yields an empty code, the value that the confirmation scene above takes as
    // no choice.
    EXPECT_TRUE(test::await(std::move(sheet)).isEmpty());
}

// A closed drop-down tells its choice as its value and as its text, and
// takes the focus when a screen reader asks it to.
TEST_F(DoorsTest, AClosedDropDownTellsItsChoiceAndTakesTheFocus)
{
    auto* other = put(new QLineEdit());
    auto* font = put(new QComboBox());
    font->addItems({QStringLiteral("Inter"), QStringLiteral("Lora")});
    // The second item is chosen, so a control that merely told its first item would answer "Inter"
    // and fail.
    font->setCurrentIndex(1);
    font->setAccessibleName(QStringLiteral("Font"));
    // Another widget holds the focus first, so the check at the end shows that the request moved
    // it.
    other->setFocus();
    QAccessibleInterface* face = doorsFace(font);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Font"));
    EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("Lora"));
    ASSERT_NE(face->textInterface(), nullptr);
    EXPECT_EQ(face->textInterface()->text(0, face->textInterface()->characterCount()), QStringLiteral("Lora"));
    ASSERT_TRUE(test::takeAccessibleAction(font, QAccessibleActionInterface::setFocusAction()));
    EXPECT_EQ(QApplication::focusWidget(), font);
}

} // namespace
