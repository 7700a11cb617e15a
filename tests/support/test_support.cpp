/*
 * Lets tests wait on the event loop, take screenshots, and check what widgets tell assistive
 * technology against what they draw and do. The readers start at the accessible face Qt gives for
 * a widget, or at the widget itself, and walk down the visible children collecting names, stops or
 * controls. The checks compare such lists with the expected ones and answer with an
 * AssertionResult, several of them gathering all the differences before they fail. Focus, the
 * active window and the active pop-up belong to the whole application, so checks that use them see
 * what earlier steps left behind. A QApplication has to exist first.
 */
#include "test_support.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QMap>
#include <QMetaEnum>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <algorithm>
#include <utility>
#include <vector>

// What the platform's accessibility bridge (AT-SPI here) offers on a face:
// exported by Qt GUI, declared in a header Qt does not install.
QT_BEGIN_NAMESPACE
namespace QAccessibleBridgeUtils {
// Declared by hand, so the namespace, name and signature have to match what the linked Qt GUI
// library exports; a mismatch shows up when linking.
Q_GUI_EXPORT QStringList effectiveActionNames(QAccessibleInterface* iface);
}
QT_END_NAMESPACE

namespace test {

namespace {

// One turn of the event loop that sleeps until something happens, woken at
// least every few milliseconds so predicates on plain values are seen too.
void turn()
{
    // Lives for this one turn. Without it an idle queue would keep processEvents() asleep, and the
    // callers would not get back to look at their deadlines.
    QTimer wake;
    wake.start(5);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Objects handed to deleteLater() are not deleted outside exec() otherwise.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

::testing::AssertionResult waitUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Asked before the deadline is looked at, so a timeout of 0 still gives the predicate one
        // try, and a condition that came true during the last turn counts as met.
        if (predicate())
            return ::testing::AssertionSuccess();
        if (deadline.hasExpired())
            return ::testing::AssertionFailure() << "condition not met within " << timeoutMs << " ms";
        // One turn may outlast the deadline, since handlers run to their end: the timeout limits
        // when the next turn starts, not the total time.
        turn();
    }
}

::testing::AssertionResult waitQuiet(const std::function<bool()>& idle, int timeoutMs)
{
    // A chain of posted calls (a reply's continuation starting the next
    // request) takes a turn a link.
    constexpr int kQuietTurns = 5;
    // The deadline is looked at after a busy answer alone. Once the work is idle, the remaining
    // quiet turns are finished even if the time runs out meanwhile.
    QDeadlineTimer deadline(timeoutMs);
    int quiet = 0;
    while (quiet < kQuietTurns) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Only idle answers in a row count. With the answers yes, yes, no and then yes five times,
        // quiet goes 1, 2, 0, 1 to 5, and the wait ends at the eighth answer.
        if (idle()) {
            // An idle turn goes round again without sleeping, so a timer that is due later does
            // not hold up the wait.
            ++quiet;
            continue;
        }
        quiet = 0;
        if (deadline.hasExpired())
            return ::testing::AssertionFailure() << "still busy after " << timeoutMs << " ms";
        // Still busy: sleep until an event or the next wake-up instead of spinning.
        turn();
    }
    return ::testing::AssertionSuccess();
}

// Runs its five rounds whatever is pending and does not sleep, so timers not yet due are left
// alone. It reports nothing: a caller that must know the work is done needs waitQuiet().
void drainPosted()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Keeps the loop turning until the time is up; nothing ends it sooner. With 0 the deadline has
// already expired and not one turn is made.
void spin(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        turn();
}

// An unset variable and an empty one both lead to the default, which is fixed when the code is
// built and must be a string literal for QStringLiteral to take it.
QString shotsDir()
{
    const QString fromEnv = qEnvironmentVariable("TAVIO_SHOTS");
    return fromEnv.isEmpty() ? QStringLiteral(TAVIO_SHOTS_DEFAULT) : fromEnv;
}

