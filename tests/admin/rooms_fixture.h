#pragma once
// The session object signed in to the sample hotel on the fake server (real
// HTTP on 127.0.0.1), its timers on a virtual clock, the texts and assets of
// the source tree: what the tests of the rooms administration stand on.
#include "shell_fixture.h"

#include "state/app_state.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/snack_host.h"

#include <QCoreApplication>

namespace roomstest {

using models::Json;
using shelltest::kOwner;
using shelltest::kReception;

class RoomsTest : public shelltest::SectionTest {
protected:
    RoomsTest() { signInAs(kOwner); }

    // Moves the virtual clock; what it started runs on its own.
    void advance(int ms)
    {
        clock.clock.advance(ms);
        test::drainPosted();
    }
    // Every request the session started has been answered and handled, and
    // what that posted has run: what a test waits for before it checks the
    // screen, or that something did NOT happen.
    ::testing::AssertionResult settled() { return test::sessionQuiet(*state); }
    int calls(const QString& action) const { return int(server.requestsFor(action).size()); }
    // The requests of "qr" with one "action".
    std::vector<test::Request> qrCalls(const QString& action) const
    {
        std::vector<test::Request> out;
        for (const test::Request& r : server.requestsFor(QStringLiteral("qr")))
            if (r.queryValue(u"action") == action)
                out.push_back(r);
        return out;
    }
    // The sample hotel's room by number in the first hotel; nullptr for none.
    sample::RoomRow* room(const QString& number, int companyId = 12)
    {
        for (sample::RoomRow& r : hotel.rooms())
            if (r.companyId == companyId && r.room == number)
                return &r;
        return nullptr;
    }
    int roomCount(int companyId = 12)
    {
        int n = 0;
        for (const sample::RoomRow& r : hotel.rooms())
            n += r.companyId == companyId ? 1 : 0;
        return n;
    }
};

} // namespace roomstest
