// The lenient coercions, one table per coercion: well-typed values, mistyped
// values and the extremes (huge and non-finite numbers, 1 versus 1.0).
#include "models/coerce.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using models::Json;

namespace {

// Runs JSON values through the coercions and compares the results with fixed answers. asBool,
// asInt, asDouble and asStr each walk a table of input and expected output; asMap, asList,
// textList and memberOr are checked one by one, as there copying, identity and order matter too. J
// parses a literal and throws on malformed text, so a typo in a row fails the test instead of
// passing as a mistyped value. The table loops put the dumped input in a trace and use EXPECT, so
// one run reports the failing rows together and names their inputs.
Json J(const char* text) { return Json::parse(text); }

// JSON text cannot spell NaN or infinity, so rows that need them wrap these doubles in Json
// directly.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct BoolCase {
    Json in;
    bool out;
};

// This is not the non-zero rule of C++: a number is true when it equals 1, as 1 or 1.0, while 2,
// -1 and 1.5 are false. Text is matched exactly, without trimming or reading it as a number, so
// "1" and "true" pass but " 1", "1.0" and "TRUE" do not.
TEST(Coerce, AsBool)
{
    const BoolCase cases[] = {
        {J("true"), true},     {J("false"), false}, {J("1"), true},        {J("1.0"), true},
        {J("0"), false},       {J("2"), false},     {J("-1"), false},      {J("1.5"), false},
        {J("\"1\""), true},    {J("\"true\""), true}, {J("\"TRUE\""), false}, {J("\"True\""), false},
        {J("\"yes\""), false}, {J("\"0\""), false}, {J("\" 1\""), false},  {J("\"1.0\""), false},
        {J("null"), false},    {J("[]"), false},    {J("[1]"), false},     {J("{}"), false},
        {J("18446744073709551615"), false}, {Json(kNaN), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(models::dumpJson(c.in));
        EXPECT_EQ(models::asBool(c.in), c.out);
    }
}

// nullopt stands for a value with no integer reading, which keeps a failed read apart from a real
// 0.
struct IntCase {
    Json in;
    std::optional<qint64> out;
};

// A number loses its fraction toward zero, so -2.9 gives -2, but text must be a whole integer and
// "4.5" gives nothing. Text may have white space around it, even U+00A0 and U+3000, then a sign
// and a 0x prefix: "-0x10" is -(1 * 16 + 0) = -16.
TEST(Coerce, AsInt)
{
    // Both ends of the range belong to it. 9223372036854775808, one above kMax, must be refused
    // and not wrap round to kMin. -9.2233720368547758e18 rounds to exactly -2^63 as a double and
    // so is still accepted.
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    const IntCase cases[] = {
        {J("7"), 7},
        {J("-7"), -7},
        {J("7.9"), 7},
        {J("-2.9"), -2},
        {J("1.0"), 1},
        {J("\"-3\""), -3},
        {J("\" 42 \""), 42},
        {J("\"\\t42\\n\""), 42},
        {Json("\u00a042\u3000"), 42},
        {J("\"+5\""), 5},
        {J("\"0x1F\""), 31},
        {J("\"-0x10\""), -16},
        {J("\"0x\""), std::nullopt},
        {J("\"4.5\""), std::nullopt},
        {J("\"12.5\""), std::nullopt},
        {J("\"abc\""), std::nullopt},
        {J("\"1 2\""), std::nullopt},
        {J("\"\""), std::nullopt},
        {J("\"-\""), std::nullopt},
        {J("null"), std::nullopt},
        {J("true"), std::nullopt},
        {J("[1]"), std::nullopt},
        {J("{}"), std::nullopt},
        // Extremes: the 64-bit range and nothing beyond it.
        {J("9223372036854775807"), kMax},
        {J("-9223372036854775808"), kMin},
        {J("9223372036854775808"), std::nullopt},
        {J("\"9223372036854775807\""), kMax},
        {J("\"-9223372036854775808\""), kMin},
        {J("\"9223372036854775808\""), std::nullopt},
        {J("\"99999999999999999999999\""), std::nullopt},
        {J("\"0xFFFFFFFFFFFFFFFFFF\""), std::nullopt},
        {J("1e300"), std::nullopt},
        {J("-1e300"), std::nullopt},
        {J("9.3e18"), std::nullopt},
        {J("-9.2233720368547758e18"), kMin},
        {Json(kNaN), std::nullopt},
        {Json(kInf), std::nullopt},
        {Json(-kInf), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(models::dumpJson(c.in));
        EXPECT_EQ(models::asInt(c.in), c.out);
    }
}

// Unlike asInt, asDouble has no separate result for failure: unreadable input gives 0.0, just as a
// real zero does.
struct DoubleCase {
    Json in;
    double out; // NaN means: expect NaN
};

// After trimming, the text must be a decimal number from end to end: "+.5" and "5." pass, "1e" and
// "3,5" give 0.0. The special names are matched by case, so "NaN" counts and "nan" does not.
// "1e999" overflows to infinity, "1e-999" sinks to 0.0, and "0.000e999" stays 0.0 because its
// digits are zero, whatever the exponent.
TEST(Coerce, AsDouble)
{
    const DoubleCase cases[] = {
        {J("3"), 3.0},
        {J("2.5"), 2.5},
        {J("-0.25"), -0.25},
        {J("18446744073709551615"), 18446744073709551615.0},
        {J("\"12.50\""), 12.5},
        {J("\" -1e3 \""), -1000.0},
        {J("\"+.5\""), 0.5},
        {J("\"5.\""), 5.0},
        {J("\"1E+2\""), 100.0},
        {J("\"3,5\""), 0.0},
        {J("\"1e\""), 0.0},
        {J("\".\""), 0.0},
        {J("\"abc\""), 0.0},
        {J("\"\""), 0.0},
        {J("\"0x10\""), 0.0},
        {J("\"inf\""), 0.0},
        {J("\"nan\""), 0.0},
        {J("\"NaN\""), kNaN},
        {J("\"-NaN\""), kNaN},
        {J("\"Infinity\""), kInf},
        {J("\"-Infinity\""), -kInf},
        {J("\"1e999\""), kInf},
        {J("\"-1e999\""), -kInf},
        {J("\"1e-999\""), 0.0},
        {J("\"0.000e999\""), 0.0},
        {J("null"), 0.0},
        {J("true"), 0.0},
        {J("[2]"), 0.0},
        {J("{}"), 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(models::dumpJson(c.in));
        const double got = models::asDouble(c.in);
        // NaN is unequal to itself, so EXPECT_EQ would fail on a correct result.
        if (std::isnan(c.out))
            EXPECT_TRUE(std::isnan(got)) << got;
        else
            EXPECT_EQ(got, c.out);
    }
}

// JSON null is the one input here without a text; "" must come back as a present, empty string.
struct StrCase {
    Json in;
    std::optional<QString> out;
};

// A real number keeps the mark of being one: 1.0 gives "1.0", and -0.0 keeps its sign. 1e20 is
// still written out in digits while 1e21 turns to an exponent; at the small end the change lies
// between 0.000001 and 1.5e-7. Objects keep their key order, so "b" stays before "a".
TEST(Coerce, AsStr)
{
    const StrCase cases[] = {
        {J("null"), std::nullopt},
        {J("\"x\""), QStringLiteral("x")},
        {J("\"\""), QString()},
        {Json("Zürich ✓"), QStringLiteral("Zürich ✓")},
        {J("5"), QStringLiteral("5")},
        {J("-5"), QStringLiteral("-5")},
        {J("18446744073709551615"), QStringLiteral("18446744073709551615")},
        {J("true"), QStringLiteral("true")},
        {J("false"), QStringLiteral("false")},
        {J("1.0"), QStringLiteral("1.0")},
        {J("-3.0"), QStringLiteral("-3.0")},
        {J("2.5"), QStringLiteral("2.5")},
        {J("0.1"), QStringLiteral("0.1")},
        {J("0.30000000000000004"), QStringLiteral("0.30000000000000004")},
        {J("123456789.125"), QStringLiteral("123456789.125")},
        {J("1e20"), QStringLiteral("100000000000000000000.0")},
        {J("1e21"), QStringLiteral("1e+21")},
        {J("1.5e300"), QStringLiteral("1.5e+300")},
        {J("0.000001"), QStringLiteral("0.000001")},
        {J("1.5e-7"), QStringLiteral("1.5e-7")},
        {J("-0.0"), QStringLiteral("-0.0")},
        {Json(kNaN), QStringLiteral("NaN")},
        {Json(kInf), QStringLiteral("Infinity")},
        {Json(-kInf), QStringLiteral("-Infinity")},
        {J("[1,\"a\"]"), QStringLiteral("[1,\"a\"]")},
        {J("{\"b\":1,\"a\":2}"), QStringLiteral("{\"b\":1,\"a\":2}")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(models::dumpJson(c.in));
        EXPECT_EQ(models::asStr(c.in), c.out);
    }
}

// asStr must write enough digits for asDouble to find the very same double, hence the exact
// comparison. 1/3 has no finite decimal form, and 5e-324 and 1.7976931348623157e308 are the
// smallest positive and largest finite doubles, where careless rounding could end in zero or
// infinity.
TEST(Coerce, RealTextReadsBackAsTheSameNumber)
{
    for (double d : {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-5, 123456.789e10, 5e-324, 1.7976931348623157e308, -7.25}) {
        const auto text = models::asStr(Json(d));
        ASSERT_TRUE(text);
        EXPECT_EQ(models::asDouble(Json(text->toStdString())), d) << text->toStdString();
    }
}

TEST(Coerce, AsMapCopiesObjectsInOrderAndGivesEmptyForTheRest)
{
    const Json source = J(R"({"z": 1, "a": {"n": [1, 2]}, "m": null})");
    Json copy = models::asMap(source);
    ASSERT_TRUE(copy.is_object());
    EXPECT_EQ(models::dumpJson(copy), R"({"z":1,"a":{"n":[1,2]},"m":null})");
    // Writing to the copy is what would reveal storage shared with source.
    copy["z"] = 2;
    EXPECT_EQ(source["z"], 1) << "asMap must copy";

    // The text "{}" is not parsed as an object; it counts as text and gives an empty map like the
    // others.
    for (const char* other : {"[1, 2]", "null", "\"{}\"", "3", "true"}) {
        SCOPED_TRACE(other);
        const Json m = models::asMap(J(other));
        EXPECT_TRUE(m.is_object());
        EXPECT_TRUE(m.empty());
    }
}

TEST(Coerce, AsListGivesTheSameArrayOrAnEmptyOne)
{
    const Json source = J(R"([1, {"a": 2}, null])");
    const Json& list = models::asList(source);
    // The result is a reference into the argument, so the caller must keep source alive as long as
    // the list is used.
    EXPECT_EQ(&list, &source) << "asList must not copy";

    for (const char* other : {"{\"a\": [1]}", "null", "\"[]\"", "0", "false"}) {
        SCOPED_TRACE(other);
        // The temporary made by J dies at the end of this statement. l can be read below because,
        // for a value that is no array, the result is an empty list apart from the argument.
        const Json& l = models::asList(J(other));
        EXPECT_TRUE(l.is_array());
        EXPECT_TRUE(l.empty());
    }
}

// Entries keep their places whatever their kind: null becomes the text "null" here, whereas asStr
// gives no text for it. An object is no list, even with a key like "0".
TEST(Coerce, TextListTurnsEveryEntryIntoText)
{
    EXPECT_EQ(models::textList(J(R"(["chats", 5, null, true, 1.0, {"a":1}])")),
              QStringList({"chats", "5", "null", "true", "1.0", "{\"a\":1}"}));
    EXPECT_TRUE(models::textList(J(R"({"0": "x"})")).isEmpty());
}

// "id" is present but null, so the second key supplies 12; "text" has a value and wins over
// "message_text". A value that is no object gives null as well, not an exception.
TEST(Coerce, MemberOrTakesTheFirstKeyUnlessMissingOrNull)
{
    const Json v = J(R"({"id": null, "message_id": 12, "text": "a", "message_text": "b"})");
    EXPECT_EQ(models::memberOr(v, "id", "message_id"), 12);
    EXPECT_EQ(models::memberOr(v, "text", "message_text"), "a");
    EXPECT_TRUE(models::memberOr(v, "x", "y").is_null());
    EXPECT_TRUE(models::memberOr(J("[1]"), "id", "message_id").is_null());
}

} // namespace
