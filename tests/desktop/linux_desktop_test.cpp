// This desktop's window control, tray and title bar: the main window found by
// its object name and title, the close veto and events fed by the program,
// placement, the tray icon and its menu.
#include "qt_tray.h"
#include "recorded_title_bar.h"
#include "widget_window_control.h"

#include "test_support.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using platform::WindowEvent;

namespace {

// A widget without a parent is a top-level window. It is never shown here, so the lookup has to
// find hidden windows as well. The caller owns it, and dropping the pointer makes the window
// disappear from the lookup.
std::unique_ptr<QWidget> topLevel(const QString& name, const QString& title)
{
    auto w = std::make_unique<QWidget>();
    w->setObjectName(name);
    w->setWindowTitle(title);
    return w;
}

// Stores what arrives in arrival order, so a test can compare whole sequences and notice an event
// too many as well as one missing.
struct Recorder final : platform::WindowListener, platform::TrayListener {
    void onWindowEvent(WindowEvent e) override { events.push_back(e); }
    void onTrayButton(platform::TrayButton b, bool pressed) override { buttons.emplace_back(b, pressed); }
    void onTrayMenuItem(int id) override { items.push_back(id); }
    std::vector<WindowEvent> events;
    std::vector<std::pair<platform::TrayButton, bool>> buttons;
    std::vector<int> items;
};

} // namespace

// Each decoy matches one half of the pair, so a lookup by name alone or by title alone would
// return a window at the first check.
TEST(MainWindowLookup, ByObjectNameAndTitleTogether)
{
    auto wrongTitle = topLevel(QStringLiteral("TAVIO_MAIN_WINDOW"), QStringLiteral("Other"));
    auto wrongName = topLevel(QStringLiteral("toast"), QStringLiteral("Tavio"));
    EXPECT_EQ(platform::findMainWindow(), nullptr);
    auto main = topLevel(QStringLiteral("TAVIO_MAIN_WINDOW"), QStringLiteral("Tavio"));
    EXPECT_EQ(platform::findMainWindow(), main.get());
    // Once the window is deleted the answer is null again, so the lookup may not hand out a
    // remembered pointer.
    main.reset();
    EXPECT_EQ(platform::findMainWindow(), nullptr);
}

// No widget with the main window's name and title exists here. Every call has to report failure
// instead of touching a null window, and the frame is an empty optional, not an empty rectangle.
TEST(WidgetWindowControl, NoWindowNoControl)
{
    platform::WidgetWindowControl control;
    EXPECT_FALSE(control.ensureReady());
    EXPECT_FALSE(control.exists());
    EXPECT_FALSE(control.show());
    EXPECT_FALSE(control.isVisible());
    EXPECT_EQ(control.frameRect(), std::nullopt);
}

TEST(WidgetWindowControl, VetoedCloseIsReportedInALaterTurn)
{
    auto main = topLevel(QStringLiteral("TAVIO_MAIN_WINDOW"), QStringLiteral("Tavio"));
    platform::WidgetWindowControl control;
    Recorder recorder;
    control.setListener(&recorder);
    ASSERT_TRUE(control.ensureReady());

    // The return value of deliver says whether the event is held back from the window. This first
    // Close must not be queued either: the list compared below has no room for it.
    EXPECT_FALSE(control.deliver(WindowEvent::Close)); // not vetoed: the window closes, nobody hears
    ASSERT_TRUE(control.setCloseVeto(true));
    EXPECT_TRUE(control.deliver(WindowEvent::Close));
    // The veto concerns Close alone. Moved returns false, so the window still handles it, yet the
    // listener hears of it too.
    EXPECT_FALSE(control.deliver(WindowEvent::Moved));
    // Nothing may reach the listener from inside deliver; both events wait for the event loop,
    // which waitUntil runs.
    EXPECT_TRUE(recorder.events.empty());
    ASSERT_TRUE(test::waitUntil([&] { return recorder.events.size() == 2; }));
    EXPECT_EQ(recorder.events, (std::vector<WindowEvent>{WindowEvent::Close, WindowEvent::Moved}));

    // Deleted before the turn comes: nothing is delivered to a listener that
    // may be gone.
    auto shortLived = std::make_unique<platform::WidgetWindowControl>();
    shortLived->setListener(&recorder);
    shortLived->deliver(WindowEvent::Show);
    // The Show queued above is still pending here. Draining the loop afterwards proves that it
    // went away with the control, since the count stays at two.
    shortLived.reset();
    test::drainPosted();
    EXPECT_EQ(recorder.events.size(), 2u);
}

