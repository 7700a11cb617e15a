#pragma once
// The session object against the sample hotel on the fake server, over real
// HTTP and web sockets, on a virtual clock: retries and delays happen when
// the test advances the clock.
#include "state/app_state.h"

#include "l10n/hotel_time.h"
#include "fake_server.h"
#include "platform/fake_clock.h"
#include "platform/fake_secret_store.h"
#include "sample_hotel.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace sessiontest {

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

class SessionTest : public ::testing::Test {
protected:
    static constexpr int kReception = 2; // sees chats: notify and feed links
    static constexpr int kKitchen = 3;   // no chats: the feed only

    platform::ScopedFakeClock clock;
    test::FakeServer server;
    sample::SampleHotel hotel{server};
    std::shared_ptr<PrefsStore> prefs = PrefsStore::inMemory();
    std::shared_ptr<platform::FakeSecretStore> secrets = std::make_shared<platform::FakeSecretStore>();
    AppSettings settings{prefs};
    TokenStore tokens{prefs, secrets};
    std::unique_ptr<AppState> state;
    int popsToRoot = 0;

    SessionTest()
    {
        server.setClock(&clock.clock);
        HotelTime::setZone(QString());
        state = std::make_unique<AppState>(settings, tokens, server.origin());
        QObject::connect(state.get(), &AppState::popToRootRequested, [this] { ++popsToRoot; });
    }
    ~SessionTest() override
    {
        state.reset();
        // Requests still under way (a language sent without waiting) end as
        // cancelled on a later turn of the event loop: let them.
        test::drainPosted();
        HotelTime::setZone(QString());
    }

    void advance(std::int64_t ms) { clock.clock.advance(ms); }

    // A saved token of a live session of the staff member.
    QString saveSession(int staffId = kReception)
    {
        const QString token = hotel.openSession(staffId);
        secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), token);
        return token;
    }
    // Boots from a saved session and waits until it has started.
    QString bootSignedIn(int staffId = kReception)
    {
        const QString token = saveSession(staffId);
        test::await(state->boot());
        EXPECT_TRUE(state->me().has_value()) << "the session did not start";
        return token;
    }
    ::testing::AssertionResult linksOnline()
    {
        return test::waitUntil([&] { return state->realtime().status() == RtStatus::online; });
    }
    // The failed start has been handled: not in flight, its retry waiting.
    ::testing::AssertionResult retryWaiting()
    {
        return test::waitUntil([&] { return !state->session().startInFlight() && state->session().startRetryPending(); });
    }
    int count(const QString& action) const { return server.countFor(action); }
    test::Request last(const QString& action) const
    {
        const auto all = server.requestsFor(action);
        if (all.empty()) {
            ADD_FAILURE() << "no request " << action.toStdString();
            return {};
        }
        return all.back();
    }
    const sample::Staff& staff(int id) { return *hotel.staff(id); }
};

} // namespace sessiontest
