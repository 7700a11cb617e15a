#pragma once
// Fire-and-forget coroutines. A task started without anyone awaiting it must
// never let an exception vanish or escape into the event loop: it goes
// through spawn(), which logs the failure as "<what> failed: <error>".
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QObject;

namespace async {

void spawn(QCoro::Task<> task, QString what);

// Starts start() in a later turn of the event loop, if context is still
// there, through spawn(). For a change asked from inside a click whose
// redraw must not run inside that click. start's captures hold what the task
// acts on, read at the click: a card rebound in place before the call
// arrives shows another record by then.
void spawnLater(QObject* context, std::function<QCoro::Task<>()> start, QString what);

} // namespace async
