/*
 * Converts JSON values of uncertain type into definite C++ values. member() finds a field, the
 * "as" functions convert it according to its stored type, and strOr and intOr put a fallback in
 * place of none. Numbers held in text go through two literal parsers that trim white space and
 * check the grammar themselves, while textForm and realText produce text from values that are not
 * strings. Functions returning a const reference give either a part of their argument or a static
 * constant, so the argument must outlive the result.
 */
#include "models/coerce.h"

#include "models/ascii.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace models {
namespace {

// One static value, so that member() can return a reference for an absent field and lookups can be
// chained.
const Json& nullJson()
{
    static const Json kNull;
    return kNull;
}

// Length of a white-space character at s[i] (0 when there is none): ASCII
// blanks and controls and the Unicode spaces, line separators and BOM.
std::size_t spaceAt(std::string_view s, std::size_t i)
{
    // Bytes past the end read as 0, so a sequence cut off at the end of the text matches no space
    // and needs no bounds checks below.
    const auto b = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    const unsigned c0 = b(0);
    if (c0 == ' ' || (c0 >= 0x09 && c0 <= 0x0D))
        return 1;
    if (c0 == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0))
        return 2;
    if (c0 == 0xE1 && b(1) == 0x9A && b(2) == 0x80)
        return 3;
    // The range test has no lower bound: a cut-off E2 80 reads its third byte as 0 and gets in.
    // The return therefore asks for a byte of at least 0x80 before reporting 3.
    if (c0 == 0xE2 && b(1) == 0x80 && (b(2) <= 0x8A || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
        return b(2) >= 0x80 ? 3 : 0;
    if (c0 == 0xE2 && b(1) == 0x81 && b(2) == 0x9F)
        return 3;
    if (c0 == 0xE3 && b(1) == 0x80 && b(2) == 0x80)
        return 3;
    if (c0 == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
        return 3;
    return 0;
}

// The same for the last character ending at s[end - 1].
std::size_t spaceBefore(std::string_view s, std::size_t end)
{
    // Tries each possible length and accepts only a space that fills exactly the bytes up to end.
    // For C2 A0, length 1 sees a lone A0 and fails; length 2 matches.
    for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
        if (spaceAt(s, end - len) == len)
            return len;
    }
    return 0;
}

// The result is a view into s and copies nothing, so the underlying text must stay alive while it
// is used.
std::string_view trimmed(std::string_view s)
{
    std::size_t begin = 0, end = s.size();
    while (begin < end) {
        const std::size_t n = spaceAt(s, begin);
        if (n == 0)
            break;
        begin += n;
    }
    while (end > begin) {
        const std::size_t n = spaceBefore(s, end);
        // Keeps end from moving in front of begin, which would make the unsigned length below wrap
        // around.
        if (n == 0 || end - n < begin)
            break;
        end -= n;
    }
    return s.substr(begin, end - begin);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes an optional sign, then decimal digits or a lowercase "0x" with hexadecimal digits: "-0x10"
// gives -16. The whole trimmed text must be digits, so "12.5" and "12 3" give none.
std::optional<qint64> parseIntLiteral(std::string_view text)
{
    std::string_view s = trimmed(text);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    unsigned base = 10;
    // At least one character must follow the prefix; a bare "0x" stays decimal and fails at the
    // "x".
    if (s.size() > 2 && s[0] == '0' && s[1] == 'x') {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty())
        return std::nullopt;
    // Magnitudes up to 2^63 (the most negative value) are accepted.
    constexpr std::uint64_t kLimit = std::uint64_t(1) << 63;
    std::uint64_t value = 0;
    for (char c : s) {
        const int digit = base == 16 ? hexValue(c) : (isAsciiDigit(c) ? c - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        // Tests for overflow before multiplying. In base 10, 922337203685477580 may still take the
        // digit 8, which gives exactly 2^63, but not 9, since (2^63 - 9) / 10 is one lower.
        if (value > (kLimit - unsigned(digit)) / base)
            return std::nullopt;
        value = value * base + unsigned(digit);
    }
    // 2^63 itself fits only with a minus sign.
    if (!negative && value == kLimit)
        return std::nullopt;
    // Negated while still unsigned, because 2^63 has no positive qint64 to negate.
    return negative ? qint64(0 - value) : qint64(value);
}

std::optional<double> parseDoubleLiteral(std::string_view text)
{
    std::string_view s = trimmed(text);
    double sign = 1.0;
    // The sign is taken off here because from_chars does not accept a leading "+". It is
    // multiplied back in at the end, which also keeps "-0" negative.
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        sign = s[0] == '-' ? -1.0 : 1.0;
        s.remove_prefix(1);
    }
    if (s == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (s == "Infinity")
        return sign * std::numeric_limits<double>::infinity();
    // Validate the grammar ourselves: from_chars would also take "inf", "nan"
    // and hexadecimal forms.
    std::size_t i = 0, intDigits = 0, fracDigits = 0;
    while (i < s.size() && isAsciiDigit(s[i]))
        ++i, ++intDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isAsciiDigit(s[i]))
            ++i, ++fracDigits;
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, "." does not.
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && isAsciiDigit(s[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: infinity when the first significant
        // digit stands at a positive power of ten, else zero.
        const std::size_t point = intDigits;
        const std::size_t first = s.find_first_of("123456789");
        // The power of ten of the first significant digit, before the exponent is added: "123e400"
        // gives 2, "0.001e-400" gives -3. With their exponents these make 402, hence infinity, and
        // -403, hence zero.
        long long magnitude = first < point ? (long long)(point - first - 1) : -(long long)(first - point);
        long long exp = 0;
        const std::size_t e = s.find_first_of("eE");
        if (e != std::string_view::npos) {
            std::size_t k = e + 1;
            const bool negExp = s[k] == '-';
            if (s[k] == '+' || s[k] == '-')
                ++k;
            // Stops adding digits once the exponent reaches ten million, so a very long one cannot
            // overflow; the sign of the sum is settled by then for texts of ordinary length.
            for (; k < s.size() && exp < 10'000'000; ++k)
                exp = exp * 10 + (s[k] - '0');
            if (negExp)
                exp = -exp;
        }
        return sign * (magnitude + exp > 0 ? std::numeric_limits<double>::infinity() : 0.0);
    }
    if (ec != std::errc() || ptr != s.data() + s.size())
        return std::nullopt;
    return sign * value;
}

// The text form of any value, as asStr gives it, in UTF-8.
std::optional<std::string> textForm(const Json& v)
{
    // Null is the one ordinary value without a text. Objects and arrays give their JSON text, so
    // asStr returns a value for them too.
    switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return std::nullopt;
    case Json::value_t::string:
        return v.get_ref<const std::string&>();
    case Json::value_t::boolean:
        return std::string(v.get<bool>() ? "true" : "false");
    case Json::value_t::number_integer:
        return std::to_string(v.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return std::to_string(v.get<std::uint64_t>());
    case Json::value_t::number_float:
        return realText(v.get<double>());
    case Json::value_t::object:
    case Json::value_t::array:
    case Json::value_t::binary:
        return dumpJson(v);
    }
    return std::nullopt;
}

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

} // namespace

// Zero, NaN and the infinities are handled first, as the digit layout below needs a finite value
// other than zero.
std::string realText(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0.0)
        return std::signbit(value) ? "-0.0" : "0.0";
    // Shortest round-trip digits and exponent, then laid out the way the
    // server's own numbers look: plain for 1e-6 <= |x| < 1e21, else d.ddde±x.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string_view sci(buf, std::size_t(res.ptr - buf));
    const std::size_t e = sci.find('e');
    // The significant digits without their point. 1234.5 comes as 1.2345e+03 and leaves "12345"
    // with exponent 3.
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.')
            digits += c;
    int exponent = 0;
    // from_chars reads a minus sign but not a plus, so the plus is stepped over.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);

    std::string out = value < 0 ? "-" : "";
    if (exponent >= -6 && exponent < 21) {
        if (exponent < 0) {
            out += "0.";
            // 0.00012 has digits "12" and exponent -4, so three zeros follow the point.
            out.append(std::size_t(-exponent - 1), '0');
            out += digits;
        } else if (std::size_t(exponent) + 1 >= digits.size()) {
            // All digits stand before the point: 1200 has digits "12" and exponent 3, gets two
            // zeros and becomes "1200.0". The ".0" keeps a real distinct from an integer's text.
            out += digits;
            out.append(std::size_t(exponent) + 1 - digits.size(), '0');
            out += ".0";
        } else {
            // The point falls inside the digits: "12345" with exponent 3 splits into "1234" and
            // "5".
            out += digits.substr(0, std::size_t(exponent) + 1);
            out += '.';
            out += digits.substr(std::size_t(exponent) + 1);
        }
        return out;
    }
    // Exponent form, with the point left out for a single digit: "1e+21", "1.5e-7". The exponent
    // is written anew, without the leading zero to_chars gives.
    out += digits.substr(0, 1);
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += exponent < 0 ? "e-" : "e+";
    out += std::to_string(exponent < 0 ? -exponent : exponent);
    return out;
}

const Json& asMap(const Json& v)
{
    static const Json kEmpty = Json::object();
    return v.is_object() ? v : kEmpty;
}

// Returns by value, since a reference to a temporary argument would dangle.
Json asMap(Json&& v)
{
    return v.is_object() ? std::move(v) : Json::object();
}

const Json& asList(const Json& v)
{
    static const Json kEmpty = Json::array();
    return v.is_array() ? v : kEmpty;
}

// True only for true, the number 1 and the exact texts "1" and "true"; 2, "TRUE" and null all read
// as false.
bool asBool(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::boolean:
        return v.get<bool>();
    case Json::value_t::number_integer:
        return v.get<std::int64_t>() == 1;
    case Json::value_t::number_unsigned:
        return v.get<std::uint64_t>() == 1;
    case Json::value_t::number_float:
        return v.get<double>() == 1.0;
    case Json::value_t::string: {
        const auto& s = v.get_ref<const std::string&>();
        return s == "1" || s == "true";
    }
    default:
        return false;
    }
}

// Numbers lose their fraction toward zero, so -2.9 gives -2, but a text must be a whole number:
// 12.5 gives 12 and "12.5" gives none.
std::optional<qint64> asInt(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::number_integer:
        return v.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        const auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case Json::value_t::number_float: {
        // The range check below is written as a negation so that NaN, which fails every
        // comparison, is rejected too. Its upper bound is exclusive because 2^63 is a double but
        // not a qint64.
        const double d = std::trunc(v.get<double>());
        // Casting a real outside the integer range is undefined behaviour.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            return std::nullopt;
        return qint64(d);
    }
    case Json::value_t::string:
        return parseIntLiteral(v.get_ref<const std::string&>());
    default:
        // null reads as the empty text, true and the rest as words: none parse.
        return std::nullopt;
    }
}

