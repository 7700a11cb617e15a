// The waits on the fake platform server, apart from the other helpers so
// that a test binary that serves nothing links no network code.
#include "test_support.h"

#include "fake_server.h"

namespace test {

::testing::AssertionResult waitForOpenLinks(const FakeServer& server, int n, int timeoutMs)
{
    // At least n, so links beyond the expected number do not fail the wait.
    if (waitUntil([&] { return int(server.openLinks().size()) >= n; }, timeoutMs))
        return ::testing::AssertionSuccess();
    // The counts are read again after the timeout. Showing open links next to all recorded ones
    // tells a client that never connected from one whose link was refused or closed.
    return ::testing::AssertionFailure() << "expected " << n << " open links within " << timeoutMs << " ms, saw "
                                         << server.openLinks().size() << " open of " << server.linkCount();
}

::testing::AssertionResult waitForFrames(const FakeServer& server, int id, int n, int timeoutMs)
{
    // A link that does not exist yet counts as having no frames, so a test may start waiting
    // before the client has connected.
    const auto count = [&] { return id < server.linkCount() ? int(server.link(id).frames.size()) : 0; };
    if (waitUntil([&] { return count() >= n; }, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << n << " frames on link " << id << " within " << timeoutMs
                                         << " ms, saw " << count();
}

::testing::AssertionResult waitForRequests(const FakeServer& server, const QString& action, int n, int timeoutMs)
{
    // Counts all recorded requests for the action, including those made before the call: to wait
    // for one more after two, pass 3.
    if (waitUntil([&] { return server.countFor(action) >= n; }, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << n << " \"" << action.toStdString() << "\" requests within "
                                         << timeoutMs << " ms, saw " << server.countFor(action);
}

::testing::AssertionResult waitForFence(const FakeServer& server, int id, int n, int timeoutMs)
{
    const auto arrived = [&] {
        // An index that is not there yet means keep waiting, not a failure.
        if (id < 0 || id >= server.linkCount())
            return false;
        for (const WsFrame& frame : server.link(id).frames) {
            const Json j = frame.json();
            // The object check comes first because value throws on other JSON types. A missing key
            // falls back to null, which matches neither "fence" nor n.
            if (j.is_object() && j.value("type", Json()) == "fence" && j.value("n", Json()) == n)
                return true;
        }
        return false;
    };
    if (waitUntil(arrived, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "fence frame " << n << " did not reach link " << id << " within "
                                         << timeoutMs << " ms";
}

::testing::AssertionResult waitForRetry(const FakeServer& server, const std::function<bool(const WsLink&)>& isOurs,
                                        const std::function<bool()>& online, const std::function<void(int)>& step,
                                        int timeoutMs)
{
    // Longer than the longest back-off with its jitter, twice over.
    constexpr int kMostMs = 2 * 16'000;
    constexpr int kStepMs = 500;
    // Taken before the clock moves, so only links made during this wait count as tries.
    const int before = server.linkCount();
    const auto underWay = [&] {
        // Looks only at links from before onwards; a try that was refused or closed no longer
        // counts as under way, so the clock may move on to the next one.
        for (int id = before; id < server.linkCount(); ++id) {
            const WsLink link = server.link(id);
            if (isOurs(link) && (link.state == WsLink::State::Handshaking || link.state == WsLink::State::Open))
                return true;
        }
        return false;
    };
    int moved = 0;
    if (waitUntil(
            [&] {
                if (online())
                    return true;
                // Time moves only while no try is in progress, so a handshake gets real time to
                // complete. At 500 ms per poll up to 32,000 ms, that makes at most 64 steps; after
                // that the wait just polls until its timeout.
                if (!underWay() && moved < kMostMs) {
                    step(kStepMs);
                    moved += kStepMs;
                }
                return false;
            },
            timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the link did not come back within " << timeoutMs << " ms; the clock moved "
                                         << moved << " ms, " << server.linkCount() - before << " tries seen";
}

} // namespace test
