// Unread counts from a server that sends anything: numbers at and beyond the
// ends of 64 bits, negatives, reals and texts, through the "counters" answer
// and through a "notification" frame of the notify link, into every badge:
// the rail, the bottom bar, the tray's image and its tooltip. Under the
// sanitizers an overflowing sum ends the test binary.
#include "shell_fixture.h"

#include "desktop/desktop_shell.h"
#include "l10n/l10n.h"
#include "platform/fake_startup_entries.h"
#include "platform/fake_title_bar.h"
#include "platform/fake_tray.h"
#include "platform/fake_window_control.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/screens/shell/shell_nav.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <limits>

namespace shelltest {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// What every badge shows at one moment.
struct Badges {
    models::Counts counts;
    QString railChats, railRequests, railOrders;
    QString barChats, barRequests, barOrders;
    QString trayImage, toolTip;
};

class ExtremeCountsTest : public ShellTest {
protected:
    QTemporaryDir dir;
    platform::FakeWindowControl windowControl;
    platform::FakeTray tray;
    platform::FakeTitleBar titleBar;
    platform::FakeStartupEntries entries{QDir(dir.path()).filePath(QStringLiteral("applications"))};
    std::unique_ptr<DesktopShell> desktop;
    HomeShell* wide = nullptr;
    HomeShell* narrow = nullptr;
    std::vector<Badges> seen; // at every change of the counters

    void SetUp() override
    {
        signInAs(kOwner);
        Installation installation;
        installation.programPath = QDir(dir.path()).filePath(QStringLiteral("tavio"));
        installation.dataFolder = QDir(dir.path()).filePath(QStringLiteral("data"));
        DesktopShell::Hooks hooks;
        hooks.afterFrame = [](std::function<void()>) {};
        desktop = std::make_unique<DesktopShell>(DesktopShell::Services{windowControl, tray, titleBar, entries},
                                                 installation, hooks);
        test::await(desktop->init(state.get(), false));
        // As the composition root wires it.
        QObject::connect(state.get(), &AppState::countsChanged, desktop.get(), &DesktopShell::setUnreadCounts);
        wide = new HomeShell(*state);
        show(wide, {1200, 800});
        narrow = new HomeShell(*state);
        show(narrow, {600, 800});
        ASSERT_TRUE(wide->showsRail());
        ASSERT_FALSE(narrow->showsRail());
        // Connected after every badge: sees them once they have followed.
        QObject::connect(state.get(), &AppState::countsChanged, desktop.get(),
                         [this](const models::Counts& c) { seen.push_back(now(c)); });
    }

    Badges now(const models::Counts& counts) const
    {
        const auto rail = [&](const char* key) { return wide->rail()->button(QLatin1String(key))->badgeLabel(); };
        const auto bar = [&](const char* key) { return narrow->bottomNav()->item(QLatin1String(key))->badgeLabel(); };
        return {counts,         rail("chats"), rail("requests"), rail("orders"), bar("chats"),
                bar("requests"), bar("orders"), tray.image,      tray.toolTip};
    }

