#pragma once
// Configuration operations: the server action "cabinet" with the operation's
// name in "op" and its parameters. Answers that the server marks as refused
// (inside a successful HTTP answer) become ApiException(400, "cabinet", why).
#include "core/api.h"

#include <QCoroTask>
#include <QString>

class Cabinet {
public:
    using Json = models::Json;

    explicit Cabinet(Api& api) : m_api(&api) {}

    // Sends {"op": op, ...params} as JSON (30 s), or as a form with file parts
    // (180 s) when at least one list of files is not empty. The answer as an
    // object: refusals raise, an answer that is not an object gives {}.
    QCoro::Task<Json> run(QString op, Json params = Json::object(), FileParts files = {});
    // For operations whose answer is an array: that array; any other answer is
    // checked for a refusal and then gives an empty array.
    QCoro::Task<Json> list(QString op, Json params = Json::object());
    // The answer as an object, or raises the refusal.
    static Json check(const Json& answer);

    // "op" first, then the params in their order (a param named "op" takes
    // the name's place).
    static Json body(const QString& op, const Json& params);

private:
    Api* m_api;
};