::testing::AssertionResult grabToPng(QWidget* widget, const QString& path)
{
    if (!widget)
        return ::testing::AssertionFailure() << "no widget to grab";
    // A relative path is taken from shotsDir(), an absolute one as it stands. Missing folders are
    // made on the way, so a path may name subfolders that do not exist yet.
    const QString file = QDir::isAbsolutePath(path) ? path : QDir(shotsDir()).filePath(path);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return ::testing::AssertionFailure() << "cannot create the folder of " << file.toStdString();
    // A widget that was never shown has not laid out its children yet.
    widget->ensurePolished();
    // A widget without a layout keeps the geometry its children were given.
    if (QLayout* layout = widget->layout())
        layout->activate();
    // A change that came in with the last event climbs to the scroll area
    // one posted layout request a level: the picture is of the layout once
    // they have all arrived, as the window draws it.
    for (int level = 0; level < 16; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // An empty widget gives a null pixmap, which is why the message tells the size.
    const QPixmap pixmap = widget->grab();
    if (pixmap.isNull())
        return ::testing::AssertionFailure() << "the widget rendered nothing (size "
                                             << widget->width() << "x" << widget->height() << ")";
    if (!pixmap.save(file, "PNG"))
        return ::testing::AssertionFailure() << "cannot write " << file.toStdString();
    // Checked after saving, so that the picture is on disk to look at when the check fails; the
    // message names it.
    if (::testing::AssertionResult shown = showsAllItHolds(widget); !shown)
        return shown << "\n(in the shot " << file.toStdString() << ")";
    // The success carries the path too, for a caller that wants to know where the picture went.
    return ::testing::AssertionSuccess() << file.toStdString();
}

// A widget without a face, a face without an action interface and one that offers nothing all give
// the same empty list.
QStringList accessibleActions(QWidget* w)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face && face->actionInterface() ? face->actionInterface()->actionNames() : QStringList();
}

// Asks the bridge's own helper and not the face's action interface alone, so the list may differ
// from that of accessibleActions().
QStringList offeredActions(QWidget* w)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face ? QAccessibleBridgeUtils::effectiveActionNames(face) : QStringList();
}

::testing::AssertionResult takeAccessibleAction(QWidget* w, const QString& action)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    QAccessibleActionInterface* actions = face ? face->actionInterface() : nullptr;
    if (!actions)
        return ::testing::AssertionFailure() << "no accessible actions";
    const QStringList offered = actions->actionNames();
    // An empty action stands for the first one offered. If nothing is offered, value(0) is an
    // empty string, and the check below turns it away.
    const QString name = action.isEmpty() ? offered.value(0) : action;
    if (name.isEmpty() || !offered.contains(name))
        return ::testing::AssertionFailure() << "no action \"" << name.toStdString() << "\" among \""
                                             << offered.join(QStringLiteral(", ")).toStdString() << "\"";
    // doAction() returns nothing: success means that the action was offered and asked for, not
    // that it had an effect. The caller has to check the effect.
    actions->doAction(name);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult setTextAccessibly(QWidget* w, const QString& text)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    QAccessibleEditableTextInterface* editable = face ? face->editableTextInterface() : nullptr;
    QAccessibleTextInterface* shown = face ? face->textInterface() : nullptr;
    // Both interfaces are needed: one replaces the text, the other tells how long the present text
    // is.
    if (!editable || !shown)
        return ::testing::AssertionFailure() << "no editable accessible text";
    // The range from 0 to the character count covers the whole text, so the new text takes its
    // place and is not added to it.
    editable->replaceText(0, shown->characterCount(), text);
    return ::testing::AssertionSuccess();
}

