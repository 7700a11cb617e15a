#pragma once
// The session signed in to the sample hotel on the fake server (real HTTP on
// 127.0.0.1), its timers and the server's scripted delays on a virtual
// clock: what the menu's tests stand on.
#include "shell_fixture.h"

#include "state/app_state.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/snack_host.h"

namespace menutest {

using models::Json;
using shelltest::kKitchen;
using shelltest::kOwner;
using shelltest::kReception;
// The sample hotel's bar user (orders and the menu).
inline constexpr int kBar = 5;

class MenuTest : public shelltest::SectionTest {
protected:
    void advance(int ms)
    {
        clock.clock.advance(ms);
        test::drainPosted();
    }
    bool quiet() { return bool(test::sessionQuiet(*state)); }
    int calls(const QString& action) const { return server.countFor(action); }
    sample::MenuItemRow* row(const char* kind, int id) { return hotel.menuItem(12, QString::fromLatin1(kind), id); }
    ui::Navigator* navigatorWindow(QSize size = {1000, 800}) { return SectionTest::navigatorWindow(size); }
};

} // namespace menutest
