#pragma once
// The plan page and the hotels pages over a navigator, signed in as the
// sample hotel's owner on the fake server, on a virtual clock, with the
// checkout's page on a scriptable browser.
#include "pages_fixture.h"

#include "fake_browser.h"
#include "state/admin/objects_screen_state.h"
#include "state/admin/plan_screen_state.h"
#include "ui/media/embedded_web.h"
#include "ui/screens/admin/objects_screen.h"
#include "ui/screens/admin/plan_screen.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/section_page.h"

#include <QAbstractButton>

namespace plantest {

using models::Json;
using test::Answer;

class PlanTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        embedded_web::resetForTesting();
        embedded_web::setEngineForTesting(&engine);
        open(shelltest::kOwner, windowSize);
    }
    void TearDown() override
    {
        for (ui::ModalFrame* f : ui::ModalFrame::openOn(window.get()))
            f->finish();
        nav->popToRoot();
        // The pages go (and close their browsers) before the engine does.
        test::drainPosted();
        embedded_web::setEngineForTesting(nullptr);
        embedded_web::resetForTesting();
    }

    // The plan page, pushed and loaded.
    PlanScreen* openPlan()
    {
        auto* page = push(new PlanScreen(*state, nav));
        EXPECT_TRUE(test::waitUntil([&] { return page->state()->details().has_value() || page->state()->error(); }));
        // The page builds its blocks from the answer.
        test::drainPosted();
        return page;
    }
    ObjectsScreen* openObjects()
    {
        auto* page = push(new ObjectsScreen(*state, nav));
        EXPECT_TRUE(test::waitUntil([&] { return !page->state()->loading(); }));
        test::drainPosted();
        return page;
    }
    // The hosted checkout's browser once it is open.
    test::FakeBrowser* checkoutBrowser()
    {
        if (!test::waitUntil([&] { return !engine.open.empty(); }))
            return nullptr;
        return engine.open.back();
    }
    bool payOnCheckout()
    {
        test::FakeBrowser* browser = checkoutBrowser();
        return browser && !browser->navigate(QUrl(server.origin() + QStringLiteral("/payment-success?session=1")));
    }
    ui::ModalFrame* openFrame() const
    {
        const auto frames = ui::ModalFrame::openOn(window.get());
        return frames.empty() ? nullptr : frames.back();
    }
    // Clicks a button of the open dialog by its object name.
    bool clickInDialog(const QString& name)
    {
        ui::ModalFrame* frame = openFrame();
        auto* b = frame ? frame->findChild<QAbstractButton*>(name) : nullptr;
        if (!b)
            return false;
        b->click();
        // The dialog closes and hands its answer on.
        test::drainPosted();
        return true;
    }
    // The confirmation dialog's buttons: the last one confirms.
    bool answerConfirm(bool yes)
    {
        ui::ModalFrame* frame = openFrame();
        if (!frame)
            return false;
        const auto buttons = frame->findChildren<QAbstractButton*>();
        if (buttons.isEmpty())
            return false;
        if (yes)
            buttons.back()->click();
        else
            frame->dismiss();
        test::drainPosted();
        return true;
    }
    template <class W = QWidget>
    W* find(const QWidget* in, const QString& name) const
    {
        return in->findChild<W*>(name);
    }
    // The "plan" answer from now on.
    void planAnswer(const Json& answer) { server.scriptSticky(QStringLiteral("plan"), Answer::json(answer)); }

    test::FakeBrowserEngine engine;
    QSize windowSize{1000, 760};
};

} // namespace plantest
