#include "state/start_settled.h"

#include "state/app_state.h"

#include <QTimer>

#include <memory>
#include <utility>

namespace start_settled {

bool settled(const AppState& state)
{
    return state.status() != AuthStatus::booting && !state.session().startInFlight();
}

void whenSettled(AppState& state, QObject* context, std::function<void()> fn)
{
    // The guard ends the wait with the context; the state's own end cuts
    // the connection.
    auto* guard = new QObject(context);
    auto work = std::make_shared<std::function<void()>>(std::move(fn));
    const auto runLater = [guard, work] {
        if (!*work)
            return;
        // A zero timer: the change that settled the start is painted first.
        QTimer::singleShot(0, guard, [guard, work] {
            const auto f = std::exchange(*work, nullptr);
            guard->deleteLater();
            if (f)
                f();
        });
    };
    if (settled(state)) {
        runLater();
        return;
    }
    QObject::connect(&state, &AppState::changed, guard, [&state, runLater] {
        if (settled(state))
            runLater();
    });
    QObject::connect(&state, &QObject::destroyed, guard, [guard] { guard->deleteLater(); });
}

} // namespace start_settled