namespace {

// The differences between what a screen reader is told of w and a control
// of a role, a label and a state (checked for a check box, selected for a
// button) offering actions.
::testing::AssertionResult readsAs(QWidget* w, QAccessible::Role role, const QString& label, bool state,
                                   const QStringList& actions)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    if (!face)
        return ::testing::AssertionFailure() << "no accessible interface";
    // The role decides which state bits are read: checkable and checked for a check box,
    // selectable and selected for the rest.
    const bool switchLike = role == QAccessible::CheckBox;
    const QAccessible::State s = face->state();
    QStringList wrong;
    if (face->role() != role)
        wrong << QStringLiteral("role %1, not %2").arg(int(face->role())).arg(int(role));
    if (face->text(QAccessible::Name) != label)
        wrong << QStringLiteral("named \"%1\", not \"%2\"").arg(face->text(QAccessible::Name), label);
    if (switchLike && (!s.checkable || bool(s.checked) != state))
        wrong << QStringLiteral("checkable %1 checked %2").arg(bool(s.checkable)).arg(bool(s.checked));
    // A button that is also checkable fails even when its selected bit is right, since it would
    // then be told with two kinds of state.
    if (!switchLike && (!s.selectable || bool(s.selected) != state || s.checkable))
        wrong << QStringLiteral("selectable %1 selected %2 checkable %3")
                     .arg(bool(s.selectable))
                     .arg(bool(s.selected))
                     .arg(bool(s.checkable));
    // The lists must match in content and order. A switch that offers its focus action before its
    // toggle action fails, as does one with a third action.
    if (accessibleActions(w) != actions)
        wrong << QStringLiteral("actions \"%1\"").arg(accessibleActions(w).join(QStringLiteral(", ")));
    if (!wrong.isEmpty())
        return ::testing::AssertionFailure() << wrong.join(QStringLiteral("; ")).toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult readsAsSwitch(QWidget* w, const QString& label, bool on)
{
    // The toggle action comes first because the first action is the one takeAccessibleAction()
    // takes when it is given no name.
    return readsAs(w, QAccessible::CheckBox, label, on,
                   {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::setFocusAction()});
}

::testing::AssertionResult readsAsChoice(QWidget* w, const QString& label, bool selected)
{
    return readsAs(w, QAccessible::Button, label, selected,
                   {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::setFocusAction()});
}

namespace {

// Whether a is drawn before b: above it, or on the same line and left of it.
// Widgets that overlap (an outline over its card) are in neither order.
bool drawnBefore(const QRect& a, const QRect& b)
{
    // Two rects share a line as soon as their rows overlap by one pixel. Take a at (0,0 50x20) and
    // b at (60,10 50x20): rows 0 to 19 and 10 to 29 overlap, and a's right edge, 49, is left of
    // 60, so a comes first. With b at x 40, neither ends before the other begins, and both calls
    // answer false.
    const bool sameLine = a.top() <= b.bottom() && b.top() <= a.bottom();
    return sameLine ? a.right() < b.left() : a.bottom() < b.top();
}

// Adds the face's own name, then those of its children, depth first. drawnLevels says for how many
// levels, counted from here, the children are put in the order drawn; below that they stay in the
// order the face tells them.
void readInto(QAccessibleInterface* face, int drawnLevels, QStringList& out)
{
    // An invisible face ends the walk here, so nothing beneath it is read either.
    if (!face || !face->isValid() || face->state().invisible)
        return;
    const QString name = face->text(QAccessible::Name);
    if (!name.isEmpty())
        out << name;
    std::vector<QAccessibleInterface*> kids;
    // Invisible children are dropped before sorting; left in, their rects could stand between two
    // visible ones and stop a swap.
    for (int i = 0; i < face->childCount(); ++i)
        if (QAccessibleInterface* kid = face->child(i); kid && !kid->state().invisible)
            kids.push_back(kid);
    // A child moves ahead while it is drawn before its neighbour and stops at the first one it is
    // not drawn before. Children in neither order therefore keep the order they were told in.
    // std::sort will not do here: it needs an ordering in which "neither first" carries over from
    // pair to pair, and overlapping rects do not give that.
    if (drawnLevels > 0) {
        // An insertion sort: the order drawn is only partial.
        for (std::size_t k = 1; k < kids.size(); ++k)
            for (std::size_t j = k; j > 0 && drawnBefore(kids[j]->rect(), kids[j - 1]->rect()); --j)
                std::swap(kids[j], kids[j - 1]);
    }
    // The count drops by one a level and may go below 0, which sorts no more than 0 does.
    for (QAccessibleInterface* kid : kids)
        readInto(kid, drawnLevels - 1, out);
}

} // namespace

// Zero levels: the order is purely the one the faces tell.
QStringList readOut(QWidget* w)
{
    QStringList out;
    readInto(QAccessible::queryAccessibleInterface(w), 0, out);
    return out;
}

// With 1 level only the direct children of w are sorted, with 2 their children as well, and so on.
QStringList drawnOut(QWidget* w, int levels)
{
    QStringList out;
    readInto(QAccessible::queryAccessibleInterface(w), levels, out);
    return out;
}

::testing::AssertionResult readsAsDrawn(QWidget* w, int levels)
{
    const QStringList read = readOut(w);
    const QStringList drawn = drawnOut(w, levels);
    // Both lists come from the same walk, so what differs is the order of the names. Faces without
    // a name leave no trace in either list, and two empty lists count as equal.
    if (read == drawn)
        return ::testing::AssertionSuccess();
    const QString separator = QStringLiteral(" | ");
    return ::testing::AssertionFailure() << "read:  " << read.join(separator).toStdString()
                                         << "\ndrawn: " << drawn.join(separator).toStdString();
}

namespace {

// Tests the Tab bit, so policies that include it, such as Qt::StrongFocus, pass and Qt::ClickFocus
// does not. A widget inside a disabled parent counts as disabled too.
bool tabStop(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled();
}

// The counterpart of readInto() for keyboard focus: it walks the widgets themselves instead of
// their faces and puts a widget before the stops inside it.
void stopsInto(QWidget* w, int drawnLevels, QList<QWidget*>& out)
{
    if (!w->isVisible())
        return;
    if (tabStop(w))
        out << w;
    std::vector<QWidget*> kids;
    // Child windows, such as dialogs and pop-ups, are left out: they have a Tab chain of their
    // own.
    for (QObject* child : w->children())
        if (auto* kid = qobject_cast<QWidget*>(child); kid && !kid->isWindow() && kid->isVisible())
            kids.push_back(kid);
    // Mapped to the screen, as the rects of accessible faces are, so drawnBefore() gets the same
    // kind of rect in both walks.
    const auto rectOf = [](const QWidget* k) { return QRect(k->mapToGlobal(QPoint(0, 0)), k->size()); };
    if (drawnLevels > 0) {
        for (std::size_t k = 1; k < kids.size(); ++k)
            for (std::size_t j = k; j > 0 && drawnBefore(rectOf(kids[j]), rectOf(kids[j - 1])); --j)
                std::swap(kids[j], kids[j - 1]);
    }
    for (QWidget* kid : kids)
        stopsInto(kid, drawnLevels - 1, out);
}

// For failure messages only: the accessible name, or the object name where there is none. Null
// stands for focus that went nowhere.
QString stopName(const QWidget* w)
{
    if (!w)
        return QStringLiteral("(nothing)");
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
    const QString name = face ? face->text(QAccessible::Name) : QString();
    return name.isEmpty() ? w->objectName() : name;
}

} // namespace

// Beyond the given levels the stops come in the order of children(), not by position.
QList<QWidget*> drawnStops(QWidget* w, int levels)
{
    QList<QWidget*> out;
    stopsInto(w, levels, out);
    return out;
}

::testing::AssertionResult tabsAsDrawn(QWidget* w, int levels, bool forward)
{
    QList<QWidget*> drawn = drawnStops(w, levels);
    // With a single stop no key would be pressed, and the comparison would say nothing about Tab.
    if (drawn.size() < 2)
        return ::testing::AssertionFailure() << drawn.size() << " stops: nothing to walk";
    if (!forward)
        std::reverse(drawn.begin(), drawn.end());
    // Focus reaches a widget only in the active window; in another one, setFocus() is merely
    // remembered and focusWidget() would not return the stop.
    QApplication::setActiveWindow(w->window());
    drawn.front()->setFocus(Qt::TabFocusReason);
    // Starts with the widget that really has the focus, not the one that was asked to take it, so
    // a first stop that refuses focus shows as a difference.
    QList<QWidget*> walked{QApplication::focusWidget()};
    // Ends after as many stops as are drawn, or when the focus is lost. For stops A, B, C two keys
    // are pressed and A, B, C is expected; going backward the list is C, B, A. The step from the
    // last stop round to the first is not tried.
    while (walked.size() < drawn.size() && walked.back()) {
        // Qt takes Tab with Shift as a step back, so one key serves both directions.
        QTest::keyClick(walked.back(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        walked << QApplication::focusWidget();
    }
    if (walked == drawn)
        return ::testing::AssertionSuccess();
    QStringList walkedNames;
    QStringList drawnNames;
    for (const QWidget* s : walked)
        walkedNames << stopName(s);
    for (const QWidget* s : drawn)
        drawnNames << stopName(s);
    const QString separator = QStringLiteral(" | ");
    return ::testing::AssertionFailure() << (forward ? "Tab" : "Shift+Tab")
                                         << " walks: " << walkedNames.join(separator).toStdString()
                                         << "\ndrawn:      " << drawnNames.join(separator).toStdString();
}

::testing::AssertionResult readsAsButton(QWidget* w, const QString& label, const QList<QWidget*>& holds)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    if (!face)
        return ::testing::AssertionFailure() << "no accessible interface";
    QStringList wrong;
    if (face->role() != QAccessible::Button)
        wrong << QStringLiteral("role %1, not a button").arg(int(face->role()));
    if (face->text(QAccessible::Name) != label)
        wrong << QStringLiteral("named \"%1\", not \"%2\"").arg(face->text(QAccessible::Name), label);
    // Only the first action has to be the press; further ones are allowed here, unlike in
    // readsAs().
    if (accessibleActions(w).value(0) != QAccessibleActionInterface::pressAction())
        wrong << QStringLiteral("actions \"%1\"").arg(accessibleActions(w).join(QStringLiteral(", ")));
    QList<QObject*> inside;
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface* part = face->child(i);
        // A missing child is kept as a null entry, so it shows in the comparison instead of moving
        // the later parts up.
        inside << (part ? part->object() : nullptr);
        // A child must be found again at the index it was fetched from. If child(1) is looked up
        // as 0, the message reads "part 1 told at 0".
        if (part && face->indexOfChild(part) != i)
            wrong << QStringLiteral("part %1 told at %2").arg(i).arg(face->indexOfChild(part));
    }
    // Parts are compared by object and in order. The message gives the counts alone, so two equal
    // numbers mean other parts or another order.
    if (inside != QList<QObject*>(holds.begin(), holds.end()))
        wrong << QStringLiteral("%1 parts inside, not the %2 it holds").arg(inside.size()).arg(holds.size());
    if (!wrong.isEmpty())
        return ::testing::AssertionFailure() << wrong.join(QStringLiteral("; ")).toStdString();
    return ::testing::AssertionSuccess();
}

const std::vector<Door>& everyDoor()
{
    // Built at the first call and kept until the program ends, so the reference returned stays
    // valid for loops over the doors.
    static const std::vector<Door> doors = {
        {"click", [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }},
        {"Return", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }},
        {"Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Enter); }},
        {"Space", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Space); }},
        {"Press",
         [](QWidget* w) {
             QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
             // ASSERT_TRUE leaves this lambda, not the test: the failure is recorded and the
             // caller goes on after the door returns. It also needs the lambda to return void.
             ASSERT_TRUE(face && face->actionInterface()) << "no accessible actions";
             face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         }},
    };
    return doors;
}

