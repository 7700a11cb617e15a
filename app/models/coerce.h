#pragma once
// The lenient coercions through which every JSON value of the platform is read.
// Reading never fails: a missing key, a null or a value of the wrong type gives
// the caller's default instead of an error.
#include "models/json.h"
#include "models/time.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

namespace models {

// An object: that same object (no copy); anything else: an empty object.
const Json& asMap(const Json& v);
// An answer taken whole: its object moved out, so that a large answer is
// never copied on its way to the records.
Json asMap(Json&& v);
// An array: that same array (no copy); anything else: an empty array.
const Json& asList(const Json& v);
// True exactly for true, a number equal to 1 (1 and 1.0), "1" and "true".
bool asBool(const Json& v);
// An integer; another number truncated toward zero; a text parsed as an
// integer literal (blanks around it, optional sign, decimal digits or 0x and hex
// digits); none otherwise, and none for values outside 64 bits (huge or
// non-finite reals, long digit strings) rather than undefined behaviour.
std::optional<qint64> asInt(const Json& v);
// A number as a double; a text parsed as a decimal floating-point literal
// (blanks around it, optional sign, fraction and exponent, NaN and Infinity);
// 0.0 otherwise.
double asDouble(const Json& v);
// null: none; a text: itself; anything else its text form: 5 -> "5",
// true -> "true", the real 1.0 -> "1.0" (the shortest form that reads back as
// the same number, always with a fraction or an exponent).
std::optional<QString> asStr(const Json& v);
// asStr's text, when not empty, read as ISO-8601 (see parseIsoTime); else none.
std::optional<Time> asTime(const Json& v);

// And the other way: a text for a JSON value or key, as UTF-8.
inline std::string utf8(const QString& text) { return text.toStdString(); }

// The text form of a number that is not an integer, as asStr writes it.
std::string realText(double value);

// --- helpers of the record constructors -------------------------------------

// The member `key` of an object, or null when v is not an object or lacks it.
const Json& member(const Json& v, std::string_view key);
// The first of two keys whose value is present and not null (else null).
const Json& memberOr(const Json& v, std::string_view first, std::string_view second);
// member() of an object that is itself a member: "user"."name".
const Json& member(const Json& v, std::string_view outer, std::string_view key);

QString strOr(const Json& v, QString fallback = {});
qint64 intOr(const Json& v, qint64 fallback = 0);
// A list of texts: a text entry unchanged, any other entry its text form (a
// null entry becomes "null").
QStringList textList(const Json& v);

// A list of records from an array: each object entry becomes one record, any
// other entry a record with all its defaults; the array's order is kept.
template <class Record>
QList<Record> recordList(const Json& v)
{
    static const Json kEmpty = Json::object();
    const Json& list = asList(v);
    QList<Record> out;
    out.reserve(qsizetype(list.size()));
    for (const Json& entry : list)
        out.append(Record::fromJson(entry.is_object() ? entry : kEmpty));
    return out;
}

} // namespace models
