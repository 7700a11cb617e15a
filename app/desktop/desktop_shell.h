#pragma once
// The application around the program's main window on the desktop: the
// close button hides the window to the notification area (with a one-time
// hint) or quits; the tray icon shows the unread counters and its menu opens
// or quits the program; the session hears whether the user is looking at the
// window; the window's bounds are saved after it moved and restored at the
// next start; the title bar follows the theme; autostart, the installed
// version; and the orderly quit.
//
// Where the desktop has no notification area, nothing relies on the tray to
// bring the window back: closing minimises instead of hiding, and a start
// with "--autostart" leaves the window minimised rather than hidden.
#include "core/installation.h"
#include "desktop/window_bounds.h"
#include "models/account.h"
#include "platform/clock.h"
#include "platform/startup_entries.h"
#include "platform/title_bar.h"
#include "platform/tray.h"
#include "platform/window_control.h"
#include "state/autostart_control.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class AppState;
class L10n;

class DesktopShell final : public QObject,
                           public AutostartControl,
                           private platform::WindowListener,
                           private platform::TrayListener {
    Q_OBJECT
public:
    // The shell of the running application (set by the start-up).
    static DesktopShell* I;

    struct Services {
        platform::WindowControl& window;
        platform::Tray& tray;
        platform::TitleBar& titleBar;
        platform::StartupEntries& entries;
    };

    // Services of other parts of the program, reached through these call
    // points; each may be left empty.
    struct Hooks {
        // Runs fn once after the next frame has been drawn (the engine's
        // post-frame callback); empty: in a later event-loop turn.
        std::function<void(std::function<void()>)> afterFrame;
        // The desktop notifications' information pop-up (LocalNotifier::showInfo).
        std::function<void(QString text)> showInfo;
        // Closes every open embedded browser (embedded_web::disposeLiveWebviews);
        // an exception is a failure.
        std::function<QCoro::Task<>()> closeEmbeddedBrowsers;
        // Ends the process at once when the orderly quit fails; empty: the
        // event loop ends with that code.
        std::function<void(int code)> exitProcess;
    };

    static constexpr const char* kTrayIdle = "assets/icon/tray.ico";
    static constexpr int kSaveBoundsDelayMs = 800;
    static constexpr int kFocusRecheckMs = 600;
    static constexpr const char* kUninstallerName = "uninstall.sh";

    DesktopShell(Services services, Installation installation, Hooks hooks = {}, QObject* parent = nullptr);
    ~DesktopShell() override;

    // The window event of a host window event kind (TAVIO_EVENT_*); nothing
    // for the kinds the shell has no use for.
    static std::optional<platform::WindowEvent> windowEventFromHost(int kind);

    // Makes the window-control service ready; throws std::runtime_error when
    // there is no main window.
    void ensureInitialized();
    // Wires the window, the tray and the session; once. autostart: the
    // program was started with "--autostart".
    QCoro::Task<> init(AppState* state, bool autostart);
    // Restores a minimised window, shows it and gives it the focus (after
    // init; failures ignored). Opening a notification calls this.
    void show();
    // The orderly quit: saves the bounds, closes the embedded browsers,
    // removes the tray icon, lifts the close veto and closes the window.
    QCoro::Task<> quit();
    // The title-bar colours for the theme (ARGB); applied after the frame
    // being built, and only when they differ from the last ones asked for.
    void setTitleBar(std::uint32_t barColor, bool dark, std::uint32_t textColor);
    // The unread counters changed: the tray's image and tooltip follow. The
    // session's live counters call this with every change.
    void setUnreadCounts(models::Counts counts);

    // The start-up step "window bounds": the saved rectangle, fitted onto the
    // screens there are, before the window is first shown.
    void restoreBounds();

    // Autostart, for the settings screen too. setAutostart gives whether the
    // entry now says what was asked (and, with approve, whether the desktop's
    // own switch lets it start).
    bool storePackage() const override { return m_installation.storePackage; }
    bool setAutostart(bool on, bool approve = false) override;
    // Whether the user turned the entry off in the desktop's start-up list.
    bool autostartBlockedByWindows() const override;
    // Records the installed version where an uninstaller lies beside the program.
    void syncInstalledVersion();

    // 0x00BBGGRR of an ARGB colour (alpha dropped).
    static std::uint32_t colorRef(std::uint32_t argb);
    // The tray image for a total of unread items.
    static QString trayImageFor(qint64 total);
    // "Tavio", or "Tavio · <requests> · <orders> · <chats>" with the non-zero parts.
    static QString tooltipFor(const models::Counts& counts, const L10n& texts);

    // What the shell holds, for the settings screen and tests.
    bool inited() const { return m_inited; }
    bool quitting() const { return m_quitting; }
    const QString& trayIcon() const { return m_trayIcon; }
    const QString& tooltip() const { return m_tooltip; }
    const QString& menuLanguage() const { return m_menuLanguage; }
    const models::Counts& counts() const { return m_counts; }
    bool saveBoundsPending() const { return m_saveTimer.isActive(); }

private:
    void onWindowEvent(platform::WindowEvent event) override;
    void onTrayButton(platform::TrayButton button, bool pressed) override;
    void onTrayMenuItem(int id) override;

    void onWindowClose();
    void startQuit();
    void endAfterFailedQuit(const char* step, const QString& error);
    void syncFocus();
    platform::Status updateMenu();
    void updateBadge();
    void initAutostart();
    void scheduleSaveBounds();
    void saveBoundsNow();
    void applyTitleBar(bool dark, std::uint32_t barColor, std::uint32_t textColor);
    void afterFrame(std::function<void()> fn);
    bool trayReachable() const;
    QString language() const;

    struct TitleBarKey {
        bool dark;
        std::uint32_t bar;
        std::uint32_t text;
        friend bool operator==(const TitleBarKey&, const TitleBarKey&) = default;
    };

    Services m_services;
    Installation m_installation;
    Hooks m_hooks;
    QPointer<AppState> m_state;
    bool m_inited = false;
    bool m_quitting = false;
    bool m_trayShown = false;
    QString m_menuLanguage;
    std::vector<platform::TrayMenuItem> m_menuItems;
    QString m_trayIcon;
    QString m_tooltip;
    models::Counts m_counts;
    platform::SingleTimer m_saveTimer;
    std::optional<TitleBarKey> m_titleBarKey;
};