TEST(WidgetWindowControl, ShowHideMinimiseRestoreAndPlacement)
{
    auto main = topLevel(QStringLiteral("TAVIO_MAIN_WINDOW"), QStringLiteral("Tavio"));
    main->setMinimumSize(720, 520);
    platform::WidgetWindowControl control;
    // No ensureReady call comes first: show finds the window by itself.
    ASSERT_TRUE(control.show());
    EXPECT_TRUE(control.isVisible());
    ASSERT_TRUE(control.setFrameRect(QRect(40, 30, 900, 700)));
    const auto rect = control.frameRect();
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->topLeft(), QPoint(40, 30));
    EXPECT_EQ(rect->size(), QSize(900, 700));
    // Put back where it was read from, a shown window (with its frame) stays put.
    const QRect shown = *control.frameRect();
    // Reading and writing must both include the frame. If one of them meant the client area, the
    // window would shift by the width of its frame with each round trip.
    ASSERT_TRUE(control.setFrameRect(shown));
    EXPECT_EQ(*control.frameRect(), shown);
    // 100 by 100 is below the 720 by 520 set above. The call still succeeds, and the width read
    // back is at least 720.
    ASSERT_TRUE(control.setFrameRect(QRect(0, 0, 100, 100)));
    EXPECT_GE(control.frameRect()->width(), 720); // the window keeps its minimum
    ASSERT_TRUE(control.minimize());
    EXPECT_TRUE(control.isMinimized());
    ASSERT_TRUE(control.restore());
    EXPECT_FALSE(control.isMinimized());
    ASSERT_TRUE(control.hide());
    EXPECT_FALSE(control.isVisible());
    const QList<QRect> areas = control.workAreas();
    ASSERT_FALSE(areas.isEmpty());
    // The primary screen comes first, measured without the space that panels reserve.
    EXPECT_EQ(areas.first(), QGuiApplication::primaryScreen()->availableGeometry());
}

TEST(WidgetWindowControl, CloseWithTheVetoLiftedClosesTheWindow)
{
    auto main = topLevel(QStringLiteral("TAVIO_MAIN_WINDOW"), QStringLiteral("Tavio"));
    platform::WidgetWindowControl control;
    ASSERT_TRUE(control.show());
    ASSERT_TRUE(control.setCloseVeto(false));
    ASSERT_TRUE(control.close());
    EXPECT_FALSE(main->isVisible());
}

TEST(QtTray, ImagesMenuAndChoices)
{
    // Image paths are relative to the folder given here, the same relative paths that the shell
    // passes to its tray.
    platform::QtTray tray(QStringLiteral(TAVIO_SOURCE_DIR));
    Recorder recorder;
    tray.setListener(&recorder);
    // Offscreen there is no notification area; the tray says so.
    EXPECT_EQ(tray.isAvailable(), QSystemTrayIcon::isSystemTrayAvailable());

    EXPECT_TRUE(tray.setImage(QStringLiteral("assets/icon/tray/tray_9p.ico")));
    // An image that cannot be loaded gives false and leaves the previous icon in place, as the
    // next check shows. The numbered images end at nine.
    EXPECT_FALSE(tray.setImage(QStringLiteral("assets/icon/tray/tray_10.ico")));
    EXPECT_FALSE(tray.icon()->icon().isNull());
    EXPECT_TRUE(tray.setToolTip(QStringLiteral("Tavio · Requests: 2")));
    EXPECT_EQ(tray.icon()->toolTip(), QStringLiteral("Tavio · Requests: 2"));

    // The fields are key, type, label and whether the item is enabled. The separator takes a place
    // in the list like any other item.
    ASSERT_TRUE(tray.setMenu({{"open", "normal", "Open Tavio", true},
                              {"", "separator", "", true},
                              {"quit", "normal", "Quit", false}}));
    const QList<QAction*> actions = tray.menu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_FALSE(actions[2]->isEnabled());
    actions[0]->trigger();
    // The number reported is the item's position, not its key: "open" is 0 and "quit" would be 2,
    // because the separator counts as 1.
    EXPECT_EQ(recorder.items, std::vector<int>{0});

    // The signal is emitted by hand, as there may be no notification area to click in. Trigger
    // becomes a left press and Context a right press.
    emit tray.icon()->activated(QSystemTrayIcon::Trigger);
    emit tray.icon()->activated(QSystemTrayIcon::Context);
    ASSERT_EQ(recorder.buttons.size(), 2u);
    EXPECT_EQ(recorder.buttons[0], std::make_pair(platform::TrayButton::Left, true));
    EXPECT_EQ(recorder.buttons[1], std::make_pair(platform::TrayButton::Right, true));

    // A new menu replaces the old one whole.
    ASSERT_TRUE(tray.setMenu({{"quit", "normal", "Quit", true}}));
    EXPECT_EQ(tray.menu()->actions().size(), 1);
    EXPECT_TRUE(tray.remove());
}

TEST(RecordedTitleBar, RecordsOnTheMainWindow)
{
    platform::RecordedTitleBar bar;
    // Without a main window there is nothing to record on, so the call fails.
    EXPECT_FALSE(bar.setDarkMode(true));
    auto main = topLevel(QStringLiteral("TAVIO_MAIN_WINDOW"), QStringLiteral("Tavio"));
    ASSERT_TRUE(bar.setDarkMode(true));
    ASSERT_TRUE(bar.setCaptionColor(0x00332211u));
    ASSERT_TRUE(bar.setCaptionTextColor(0x00ffeeddu));
    EXPECT_EQ(bar.dark(), true);
    // The values end up as properties of the window itself, where other code can read them without
    // knowing this object.
    EXPECT_EQ(main->property(platform::kDarkTitleBarProperty).toBool(), true);
    EXPECT_EQ(main->property(platform::kCaptionColorProperty).toUInt(), 0x00332211u);
    EXPECT_EQ(main->property(platform::kCaptionTextColorProperty).toUInt(), 0x00ffeeddu);
}
