#pragma once
// The JSON value of the server interface and the web-socket links. Ordered:
// the server reads some bodies in the order they were written ("op" first), and
// a real 1.0 must stay a real (nlohmann tells 1 from 1.0; QJsonValue does not).
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace models {

using Json = nlohmann::ordered_json;

// Deeper nesting than this is refused when reading: copying, comparing and
// writing a value recurse once per level, and the server's input must never
// be able to exhaust the stack.
inline constexpr int kMaxJsonDepth = 512;

// Strict reading of a whole text: UTF-8 that is well formed, one JSON value,
// nothing but white space around it, nesting within kMaxJsonDepth.
// None when any of that fails; never throws.
std::optional<Json> parseJson(std::string_view text);

// Compact JSON text, as UTF-8. Never throws: text that is not UTF-8 (which can
// only come from outside) is written with U+FFFD in place of the bad bytes.
std::string dumpJson(const Json& value);

} // namespace models
