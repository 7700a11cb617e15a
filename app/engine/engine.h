#pragma once
// The engine behind the embedding interface: it owns the messenger, the root
// view and the registrar of native services, and defines what a "frame" is
// for the application and the program: one event-loop turn after the
// application has installed its root view and its layout has run, whether or
// not the window is visible (a hidden widget never paints, and the program
// shows its window only after that first frame).
#include "engine/messenger.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QStackedLayout;

namespace engine {

// The widget the program embeds in its main window; holds the root view.
class View final : public QWidget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);
    void setRoot(QWidget* root);
    QWidget* root() const { return m_root; }

private:
    QStackedLayout* m_layout;
    QPointer<QWidget> m_root;
};

class Engine final : public QObject {
    Q_OBJECT
public:
    // The native services the program registers, by name.
    static const QStringList& serviceNames();

    Engine(QString assetsDir, QStringList arguments, QObject* parent = nullptr);
    ~Engine() override;

    // The engine of the running application (one per process), or null.
    static Engine* current();

    // Two one-way messengers, so the program and the application can each
    // handle the same channel name (the program handles the application's
    // calls on "tavio/popups", the application handles the program's "tap").
    // Messages to the program: the application sends, the program handles.
    Messenger& hostMessenger() { return m_toHost; }
    // Messages to the application: the program sends, the application handles.
    Messenger& appMessenger() { return m_toApp; }
    View* view() const { return m_view; }
    void setView(View* view) { m_view = view; }
    const QString& assetsDir() const { return m_assetsDir; }
    const QStringList& arguments() const { return m_arguments; }

    // Installs the application's root view; the next frame follows in a later turn.
    void installRootView(QWidget* root);
    bool hasRootView() const { return m_rootInstalled; }

    // One-shot callback of the program for the next frame.
    void setNextFrameCallback(std::function<void()> fn);
    // Application code that must run after the next frame (once).
    void addPostFrameCallback(std::function<void()> fn);
    // Asks for a frame: layout is run and post-frame work follows.
    void scheduleFrame();
    // Work the first picture need not wait for: runs once (in a later turn)
    // after the view has first been painted, or right after the first frame
    // when the window stays hidden then (a hidden window never paints); at
    // the latest kFirstPaintWaitMs after the first frame.
    static constexpr int kFirstPaintWaitMs = 2000;
    void afterFirstPaint(std::function<void()> fn);

    // Services: the program binds each to its main window.
    bool registerService(const QString& name, QWidget* mainWindow);
    bool isRegistered(const QString& name) const;
    // The program's main window, as bound by the window-control service.
    QWidget* hostWindow() const { return m_hostWindow; }

    // Top-level window events from the program. The handler returns true when
    // it handled the event (for a close: the close is vetoed).
    using WindowEventHandler = std::function<bool(int kind, qint64* result)>;
    void setWindowEventHandler(WindowEventHandler handler) { m_windowEvents = std::move(handler); }
    bool handleWindowEvent(int kind, qint64* result);

    void reloadSystemFonts();

signals:
    void frameDrawn();
    void windowEvent(int kind);
    void systemFontsChanged();
    void serviceRegistered(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runFrame();
    void settleFirstPaint();
    void runAfterFirstPaint();

    QString m_assetsDir;
    QStringList m_arguments;
    Messenger m_toHost;
    Messenger m_toApp;
    QPointer<View> m_view;
    QPointer<QWidget> m_hostWindow;
    bool m_rootInstalled = false;
    bool m_frameScheduled = false;
    std::function<void()> m_nextFrame;
    std::vector<std::function<void()>> m_postFrame;
    // The first paint of the view: seen, and what waits for it.
    bool m_viewPainted = false;
    // The view watched for its first paint; only compared, never used.
    const QObject* m_paintWatched = nullptr;
    bool m_frameRun = false;
    bool m_afterPaintDone = false;
    std::vector<std::function<void()>> m_afterPaint;
    std::vector<QString> m_registered;
    WindowEventHandler m_windowEvents;
};

// What the embedding entry creates for the program: the engine, the view and
// the started application.
class Controller final {
public:
    using Entry = std::function<void(Engine&)>;
    Controller(QString assetsDir, QStringList arguments, Entry entry);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    Engine* engine() const { return m_engine; }
    View* view() const { return m_view; }

private:
    Engine* m_engine = nullptr;
    QPointer<View> m_view;
};

} // namespace engine
