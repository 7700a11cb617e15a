#pragma once
// The requests of a page that shows what the server keeps, in the shapes
// the pages share:
// - a load that keeps an action's answer as it came (the plan, the paid
//   services, the hotel settings): the hooks of its OneShotLoad<Json>;
// - a request whose failure the user must hear of: the failure goes to the
//   state's failed() unless the state went meanwhile, and what follows runs
//   only when the request went through and the state is still there;
// - a record deleted by a configuration operation ({"id": id}), after which
//   the page's list loads again.
// State is the page's state object: a QObject with changed(), failed() and
// load().
#include "core/cabinet.h"
#include "models/json.h"
#include "state/one_shot_load.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

class AppState;

// Asks for an action's answer, as an object. It touches only the session,
// which outlives every page.
std::function<QCoro::Task<models::Json>()> answerRequest(AppState& app, QString action);

// apply takes each answer in; the state's changed() follows.
template <typename State>
OneShotLoad<models::Json>::Hooks answerLoad(State* state, AppState& app, QString action,
                                            std::function<void(models::Json&& answer)> apply)
{
    return {.request = answerRequest(app, std::move(action)),
            .apply = std::move(apply),
            .changed = [state] { emit state->changed(); }};
}

// The answer of request, or none when it failed (told) or the state went.
template <typename State>
QCoro::Task<std::optional<models::Json>> answerOrTell(State* state, QCoro::Task<models::Json> request)
{
    QPointer<State> self(state);
    std::optional<models::Json> answer;
    try {
        answer.emplace(co_await request);
    } catch (...) {
        if (self)
            emit self->failed(std::current_exception());
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    co_return answer;
}

template <typename State>
QCoro::Task<> removeThenLoad(State* state, Api& api, QString op, qint64 id)
{
    models::Json params = models::Json::object();
    params["id"] = id;
    Cabinet cabinet(api);
    QCoro::Task<std::optional<models::Json>> removal = answerOrTell(state, cabinet.run(op, std::move(params)));
    const std::optional<models::Json> removed = co_await std::move(removal);
    if (removed)
        co_await state->load();
}