// Finds the pop-up through the opener's accessible children, not through its QObject children, so
// a pop-up that is not told as a part gives null.
QWidget* popupOf(QWidget* opener)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(opener);
    for (int i = 0; face && i < face->childCount(); ++i) {
        QAccessibleInterface* part = face->child(i);
        auto* w = part ? qobject_cast<QWidget*>(part->object()) : nullptr;
        if (w && w->windowType() == Qt::Popup)
            return w;
    }
    return nullptr;
}

::testing::AssertionResult opensPopupAtOnce(QWidget* opener, const QString& action)
{
    bool looped = false;
    auto watch = std::make_unique<QObject>();
    // The timer can fire only if something turns the event loop while the action runs, as
    // QMenu::exec() does. Closing the pop-up then lets that inner loop end; otherwise the action
    // would not return and the test would hang.
    QTimer::singleShot(0, watch.get(), [&looped] {
        looped = true;
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    const ::testing::AssertionResult taken = takeAccessibleAction(opener, action);
    // Gone with its timer: the action has returned.
    watch.reset();
    if (!taken)
        return taken;
    // Comes before the look at the pop-up, which the timer has already closed in this case.
    if (looped)
        return ::testing::AssertionFailure() << action.toStdString() << " ran an event loop until its pop-up closed";
    QWidget* popup = popupOf(opener);
    if (!popup)
        return ::testing::AssertionFailure() << "no pop-up among the control's parts";
    // Visible is not enough: it must also be the pop-up that the application now sends its input
    // to. After a success it stays open, and closing it is up to the caller.
    if (!popup->isVisible() || QApplication::activePopupWidget() != popup)
        return ::testing::AssertionFailure() << "its pop-up is not on show when " << action.toStdString()
                                             << " has returned";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult readsAsMenu(QMenu* menu, QWidget* opener, const QString& name, const QStringList& items,
                                       const QString& checked)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu);
    if (!face)
        return ::testing::AssertionFailure() << "no accessible interface";
    QStringList wrong;
    if (face->role() != QAccessible::PopupMenu)
        wrong << QStringLiteral("role %1, not a pop-up menu").arg(int(face->role()));
    if (face->text(QAccessible::Name) != name)
        wrong << QStringLiteral("named \"%1\", not \"%2\"").arg(face->text(QAccessible::Name), name);
    QAccessibleInterface* parent = face->parent();
    const QObject* parentObject = parent ? parent->object() : nullptr;
    if (parentObject != opener)
        wrong << QStringLiteral("its parent is %1")
                     .arg(parentObject ? QString::fromLatin1(parentObject->metaObject()->className())
                                       : QStringLiteral("none"));
    // Holding goes both ways: the opener lists the menu among its parts, and the menu's parent
    // finds it again. It is demanded of buttons only; other openers need just be the parent.
    const bool held = popupOf(opener) == menu && parent && parent->indexOfChild(face) >= 0;
    if (qobject_cast<QAbstractButton*>(opener) && !held)
        wrong << QStringLiteral("the button does not hold it");
    QStringList names, checkedNames;
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface* item = face->child(i);
        if (!item) {
            wrong << QStringLiteral("no item %1").arg(i);
            continue;
        }
        const bool separator = item->role() == QAccessible::Separator;
        if (!separator && item->role() != QAccessible::MenuItem)
            wrong << QStringLiteral("item %1 of role %2").arg(i).arg(int(item->role()));
        // A separator takes its place as an empty string, so a menu of Open, a separator and Close
        // is expected as "Open", "", "Close".
        names << (separator ? QString() : item->text(QAccessible::Name));
        if (item->state().checked)
            checkedNames << item->text(QAccessible::Name);
        if (item->parent() == nullptr || item->parent()->object() != menu || face->indexOfChild(item) != i)
            wrong << QStringLiteral("item %1 is not told as the menu's").arg(i);
        QAccessibleActionInterface* actions = item->actionInterface();
        const bool presses = actions && actions->actionNames().value(0) == QAccessibleActionInterface::pressAction();
        // The press must be the first action of an enabled item and must not be that of a
        // separator or a disabled item; a mismatch either way is reported.
        if (presses != (!separator && !item->state().disabled))
            wrong << QStringLiteral("item %1 offers \"%2\"")
                         .arg(i)
                         .arg(actions ? actions->actionNames().join(u',') : QString());
    }
    if (names != items)
        wrong << QStringLiteral("items \"%1\"").arg(names.join(QStringLiteral("|")));
    // An empty name means that no item may be checked. Otherwise exactly one is, and it bears that
    // name.
    if (checkedNames != (checked.isEmpty() ? QStringList() : QStringList{checked}))
        wrong << QStringLiteral("checked \"%1\"").arg(checkedNames.join(QStringLiteral("|")));
    if (!wrong.isEmpty())
        return ::testing::AssertionFailure() << wrong.join(QStringLiteral("; ")).toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult pressMenuItem(QMenu* menu, const QString& name)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu);
    // Takes the first item whose name matches exactly. Nothing here opens the menu or looks
    // whether it is on show; that is left to the caller.
    for (int i = 0; face && i < face->childCount(); ++i) {
        QAccessibleInterface* item = face->child(i);
        if (!item || item->text(QAccessible::Name) != name)
            continue;
        if (!item->actionInterface())
            return ::testing::AssertionFailure() << "the item offers no action";
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no item \"" << name.toStdString() << "\"";
}

