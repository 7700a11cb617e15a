#pragma once
// The program's one top-level window. It hosts the application's view, keeps
// its minimum size, shows itself after the application's first frame (unless
// started with "--autostart"), and owns the pop-ups channel and the toast
// stack, which it tears down before the application.
#include "app_host.h"

#include <QWidget>

#include <memory>

namespace platform {
class SystemTheme;
class TitleBar;
} // namespace platform

namespace runner {

class Bell;
class PopupsChannel;
class ToastStack;

inline constexpr const char* kMainWindowObjectName = "TAVIO_MAIN_WINDOW";
inline constexpr const char* kMainWindowTitle = "Tavio";
inline constexpr int kMinWidth = 720;
inline constexpr int kMinHeight = 520;

// The native services the program registers with the engine, in this order.
QStringList nativeServiceNames();

class MainWindow final : public QWidget {
    Q_OBJECT
public:
    // autostart: the program's command line holds "--autostart" somewhere.
    MainWindow(AppProject project, bool autostart);
    ~MainWindow() override;

    // Places the window (logical pixels), loads the application and hosts its
    // view; the window stays hidden. False when the application cannot be
    // loaded or started (the program then ends with exit code 1).
    bool create(const QRect& logicalGeometry);
    // Same, with a table already in the process (tests).
    bool createWithTable(const tavio_embed_v1_table* table, const QRect& logicalGeometry);

    // A second start asked this instance to come forward.
    void raiseFromSecondInstance();
    // Restores a minimised window (keeping maximised), else shows it; then raises it.
    void bringToFront();

    // Where the user's light or dark preference comes from (the desktop portal
    // unless a test sets another before create()).
    void setSystemTheme(std::unique_ptr<platform::SystemTheme> theme);
    // The toast cards' bell (the program's sound file unless a test sets
    // another before create()). Its player is made when the first card rings:
    // no card can ring before a session runs, and the player's libraries and
    // its connection to the sound server would only weigh on the start.
    void setBell(std::unique_ptr<Bell> bell);

    AppHost& host() { return m_host; }
    ToastStack* toastStack() const { return m_toasts.get(); }
    bool firstFrameSeen() const { return m_firstFrame; }

signals:
    void firstFrame();
    // The window's first picture reached the screen.
    void firstPainted();
    void destroyedByClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool onCreate(bool loaded);
    // Opens "tavio/popups" with its toast stack.
    void setUpPopups();
    void tearDown();
    // The title bar follows the user's app theme; an unreadable preference
    // changes nothing.
    void updateTheme();
    // Tells that the first picture is on screen (once).
    void afterFirstPaint();

    AppProject m_project;
    bool m_autostart;
    AppHost m_host;
    std::unique_ptr<ToastStack> m_toasts;
    std::unique_ptr<PopupsChannel> m_popups;
    std::unique_ptr<platform::SystemTheme> m_systemTheme;
    std::unique_ptr<platform::TitleBar> m_titleBar;
    std::unique_ptr<Bell> m_bell;
    bool m_watchingExpose = false;
    bool m_painted = false;
    bool m_firstFrame = false;
    bool m_tornDown = false;
};

} // namespace runner
