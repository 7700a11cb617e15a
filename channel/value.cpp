/*
 * Stores a dynamically typed value in a variant, along with a map that keeps its entries in
 * insertion order and searches them linearly. The accessors never convert: asking for a type the
 * value does not hold yields nullopt or a null pointer, so callers can probe. Equality compares
 * the held type before the content, and map lookup by Value relies on it. describe() renders a
 * value as text by walking nested lists and maps recursively.
 */
#include "channel/value.h"

#include <bit>
#include <cstdio>
#include <limits>
#include <ostream>

namespace chan {

// Duplicate keys in the list are kept as given; find() then returns the first of them.
Map::Map(std::initializer_list<Entry> entries) : m_entries(entries) {}

void Map::set(Value key, Value value)
{
    // Replaces in place, so an updated key keeps its position. If duplicates exist, only the first
    // is changed.
    for (auto& entry : m_entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    m_entries.emplace_back(std::move(key), std::move(value));
}

// Skips the search that set() makes, so a repeated key gives a second entry. find() never reaches
// that entry, but equality and describe() still see it.
void Map::append(Value key, Value value)
{
    m_entries.emplace_back(std::move(key), std::move(value));
}

const Value* Map::find(const Value& key) const
{
    for (const auto& entry : m_entries) {
        // Key types must match exactly: an Int32 key 5 is not found by an Int64 5.
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

const Value* Map::find(std::string_view textKey) const
{
    for (const auto& entry : m_entries) {
        // Keys that are not strings give null here and are skipped.
        const std::string* text = entry.first.asString();
        if (text && *text == textKey)
            return &entry.second;
    }
    return nullptr;
}

bool operator==(const Map& a, const Map& b)
{
    // Order counts: {a: 1, b: 2} differs from {b: 2, a: 1}.
    return a.m_entries == b.m_entries;
}

Value Value::integer(std::int64_t v)
{
    // Picks the narrowest width that fits: 2147483647 becomes Int32, 2147483648 stays Int64.
    if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
        return Value(static_cast<std::int32_t>(v));
    return Value(v);
}

std::optional<bool> Value::asBool() const
{
    if (const bool* v = std::get_if<bool>(&m_data))
        return *v;
    return std::nullopt;
}

std::optional<std::int32_t> Value::asInt32() const
{
    if (const std::int32_t* v = std::get_if<std::int32_t>(&m_data))
        return *v;
    return std::nullopt;
}

std::optional<std::int64_t> Value::asInt64() const
{
    if (const std::int64_t* v = std::get_if<std::int64_t>(&m_data))
        return *v;
    return std::nullopt;
}

// Accepts either width, which suits values made by integer(); asInt64() alone would give nullopt
// for a small number stored as Int32.
std::optional<std::int64_t> Value::asInteger() const
{
    if (const std::int32_t* v = std::get_if<std::int32_t>(&m_data))
        return *v;
    return asInt64();
}

std::optional<double> Value::asDouble() const
{
    if (const double* v = std::get_if<double>(&m_data))
        return *v;
    return std::nullopt;
}

const std::string* Value::asString() const { return std::get_if<std::string>(&m_data); }
const Bytes* Value::asBytes() const { return std::get_if<Bytes>(&m_data); }
const List* Value::asList() const { return std::get_if<List>(&m_data); }
List* Value::asList() { return std::get_if<List>(&m_data); }
const Map* Value::asMap() const { return std::get_if<Map>(&m_data); }
Map* Value::asMap() { return std::get_if<Map>(&m_data); }

bool operator==(const Value& a, const Value& b)
{
    // Int32 1 and Int64 1 are therefore unequal. The check also guarantees that std::get<double>
    // below cannot throw.
    if (a.m_data.index() != b.m_data.index())
        return false;
    // Comparing bits makes a NaN equal to an identical NaN, and keeps 0.0 apart from -0.0.
    if (const double* x = std::get_if<double>(&a.m_data))
        return std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(std::get<double>(b.m_data));
    return a.m_data == b.m_data;
}

namespace {

constexpr std::size_t kDescribeTextLimit = 64;

void describeText(std::string& out, const std::string& text)
{
    out += '"';
    std::size_t shown = 0;
    // Unsigned, so that bytes from 0x80 up do not turn negative and print as wider hex numbers.
    for (unsigned char c : text) {
        // Counts input bytes, not escaped output: 64 bytes print whole, and a 65th is replaced by
        // the dots.
        if (shown++ == kDescribeTextLimit) {
            out += "...";
            break;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            // Room for the backslash, the x, two hex digits and the terminator.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void describeInto(std::string& out, const Value& value)
{
    switch (value.type()) {
    case Type::Null:
        out += "null";
        break;
    case Type::Bool:
        // The accessors are dereferenced unchecked because the case has already established the
        // type.
        out += *value.asBool() ? "true" : "false";
        break;
    case Type::Int32:
        out += std::to_string(*value.asInt32());
        out += "i32";
        break;
    case Type::Int64:
        out += std::to_string(*value.asInt64());
        out += "i64";
        break;
    case Type::Double: {
        char text[40];
        // Seventeen significant digits identify a double exactly, so 0.1 prints as
        // 0.10000000000000001d.
        std::snprintf(text, sizeof text, "%.17g", *value.asDouble());
        out += text;
        out += 'd';
        break;
    }
    case Type::String:
        describeText(out, *value.asString());
        break;
    case Type::Bytes:
        out += "bytes[" + std::to_string(value.asBytes()->data.size()) + "]";
        break;
    case Type::List: {
        out += '[';
        bool first = true;
        for (const Value& item : *value.asList()) {
            if (!first)
                out += ", ";
            first = false;
            describeInto(out, item);
        }
        out += ']';
        break;
    }
    case Type::Map: {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : *value.asMap()) {
            if (!first)
                out += ", ";
            first = false;
            describeInto(out, key);
            out += ": ";
            describeInto(out, item);
        }
        out += '}';
        break;
    }
    }
}

} // namespace

std::string describe(const Value& value)
{
    std::string out;
    describeInto(out, value);
    return out;
}

std::ostream& operator<<(std::ostream& out, const Value& value)
{
    return out << describe(value);
}

} // namespace chan
