#include "state/page_requests.h"

#include "models/coerce.h"
#include "state/app_state.h"

using models::Json;

namespace {

// By value: the page may be gone before the answer comes.
QCoro::Task<Json> askAnswer(AppState* app, QString action)
{
    co_return models::asMap(co_await app->api().act(action));
}

} // namespace

std::function<QCoro::Task<Json>()> answerRequest(AppState& app, QString action)
{
    return [app = &app, action = std::move(action)] { return askAnswer(app, action); };
}
