#pragma once
// The live data of a session against the sample hotel on the fake server,
// over real HTTP and web sockets, on a virtual clock; desktop notifications
// go over the real messenger to a fake program that records every call on
// "tavio/popups" with its exact argument map.
#include "state/app_state.h"
#include "state/live_data.h"

#include "core/desktop_popups.h"
#include "fake_program.h"
#include "l10n/hotel_time.h"
#include "fake_server.h"
#include "l10n/l10n.h"
#include "platform/fake_clock.h"
#include "platform/fake_secret_store.h"
#include "platform/fake_system_toasts.h"
#include "sample_hotel.h"
#include "test_support.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace livetest {

using chan::Map;
using chan::MethodCall;
using chan::Value;
using models::Json;
using test::Answer;

// The "show" argument map as the program must get it.
inline Value showArgs(const std::string& id, const std::string& title, const std::string& body, bool sound = true)
{
    return Map{{"id", id}, {"title", title}, {"body", body}, {"sound", sound}};
}

// Debug-log lines written while it lives.
class LogCapture {
public:
    LogCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    bool contains(const QString& text) const
    {
        for (const QString& line : lines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }
    QStringList lines;

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (s_current)
            s_current->lines.append(message);
    }
    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

class LiveTest : public ::testing::Test {
protected:
    static constexpr int kOwner = 1;
    static constexpr int kReception = 2; // chats, requests, orders, rooms
    static constexpr int kKitchen = 3;   // orders and menu, no chats

    platform::ScopedFakeClock clock;
    test::FakeServer server;
    sample::SampleHotel hotel{server};
    std::shared_ptr<PrefsStore> prefs = PrefsStore::inMemory();
    std::shared_ptr<platform::FakeSecretStore> secrets = std::make_shared<platform::FakeSecretStore>();
    AppSettings settings{prefs};
    TokenStore tokens{prefs, secrets};
    FakeProgram program;
    DesktopPopups popups{program.toProgram, program.toApp};
    platform::FakeSystemToasts toasts;
    std::unique_ptr<AppState> state;
    int windowShown = 0;

    LiveTest()
    {
        static const bool texts = L10n::loadCatalogFile(QStringLiteral(TAVIO_SOURCE_DIR "/assets/i18n/app.json"));
        EXPECT_TRUE(texts);
        settings.setLanguage(QStringLiteral("en"));
        server.setClock(&clock.clock);
        HotelTime::setZone(QString());
        state = std::make_unique<AppState>(settings, tokens, server.origin());
        state->notifier().setPopups(&popups);
        state->notifier().setSystemToasts(&toasts);
        state->notifier().setShowWindow([this] { ++windowShown; });
    }
    ~LiveTest() override
    {
        state.reset();
        // Requests still under way end as cancelled on a later turn: let them.
        test::drainPosted();
        HotelTime::setZone(QString());
    }

    void advance(std::int64_t ms) { clock.clock.advance(ms); }

    QString saveSession(int staffId = kReception)
    {
        const QString token = hotel.openSession(staffId);
        secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), token);
        return token;
    }
    // Boots from a saved session, waits until its links are online and the
    // first (priming) feed run and counters are done, then forgets what
    // the server and the program have seen so far.
    void bootLive(int staffId = kReception)
    {
        saveSession(staffId);
        test::await(state->boot());
        ASSERT_TRUE(state->me().has_value()) << "the session did not start";
        ASSERT_TRUE(test::waitUntil([&] { return state->realtime().status() == RtStatus::online; }));
        ASSERT_TRUE(settle()) << "the first feed run did not end";
        server.clearRequests();
        program.clear();
    }
    // Runs the pending timers (feed delays, counters) and waits until the
    // feed has no run waiting or running.
    ::testing::AssertionResult settle()
    {
        for (int round = 0; round < 20; ++round) {
            advance(ChatsController::kRefreshDelayMs);
            if (!test::waitUntil([&] { return !state->live().feedRunning(); }, 300))
                continue;
            if (!test::sessionQuiet(*state))
                continue;
            if (!state->live().feedRunning())
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the feed is still running";
    }
    int count(const QString& action) const { return server.countFor(action); }
    // The notify or data-feed link of the session on the server.
    int linkId(const QString& platform) const
    {
        const std::vector<int> ids = hotel.linksOf(12, platform);
        return ids.empty() ? -1 : ids.back();
    }
    // A row push on the session's data feed.
    void rowPush(const Json& frame) { ASSERT_EQ(hotel.pushToFeed(12, frame), 1); }
};

} // namespace livetest
