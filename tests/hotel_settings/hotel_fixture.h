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

class HotelTest : public shelltest::ShellTest {
protected:
    ui::SnackHost* snacks = nullptr;

    HotelTest()
    {
        server.setClock(&clock.clock);
        snacks = ui::SnackHost::install(window.get());
        signInAs(kOwner);
    }

    void advance(int ms)
    {
        clock.clock.advance(ms);
        test::spin(20);
    }
    int calls(const QString& action) const { return int(server.requestsFor(action).size()); }
    // The "cabinet" requests of one operation, in order.
    std::vector<test::Request> ops(const QString& op) const
    {
        std::vector<test::Request> out;
        for (const test::Request& r : server.requestsFor(QStringLiteral("cabinet"))) {
            const auto parts = r.parts();
            const Json body = parts ? Json::object() : r.json();
            bool match = body.is_object() && body.value("op", std::string()) == op.toStdString();
            if (parts)
                for (const test::MultipartPart& p : *parts)
                    match = match || (p.name == "op" && p.data == op.toUtf8());
            if (match)
                out.push_back(r);
        }
        return out;
    }
    // A window with a navigator over a blank root, the way the shell pushes pages.
    ui::Navigator* navigatorWindow(QSize size = {900, 760})
    {
        auto* root = new QWidget();
        auto* nav = new ui::Navigator(root);
        show(nav, size);
        return nav;
    }
    QString snackText() const { return snacks->isShowing() ? snacks->currentText() : QString(); }
    bool snackIsError() const { return snacks->isShowing() && snacks->currentIsError(); }
    // The dialog or sheet open over the window, nullptr for none.
    ui::ModalFrame* openFrame() const
    {
        const auto frames = ui::ModalFrame::openOn(window.get());
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (!(*it)->isFinished())
                return *it;
        return nullptr;
    }
};

} // namespace hoteltest