// Unreadable text, booleans and null give 0. The texts "NaN" and "Infinity" do parse, so a caller
// that needs a finite number must check.
double asDouble(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::number_integer:
        return double(v.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return double(v.get<std::uint64_t>());
    case Json::value_t::number_float:
        return v.get<double>();
    case Json::value_t::string:
        return parseDoubleLiteral(v.get_ref<const std::string&>()).value_or(0.0);
    default:
        return 0.0;
    }
}

// Strings are converted straight from the stored text, without the copy textForm would make. A
// real keeps its point, so 1.0 gives "1.0".
std::optional<QString> asStr(const Json& v)
{
    if (v.is_string())
        return fromUtf8(v.get_ref<const std::string&>());
    const auto text = textForm(v);
    if (!text)
        return std::nullopt;
    return fromUtf8(*text);
}

// Values other than strings are parsed from their text form, so a number reaches parseIsoTime as
// its digits.
std::optional<Time> asTime(const Json& v)
{
    if (v.is_string())
        return parseIsoTime(v.get_ref<const std::string&>());
    const auto text = textForm(v);
    if (!text || text->empty())
        return std::nullopt;
    return parseIsoTime(*text);
}

// A missing key, an explicit null and a parent that is not an object all look the same to the
// caller.
const Json& member(const Json& v, std::string_view key)
{
    if (!v.is_object())
        return nullJson();
    const auto it = v.find(key);
    return it == v.end() ? nullJson() : *it;
}

// Only null or missing moves on to the second key; false, 0 and an empty text in the first are
// kept.
const Json& memberOr(const Json& v, std::string_view first, std::string_view second)
{
    const Json& a = member(v, first);
    return a.is_null() ? member(v, second) : a;
}

const Json& member(const Json& v, std::string_view outer, std::string_view key)
{
    return member(member(v, outer), key);
}

// The fallback replaces null only; an empty text counts as a value.
QString strOr(const Json& v, QString fallback)
{
    auto s = asStr(v);
    return s ? std::move(*s) : std::move(fallback);
}

// Unlike strOr, this also falls back when a value is present but cannot be read as an integer,
// such as "abc".
qint64 intOr(const Json& v, qint64 fallback)
{
    return asInt(v).value_or(fallback);
}

// Anything but an array gives an empty list. Each entry yields one text, null included, so
// positions match those in the array.
QStringList textList(const Json& v)
{
    const Json& list = asList(v);
    QStringList out;
    out.reserve(qsizetype(list.size()));
    for (const Json& entry : list)
        out.append(entry.is_null() ? QStringLiteral("null") : strOr(entry));
    return out;
}

} // namespace models