namespace {

// The roles of what a person works, as against what they read.
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::ProgressBar:
        return true;
    // Roles outside the list, a link or a menu item for instance, are not counted themselves, but
    // collectControls() still looks at what lies beneath them.
    default:
        return false;
    }
}

// Names the object and at most two of its parents, enough to find it in a message. A face without
// an object gives an empty text.
QString whereIs(QObject* o)
{
    QStringList path;
    for (int up = 0; o && up < 3; o = o->parent(), ++up)
        path << (o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                           : QString::fromLatin1(o->metaObject()->className()) + QLatin1Char('#') +
                                                 o->objectName());
    return path.join(QStringLiteral(" < "));
}

void collectControls(QAccessibleInterface* face, std::vector<QAccessibleInterface*>& out)
{
    if (!face || face->state().invisible)
        return;
    if (isControl(face->role()))
        out.push_back(face);
    // Goes on below a control as well, so a field told inside a combo box counts as a control of
    // its own.
    for (int i = 0; i < face->childCount(); ++i)
        collectControls(face->child(i), out);
}

// The pointers are borrowed from Qt, so they are for use right away, before widgets can be
// deleted.
std::vector<QAccessibleInterface*> controlsOf(QWidget* w)
{
    std::vector<QAccessibleInterface*> out;
    collectControls(QAccessible::queryAccessibleInterface(w), out);
    return out;
}

