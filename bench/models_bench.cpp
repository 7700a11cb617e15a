// Decoding the largest answers the client reads: a long conversation (5,000
// messages, about 2 MB of JSON) into ChatMessage records and a chat list of
// 1,000 chats into Chat records, from the answer's bytes (parse included).
#include "models/json.h"
#include "models/work.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using models::Json;

// A xorshift generator with a fixed seed, so each run builds the same text and its figures can be
// compared. The state must not be zero: shifts and XORs of zero give zero for ever.
struct Random {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Gives 0 to n - 1. n must be above zero, and the remainder is taken unsigned, before the
    // narrowing to int, so the result cannot be negative.
    int below(int n) { return int(next() % std::uint64_t(n)); }
};

// Mixes ASCII with multi-byte UTF-8, so that decoding meets both.
const char* const kWords[] = {"towels", "breakfast", "room", "please", "thank", "you", "late", "checkout",
                              "Zimmer", "bitte", "señor", "café", "wifi", "password", "taxi", "airport",
                              "спасибо", "завтрак", "ありがとう", "✓", "tomorrow", "morning", "at", "the"};

std::string sentence(Random& r, int words)
{
    std::string s;
    for (int i = 0; i < words; ++i) {
        if (i)
            s += ' ';
        s += kWords[r.below(int(std::size(kWords)))];
    }
    return s;
}

// The day stays within 1 to 28, valid in February. For i = 61 without micros the result is
// "2025-02-01T01:01:07Z". Stamps do not rise steadily with i: the hour wraps after 1,440 while the
// day moves on after 2,000, so 1440 gives the same time as 0.
std::string stamp(int i, bool micros)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "2025-02-%02dT%02d:%02d:%02d%sZ", 1 + i / 2000 % 28, i / 60 % 24, i % 60,
                  (i * 7) % 60, micros ? ".512345" : "");
    return buf;
}

std::string conversation(int count)
{
    Random r;
    Json messages = Json::array();
    for (int i = 0; i < count; ++i) {
        Json m = Json::object();
        // The server writes some messages under the older names.
        const bool old = i % 3 == 0;
        m[old ? "message_id" : "id"] = 100000 + i;
        m[old ? "sender_type" : "from"] = i % 2 ? "guest" : "staff";
        // 12 to 41 words. The draws from r follow the order of these statements, so moving one
        // changes the generated text.
        m[old ? "message_text" : "text"] = sentence(r, 12 + r.below(30));
        m[old ? "message_text_lg" : "translation"] = i % 2 ? sentence(r, 14) : "";
        m[old ? "image_url" : "file"] = i % 25 == 0 ? "/storage/chat/7/photo_" + std::to_string(i) + ".jpg" : "";
        m[old ? "sent_at" : "at"] = stamp(i, i % 2 == 0);
        m["is_update"] = false;
        messages.push_back(std::move(m));
    }
    Json answer = Json::object();
    answer["messages"] = std::move(messages);
    answer["more"] = true;
    answer["chat"] = {{"lang", "de"}};
    return models::dumpJson(answer);
}

std::string chatList(int count)
{
    Random r;
    Json chats = Json::array();
    for (int i = 0; i < count; ++i) {
        Json c = Json::object();
        c["room_id"] = 1000 + i;
        c["monitor_id"] = 50000 + i;
        c["room"] = std::to_string(100 + i);
        c["title"] = "Room " + std::to_string(100 + i);
        // Every fourth chat, from the first on, has an empty guest id; i = 5 gives "g-155".
        c["guest_id"] = i % 4 ? "g-" + std::to_string(i * 31) : "";
        c["lang"] = i % 2 ? "en" : "de";
        c["last"] = {{"id", 700000 + i},
                     {"from", i % 3 ? "guest" : "staff"},
                     {"text", sentence(r, 10 + r.below(20))},
                     {"image", ""},
                     {"at", stamp(i, true)}};
        c["unread"] = r.below(5);
        chats.push_back(std::move(c));
    }
    Json answer = Json::object();
    answer["chats"] = std::move(chats);
    answer["more"] = true;
    return models::dumpJson(answer);
}

// Parses and reads the records inside the timed loop, so the figure covers both steps. The text
// must be valid JSON holding its list under `key`.
template <typename Record>
void decode(benchmark::State& state, const std::string& text, const char* key, int expected)
{
    for (auto _ : state) {
        const auto json = models::parseJson(text);
        const auto records = models::recordList<Record>(models::member(*json, key));
        if (records.size() != expected)
            state.SkipWithError("wrong record count");
        // Keeps the compiler from dropping the decoding as unused work.
        benchmark::DoNotOptimize(records.constData());
    }
    // Bytes of one answer times the passes made, from which the library derives a throughput.
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
    state.counters["json_bytes"] = double(text.size());
}

void BM_DecodeConversation5000(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count; the text is built once, outside the timed loop.
    static const std::string text = conversation(5000);
    decode<models::ChatMessage>(state, text, "messages", 5000);
}

void BM_DecodeChats1000(benchmark::State& state)
{
    static const std::string text = chatList(1000);
    decode<models::Chat>(state, text, "chats", 1000);
}

// The record step alone, for comparison with the parse.
void BM_RecordsOnlyConversation5000(benchmark::State& state)
{
    // Parsed once ahead of the loop and const, so each pass reads the same document.
    static const Json json = *models::parseJson(conversation(5000));
    for (auto _ : state) {
        const auto records = models::recordList<models::ChatMessage>(json["messages"]);
        benchmark::DoNotOptimize(records.constData());
    }
}

} // namespace

BENCHMARK(BM_DecodeConversation5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeChats1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsOnlyConversation5000)->Unit(benchmark::kMillisecond);

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
