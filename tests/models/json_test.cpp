// Reading JSON from outside: strict UTF-8, nothing around the value, bounded nesting.
#include "models/json.h"

#include <gtest/gtest.h>

#include <string>

using models::Json;

namespace {

// Checks that parseJson gives one value or nothing, and that dumpJson gives text even for a badly
// encoded string. White space around the value is accepted, and JSON null is a value found, not a
// failed read. 1.0 and 1 must stay different kinds of number, as the coercion to text writes them
// differently.
TEST(JsonText, ReadsOneValueOfAnyKind)
{
    EXPECT_EQ(models::parseJson(R"( {"b": 1, "a": [1.0, "x"]} )")->dump(), R"({"b":1,"a":[1.0,"x"]})");
    EXPECT_TRUE(models::parseJson("null")->is_null());
    EXPECT_EQ(*models::parseJson("[1,2]"), Json::array({1, 2}));
    EXPECT_TRUE(models::parseJson("1.0")->is_number_float());
    EXPECT_TRUE(models::parseJson("1")->is_number_integer());
}

TEST(JsonText, RefusesWhatIsNotStrictJson)
{
    const std::string cases[] = {
        "",
        "{",
        "{\"a\":1} x",
        "{\"a\":1}{}",
        "{'a':1}",
        "[1,]",
        "// c\n{}",
        "\"\xC3\x28\"",          // a broken two-byte sequence
        "\"\xED\xA0\x80\"",      // an encoded surrogate
        "\"\xC0\xAF\"",          // an overlong form
        "\"\xF4\x90\x80\x80\"",  // beyond U+10FFFF
        "NaN",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(models::parseJson(text));
    }
}

TEST(JsonText, NestingIsBounded)
{
    const std::string ok = std::string(models::kMaxJsonDepth, '[') + std::string(models::kMaxJsonDepth, ']');
    EXPECT_TRUE(models::parseJson(ok));
    // A parser that recursed for each bracket without a bound could run out of stack here.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_FALSE(models::parseJson(deep));
    // Brackets inside texts do not count.
    const std::string quoted = "[\"" + std::string(100000, '[') + "\\\"\"]";
    EXPECT_TRUE(models::parseJson(quoted));
}

TEST(JsonText, DumpNeverThrowsOnBadText)
{
    Json v = Json::object();
    v["op"] = "x";
    // The literal is split because b is a hex digit and would otherwise join the \xFF escape.
    v["t"] = std::string("a\xFF" "b");
    // The invalid byte becomes U+FFFD, which is EF BF BD in UTF-8, and its neighbours survive.
    EXPECT_EQ(models::dumpJson(v), "{\"op\":\"x\",\"t\":\"a\xEF\xBF\xBD" "b\"}");
}

} // namespace
