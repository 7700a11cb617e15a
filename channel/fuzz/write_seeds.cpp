// Writes the fuzzer's seed corpus: small valid encodings of each kind of value
// and envelope, so the fuzzer starts from inputs that get past the first byte.
#include "channel/codec.h"
#include "channel/envelope.h"

#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Creates or overwrites the file in binary mode, so no byte is translated on platforms that
// distinguish text files. It does not create missing folders.
bool writeFile(const std::string& path, const chan::Buffer& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, because buffered data may fail to reach the disk only then.
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 means wrong usage, and 1 means that a file could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    using chan::Value;

    // 0xFFFFFFFF is above 2147483647, so Value::integer keeps it 64-bit, while the border value is
    // 32-bit. One map thus covers both integer tags.
    const Value theme = chan::Map{{"dark", true},
                                  {"card", Value::integer(0xFFFFFFFFLL)},
                                  {"border", std::int32_t{-1249808}},
                                  {"pillText", Value::integer(0xFFFFFFFFLL)}};
    // Gathers edge cases in one value: text that is not valid UTF-8 (its last byte is a lone E9),
    // a zero byte in raw data, an integer key, empty containers and the lowest 64-bit integer. The
    // explicit length 4 counts bytes, not characters.
    const Value nested = chan::List{Value(), false, 1.5, std::string("\xC3\xA9t\xE9", 4),
                                    chan::Bytes{{0, 1, 2, 255}},
                                    chan::Map{{std::int32_t{7}, chan::List{}}, {"k", chan::Map{}}},
                                    std::numeric_limits<std::int64_t>::min()};

    // Each name becomes a file name in the folder, so names must be unique or a later seed
    // replaces an earlier one. 1 << 40 is used because a small 64-bit integer would be encoded as
    // int32.
    const std::vector<std::pair<std::string, chan::Buffer>> seeds = {
        {"value_null", chan::encode(Value())},
        {"value_int32", chan::encode(std::int32_t{-2})},
        {"value_int64", chan::encode(std::int64_t{1} << 40)},
        {"value_double", chan::encode(0.25)},
        {"value_text", chan::encode("hello")},
        {"value_nested", chan::encode(nested)},
        {"call_show", chan::encodeMethodCall({"show", chan::Map{{"id", "c42"}, {"title", "Room 12"},
                                                                 {"body", "Towels"}, {"sound", true}}})},
        {"call_theme", chan::encodeMethodCall({"theme", theme})},
        {"call_hide_all", chan::encodeMethodCall({"hideAll", Value()})},
        {"reply_success", chan::encodeReply(chan::MethodReply::success(chan::Map{{"count", std::int32_t{2}},
                                                                                   {"version", ""},
                                                                                   {"error", ""}}))},
        {"reply_error", chan::encodeReply(chan::MethodReply::error("bad_call", "cannot read", chan::List{1, 2}))},
        {"reply_error_no_message", chan::encodeReply(chan::MethodReply::error("reply_dropped"))},
    };
    // Stops at the first failure; files written before it stay in place.
    for (const auto& [name, bytes] : seeds) {
        if (!writeFile(folder + "/" + name, bytes)) {
            std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
            return 1;
        }
    }
    return 0;
}