    QString tooltip(const QStringList& parts) const
    {
        return parts.isEmpty() ? QStringLiteral("Tavio") : QStringLiteral("Tavio \u00B7 ") + parts.join(QStringLiteral(" \u00B7 "));
    }
    QString part(const char* key, const char* count) const
    {
        return englishText(QLatin1String(key)).replace(QStringLiteral("{n}"), QLatin1String(count));
    }
    int notifyLink() const
    {
        const std::vector<int> ids = hotel.linksOf(12, QStringLiteral("notify"));
        return ids.empty() ? -1 : ids.back();
    }
};

TEST_F(ExtremeCountsTest, TheCountersAnswerReachesEveryBadgeWithoutOverflow)
{
    const struct {
        const char* what;
        Json value;
        qint64 read;        // each counter as the session keeps it
        const char* label;  // on the rail and the bar
        const char* image;  // of the tray
        const char* inTip;  // each part of the tooltip ("" for none)
    } cases[] = {
        {"largest", Json(kMax), kMax, "99+", "assets/icon/tray/tray_9p.ico", "9223372036854775807"},
        {"smallest", Json(kMin), kMin, "", "assets/icon/tray.ico", ""},
        {"minus one", Json(-1), -1, "", "assets/icon/tray.ico", ""},
        {"beyond 64 bits", Json(std::uint64_t(18446744073709551615u)), 0, "", "assets/icon/tray.ico", ""},
        {"a huge real", Json(1e30), 0, "", "assets/icon/tray.ico", ""},
        {"NaN as text", Json("NaN"), 0, "", "assets/icon/tray.ico", ""},
        {"digits then letters", Json("12abc"), 0, "", "assets/icon/tray.ico", ""},
        {"digits as text", Json(" 12 "), 12, "12", "assets/icon/tray/tray_9p.ico", "12"},
        {"a real", Json(150.9), 150, "99+", "assets/icon/tray/tray_9p.ico", "150"},
        {"one each", Json(1), 1, "1", "assets/icon/tray/tray_3.ico", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setCounters(4, 4, 4); // something to move away from
        server.scriptSticky(QStringLiteral("counters"),
                            Answer::json({{"chats", c.value}, {"requests", c.value}, {"orders", c.value}}));
        test::await(state->refreshCounts());
        const Badges b = now(state->counts());
        EXPECT_EQ(b.counts, (models::Counts{c.read, c.read, c.read}));
        for (const QString& label : {b.railChats, b.railRequests, b.railOrders, b.barChats, b.barRequests, b.barOrders})
            EXPECT_EQ(label, QLatin1String(c.label));
        EXPECT_EQ(b.trayImage, QLatin1String(c.image));
        const QStringList parts = *c.inTip ? QStringList{part("requests_n", c.inTip), part("orders_n", c.inTip),
                                                         part("chats_n", c.inTip)}
                                           : QStringList{};
        EXPECT_EQ(b.toolTip, tooltip(parts));
    }
}

TEST_F(ExtremeCountsTest, ANotificationTotalReachesEveryBadgeWithoutOverflow)
{
    ASSERT_TRUE(test::waitUntil([&] { return notifyLink() >= 0 && server.link(notifyLink()).isOpen(); }));
    ASSERT_TRUE(test::waitUntil([&] { return state->realtime().status() == RtStatus::online; }));

    const struct {
        const char* what;
        Json total;
        std::optional<qint64> read; // the chats counter after it; none: unchanged
        const char* label;
        const char* image;
        const char* chatsTip;
    } cases[] = {
        {"largest", Json(kMax), kMax, "99+", "assets/icon/tray/tray_9p.ico", "9223372036854775807"},
        {"smallest", Json(kMin), kMin, "", "assets/icon/tray/tray_2.ico", ""},
        {"minus one", Json(-1), -1, "", "assets/icon/tray/tray_2.ico", ""},
        {"a huge real", Json(1e30), std::nullopt, "", "", ""},
        {"NaN as text", Json("NaN"), std::nullopt, "", "", ""},
        {"digits then letters", Json("12abc"), std::nullopt, "", "", ""},
        {"digits as text", Json("12"), 12, "12", "assets/icon/tray/tray_9p.ico", "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setCounters(3, 2, 0);
        seen.clear();
        server.push(notifyLink(), {{"type", "notification"}, {"count", 0}, {"total_unread", c.total}});
        // A later frame on the same link: once it is in, the one before is too.
        server.push(notifyLink(), {{"type", "notification"}, {"count", 0}, {"total_unread", 7}});
        ASSERT_TRUE(test::waitUntil([&] { return state->counts().chats == 7; }));
        if (!c.read) {
            ASSERT_EQ(seen.size(), 1u) << "a total that is no number changes nothing";
            continue;
        }
        ASSERT_EQ(seen.size(), 2u);
        const Badges& b = seen.front();
        EXPECT_EQ(b.counts, (models::Counts{*c.read, 2, 0}));
        EXPECT_EQ(b.railChats, QLatin1String(c.label));
        EXPECT_EQ(b.barChats, QLatin1String(c.label));
        EXPECT_EQ(b.railRequests, QStringLiteral("2"));
        EXPECT_EQ(b.barRequests, QStringLiteral("2"));
        EXPECT_TRUE(b.railOrders.isEmpty());
        EXPECT_EQ(b.trayImage, QLatin1String(c.image));
        QStringList parts{part("requests_n", "2")};
        if (*c.chatsTip)
            parts << part("chats_n", c.chatsTip);
        EXPECT_EQ(b.toolTip, tooltip(parts));
    }
}

} // namespace
} // namespace shelltest