QString told(QAccessibleInterface* face)
{
    const QString role = QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(face->role()));
    // One arg() call fills in all three texts, so a name that itself contains something like %3 is
    // left as it is.
    return QStringLiteral("%1 \"%2\" in %3").arg(role, face->text(QAccessible::Name), whereIs(face->object()));
}

} // namespace

QStringList unnamedControls(QWidget* w)
{
    QStringList out;
    // A name of blanks alone counts as none.
    for (QAccessibleInterface* face : controlsOf(w))
        if (face->text(QAccessible::Name).trimmed().isEmpty())
            out << told(face);
    return out;
}

QStringList repeatedNames(QWidget* w, const QStringList& sameDoors)
{
    QMap<QString, QStringList> byName;
    QMap<QString, QString> shownName;
    QStringList order;
    for (QAccessibleInterface* face : controlsOf(w)) {
        const QString name = face->text(QAccessible::Name).trimmed();
        if (name.isEmpty())
            continue;
        // Text fields are told apart by their content too: two named "Port" holding 80 and 443 get
        // different keys, while two that both hold 80 are a repeat. For the other roles the name
        // alone is the key.
        const QString key = face->role() == QAccessible::EditableText
                                ? name + QLatin1Char('\n') + face->text(QAccessible::Value)
                                : name;
        // QMap sorts by key; this list keeps the order in which the names were first met, so the
        // report follows the walk.
        if (!byName.contains(key))
            order << key;
        shownName[key] = name;
        byName[key] << told(face);
    }
    QStringList out;
    for (const QString& key : std::as_const(order)) {
        const QStringList& carriers = byName[key];
        // A name in sameDoors may be borne by two controls, not more: a third one is reported
        // along with the first two.
        if (carriers.size() < 2 || (carriers.size() == 2 && sameDoors.contains(shownName[key])))
            continue;
        out << QStringLiteral("\"%1\" %2 times: %3").arg(shownName[key]).arg(carriers.size()).arg(carriers.join(QStringLiteral("; ")));
    }
    return out;
}

