#pragma once
// Helpers shared by the test binaries.
//
// Linking `testsupport` also brings the common main() (test_main.cpp, built
// as `testsupport_main`): it forces the offscreen platform unless
// QT_QPA_PLATFORM is set, puts QStandardPaths into test mode (so no test
// writes into the user's real folders) and creates the one QApplication of
// the binary before running every test. A binary that needs its own main()
// just defines one: the library's is then not linked in.
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QMenu;
class QVariant;
class QWidget;

namespace test {

class FakeServer;
struct WsLink;

// How long a wait for an event lasts before it counts as a failure. A wait
// that is met returns at once, so the bound is generous: a machine running
// every test binary at once with sanitizers (or sharing its cores with other
// builds) can take many seconds for a socket or a first layout.
inline constexpr int kPatienceMs = 60'000;

// Runs the event loop until predicate() holds or timeoutMs of real time pass.
// The bound is a safety net for a failing test, not a measurement.
::testing::AssertionResult waitUntil(const std::function<bool()>& predicate, int timeoutMs = kPatienceMs);

// waitUntil for the fake server, with what was seen in the failure message
// (in testsupport; testsupport_base has everything else). At least n links
// open at the same time:
::testing::AssertionResult waitForOpenLinks(const FakeServer& server, int n, int timeoutMs = kPatienceMs);
// At least n data frames received on link id:
::testing::AssertionResult waitForFrames(const FakeServer& server, int id, int n, int timeoutMs = kPatienceMs);
// At least n requests of an action:
::testing::AssertionResult waitForRequests(const FakeServer& server, const QString& action, int n,
                                           int timeoutMs = kPatienceMs);

// Brings a link back after its tries were refused: moves the clock (by
// step(ms)) until the link tries again, then waits for that try with the
// clock standing still. The try runs on real sockets, and a clock moving on
// meanwhile would let the link's connect limit cut it short on a loaded
// machine. isOurs() picks the link's tries among the server's record,
// online() tells that the client has it up.
::testing::AssertionResult waitForRetry(const FakeServer& server, const std::function<bool(const WsLink&)>& isOurs,
                                        const std::function<bool()>& online, const std::function<void(int)>& step,
                                        int timeoutMs = kPatienceMs);

// Runs the event loop until idle() has held for a few turns in a row with
// everything posted delivered: what a test waits for before it checks that
// something did NOT happen. With idle() = "the client has no request on its
// way", any request the code started has reached the server's record by
// then, so the check does not depend on how fast the machine is. The bound
// is a safety net for a failing test, not a measurement.
::testing::AssertionResult waitQuiet(const std::function<bool()>& idle, int timeoutMs = kPatienceMs);

// waitQuiet for a server client (core's Api): no request of it on its way.
template <typename Client>
::testing::AssertionResult quiet(const Client& client, int timeoutMs = kPatienceMs)
{
    return waitQuiet([&client] { return client.runningCount() == 0; }, timeoutMs);
}

// No link of a web-socket hub (core's Realtime) in the middle of an attempt,
// none with a frame not yet written out.
template <typename Hub>
bool linksIdle(const Hub& hub)
{
    for (const auto* link : hub.links())
        if (link->isConnecting() || link->isSending())
            return false;
    return true;
}

// waitQuiet for a web-socket hub: every link attempt and frame it started is
// in the server's record.
template <typename Hub>
::testing::AssertionResult linksQuiet(const Hub& hub, int timeoutMs = kPatienceMs)
{
    return waitQuiet([&hub] { return linksIdle(hub); }, timeoutMs);
}

// waitQuiet for a whole session (core's AppState): no request on its way, no
// web-socket link in the middle of an attempt and none with a frame not yet
// written out, so that every request, link attempt and frame the code started
// is in the server's record.
template <typename Session>
::testing::AssertionResult sessionQuiet(const Session& session, int timeoutMs = kPatienceMs)
{
    return waitQuiet([&session] { return session.api().runningCount() == 0 && linksIdle(session.realtime()); },
                     timeoutMs);
}

// Waits until the server has, on its link id, fence frame n (see frameFence).
::testing::AssertionResult waitForFence(const FakeServer& server, int id, int n, int timeoutMs = kPatienceMs);

// The number of the next fence frame: each is told apart from earlier ones.
inline int nextFence()
{
    static int fences = 0;
    return ++fences;
}

// Writes a frame of the test's own on a client's web-socket link (core's
// WsLink, online) after everything the code wrote on it, and waits until the
// server has it on its link id. Frames on one socket arrive in order, so any
// frame the code wrote on that link before is in the server's record by then,
// however slowly the socket carries it: what a check that a frame was NOT
// sent waits for. The frame is {"type":"fence","n":<n>}, a type no server
// handles; a check that reads frames of a type is not disturbed by it.
template <typename Link>
::testing::AssertionResult frameFence(const FakeServer& server, int id, Link& link, int timeoutMs = kPatienceMs)
{
    const int n = nextFence();
    if (!link.send({{"type", "fence"}, {"n", n}}, false))
        return ::testing::AssertionFailure() << "the link took no fence frame: it is not online";
    return waitForFence(server, id, n, timeoutMs);
}

// Delivers what is posted (queued calls, deferred deletes) for a few turns,
// without waiting for anything.
void drainPosted();

// Runs the event loop for ms of real time. Only for what needs real time to
// pass (a real socket's own timing); never to show that nothing happened.
void spin(int ms);

struct AwaitTimeout : std::runtime_error {
    AwaitTimeout() : std::runtime_error("test::await: the task did not finish in time") {}
};

namespace detail {
template <typename T>
struct AwaitState {
    bool done = false;
    std::exception_ptr error;
    std::optional<T> value;
};
template <>
struct AwaitState<void> {
    bool done = false;
    std::exception_ptr error;
};
} // namespace detail

// Awaits a task with the event loop running; returns its value or rethrows its
// exception. Throws AwaitTimeout when it does not finish within timeoutMs.
template <typename T>
T await(QCoro::Task<T> task, int timeoutMs = kPatienceMs)
{
    auto state = std::make_shared<detail::AwaitState<T>>();
    auto runner = [](QCoro::Task<T> t, std::shared_ptr<detail::AwaitState<T>> s) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(t);
            else
                s->value.emplace(co_await std::move(t));
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
    };
    // The runner starts at once; if it outlives a timeout it frees itself when
    // it ends, and the shared state keeps what it writes valid.
    QCoro::Task<void> running = runner(std::move(task), state);
    if (!waitUntil([&] { return state->done; }, timeoutMs))
        throw AwaitTimeout();
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

// The folder screenshots go to: $TAVIO_SHOTS, else "shots" in the build folder.
QString shotsDir();

// Renders widget (shown or not, offscreen too) at its current size into a PNG.
// A relative path is taken under shotsDir(); missing folders are created.
// Every shot is also checked with showsAllItHolds: the PNG is written
// either way, and a finding fails the shot.
::testing::AssertionResult grabToPng(QWidget* widget, const QString& path);

// What root holds and does not show, one line a finding naming the widget
// (class, object name, accessible name, geometry) and where it sits:
// - a shown child reaching outside its parent, which cuts it off (the
//   content of a scroll area's viewport aside: that is scrolled to);
// - a shown widget with a height for its width shorter than that height at
//   the width it has (a wrapped text or a flow of chips cut at the bottom,
//   or covered by what comes after it).
QStringList heldOutOfSight(const QWidget* root);
// Whether heldOutOfSight(root) finds nothing; the failure lists the findings.
::testing::AssertionResult showsAllItHolds(const QWidget* root);

// The actions a screen reader finds on w: its accessible interface's action
// names, in the order offered.
QStringList accessibleActions(QWidget* w);
// The actions the platform's bridge offers a screen reader on w: those of
// its face, and Increase and Decrease besides on anything with a value.
QStringList offeredActions(QWidget* w);
// Takes an action on w as a screen reader does, through its accessible
// interface: the one named, else the first offered (the default action).
// Fails when w offers no such action.
::testing::AssertionResult takeAccessibleAction(QWidget* w, const QString& action = {});
// Puts text into a field as a screen reader does: its accessible interface
// replaces the whole text (Qt's line edit calls its own setText, so no
// textEdited follows). Fails when w offers no editable text.
::testing::AssertionResult setTextAccessibly(QWidget* w, const QString& text);
// What a screen reader is told of a switch: a check box with its label and
// its on state, whose actions are "Toggle" and "SetFocus".
::testing::AssertionResult readsAsSwitch(QWidget* w, const QString& label, bool on);
// What it is told of an item that selects (a section, a tab, a choice): a
// button with its label and its selected state, whose actions are "Press"
// and "SetFocus".
::testing::AssertionResult readsAsChoice(QWidget* w, const QString& label, bool selected);
// What it is told of a row that opens something: one button with its label,
// whose first action is "Press", with nothing inside it to stop at but the
// controls it holds of its own (a row's switch), in their order.
::testing::AssertionResult readsAsButton(QWidget* w, const QString& label, const QList<QWidget*>& holds = {});

// A way a user works a button or a row that opens something: the pointer,
// Return, Enter, Space, or a screen reader's Press (asked of w's accessible
// interface whether it offers it or not: readsAsButton tells whether it
// does, and one that leads nowhere must refuse it).
struct Door {
    const char* name;
    std::function<void(QWidget*)> take;
};
// Every one of them, for a table that checks each does what a click does.
const std::vector<Door>& everyDoor();

// What a screen reader reads in w, in the order it reads it: the names of
// the visible nodes of w's accessible tree, depth first, w's own first.
QStringList readOut(QWidget* w);
// What it would read if, down to `levels` below w, the visible children of
// each node came in the order they are drawn: top to bottom, and left to
// right along a line (siblings whose heights overlap). Below those levels,
// as read.
QStringList drawnOut(QWidget* w, int levels);
// Whether w is read as it is drawn, down to `levels` below it; a failure
// shows both orders.
::testing::AssertionResult readsAsDrawn(QWidget* w, int levels);

// The pop-up a control holds as its part to assistive technology (its menu,
// the emoji picker), nullptr when it holds none.
QWidget* popupOf(QWidget* opener);
// Opens a control's pop-up as a screen reader does, by its action (Press,
// ShowMenu), and tells whether the pop-up it holds is on show when the
// action has returned: not later (Qt's own face of a button clicks 100 ms
// after the call), nor from inside an event loop of the pop-up's own (one
// is caught and ended here, so that the check fails instead of waiting for
// a menu nobody closes).
::testing::AssertionResult opensPopupAtOnce(QWidget* opener, const QString& action);
// What a screen reader is told of a menu: a pop-up menu with its name, a
// part of the control that opens it (its parent, and, for a button, the
// part it holds), its items by name in order ("" for a separator), each
// offering Press while it is enabled, and which one reads checked (none for
// an empty `checked`).
::testing::AssertionResult readsAsMenu(QMenu* menu, QWidget* opener, const QString& name, const QStringList& items,
                                       const QString& checked = {});
// Presses a menu's item, found by its name, as a screen reader does.
::testing::AssertionResult pressMenuItem(QMenu* menu, const QString& name);
// The widgets in w the Tab key stops at (shown, enabled, taking the focus
// by Tab; w's own first), in the order they are drawn down to `levels`
// below w, as drawnOut orders them, and below that in the order read.
QList<QWidget*> drawnStops(QWidget* w, int levels);
// Whether the Tab key (forward) or Shift+Tab (back) walks w's stops in the
// order they are drawn, from the first to the last or back from the last to
// the first; a failure shows both orders.
::testing::AssertionResult tabsAsDrawn(QWidget* w, int levels, bool forward);
// The controls a screen reader finds in w's screen: the shown buttons,
// check boxes, radio buttons, fields, drop-downs, sliders, spin boxes and
// progress bars of w's accessible tree, each told as its role, its name and
// where it is ("Button \"More\" in QToolButton#req_more < requestCard").
// Those it finds without a name:
QStringList unnamedControls(QWidget* w);
// The names more than one of them carry, each with the controls that carry
// it: a screen reader cannot tell them apart. Fields count as one only with
// the same text in them too (a screen reader reads a field's text after its
// name). sameDoors: names that two doors to one place may both carry.
QStringList repeatedNames(QWidget* w, const QStringList& sameDoors = {});

// What choosing a menu's item by a click did.
struct MenuClick {
    bool clicked = false;  // the menu opened with the item, and it was clicked
    bool outlived = false; // the item still existed when its own click returned
};

// Opens menu by a click on opener and, once it shows, clicks its item whose
// data is `data` (the menu is closed if it has none). A menu whose redraw
// replaces its items while their own click is on its way frees the very
// action Qt is still delivering: `outlived` tells.
MenuClick chooseFromMenu(QWidget* opener, QMenu* menu, const QVariant& data);

} // namespace test
