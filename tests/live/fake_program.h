#pragma once
// The program's end of "tavio/popups" for the application's tests: a method
// channel on the real messenger that records every call with its exact
// argument map, answers it, and can click a card or report store progress,
// as the program does.
#include "engine/method_channel.h"

#include <functional>
#include <map>
#include <string>
#include <ostream>
#include <vector>

namespace chan {
// Readable calls in failure messages.
inline void PrintTo(const MethodCall& call, std::ostream* out) { *out << call.method << ' ' << call.arguments; }
} // namespace chan

namespace livetest {

using chan::MethodCall;
using chan::Value;

// The program's end of "tavio/popups": records the calls it gets, answers
// them (success without a value, unless a reply is scripted) and can click
// a card or report store progress.
class FakeProgram {
public:
    using Responder = std::function<void(const MethodCall& call, engine::MethodResult result)>;

    FakeProgram()
    {
        m_side.setMethodCallHandler([this](const MethodCall& call, engine::MethodResult result) {
            m_calls.push_back(call);
            const auto scripted = m_responders.find(call.method);
            if (scripted != m_responders.end())
                scripted->second(call, std::move(result));
            else
                result.success();
        });
    }

    engine::Messenger toProgram; // the application's calls
    engine::Messenger toApp;     // the program's calls

    void respond(const std::string& method, Responder responder) { m_responders[method] = std::move(responder); }
    // Leaves calls of a method unanswered until the test answers them.
    void hold(const std::string& method)
    {
        respond(method, [this](const MethodCall&, engine::MethodResult result) { held.push_back(std::move(result)); });
    }
    std::vector<engine::MethodResult> held;

    void tap(Value id) { m_side.invokeNoReply("tap", std::move(id)); }
    void storeProgress(Value progress) { m_side.invokeNoReply("storeProgress", std::move(progress)); }

    const std::vector<MethodCall>& calls() const { return m_calls; }
    std::vector<MethodCall> callsOf(const std::string& method) const
    {
        std::vector<MethodCall> out;
        for (const MethodCall& c : m_calls) {
            if (c.method == method)
                out.push_back(c);
        }
        return out;
    }
    int count(const std::string& method) const { return int(callsOf(method).size()); }
    void clear() { m_calls.clear(); }

private:
    engine::MethodChannel m_side{toApp, toProgram, QStringLiteral("tavio/popups")};
    std::vector<MethodCall> m_calls;
    std::map<std::string, Responder> m_responders;
};

} // namespace livetest
