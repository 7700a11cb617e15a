#pragma once
// The standard method codec: how a Value is written to bytes and read back.
//
// Every value is one tag byte followed by its data. Tags are readable ASCII so
// a hex dump can be read by eye:
//   'N' null              'T' true  'F' false
//   'i' int32, 4 bytes little-endian
//   'l' int64, 8 bytes little-endian
//   'd' double, 8 bytes IEEE little-endian, no padding
//   's' text:  varint length + bytes (not validated, so ids stay byte-exact)
//   'b' bytes: varint length + bytes
//   'L' list:  varint count + values
//   'M' map:   varint count + key, value, key, value... in order
// A varint is an unsigned LEB128 number of at most 5 bytes holding a 32-bit
// value, in its shortest form.
//
// The encoder writes an integer as int32 whenever it fits, whatever its type
// in the Value; the decoder keeps the type it reads, so a 64-bit integer that
// another writer sent stays 64-bit.
//
// The decoder reads bytes from the other side of the process boundary and
// treats them as hostile: every length and count is checked against the bytes
// that remain before anything is allocated, nesting is limited, and truncated
// input, an unknown tag, a malformed varint or bytes left over are errors.
#include "channel/value.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace chan {

using Buffer = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

namespace tag {
inline constexpr std::uint8_t Null = 'N';
inline constexpr std::uint8_t True = 'T';
inline constexpr std::uint8_t False = 'F';
inline constexpr std::uint8_t Int32 = 'i';
inline constexpr std::uint8_t Int64 = 'l';
inline constexpr std::uint8_t Double = 'd';
inline constexpr std::uint8_t String = 's';
inline constexpr std::uint8_t Bytes = 'b';
inline constexpr std::uint8_t List = 'L';
inline constexpr std::uint8_t Map = 'M';
} // namespace tag

// Containers nested deeper than this are refused: the decoder recurses, and a
// peer must not be able to exhaust the stack.
inline constexpr std::size_t kMaxDepth = 64;

struct DecodeError {
    std::size_t offset = 0; // where in the input the problem was found
    std::string reason;
};

// A decoded result or the reason it could not be decoded.
template<typename T>
class Decoded {
public:
    Decoded(T value) : m_result(std::move(value)) {}
    Decoded(DecodeError error) : m_result(std::move(error)) {}

    bool ok() const { return m_result.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    const T& value() const& { return std::get<0>(m_result); }
    T&& value() && { return std::get<0>(std::move(m_result)); }
    // Only when !ok().
    const DecodeError& error() const { return std::get<1>(m_result); }

private:
    std::variant<T, DecodeError> m_result;
};

// Appends the encoding of a value to out.
void encodeValue(Buffer& out, const Value& value);
Buffer encode(const Value& value);

// The value as it reads back after encoding: every 64-bit integer that fits
// in 32 bits becomes a 32-bit one, everything else is unchanged.
Value normalized(const Value& value);

// Decodes exactly one value that fills the whole input.
Decoded<Value> decode(ByteView input);

// A reader over a buffer for envelopes made of several values in a row.
class Reader {
public:
    explicit Reader(ByteView input) : m_input(input) {}

    // Reads the next value; on failure the reader stays where it was.
    Decoded<Value> readValue();
    // Reads one raw byte (the envelopes' status byte).
    Decoded<std::uint8_t> readByte();

    std::size_t offset() const { return m_offset; }
    std::size_t remaining() const { return m_input.size() - m_offset; }
    bool atEnd() const { return remaining() == 0; }
    // An error when bytes are left over.
    std::optional<DecodeError> expectEnd() const;

private:
    ByteView m_input;
    std::size_t m_offset = 0;
};

// Writes a varint; exposed for the envelope code and for tests that build
// malformed input by hand.
void writeVarint(Buffer& out, std::uint32_t value);

} // namespace chan
