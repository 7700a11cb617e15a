#pragma once
// The session object against the sample hotel on the fake server (real
// HTTP on 127.0.0.1), its timers on a virtual clock: what the tests of the
// requests section stand on.
#include "core/app_settings.h"
#include "core/prefs_store.h"
#include "core/token_store.h"
#include "fake_server.h"
#include "platform/fake_clock.h"
#include "platform/fake_secret_store.h"
#include "sample_hotel.h"
#include "state/app_state.h"
#include "state/requests/requests_screen_state.h"
#include "test_support.h"
#include "ui/screens/requests/requests_screen.h"

#include <gtest/gtest.h>

#include <memory>

namespace requeststest {

using models::Json;

inline Json requestRow(qint64 id, qint64 status = 1, bool seen = true)
{
    return Json{{"id", id}, {"type", 2}, {"status", status}, {"title", "Room 101"}, {"text", "Towels please"},
                {"seen", seen}};
}

inline Json page(qint64 fromId, int count, bool more)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(requestRow(fromId - i));
    return Json{{"requests", list}, {"more", more}};
}

class RequestsTest : public ::testing::Test {
protected:
    platform::ScopedFakeClock clock;
    test::FakeServer server;
    sample::SampleHotel hotel{server};
    std::shared_ptr<PrefsStore> prefs = PrefsStore::inMemory();
    std::shared_ptr<platform::FakeSecretStore> secrets = std::make_shared<platform::FakeSecretStore>();
    AppSettings settings{prefs};
    TokenStore tokens{prefs, secrets};
    std::unique_ptr<AppState> state;

    RequestsTest()
    {
        state = std::make_unique<AppState>(settings, tokens, server.origin());
        secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(1));
        test::await(state->boot());
    }

    ~RequestsTest() override
    {
        // The session's own requests (counters, chat list, feed) end as
        // cancelled on a later turn, while the server and the clock still stand.
        state.reset();
        test::drainPosted();
    }

    int calls(const QString& action) const { return int(server.requestsFor(action).size()); }
    // The list's own loads and pages: the session's new-item feed asks for
    // "requests" too, with a smaller limit.
    std::vector<test::Request> listCalls() const
    {
        std::vector<test::Request> out;
        for (const test::Request& r : server.requestsFor(QStringLiteral("requests"))) {
            if (r.queryValue(u"limit") == QStringLiteral("40"))
                out.push_back(r);
        }
        return out;
    }
    int listCount() const { return int(listCalls().size()); }
    ::testing::AssertionResult listCalled(int n)
    {
        return test::waitUntil([&] { return listCount() >= n; });
    }
    // Moves the virtual clock; what it started runs on its own.
    void advance(int ms)
    {
        clock.clock.advance(ms);
        test::drainPosted();
    }
    // Every request the client started has been answered and handled: what a
    // test waits for before it checks that something was NOT asked.
    ::testing::AssertionResult quietNow()
    {
        return test::quiet(state->api());
    }
    // The sample hotel's record of a request; nullptr for an unknown id.
    sample::GuestRequestRow* row(qint64 id)
    {
        for (sample::GuestRequestRow& r : hotel.guestRequests()) {
            if (r.id == id)
                return &r;
        }
        return nullptr;
    }
    // The ids the screen lists, in order.
    static QList<qint64> ids(const RequestsScreenState& s)
    {
        QList<qint64> out;
        for (const models::GuestRequest& r : s.requests())
            out.push_back(r.id);
        return out;
    }
};

} // namespace requeststest
