/*
 * Builds the deferred requests behind the optimistic menu switches: nothing is sent until the
 * returned function is called, and a toggle is one action whose body names the kind, id and new
 * state.
 */
#include "state/menu/menu_changes.h"

#include "state/app_state.h"

using models::Json;

std::function<QCoro::Task<>()> menu_state::actionSender(AppState& app, const char* action, Json body)
{
    // The coroutine reads its captures from the closure, so the function must outlive the send.
    return [&app, action, body = std::move(body)]() -> QCoro::Task<> {
        const QString name = QString::fromLatin1(action);
        co_await app.api().act(name, body);
    };
}

std::function<QCoro::Task<>()> menu_state::toggleSender(AppState& app, QString kind, qint64 id, bool on)
{
    Json body = Json::object();
    body["kind"] = kind.toStdString();
    body["id"] = id;
    body["on"] = on;
    return actionSender(app, "menu_toggle", std::move(body));
}
