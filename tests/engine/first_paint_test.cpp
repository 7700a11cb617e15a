// Work held back until the window has shown its first picture: after the
// view's first paint when the window is shown, right after the first frame
// when it stays hidden, and at once for work asked for later.
#include "engine/engine.h"

#include "test_support.h"

#include <QPaintEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A root view that counts its paints.
class CountingRoot final : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// The program's side: a window holding the engine's view, shown at the
// first frame unless the start is hidden.
struct Host {
    QWidget window;
    engine::Engine engine{QString(), {}};
    engine::View* view = new engine::View(&window);
    CountingRoot* root = new CountingRoot;

    explicit Host(bool shown)
    {
        window.resize(200, 120);
        (new QVBoxLayout(&window))->addWidget(view);
        engine.setView(view);
        engine.setNextFrameCallback([this, shown] {
            if (shown)
                window.show();
        });
    }
};

TEST(FirstPaint, WorkWaitsForTheFirstPictureOfAShownWindow)
{
    Host host(true);
    std::vector<int> paintsSeen;
    host.engine.afterFirstPaint([&] { paintsSeen.push_back(host.root->paints); });
    host.engine.installRootView(host.root);
    EXPECT_TRUE(paintsSeen.empty()) << "nothing runs before the frame";
    ASSERT_TRUE(test::waitUntil([&] { return !paintsSeen.empty(); }));
    EXPECT_GE(paintsSeen.front(), 1) << "the root was painted before the work ran";
    test::drainPosted();
    EXPECT_EQ(paintsSeen.size(), 1u) << "once";

    // Asked for later, it runs in a later turn.
    bool late = false;
    host.engine.afterFirstPaint([&] { late = true; });
    EXPECT_FALSE(late);
    ASSERT_TRUE(test::waitUntil([&] { return late; }));
}

TEST(FirstPaint, AHiddenStartRunsTheWorkRightAfterTheFirstFrame)
{
    Host host(false);
    bool ran = false;
    bool framed = false;
    QObject::connect(&host.engine, &engine::Engine::frameDrawn, [&] { framed = true; });
    host.engine.afterFirstPaint([&] {
        EXPECT_TRUE(framed);
        ran = true;
    });
    host.engine.installRootView(host.root);
    ASSERT_TRUE(test::waitUntil([&] { return ran; }));
    EXPECT_EQ(host.root->paints, 0);
}

} // namespace
