#pragma once
// The owner signed in to the sample hotel on the fake server (real HTTP on
// 127.0.0.1), timers on a virtual clock, the texts and assets of the source
// tree: what the tests of the hotel settings stand on.
#include "shell_fixture.h"

#include "state/app_state.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/snack_host.h"

namespace hoteltest {

using models::Json;
using shelltest::kOwner;

// A JSON text the test wrote, so well formed.
inline Json parse(const char* text) { return *models::parseJson(text); }

class HotelTest : public shelltest::SectionTest {
protected:
    HotelTest() { signInAs(kOwner); }

    void advance(int ms)
    {
        clock.clock.advance(ms);
        test::drainPosted();
    }
    int calls(const QString& action) const { return int(server.requestsFor(action).size()); }
};

} // namespace hoteltest
