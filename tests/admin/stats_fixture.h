#pragma once
// The session signed in to the sample hotel on the fake server (real HTTP on
// 127.0.0.1) with its timers and the server's delays on a virtual clock, and
// a snack host on the window: what the tests of the statistics stand on.
#include "shell_fixture.h"

#include "state/app_state.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/snack_host.h"

namespace statstest {

using models::Json;
using shelltest::kOwner;
using shelltest::kReception;

class StatsTest : public shelltest::ShellTest {
protected:
    ui::SnackHost* snacks = nullptr;

    StatsTest()
    {
        server.setClock(&clock.clock);
        snacks = ui::SnackHost::install(window.get());
        shelltest::loadTexts();
    }

    void advance(int ms)
    {
        clock.clock.advance(ms);
        test::drainPosted();
    }
    ::testing::AssertionResult settled() { return test::sessionQuiet(*state); }
    int calls(const QString& action) const { return int(server.requestsFor(action).size()); }
    QString snackText() const { return snacks->isShowing() ? snacks->currentText() : QString(); }
    // A window with a navigator over a root, the way the shell holds pages.
    ui::Navigator* navigatorWindow(QWidget* root, QSize size = {1100, 900})
    {
        auto* nav = new ui::Navigator(root);
        show(nav, size);
        return nav;
    }
};

} // namespace statstest
