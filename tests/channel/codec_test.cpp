/*
 * Checks a binary format in which a value is a one-byte tag followed by its data, with containers
 * holding further values. Tables pair values with their exact bytes, and broken inputs with the
 * exact reason and offset of the error. Further tests cut, corrupt and randomly build inputs to
 * cover what the tables leave out. Encoding narrows integers that fit 32 bits, so a decoded value
 * is compared with the normalized original rather than the original itself. The last tests fix the
 * strict equality and lookup rules on which those comparisons rest.
 */
#include "channel/codec.h"

#include "bytes_of.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using chan::Buffer;
using chan::Bytes;
using chan::List;
using chan::Map;
using chan::Type;
using chan::Value;

namespace {


Buffer operator+(Buffer a, const Buffer& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Gives the characters alone; the tag and the length before them are written out by the caller.
Buffer textBytes(std::string_view text)
{
    return Buffer(text.begin(), text.end());
}

// Two digits and a space per byte, high half first, so 0x1F becomes "1f ". Comparing these strings
// makes a failed test show the bytes legibly.
std::string hex(const Buffer& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

// A depth of 1 is one empty list, and each further level wraps it once: 3 gives a list in a list
// in a list. The count includes the innermost list, as it must to match kMaxDepth.
Value nestedLists(std::size_t depth)
{
    Value value = List{};
    for (std::size_t i = 1; i < depth; ++i)
        value = List{std::move(value)};
    return value;
}

// Writes the encoding of nestedLists() directly, two bytes a level: tag and count 1, then count 0
// for the innermost. Being a plain loop, it can also make a depth that the decoder has to refuse,
// without building such a value.
Buffer nestedListBytes(std::size_t depth)
{
    Buffer out;
    for (std::size_t i = 1; i < depth; ++i) {
        out.push_back('L');
        out.push_back(1);
    }
    out.push_back('L');
    out.push_back(0);
    return out;
}

// The 32-bit edges are where the encoder switches from tag i with four bytes to tag l with eight,
// so the tables test both sides of them.
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

struct RoundTripCase {
    std::string name;
    Value value;
    Buffer encoded;
    Value decoded; // what comes back: the value with integers narrowed
};

// Numbers are written low byte first. Lengths and counts use seven bits per byte, low group first,
// with the top bit set while more follow: 128 becomes 0x80 0x01, that is 0 plus 1 times 128.
std::vector<RoundTripCase> roundTripCases()
{
    // The explicit length keeps the zero byte inside the string, which would otherwise end it. The
    // literal is split because the letter a would be read as another hex digit of \x00.
    const std::string nonUtf8("\xFF\xFE\x00" "a\xC3", 5);
    // The shortest text whose length no longer fits the seven bits of a single length byte.
    const std::string long128(128, 'x');
    return {
        {"null", Value(), bytesOf({'N'}), Value()},
        {"true", true, bytesOf({'T'}), true},
        {"false", false, bytesOf({'F'}), false},
        {"int32 zero", 0, bytesOf({'i', 0, 0, 0, 0}), 0},
        {"int32 minus one", -1, bytesOf({'i', 0xFF, 0xFF, 0xFF, 0xFF}), -1},
        {"int32 max", kInt32Max, bytesOf({'i', 0xFF, 0xFF, 0xFF, 0x7F}), kInt32Max},
        {"int32 min", kInt32Min, bytesOf({'i', 0, 0, 0, 0x80}), kInt32Min},
        {"int64 that fits is written as int32", std::int64_t{5}, bytesOf({'i', 5, 0, 0, 0}), 5},
        {"int64 at int32 min stays int32 on the wire", std::int64_t{kInt32Min}, bytesOf({'i', 0, 0, 0, 0x80}),
         kInt32Min},
        {"int64 just above int32", std::int64_t{kInt32Max} + 1, bytesOf({'l', 0, 0, 0, 0x80, 0, 0, 0, 0}),
         std::int64_t{kInt32Max} + 1},
        {"int64 just below int32", std::int64_t{kInt32Min} - 1,
         bytesOf({'l', 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}), std::int64_t{kInt32Min} - 1},
        {"colour word above 0x7FFFFFFF", Value::integer(0xFFFFFFFFLL),
         bytesOf({'l', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}), std::int64_t{0xFFFFFFFFLL}},
        {"int64 max", kInt64Max, bytesOf({'l', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), kInt64Max},
        {"int64 min", kInt64Min, bytesOf({'l', 0, 0, 0, 0, 0, 0, 0, 0x80}), kInt64Min},
        {"double", 1.5, bytesOf({'d', 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}), 1.5},
        {"double negative zero", -0.0, bytesOf({'d', 0, 0, 0, 0, 0, 0, 0, 0x80}), -0.0},
        {"double infinity", std::numeric_limits<double>::infinity(),
         bytesOf({'d', 0, 0, 0, 0, 0, 0, 0xF0, 0x7F}), std::numeric_limits<double>::infinity()},
        {"double NaN", std::numeric_limits<double>::quiet_NaN(), bytesOf({'d', 0, 0, 0, 0, 0, 0, 0xF8, 0x7F}),
         std::numeric_limits<double>::quiet_NaN()},
        {"empty text", "", bytesOf({'s', 0}), ""},
        {"UTF-8 text", "h\xC3\xA9", bytesOf({'s', 3, 'h', 0xC3, 0xA9}), "h\xC3\xA9"},
        {"text that is not UTF-8 stays byte-exact", nonUtf8, bytesOf({'s', 5, 0xFF, 0xFE, 0, 'a', 0xC3}), nonUtf8},
        {"text of 128 bytes has a two-byte length", long128, bytesOf({'s', 0x80, 0x01}) + textBytes(long128),
         long128},
        {"empty bytes", Bytes{}, bytesOf({'b', 0}), Bytes{}},
        {"bytes", Bytes{{0, 0xFF, 's'}}, bytesOf({'b', 3, 0, 0xFF, 's'}), Bytes{{0, 0xFF, 's'}}},
        {"empty list", List{}, bytesOf({'L', 0}), List{}},
        {"empty map", Map{}, bytesOf({'M', 0}), Map{}},
        {"list of mixed values", List{Value(), true, std::int64_t{7}, "a"},
         bytesOf({'L', 4, 'N', 'T', 'i', 7, 0, 0, 0, 's', 1, 'a'}), List{Value(), true, 7, "a"}},
        {"map keeps the order of its keys", Map{{"b", 1}, {"a", 2}},
         bytesOf({'M', 2, 's', 1, 'b', 'i', 1, 0, 0, 0, 's', 1, 'a', 'i', 2, 0, 0, 0}), Map{{"b", 1}, {"a", 2}}},
        {"map keys of any type", Map{{7, "seven"}, {Value(), false}, {List{1}, Map{}}},
         bytesOf({'M', 3, 'i', 7, 0, 0, 0, 's', 5, 's', 'e', 'v', 'e', 'n', 'N', 'F', 'L', 1, 'i', 1, 0, 0, 0, 'M', 0}),
         Map{{7, "seven"}, {Value(), false}, {List{1}, Map{}}}},
        {"nested containers narrow inner integers", Map{{"l", List{Map{{"x", std::int64_t{1}}}, List{}}}},
         bytesOf({'M', 1, 's', 1, 'l', 'L', 2, 'M', 1, 's', 1, 'x', 'i', 1, 0, 0, 0, 'L', 0}),
         Map{{"l", List{Map{{"x", 1}}, List{}}}}},
        {"deepest nesting accepted", nestedLists(chan::kMaxDepth), nestedListBytes(chan::kMaxDepth),
         nestedLists(chan::kMaxDepth)},
    };
}

} // namespace

// Each case is checked three ways: the bytes written, the value read back, and normalized(), which
// must narrow integers just as a trip through the bytes does. The random and corruption tests rely
// on that last agreement for their expected values.
TEST(ChannelCodec, RoundTripKeepsTypeAndBytes)
{
    for (const RoundTripCase& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        const Buffer encoded = chan::encode(c.value);
        EXPECT_EQ(hex(encoded), hex(c.encoded));
        const auto decoded = chan::decode(encoded);
        ASSERT_TRUE(decoded.ok()) << decoded.error().reason << " at " << decoded.error().offset;
        EXPECT_EQ(decoded.value(), c.decoded);
        EXPECT_EQ(decoded.value().type(), c.decoded.type());
        EXPECT_EQ(chan::normalized(c.value), c.decoded);
    }
}

TEST(ChannelCodec, DecoderKeepsAnInt64ThatWouldFitInt32)
{
    // Another writer may send a small number as int64; a reader that tells the
    // two apart must see it as int64.
    const auto decoded = chan::decode(bytesOf({'l', 5, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value().type(), Type::Int64);
    EXPECT_EQ(decoded.value().asInt64(), 5);
    // The accessor goes by the stored type, not by whether the number would fit, so 5 held as
    // int64 gives nothing here, while asInteger() does accept it.
    EXPECT_EQ(decoded.value().asInt32(), std::nullopt);
    EXPECT_EQ(decoded.value().asInteger(), 5);
}

// The decoder does not merge equal keys: both entries for k survive, with 1 before 2, and it is
// the lookup that settles on one.
TEST(ChannelCodec, DecodedMapKeepsDuplicateKeysInOrder)
{
    const auto decoded = chan::decode(bytesOf({'M', 2, 's', 1, 'k', 'i', 1, 0, 0, 0, 's', 1, 'k', 'i', 2, 0, 0, 0}));
    ASSERT_TRUE(decoded.ok());
    const Map* map = decoded.value().asMap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->size(), 2u);
    EXPECT_EQ(map->entries()[1].second, Value(2));
    ASSERT_NE(map->find("k"), nullptr);
    EXPECT_EQ(*map->find("k"), Value(1)); // the first one wins
}

namespace {

struct MalformedCase {
    std::string name;
    Buffer input;
    std::string reason;
    // Where the fault is reported. For a number cut short this is the start of its data, not the
    // end of the input: a tag i with three bytes after it gives 1.
    std::size_t offset;
};

Buffer repeated(const Buffer& unit, std::size_t times)
{
    Buffer out;
    for (std::size_t i = 0; i < times; ++i)
        out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

// Counts are checked against the bytes left before any item is read, taking one byte as the least
// an item needs and two for a map entry. So a map of 2 with three bytes left fails at its count,
// since 4 is more than 3, and a count of four billion is refused at once.
std::vector<MalformedCase> malformedCases()
{
    // The tag that goes too far comes after kMaxDepth complete levels. A list level takes two
    // bytes and a map level three, hence the offsets 2 * kMaxDepth and 3 * kMaxDepth below.
    const std::size_t tooDeep = chan::kMaxDepth + 1;
    // Every level opens a map whose only key is null and whose value is the next level.
    Buffer deepMaps = repeated(bytesOf({'M', 1, 'N'}), tooDeep) + bytesOf({'N'});
    // In the length cases, four bytes of 0xFF carry 28 bits, so the fifth may add only four more:
    // 0x0F is still a valid count, 0x1F sets bit 33 and is too long. The hundred thousand lists
    // must fail at the same offset as one level too many, which shows that decoding stops at the
    // limit however much input follows.
    return {
        {"empty input", {}, "truncated input", 0},
        {"unknown tag", bytesOf({'x'}), "unknown tag", 0},
        {"zero byte is no tag", bytesOf({0}), "unknown tag", 0},
        {"unknown tag inside a list", bytesOf({'L', 2, 'N', '?'}), "unknown tag", 3},
        {"int32 cut short", bytesOf({'i', 1, 2, 3}), "truncated input", 1},
        {"int64 cut short", bytesOf({'l', 1, 2, 3, 4, 5, 6, 7}), "truncated input", 1},
        {"double without data", bytesOf({'d'}), "truncated input", 1},
        {"text without length", bytesOf({'s'}), "truncated input", 1},
        {"text longer than the input", bytesOf({'s', 5, 'a', 'b'}), "length exceeds the input", 1},
        {"bytes longer than the input", bytesOf({'b', 0x80, 0x01, 0}), "length exceeds the input", 1},
        {"varint of six bytes", bytesOf({'s', 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), "varint too long", 1},
        {"varint above 32 bits", bytesOf({'s', 0xFF, 0xFF, 0xFF, 0xFF, 0x1F}), "varint too long", 1},
        {"varint padded with a zero group", bytesOf({'s', 0x81, 0x00, 'a'}), "varint not in shortest form", 1},
        {"zero padded to two bytes", bytesOf({'L', 0x80, 0x00}), "varint not in shortest form", 1},
        {"varint cut short", bytesOf({'L', 0x80}), "truncated input", 2},
        {"list count of four billion", bytesOf({'L', 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'N'}), "count exceeds the input", 1},
        {"list count larger than the bytes left", bytesOf({'L', 3, 'N', 'N'}), "count exceeds the input", 1},
        {"map count needs two bytes per entry", bytesOf({'M', 2, 'N', 'N', 'N'}), "count exceeds the input", 1},
        {"list item cut short", bytesOf({'L', 2, 'i', 1, 0}), "truncated input", 3},
        {"map key cut short", bytesOf({'M', 1, 'i', 0}), "truncated input", 3},
        {"map key without value", bytesOf({'M', 1, 'N'}), "count exceeds the input", 1},
        {"lists nested one level too deep", nestedListBytes(tooDeep), "nesting too deep", 2 * chan::kMaxDepth},
        {"maps nested one level too deep", deepMaps, "nesting too deep", 3 * chan::kMaxDepth},
        {"a hundred thousand nested lists", nestedListBytes(100000), "nesting too deep", 2 * chan::kMaxDepth},
        {"trailing byte", bytesOf({'N', 'N'}), "unexpected bytes after the value", 1},
        {"trailing bytes after a list", bytesOf({'L', 1, 'T', 0}), "unexpected bytes after the value", 3},
    };
}

} // namespace

TEST(ChannelCodec, MalformedInputIsAnError)
{
    for (const MalformedCase& c : malformedCases()) {
        SCOPED_TRACE(c.name);
        const auto decoded = chan::decode(c.input);
        ASSERT_FALSE(decoded.ok()) << chan::describe(decoded.value());
        EXPECT_EQ(decoded.error().reason, c.reason);
        EXPECT_EQ(decoded.error().offset, c.offset);
    }
}

// A prefix must never pass for a shorter valid value. The 200-byte key has a two-byte length and 1
// << 40 needs eight bytes, so cuts also fall inside a length and inside a wide number.
TEST(ChannelCodec, EveryTruncationOfAValidEncodingIsAnError)
{
    const Value value = Map{{"id", "c42"},
                            {"n", List{1, std::int64_t{1} << 40, 2.5, Bytes{{1, 2}}, Value(), true}},
                            {std::string(200, 'k'), Map{{false, List{}}}}};
    const Buffer encoded = chan::encode(value);
    for (std::size_t length = 0; length < encoded.size(); ++length) {
        SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
        const auto decoded = chan::decode(chan::ByteView(encoded.data(), length));
        EXPECT_FALSE(decoded.ok());
    }
    // The whole encoding has to decode, or the failures above would prove nothing about the cuts.
    EXPECT_TRUE(chan::decode(encoded).ok());
}

TEST(ChannelCodec, CorruptedBytesNeverBreakTheDecoder)
{
    // Every byte of a valid encoding replaced by every other value: each result
    // is either an error or a value that itself survives a round trip.
    const Value value = Map{{"a", List{1, "xy", Bytes{{9}}}}, {2, std::int64_t{1} << 33}, {"d", 0.5}};
    const Buffer encoded = chan::encode(value);
    int accepted = 0;
    for (std::size_t at = 0; at < encoded.size(); ++at) {
        // One of the 256 values is the byte already there, so each position also yields the valid
        // encoding once.
        for (int b = 0; b < 256; ++b) {
            Buffer corrupted = encoded;
            corrupted[at] = static_cast<std::uint8_t>(b);
            const auto decoded = chan::decode(corrupted);
            if (!decoded.ok()) {
                // The offset may equal the size, as when the input ends just where a tag is
                // expected.
                EXPECT_LE(decoded.error().offset, corrupted.size());
                continue;
            }
            ++accepted;
            const auto again = chan::decode(chan::encode(decoded.value()));
            ASSERT_TRUE(again.ok());
            // A changed byte can leave a small number under tag l. If the single set byte of 1 <<
            // 33 becomes 0, an int64 zero is decoded, which the next encoding writes as int32;
            // hence the comparison with the normalized value.
            EXPECT_EQ(again.value(), chan::normalized(decoded.value()));
        }
    }
    EXPECT_GT(accepted, 0); // the loop did reach the round-trip branch
}

// The first read takes the T and moves to offset 1. The second finds tag i there but too little
// data, so the error points at 2, while the reader stays at 1, in front of the tag. Two bytes are
// then left over, which expectEnd() reports.
TEST(ChannelCodec, ReaderStaysPutAfterAFailedRead)
{
    const Buffer input = bytesOf({'T', 'i', 1});
    chan::Reader reader(input);
    ASSERT_TRUE(reader.readValue().ok());
    EXPECT_EQ(reader.offset(), 1u);
    const auto failed = reader.readValue();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().offset, 2u);
    EXPECT_EQ(reader.offset(), 1u);
    EXPECT_TRUE(reader.expectEnd().has_value());
}

namespace {

Value randomValue(std::mt19937& random, int depth)
{
    // Kinds 9 and 10 are the containers. At depth 0 the range ends at 8, so they cannot be drawn
    // and the recursion stops.
    std::uniform_int_distribution<int> kindOf(0, depth > 0 ? 10 : 8);
    std::uniform_int_distribution<int> smallCount(0, 4);
    auto byte = [&] { return static_cast<std::uint8_t>(random() & 0xFF); };
    switch (kindOf(random)) {
    case 0:
        return Value();
    case 1:
        return (random() & 1) != 0;
    case 2:
        return static_cast<std::int32_t>(random());
    case 3: {
        // Around the int32 edges as often as anywhere else.
        const std::int64_t edges[] = {kInt32Max, kInt32Min, kInt64Max, kInt64Min, 0};
        const std::int64_t base = edges[random() % 5];
        const std::int64_t offset = static_cast<std::int64_t>(random() % 5) - 2;
        // The offset runs from -2 to 2, which takes the 32-bit edges to both sides of the
        // narrowing. The 64-bit edges are used as they are, because adding to them could overflow
        // a signed integer.
        return base == kInt64Max || base == kInt64Min ? Value(base) : Value(base + offset);
    }
    case 4: {
        const std::uint64_t bits = (static_cast<std::uint64_t>(random()) << 32) | random();
        // Arbitrary bits can also give infinities, NaNs with unusual payloads and subnormal
        // numbers, which a draw from a numeric range would miss.
        return std::bit_cast<double>(bits);
    }
    case 5: {
        std::string text;
        // The lengths are 0, 40, 80, 120 or 160, so the longest needs a two-byte length and the
        // others one byte.
        for (int i = smallCount(random) * 40; i > 0; --i)
            text += static_cast<char>(byte());
        return text;
    }
    case 6:
    case 7: {
        Bytes bytes;
        for (int i = smallCount(random); i > 0; --i)
            bytes.data.push_back(byte());
        return bytes;
    }
    case 8:
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(random()) << 32) | random());
    case 9: {
        List items;
        for (int i = smallCount(random); i > 0; --i)
            items.push_back(randomValue(random, depth - 1));
        return items;
    }
    // Keys are drawn like the values, so a key may itself be a list or a map. Both get depth - 1,
    // which keeps the nesting within the depth asked for.
    default: {
        Map map;
        for (int i = smallCount(random); i > 0; --i)
            map.append(randomValue(random, depth - 1), randomValue(random, depth - 1));
        return map;
    }
    }
}

} // namespace

TEST(ChannelCodec, RandomValuesSurviveARoundTrip)
{
    std::mt19937 random(20240611); // fixed: a failure must be reproducible
    for (int i = 0; i < 2000; ++i) {
        const Value value = randomValue(random, 4);
        const Buffer encoded = chan::encode(value);
        const auto decoded = chan::decode(encoded);
        ASSERT_TRUE(decoded.ok()) << chan::describe(value) << ": " << decoded.error().reason;
        ASSERT_EQ(decoded.value(), chan::normalized(value)) << chan::describe(value);
        // Encoding the decoded value again must give the same bytes: narrowing happens on the
        // first pass, and a second one may change nothing.
        ASSERT_EQ(chan::encode(decoded.value()), encoded) << chan::describe(value);
    }
}

// The round-trip tests would miss a lost type if 1 as int32 equalled 1 as int64. Doubles also
// depart from the language's own ==: 0.0 and -0.0 differ, while NaN equals NaN, so a decoded NaN
// can be compared at all. The order of map entries counts too.
TEST(ChannelValue, EqualityIsStrictlyTyped)
{
    EXPECT_NE(Value(1), Value(std::int64_t{1}));
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value("a"), Value(Bytes{{'a'}}));
    EXPECT_NE(Value(0.0), Value(-0.0));
    EXPECT_EQ(Value(std::nan("")), Value(std::nan("")));
    EXPECT_NE(Value(Map{{"a", 1}, {"b", 2}}), Value(Map{{"b", 2}, {"a", 1}}));
    EXPECT_EQ(Value::integer(kInt32Max).type(), Type::Int32);
    EXPECT_EQ(Value::integer(std::int64_t{kInt32Max} + 1).type(), Type::Int64);
}

// Setting an existing key keeps its place, so a stays in front with 3, and a new key goes to the
// end.
TEST(ChannelValue, MapSetReplacesInPlaceAndFindMatchesOnlyTextKeys)
{
    Map map{{"a", 1}, {"b", 2}};
    map.set("a", 3);
    map.set("c", 4);
    EXPECT_EQ(map, (Map{{"a", 3}, {"b", 2}, {"c", 4}}));

    // The bytes key holds the same single byte as the text k and comes first, so a lookup that
    // ignored types would return 1 instead of 3.
    Map keys{{Bytes{{'k'}}, 1}, {7, 2}, {"k", 3}};
    ASSERT_NE(keys.find("k"), nullptr);
    EXPECT_EQ(*keys.find("k"), Value(3));
    EXPECT_EQ(keys.find("7"), nullptr);
    ASSERT_NE(keys.find(Value(7)), nullptr);
    EXPECT_EQ(*keys.find(Value(7)), Value(2));
    // Lookup by value follows the strict equality: the key was stored as int32, so an int64 7 does
    // not find it.
    EXPECT_EQ(keys.find(Value(std::int64_t{7})), nullptr);
}

// Asking for the wrong type gives a null pointer or an empty optional, never a conversion: 2.5 is
// not cut down to 2.
TEST(ChannelValue, AccessorsAnswerOnlyForTheirType)
{
    const Value text = "x";
    EXPECT_NE(text.asString(), nullptr);
    EXPECT_EQ(text.asBytes(), nullptr);
    EXPECT_EQ(text.asBool(), std::nullopt);
    EXPECT_EQ(text.asInteger(), std::nullopt);
    // Compared with false instead of tested for truth, because an empty optional would differ from
    // false, whereas a plain truth test would ask only whether an answer is there.
    EXPECT_EQ(Value(false).asBool(), false);
    EXPECT_EQ(Value(2.5).asDouble(), 2.5);
    EXPECT_EQ(Value(2.5).asInteger(), std::nullopt);
    EXPECT_EQ(Value().asMap(), nullptr);
}
