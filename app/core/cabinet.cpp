/*
 * Wraps an operation and its parameters into one request object, sends it through Api as JSON or
 * as a form, and searches the answer for a refusal. run() and list() share body() for the request
 * and check() for the answer; failures of the request itself come from Api and pass through
 * unchanged.
 */
#include "core/cabinet.h"

#include "models/coerce.h"

#include <algorithm>
#include <array>

using models::Json;

namespace {

// A text member that is not blank, trimmed; none otherwise.
std::optional<QString> trimmedText(const Json& answer, std::string_view key)
{
    const Json& v = models::member(answer, key);
    if (!v.is_string())
        return std::nullopt;
    QString text = models::asStr(v)->trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A boolean status refuses when false, a text only when it is in the list: "error" refuses,
// "Error" does not. Other kinds never refuse.
bool refusingStatus(const Json& status)
{
    if (status.is_boolean())
        return !status.get<bool>();
    if (!status.is_string())
        return false;
    // Compared exactly, case and blanks included.
    static const std::array<std::string, 5> kRefusals = {"error", "not_found", "Forbidden", "Invalid value",
                                                         "Label required"};
    const auto& text = status.get_ref<const std::string&>();
    return std::find(kRefusals.begin(), kRefusals.end(), text) != kRefusals.end();
}

[[noreturn]] void refuse(std::optional<QString> message)
{
    throw ApiException(400, QStringLiteral("cabinet"), std::move(message));
}

} // namespace

Json Cabinet::body(const QString& op, const Json& params)
{
    Json body = Json::object();
    body["op"] = op.toStdString();
    if (params.is_object()) {
        for (const auto& [key, value] : params.items())
            body[key] = value;
    }
    return body;
}

Json Cabinet::check(const Json& answer)
{
    // A copy, so that the members looked up below belong to an object that lives until the return.
    Json object = answer.is_object() ? answer : Json::object();
    // An error object refuses even without a usable message; an error text refuses only when it is
    // not blank.
    const Json& error = models::member(object, "error");
    if (error.is_object())
        refuse(trimmedText(error, "message"));
    if (auto text = trimmedText(object, "error"))
        refuse(std::move(text));
    const Json& success = models::member(object, "success");
    if ((success.is_boolean() && !success.get<bool>()) || refusingStatus(models::member(object, "status"))) {
        auto message = trimmedText(object, "message");
        // A blank message counts as none: {"success": false, "message": " ", "description":
        // "Busy"} raises with "Busy".
        refuse(message ? std::move(message) : trimmedText(object, "description"));
    }
    return object;
}

QCoro::Task<Json> Cabinet::run(QString op, Json params, FileParts files)
{
    Api* api = m_api; // the Cabinet may be a temporary: nothing of it is used after the wait
    Json request = body(op, params);
    // Names whose lists are all empty do not make a form; the request then goes as JSON.
    const bool withFiles =
        std::any_of(files.begin(), files.end(), [](const auto& entry) { return !entry.second.isEmpty(); });
    Json answer;
    if (withFiles) {
        answer = co_await api->form(std::move(request), std::move(files));
    } else {
        const QString action = QStringLiteral("cabinet");
        answer = co_await api->act(action, std::move(request));
    }
    co_return check(answer);
}

QCoro::Task<Json> Cabinet::list(QString op, Json params)
{
    Api* api = m_api;
    const QString action = QStringLiteral("cabinet");
    Json request = body(op, params);
    Json answer = co_await api->act(action, std::move(request));
    if (answer.is_array())
        co_return answer;
    // Called only for the exception it may raise; its result is dropped.
    check(answer);
    co_return Json::array();
}
