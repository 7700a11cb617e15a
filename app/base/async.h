#pragma once
// Fire-and-forget coroutines. A task started without anyone awaiting it must
// never let an exception vanish or escape into the event loop: it goes
// through spawn(), which logs the failure as "<what> failed: <error>".
#include <QCoro/QCoroTask>
#include <QString>

namespace async {

void spawn(QCoro::Task<> task, QString what);

} // namespace async
