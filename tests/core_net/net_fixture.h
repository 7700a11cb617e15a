#pragma once
// A client of the fake platform server on a virtual clock: time limits are
// reached by advancing the clock, never by waiting.
#include "core/api.h"

#include "fake_server.h"
#include "platform/fake_clock.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace nettest {

using models::Json;
using test::Answer;

// The ApiException a task ends with; a test failure when it ends otherwise.
template <typename T>
ApiException apiError(QCoro::Task<T> task)
{
    try {
        test::await(std::move(task));
    } catch (const ApiException& e) {
        return e;
    }
    ADD_FAILURE() << "the task ended without an ApiException";
    return ApiException(-1, QStringLiteral("none"));
}

inline std::vector<std::pair<QString, QString>> queryOf(const test::Request& r) { return r.query; }

class NetTest : public ::testing::Test {
protected:
    platform::ScopedFakeClock clock;
    test::FakeServer server;
    std::unique_ptr<Api> api = std::make_unique<Api>(server.origin());

    platform::FakeClock& time() { return clock.clock; }

    // Waits (in real time, bounded) until the server has received n requests.
    ::testing::AssertionResult received(int n)
    {
        return test::waitUntil([&] { return int(server.requests().size()) >= n; });
    }
    test::Request last() const
    {
        const auto all = server.requests();
        if (all.empty()) {
            ADD_FAILURE() << "the server received no request";
            return {};
        }
        return all.back();
    }

    // Lets queued completions run, so that a task that is not ready really is not.
    template <typename T>
    bool readyAfterTurns(const QCoro::Task<T>& task)
    {
        test::drainPosted();
        return task.isReady();
    }
};

} // namespace nettest
