// The whole road between the two deliverables: an application library calls
// "show" on "tavio/popups" over the real messenger, the program shows the
// card, and a click on it raises the window and comes back as "tap".
#include "main_window.h"
#include "patience.h"
#include "toast_stack.h"

#include <QLibrary>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

template <typename F>
F hook(const char* name)
{
    QLibrary lib(QString::fromUtf8(FAKE_APP_DATA) + "/app.so");
    EXPECT_TRUE(lib.load());
    return reinterpret_cast<F>(lib.resolve(name));
}

// A point on the card's body: inside a card, away from its close mark.
std::optional<QPoint> cardBody(runner::ToastStack& stack)
{
    QWidget* w = stack.window();
    for (int y = w->height() - 1; y >= 0; --y) {
        for (int x = w->width() / 2; x > 0; x -= 8) {
            if (stack.hitTest(QPointF(x, y)) != 0)
                continue;
            stack.pointerMoved(QPointF(x, y));
            if (!stack.closeHovered() && !stack.pillHovered())
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

TEST(PopupsEndToEnd, ShowFromTheApplicationThenAClickComesBackAsTap)
{
    runner::AppProject project;
    project.dataDir = QString::fromUtf8(FAKE_APP_DATA);
    runner::MainWindow w(project, true);
    ASSERT_TRUE(w.create(QRect(10, 10, 1360, 860)));
    QSignalSpy frames(&w, &runner::MainWindow::firstFrame);
    ASSERT_TRUE(frames.wait(kRunnerPatienceMs));
    ASSERT_FALSE(w.isVisible());

    auto show = hook<void (*)(const char*, const char*, const char*)>("fake_app_show");
    auto shown = hook<int (*)()>("fake_app_shown");
    auto taps = hook<int (*)()>("fake_app_taps");
    auto lastTap = hook<const char* (*)()>("fake_app_last_tap");
    ASSERT_TRUE(show && shown && taps && lastTap);
    const int shownBefore = shown();
    const int tapsBefore = taps();

    show("req-42", "Room 12", "Extra towels, please");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() > shownBefore; }, kRunnerPatienceMs)); // the runner answered
    runner::ToastStack* stack = w.toastStack();
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->liveCount(), 1);
    EXPECT_EQ(stack->toasts().front().id, QByteArray("req-42"));

    // Let the card slide in, then click its body.
    QTest::qWait(400);
    const auto at = cardBody(*stack);
    ASSERT_TRUE(at.has_value());
    QTest::mouseMove(stack->window(), *at);
    QTest::mouseClick(stack->window(), Qt::LeftButton, {}, *at);

    ASSERT_TRUE(QTest::qWaitFor([&] { return taps() > tapsBefore; }, kRunnerPatienceMs));
    EXPECT_STREQ(lastTap(), "req-42");
    EXPECT_TRUE(w.isVisible()); // raised before the tap was sent
}

} // namespace
