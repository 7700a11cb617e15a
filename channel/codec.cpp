/*
 * Turns values into tagged bytes and back. Encoding recurses through encodeValue, which appends to
 * a caller's buffer, while decoding goes from decode to Reader::readValue, which runs a fresh
 * Parser over the whole input from the reader's current offset. The Parser recurses through
 * containers and keeps the first error it meets; the Reader moves its own offset only when a whole
 * value was read. Decoded strings and byte blocks are copied out of the input, so a value does not
 * depend on the input buffer afterwards.
 */
#include "channel/codec.h"

#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace chan {

namespace {

// Shifting instead of copying memory makes the byte order independent of the host. With size 4,
// 0xFFFFFFFE is written as FE FF FF FF.
void writeLittleEndian(Buffer& out, std::uint64_t bits, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Used for byte lengths and item counts alike. When it throws, out already holds the tag and
// whatever was written before it, so the buffer is not a complete encoding.
void writeLength(Buffer& out, std::size_t size)
{
    // Lengths are 32-bit on the wire; truncating one would corrupt everything after it.
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("value too large for the method codec");
    writeVarint(out, static_cast<std::uint32_t>(size));
}

// The length must come first, because the reader needs it to know where the data ends.
void writeRaw(Buffer& out, const std::uint8_t* data, std::size_t size)
{
    writeLength(out, size);
    out.insert(out.end(), data, data + size);
}

// Reads from input starting at offset; stops at the first problem and
// reports where it was.
class Parser {
public:
    Parser(ByteView input, std::size_t offset) : m_input(input), m_offset(offset) {}

    std::size_t offset() const { return m_offset; }
    const std::optional<DecodeError>& error() const { return m_error; }

    // Cannot wrap around as long as m_offset stays at or below the input size, which is why each
    // read checks this before it advances.
    std::size_t remaining() const { return m_input.size() - m_offset; }

    // Returns false so that callers can write "return fail(...)". The first error wins, which
    // keeps the innermost position and reason while the false result travels up through nested
    // containers.
    bool fail(std::string reason, std::size_t at)
    {
        if (!m_error)
            m_error = DecodeError{at, std::move(reason)};
        return false;
    }

    bool readByte(std::uint8_t& out)
    {
        if (remaining() < 1)
            return fail("truncated input", m_offset);
        out = m_input[m_offset++];
        return true;
    }

    // All bytes are checked before the first is used, so a short input leaves both out and the
    // offset untouched and the error points at the start of the number.
    bool readLittleEndian(std::uint64_t& out, int size)
    {
        if (remaining() < static_cast<std::size_t>(size))
            return fail("truncated input", m_offset);
        out = 0;
        for (int i = 0; i < size; ++i)
            out |= static_cast<std::uint64_t>(m_input[m_offset + i]) << (8 * i);
        m_offset += size;
        return true;
    }

    // Collects seven bits per byte, lowest group first. AC 02 gives 0x2C, then 2 << 7 is added: 44
    // + 256 = 300. Errors about the form report the first byte of the number, and out is set only
    // on success.
    bool readVarint(std::uint32_t& out)
    {
        const std::size_t start = m_offset;
        std::uint32_t result = 0;
        for (int i = 0; i < 5; ++i) {
            std::uint8_t byte = 0;
            if (!readByte(byte))
                return false;
            // The fifth byte carries the top 4 bits and must end the number.
            if (i == 4 && (byte & 0xF0) != 0)
                return fail("varint too long", start);
            result |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
            // A clear top bit ends the number. 80 00 would also mean 0, but is refused because 00
            // alone says the same; a single 00 is accepted.
            if ((byte & 0x80) == 0) {
                // One encoding per number: a trailing zero group is padding.
                if (i > 0 && byte == 0)
                    return fail("varint not in shortest form", start);
                out = result;
                return true;
            }
        }
        return fail("varint too long", start); // not reached: the fifth byte check ends the loop
    }

    // A length of raw data that must fit in what remains.
    bool readLength(std::size_t& out)
    {
        const std::size_t start = m_offset;
        std::uint32_t length = 0;
        if (!readVarint(length))
            return false;
        // Compared after the varint was consumed, so remaining() counts just the bytes that can
        // hold the data. A length equal to it is allowed.
        if (length > remaining())
            return fail("length exceeds the input", start);
        out = length;
        return true;
    }

    // A count of items each taking at least minItemBytes.
    bool readCount(std::size_t& out, std::size_t minItemBytes)
    {
        const std::size_t start = m_offset;
        std::uint32_t count = 0;
        if (!readVarint(count))
            return false;
        // Dividing avoids the overflow that count * minItemBytes could have. With 5 bytes left and
        // 2 per item, at most 2 items are accepted.
        if (count > remaining() / minItemBytes)
            return fail("count exceeds the input", start);
        out = count;
        return true;
    }

    // Reads one tag and its data, calling itself for container contents. A false result means that
    // fail has recorded an error; the offset may then lie in the middle of the value, so the
    // Parser is not used further. depth is the number of containers around this value.
    bool readValue(Value& out, std::size_t depth)
    {
        const std::size_t start = m_offset;
        std::uint8_t t = 0;
        if (!readByte(t))
            return false;
        switch (t) {
        case tag::Null:
            out = Value();
            return true;
        case tag::True:
            out = Value(true);
            return true;
        case tag::False:
            out = Value(false);
            return true;
        case tag::Int32: {
            std::uint64_t bits = 0;
            if (!readLittleEndian(bits, 4))
                return false;
            // Going through the unsigned 32-bit type first lets the top bit become the sign:
            // 0xFFFFFFFE turns into -2 and not 4294967294.
            out = Value(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
            return true;
        }
        case tag::Int64: {
            std::uint64_t bits = 0;
            if (!readLittleEndian(bits, 8))
                return false;
            out = Value(static_cast<std::int64_t>(bits));
            return true;
        }
        case tag::Double: {
            std::uint64_t bits = 0;
            if (!readLittleEndian(bits, 8))
                return false;
            out = Value(std::bit_cast<double>(bits));
            return true;
        }
        case tag::String: {
            std::size_t length = 0;
            if (!readLength(length))
                return false;
            // Built from pointer and length, so zero bytes inside the text are kept.
            out = Value(std::string(reinterpret_cast<const char*>(m_input.data() + m_offset), length));
            m_offset += length;
            return true;
        }
        case tag::Bytes: {
            std::size_t length = 0;
            if (!readLength(length))
                return false;
            const std::uint8_t* begin = m_input.data() + m_offset;
            out = Value(Bytes{std::vector<std::uint8_t>(begin, begin + length)});
            m_offset += length;
            return true;
        }
        case tag::List: {
            // The outermost container has depth 0, so 64 nested containers pass and the 65th is
            // refused. Plain values inside the 64th are still read.
            if (depth >= kMaxDepth)
                return fail("nesting too deep", start);
            std::size_t count = 0;
            // The smallest item is one byte, a bare tag such as null.
            if (!readCount(count, 1))
                return false;
            // No reserve: a count is only a claim until the items are read, and
            // every nesting level could claim the whole input at once.
            List items;
            for (std::size_t i = 0; i < count; ++i) {
                Value item;
                if (!readValue(item, depth + 1))
                    return false;
                items.push_back(std::move(item));
            }
            out = Value(std::move(items));
            return true;
        }
        case tag::Map: {
            if (depth >= kMaxDepth)
                return fail("nesting too deep", start);
            std::size_t count = 0;
            // A pair takes at least two bytes, one tag for the key and one for the item.
            if (!readCount(count, 2))
                return false;
            Map map;
            for (std::size_t i = 0; i < count; ++i) {
                Value key;
                Value item;
                if (!readValue(key, depth + 1) || !readValue(item, depth + 1))
                    return false;
                // append rather than set, so duplicate keys survive and the map encodes again with
                // the same pairs in the same order.
                map.append(std::move(key), std::move(item));
            }
            out = Value(std::move(map));
            return true;
        }
        default:
            return fail("unknown tag", start);
        }
    }

private:
    ByteView m_input;
    // Counts from the start of the whole input, not from where this Parser began, so error offsets
    // need no adjustment.
    std::size_t m_offset;
    std::optional<DecodeError> m_error;
};

} // namespace

// Emits the low seven bits first and sets the top bit while more follow. 300 gives AC, then 300 >>
// 7 = 2 gives 02. Zero skips the loop and still writes one byte.
void writeVarint(Buffer& out, std::uint32_t value)
{
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

// The switch on type() ensures that the accessor dereferenced in each case has a value. Contents
// are appended depth first, after their container's tag and count.
void encodeValue(Buffer& out, const Value& value)
{
    switch (value.type()) {
    case Type::Null:
        out.push_back(tag::Null);
        return;
    case Type::Bool:
        out.push_back(*value.asBool() ? tag::True : tag::False);
        return;
    case Type::Int32:
    case Type::Int64: {
        const std::int64_t v = *value.asInteger();
        // The range decides the tag, not the stored type: a 64-bit 5 is written as int32, while
        // 2147483648 needs int64.
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
            out.push_back(tag::Int32);
            writeLittleEndian(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)), 4);
        } else {
            out.push_back(tag::Int64);
            writeLittleEndian(out, static_cast<std::uint64_t>(v), 8);
        }
        return;
    }
    case Type::Double:
        out.push_back(tag::Double);
        // The bit pattern is written as is, so -0.0 and NaN payloads are preserved.
        writeLittleEndian(out, std::bit_cast<std::uint64_t>(*value.asDouble()), 8);
        return;
    case Type::String: {
        const std::string& text = *value.asString();
        out.push_back(tag::String);
        writeRaw(out, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        return;
    }
    case Type::Bytes: {
        const auto& data = value.asBytes()->data;
        out.push_back(tag::Bytes);
        writeRaw(out, data.data(), data.size());
        return;
    }
    case Type::List: {
        const List& items = *value.asList();
        out.push_back(tag::List);
        writeLength(out, items.size());
        for (const Value& item : items)
            encodeValue(out, item);
        return;
    }
    case Type::Map: {
        const Map& map = *value.asMap();
        out.push_back(tag::Map);
        writeLength(out, map.size());
        for (const auto& [key, item] : map) {
            encodeValue(out, key);
            encodeValue(out, item);
        }
        return;
    }
    }
}

Buffer encode(const Value& value)
{
    Buffer out;
    encodeValue(out, value);
    return out;
}

// Rebuilds lists and maps recursively, because an integer to be narrowed can sit at any level. It
// must follow the same range rule as encodeValue, or comparing against a decoded value would fail.
Value normalized(const Value& value)
{
    switch (value.type()) {
    case Type::Int64:
        return Value::integer(*value.asInt64());
    case Type::List: {
        List items;
        items.reserve(value.asList()->size());
        for (const Value& item : *value.asList())
            items.push_back(normalized(item));
        return Value(std::move(items));
    }
    case Type::Map: {
        Map map;
        // Keys are narrowed too. A 32-bit 1 and a 64-bit 1 then become equal keys, and append
        // keeps both pairs.
        for (const auto& [key, item] : *value.asMap())
            map.append(normalized(key), normalized(item));
        return Value(std::move(map));
    }
    default:
        return value;
    }
}

Decoded<Value> decode(ByteView input)
{
    Reader reader(input);
    Decoded<Value> value = reader.readValue();
    if (!value)
        return value;
    // Leftover bytes turn a successful read into an error, even though the value itself was well
    // formed.
    if (auto trailing = reader.expectEnd())
        return *trailing;
    return value;
}

Decoded<Value> Reader::readValue()
{
    Parser parser(m_input, m_offset);
    Value value;
    // Every false return in the Parser comes from fail, so the error is set here.
    if (!parser.readValue(value, 0))
        return *parser.error();
    m_offset = parser.offset();
    return value;
}

Decoded<std::uint8_t> Reader::readByte()
{
    if (atEnd())
        return DecodeError{m_offset, "truncated input"};
    return m_input[m_offset++];
}

// Only looks at the position and consumes nothing.
std::optional<DecodeError> Reader::expectEnd() const
{
    if (!atEnd())
        return DecodeError{m_offset, "unexpected bytes after the value"};
    return std::nullopt;
}

} // namespace chan
