#pragma once
// The values that travel on a method channel between the program and the
// application library. A value keeps the exact type it arrived with: a 32-bit
// and a 64-bit integer are different things to a reader (colour words above
// 0x7FFFFFFF arrive as 64-bit integers), and text is kept as raw bytes so an
// id compares byte for byte whatever the sender put in it.
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace chan {

class Value;

enum class Type : std::uint8_t { Null, Bool, Int32, Int64, Double, String, Bytes, List, Map };

// Raw bytes, distinct from text.
struct Bytes {
    std::vector<std::uint8_t> data;
    friend bool operator==(const Bytes&, const Bytes&) = default;
};

using List = std::vector<Value>;

// Key/value pairs in the order they were added or received. Keys may be any
// value; a received map keeps duplicate keys as they came, and lookups find
// the first match.
class Map {
public:
    using Entry = std::pair<Value, Value>;

    Map() = default;
    Map(std::initializer_list<Entry> entries);

    // Replaces the value of an existing key in place, else appends.
    void set(Value key, Value value);
    // Appends without looking for an existing key (what the decoder does).
    void append(Value key, Value value);

    const Value* find(const Value& key) const;
    // Finds a text key with exactly these bytes; keys of other types never match.
    const Value* find(std::string_view textKey) const;
    const Value* find(const char* textKey) const { return find(std::string_view(textKey)); }

    std::size_t size() const;
    bool empty() const;
    const std::vector<Entry>& entries() const { return m_entries; }
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;

    friend bool operator==(const Map& a, const Map& b);

private:
    std::vector<Entry> m_entries;
};

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : m_data(v) {}
    Value(std::int32_t v) : m_data(v) {}
    Value(std::int64_t v) : m_data(v) {}
    Value(double v) : m_data(v) {}
    Value(std::string v) : m_data(std::move(v)) {}
    Value(std::string_view v) : m_data(std::string(v)) {}
    Value(const char* v) : m_data(std::string(v)) {}
    Value(Bytes v) : m_data(std::move(v)) {}
    Value(List v) : m_data(std::move(v)) {}
    Value(Map v) : m_data(std::move(v)) {}
    // Other pointers would silently become a bool.
    template<typename T>
    Value(const T*) = delete;

    // An integer in its narrowest type: 32-bit when it fits, else 64-bit.
    static Value integer(std::int64_t v);

    Type type() const { return static_cast<Type>(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Each accessor answers only for its own type: asInt64() is empty for a
    // 32-bit integer. asInteger() takes either integer type.
    std::optional<bool> asBool() const;
    std::optional<std::int32_t> asInt32() const;
    std::optional<std::int64_t> asInt64() const;
    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asDouble() const;
    const std::string* asString() const;
    const Bytes* asBytes() const;
    const List* asList() const;
    List* asList();
    const Map* asMap() const;
    Map* asMap();

    // Deep and strictly typed: 1 (32-bit) differs from 1 (64-bit), and doubles
    // compare by their bits, so a NaN equals the same NaN and 0.0 differs from -0.0.
    friend bool operator==(const Value& a, const Value& b);

private:
    // The order of the alternatives is the order of Type.
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string, Bytes, List, Map> m_data;
};

// Defined here, where an entry's type is complete.
inline std::size_t Map::size() const { return m_entries.size(); }
inline bool Map::empty() const { return m_entries.empty(); }
inline std::vector<Map::Entry>::const_iterator Map::begin() const { return m_entries.begin(); }
inline std::vector<Map::Entry>::const_iterator Map::end() const { return m_entries.end(); }

// A short readable form for test output and diagnostics; long text is cut.
std::string describe(const Value& value);
std::ostream& operator<<(std::ostream& out, const Value& value);

} // namespace chan
