#pragma once
// Work of the start that no first screen shows (the tray, the desktop
// entries, the first update check) waits until the start has settled: the
// saved session has been read and, when there was one, the first request for
// the user's record has ended, answered or not. Before that, the window is
// on its way to the sign-in screen or the home shell with its counters, and
// such work would only stand in its way on the one GUI thread.
#include <QObject>

#include <functional>

class AppState;

namespace start_settled {

// Whether the start has settled.
bool settled(const AppState& state);

// Runs fn once, in a later turn of the event loop (after the picture of the
// change is painted) once the start has settled, or now settled; never when
// context or the state goes first.
void whenSettled(AppState& state, QObject* context, std::function<void()> fn);

} // namespace start_settled
