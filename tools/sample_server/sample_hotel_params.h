#pragma once
// Reading a request's parameters, shared by the sample hotel's subjects so
// that every action reads numbers, texts and forms the way the service does:
// a value of the wrong kind counts as missing, and the action decides
// whether that is a 400.
#include "fake_server.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace sample {

// A text as JSON holds it (UTF-8).
std::string str(const QString& text);

// An operation refused: {"status": "error", "message": message}.
test::Answer refused(const QString& message);
// An operation refused with a status of its own, and a message unless empty.
test::Answer refusedAs(const QString& status, const QString& message = QString());

// The role's name the service gives a role id ("owner" for 1, "kitchen" for
// 3 ...); any id it does not know reads as "reception".
QString roleName(int roleId);

// A query value as an integer; nullopt when absent or not a number.
std::optional<qint64> queryInt(const test::Request& request, const char* key);
// A query value that is there but is no integer.
bool queryNotInt(const test::Request& request, const char* key);

// A member of a JSON object (a request's body, a link's frame); nullopt when
// the value is no object or the member is missing or of another kind.
std::optional<QString> textField(const test::Json& object, const char* key);
std::optional<qint64> intField(const test::Json& object, const char* key);

// The statuses of requests, orders and order lines: new, in progress, done,
// refund, cancelled.
bool knownStatus(qint64 status);
// A list's "status" query: "open" (new or in progress), a status value, or
// none or empty for all.
bool statusMatches(const std::optional<QString>& wanted, int status);

// The fields of a form as the service reads them: "key[i]" parts gathered
// into arrays of texts, other text parts as texts; file parts are left out.
test::Json formFields(const std::vector<test::MultipartPart>& parts);

// A stored file's name made of an uploaded one: letters, digits, ".", "-"
// and "_" only, no leading dot.
QString safeFileName(const QByteArray& name);

// A configuration operation's parameter as the service reads it from a JSON
// body or a form: a number, or a text holding one; nullopt otherwise.
std::optional<qint64> paramInt(const test::Json& params, const char* key);
std::optional<double> paramNumber(const test::Json& params, const char* key);
// A flag from JSON (true, 1) or a form ("1", "true"); a form leaves an
// unticked flag out, so a missing one is false.
bool paramFlag(const test::Json& params, const char* key);
// A list sent as one text joined with ",": its trimmed, non-empty parts.
std::vector<QString> splitList(const QString& text);
// Texts as a JSON array.
test::Json textArray(const std::vector<QString>& texts);

} // namespace sample
