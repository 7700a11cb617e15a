// The waits on the fake platform server, apart from the other helpers so
// that a test binary that serves nothing links no network code.
#include "test_support.h"

#include "fake_server.h"

namespace test {

::testing::AssertionResult waitForOpenLinks(const FakeServer& server, int n, int timeoutMs)
{
    if (waitUntil([&] { return int(server.openLinks().size()) >= n; }, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << n << " open links within " << timeoutMs << " ms, saw "
                                         << server.openLinks().size() << " open of " << server.linkCount();
}

::testing::AssertionResult waitForFrames(const FakeServer& server, int id, int n, int timeoutMs)
{
    const auto count = [&] { return id < server.linkCount() ? int(server.link(id).frames.size()) : 0; };
    if (waitUntil([&] { return count() >= n; }, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << n << " frames on link " << id << " within " << timeoutMs
                                         << " ms, saw " << count();
}

::testing::AssertionResult waitForRequests(const FakeServer& server, const QString& action, int n, int timeoutMs)
{
    if (waitUntil([&] { return server.countFor(action) >= n; }, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << n << " \"" << action.toStdString() << "\" requests within "
                                         << timeoutMs << " ms, saw " << server.countFor(action);
}

} // namespace test
