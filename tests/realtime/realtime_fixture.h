#pragma once
// Links against the fake server's web sockets on a virtual clock: retries,
// time limits and pings happen when the test advances the clock; the sockets
// themselves are real.
#include "core/realtime.h"

#include "fake_server.h"
#include "platform/fake_clock.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace rttest {

using models::Json;
using test::FakeServer;
using test::WsDecision;

// What a link told its owner.
struct Probe {
    std::vector<Json> messages;
    std::vector<RtStatus> statuses;
    int refusals = 0;
};

class RealtimeTest : public ::testing::Test {
protected:
    platform::ScopedFakeClock clock;
    FakeServer server;
    Probe probe;
    QString token = QStringLiteral("tok-1");

    RealtimeTest() { server.setClock(&clock.clock); }

    void advance(std::int64_t ms) { clock.clock.advance(ms); }

    std::unique_ptr<WsLink> makeLink(QString url = {})
    {
        if (url.isEmpty())
            url = server.wsUrl();
        return std::make_unique<WsLink>([url] { return QUrl(url); },
                                        [this](const Json& m) { probe.messages.push_back(m); },
                                        [this](RtStatus s) { probe.statuses.push_back(s); },
                                        [this] { ++probe.refusals; }, [this] { return token; });
    }

    ::testing::AssertionResult online(const WsLink& link)
    {
        return test::waitUntil([&] { return link.status() == RtStatus::online; });
    }
    // The failed attempt has been handled and the retry timer runs.
    ::testing::AssertionResult waiting(const WsLink& link)
    {
        return test::waitUntil([&] { return link.isWaiting(); });
    }
    ::testing::AssertionResult attempts(int n)
    {
        if (test::waitUntil([&] { return server.linkCount() >= n; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "expected " << n << " attempts, saw " << server.linkCount();
    }
    static Json frame(const test::WsLink& link, std::size_t i) { return link.frames.at(i).json(); }
};

} // namespace rttest