MenuClick chooseFromMenu(QWidget* opener, QMenu* menu, const QVariant& data)
{
    MenuClick result;
    // Captures result by reference, so it may run only while chooseFromMenu() has not returned.
    auto clickItem = [menu, data, &result] {
        QPointer<QAction> item;
        for (QAction* a : menu->actions())
            if (a->data() == data)
                item = a;
        // Without the item the menu is closed, so that an opener waiting in the menu's own loop
        // comes back.
        if (!item) {
            menu->close();
            return;
        }
        // The centre is in the menu's own coordinates, which is what the mouse calls below expect.
        const QPoint at = menu->actionGeometry(item).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        result.clicked = true;
        // The QPointer turns null if the action was deleted while the click was handled, for
        // example by a menu that is rebuilt in answer to it.
        result.outlived = !item.isNull();
    };
    // aboutToShow comes before the menu is on screen. Queued, the click waits for the next turn of
    // the event loop, when the menu is up and its items have their places; single-shot, it does
    // not repeat if the menu opens again.
    const QMetaObject::Connection once =
        QObject::connect(menu, &QMenu::aboutToShow, menu, clickItem,
                         static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTest::mouseClick(opener, Qt::LeftButton);
    // A menu that did not open must not click later, into a result gone.
    QObject::disconnect(once);
    return result;
}

} // namespace test
