#pragma once
// The session object against the sample hotel on the fake server (real
// HTTP on 127.0.0.1), its timers on a virtual clock: what the tests of the
// orders section and the order page stand on.
#include "core/app_settings.h"
#include "core/prefs_store.h"
#include "core/token_store.h"
#include "fake_server.h"
#include "platform/fake_clock.h"
#include "platform/fake_secret_store.h"
#include "sample_hotel.h"
#include "state/app_state.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace orderstest {

using models::Json;

// A list entry as the service writes it, placed `minutesAgo` before the
// fixed time the tests page from.
inline Json orderRow(const std::string& id, qint64 status = 1, std::optional<std::string> at = std::nullopt)
{
    return Json{{"id", id},     {"title", "204"}, {"note", ""}, {"at", at ? Json(*at) : Json()}, {"for", nullptr},
                {"total", 12.5}, {"items", 2},     {"status", status}, {"open", status == 1 || status == 2},
                {"sources", Json::array({"menu"})}};
}

// `count` orders from `fromId` down, a minute apart from 10:00 on.
inline Json orderPage(int fromId, int count, bool more)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        const int id = fromId - i;
        char at[40];
        std::snprintf(at, sizeof at, "2025-02-11T%02d:%02d:00.000Z", 10 + (id % 600) / 60, id % 60);
        list.push_back(orderRow(std::to_string(id), 4, std::string(at)));
    }
    return Json{{"orders", list}, {"currency", "EUR"}, {"more", more}};
}

class OrdersTest : public ::testing::Test {
protected:
    platform::ScopedFakeClock clock;
    test::FakeServer server;
    sample::SampleHotel hotel{server};
    std::shared_ptr<PrefsStore> prefs = PrefsStore::inMemory();
    std::shared_ptr<platform::FakeSecretStore> secrets = std::make_shared<platform::FakeSecretStore>();
    AppSettings settings{prefs};
    TokenStore tokens{prefs, secrets};
    std::unique_ptr<AppState> state;

    explicit OrdersTest(int staffId = 2)
    {
        state = std::make_unique<AppState>(settings, tokens, server.origin());
        secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(staffId));
        test::await(state->boot());
    }

    ~OrdersTest() override
    {
        // The session's own requests (counters, chat list, feed) end as
        // cancelled on a later turn, while the server and the clock still stand.
        state.reset();
        test::spin(20);
    }

    int calls(const QString& action) const { return int(server.requestsFor(action).size()); }
    // The session is quiet (test::sessionQuiet): what a check that something
    // was NOT sent waits for.
    ::testing::AssertionResult quiet() const { return test::sessionQuiet(*state); }
    // The list's own loads and pages: the session's new-item feed asks for
    // "orders" too, with a smaller limit.
    std::vector<test::Request> listCalls() const
    {
        std::vector<test::Request> out;
        for (const test::Request& r : server.requestsFor(QStringLiteral("orders")))
            if (r.queryValue(u"limit") == QStringLiteral("30"))
                out.push_back(r);
        return out;
    }
    int listCount() const { return int(listCalls().size()); }
    ::testing::AssertionResult listCalled(int n)
    {
        return test::waitUntil([&] { return listCount() >= n; });
    }
    // The hotel's data feed reaches the session once the server took the
    // link's sign-in, which may come after the session calls itself online.
    ::testing::AssertionResult feedOpen() const
    {
        return test::waitUntil([&] { return !hotel.linksOf(12, QStringLiteral("data-feed")).empty(); });
    }
    void advance(int ms)
    {
        clock.clock.advance(ms);
        test::drainPosted();
    }
    // The bodies of the calls of an action so far.
    std::vector<Json> bodies(const QString& action) const
    {
        std::vector<Json> out;
        for (const test::Request& r : server.requestsFor(action))
            out.push_back(r.json());
        return out;
    }
};

} // namespace orderstest
