#pragma once
// What the benchmarks that drive a session against the sample hotel share:
// a signed-in session over real HTTP and web sockets on 127.0.0.1, its timers
// on a virtual clock, and a wait that runs the event loop (the tests have
// their own in tests/support, which needs GoogleTest).
#include "core/app_settings.h"
#include "core/prefs_store.h"
#include "core/token_store.h"
#include "fake_server.h"
#include "platform/fake_clock.h"
#include "platform/fake_secret_store.h"
#include "sample_hotel.h"
#include "state/app_state.h"

#include "bench_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

#include <functional>
#include <memory>
#include <optional>

namespace bench {

struct SampleSession {
    platform::ScopedFakeClock clock;
    test::FakeServer server;
    sample::SampleHotel hotel{server};
    std::shared_ptr<PrefsStore> prefs = PrefsStore::inMemory();
    AppSettings settings{prefs};
    std::shared_ptr<platform::FakeSecretStore> secrets = std::make_shared<platform::FakeSecretStore>();
    TokenStore tokens{prefs, secrets};
    std::unique_ptr<AppState> state;

    SampleSession() { server.setClock(&clock.clock); }
    // What a benchmark built over the session (its screen) is gone by now;
    // the session's own requests end as cancelled on a later turn, while the
    // server and the clock still stand.
    ~SampleSession()
    {
        state.reset();
        waitUntil([] { return false; }, 50);
    }

    // Starts the session of a staff member from a saved token; true once the
    // user's record is in and the live links are online.
    bool signIn(int staffId)
    {
        state = std::make_unique<AppState>(settings, tokens, server.origin());
        secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(staffId));
        bool booted = false;
        [](AppState& s, bool& done) -> QCoro::Task<> {
            co_await s.boot();
            done = true;
        }(*state, booted);
        return waitUntil([&] { return booted && state->me() && state->realtime().status() == RtStatus::online; });
    }

    // The sample hotel's answer to action, made once and then served as it
    // stands: the server shares the thread, and its work is not the page's
    // that asks. False when the answer did not come.
    bool serveAsItStands(const QString& action)
    {
        std::optional<models::Json> answer;
        [](AppState& s, QString action, std::optional<models::Json>& out) -> QCoro::Task<> {
            out = co_await s.api().act(action);
        }(*state, action, answer);
        if (!waitUntil([&] { return answer.has_value(); }))
            return false;
        server.scriptSticky(action,
                            test::Answer::raw(QByteArray::fromStdString(answer->dump()), 200, "application/json"));
        return true;
    }

    // Replaces the rooms of a hotel with `count` rooms spread over
    // `buildings` wings ("Wing A", "Wing B" ...), numbered per wing, in
    // five types, made after the hotel's last room that is no demo room.
    void fillRooms(int companyId, int count, int buildings)
    {
        auto& rows = hotel.rooms();
        sample::RoomRow model = rows.front();
        for (const sample::RoomRow& r : rows)
            if (r.companyId == companyId && !r.demo)
                model = r;
        rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const auto& r) { return r.companyId == companyId; }),
                   rows.end());
        const char* types[] = {"Standard", "Deluxe", "Suite", "Sea view", "Family"};
        for (int i = 0; i < count; ++i) {
            sample::RoomRow r = model;
            r.id = 20'000 + i;
            r.companyId = companyId;
            const int building = i % buildings;
            r.building = QStringLiteral("Wing %1").arg(QChar(u'A' + building));
            r.room = QString::number((building + 1) * 1000 + i / buildings);
            r.label = QString::fromLatin1(types[i % 5]);
            r.path = QStringLiteral("/r/bench-%1").arg(i);
            r.occupied = i % 3 == 0;
            r.blocked = i % 41 == 0;
            rows.push_back(r);
        }
    }
};

} // namespace bench
