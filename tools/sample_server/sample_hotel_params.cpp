/*
 * Turns query values, JSON members and form parts into typed values, and builds the short JSON
 * answers for refusals. The optional-returning readers give back nothing for a missing or
 * malformed value instead of failing, so the caller picks the default or the error. The strict
 * field readers take only the exact JSON kind, while the param readers also accept values written
 * as text, which lets a form flattened by formFields go through the same code as a JSON body.
 * Nothing here keeps state between calls.
 */
#include "sample_hotel_params.h"

#include <cmath>

namespace sample {

std::string str(const QString& text) { return text.toStdString(); }

test::Answer refused(const QString& message)
{
    return test::Answer::json({{"status", "error"}, {"message", str(message)}});
}

test::Answer refusedAs(const QString& status, const QString& message)
{
    test::Json body = {{"status", str(status)}};
    // With an empty message the key is left out altogether, not sent as "".
    if (!message.isEmpty())
        body["message"] = str(message);
    return test::Answer::json(body);
}

QString roleName(int roleId)
{
    switch (roleId) {
    case 1: return QStringLiteral("owner");
    case 3: return QStringLiteral("kitchen");
    case 4: return QStringLiteral("bar");
    case 5: return QStringLiteral("housemaid");
    case 6: return QStringLiteral("maintenance");
    default: return QStringLiteral("reception");
    }
}

std::optional<qint64> queryInt(const test::Request& request, const char* key)
{
    const std::optional<QString> text = request.queryValue(QString::fromLatin1(key));
    if (!text)
        return std::nullopt;
    bool ok = false;
    // The whole text must be a number that fits 64 bits: "12" gives 12, while "12abc" clears ok
    // and reads as absent.
    const qint64 n = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Tells a malformed value from a missing one, which queryInt alone cannot: "abc" or an empty value
// gives true, an absent key gives false.
bool queryNotInt(const test::Request& request, const char* key)
{
    return request.queryValue(QString::fromLatin1(key)).has_value() && !queryInt(request, key).has_value();
}

bool knownStatus(qint64 status)
{
    return status == 1 || status == 2 || status == 4 || status == 6 || status == 9;
}

bool statusMatches(const std::optional<QString>& wanted, int status)
{
    if (!wanted || wanted->isEmpty())
        return true;
    if (*wanted == QLatin1String("open"))
        return status == 1 || status == 2;
    // Text that is no number becomes 0 here, so it matches only a status of 0.
    return wanted->toInt() == status;
}

std::optional<QString> textField(const test::Json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<qint64> intField(const test::Json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    // Only JSON integers pass: 3 is taken, but 3.0, "3" and true are not.
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

test::Json formFields(const std::vector<test::MultipartPart>& parts)
{
    test::Json fields = test::Json::object();
    for (const test::MultipartPart& part : parts) {
        if (part.filename)
            continue;
        const std::string name = part.name.toStdString();
        const std::string value = part.data.toStdString();
        const auto open = name.find('[');
        // Finding "[" first also proves the name is not empty, which back() requires.
        if (open != std::string::npos && name.back() == ']') {
            // The index is ignored and values keep their order of arrival: "tag[5]"=a then
            // "tag[0]"=b gives "tag": ["a", "b"]. A plain field stored earlier under the same name
            // is replaced by the array.
            test::Json& list = fields[name.substr(0, open)];
            if (!list.is_array())
                list = test::Json::array();
            list.push_back(value);
        } else {
            fields[name] = value;
        }
    }
    return fields;
}

QString safeFileName(const QByteArray& name)
{
    QString out;
    for (const QChar c : QString::fromUtf8(name)) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'.' || c == u'-' || c == u'_';
        out += plain ? c : QChar(u'_');
    }
    // Dots are stripped after the replacement, so "../a b.txt" becomes ".._a_b.txt" and then
    // "_a_b.txt". A name of dots alone ends up empty and falls back to "file".
    while (out.startsWith(u'.'))
        out.remove(0, 1);
    return out.isEmpty() ? QStringLiteral("file") : out;
}

// A parameter as the service reads it from a JSON body or a form: a number,
// or a text holding one.
std::optional<qint64> paramInt(const test::Json& params, const char* key)
{
    if (const auto n = intField(params, key))
        return n;
    if (const auto text = textField(params, key)) {
        bool ok = false;
        const qint64 n = text->trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

std::optional<double> paramNumber(const test::Json& params, const char* key)
{
    // The contains check must come first, because operator[] on a const JSON object requires the
    // key to exist.
    if (!params.is_object() || !params.contains(key))
        return std::nullopt;
    const test::Json& v = params[key];
    if (v.is_number())
        return v.get<double>();
    if (v.is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

// A flag from JSON (true, 1) or a form ("1", "true"); a form leaves an
// unticked flag out, so a missing one is false.
bool paramFlag(const test::Json& params, const char* key)
{
    if (!params.is_object() || !params.contains(key))
        return false;
    const test::Json& v = params[key];
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number())
        return v.get<double>() != 0;
    // The match is exact, so "TRUE" or "yes" counts as false.
    if (v.is_string())
        return v == "1" || v == "true";
    return false;
}

std::vector<QString> splitList(const QString& text)
{
    std::vector<QString> out;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            out.push_back(part.trimmed());
    return out;
}

test::Json textArray(const std::vector<QString>& texts)
{
    // Starting from an explicit array makes an empty list come out as [] and not null.
    test::Json out = test::Json::array();
    for (const QString& t : texts)
        out.push_back(str(t));
    return out;
}

} // namespace sample
