#include "engine/engine.h"

#include <QDebug>
#include <QEvent>
#include <QLayout>
#include <QStackedLayout>
#include <QTimer>

namespace engine {
namespace {
Engine* g_current = nullptr;
} // namespace

View::View(QWidget* parent) : QWidget(parent), m_layout(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("tavio_view"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    setFocusPolicy(Qt::StrongFocus);
}

void View::setRoot(QWidget* root)
{
    if (m_root == root)
        return;
    if (m_root) {
        m_layout->removeWidget(m_root);
        m_root->deleteLater();
    }
    m_root = root;
    if (root) {
        m_layout->addWidget(root);
        m_layout->setCurrentWidget(root);
        setFocusProxy(root);
    }
}

const QStringList& Engine::serviceNames()
{
    static const QStringList names{
        QStringLiteral("app_services_core"), QStringLiteral("secure_storage"), QStringLiteral("screen"),
        QStringLiteral("tray"), QStringLiteral("url_launcher"), QStringLiteral("web_view"),
        QStringLiteral("window_control")};
    return names;
}

Engine::Engine(QString assetsDir, QStringList arguments, QObject* parent)
    : QObject(parent), m_assetsDir(std::move(assetsDir)), m_arguments(std::move(arguments))
{
    g_current = this;
}

Engine::~Engine()
{
    if (g_current == this)
        g_current = nullptr;
}

Engine* Engine::current() { return g_current; }

void Engine::installRootView(QWidget* root)
{
    if (m_view) {
        m_view->setRoot(root);
        if (!m_viewPainted) {
            m_paintWatched = m_view;
            m_view->installEventFilter(this);
        }
    }
    m_rootInstalled = root != nullptr;
    scheduleFrame();
}

void Engine::setNextFrameCallback(std::function<void()> fn)
{
    m_nextFrame = std::move(fn);
    if (m_rootInstalled)
        scheduleFrame();
}

void Engine::addPostFrameCallback(std::function<void()> fn)
{
    m_postFrame.push_back(std::move(fn));
    scheduleFrame();
}

void Engine::afterFirstPaint(std::function<void()> fn)
{
    if (m_afterPaintDone) {
        QTimer::singleShot(0, this, std::move(fn));
        return;
    }
    m_afterPaint.push_back(std::move(fn));
}

bool Engine::eventFilter(QObject* watched, QEvent* event)
{
    // Only a paint is looked at: the filter also sees the events of the
    // view's own destruction, when it is no longer a View.
    if (event->type() == QEvent::Paint && !m_viewPainted && watched == m_paintWatched) {
        m_viewPainted = true;
        m_view->removeEventFilter(this);
        // The paint is being delivered now; its picture is on screen once
        // this turn ends.
        if (m_frameRun)
            QTimer::singleShot(0, this, &Engine::runAfterFirstPaint);
    }
    return QObject::eventFilter(watched, event);
}

void Engine::settleFirstPaint()
{
    // The turn after the first frame: by now the program has shown its
    // window, or has decided to keep it hidden.
    if (m_viewPainted || !m_view || !m_view->isVisible() || m_view->window()->isMinimized()) {
        runAfterFirstPaint();
        return;
    }
    // A window the desktop never exposes does not hold the work back for long.
    QTimer::singleShot(kFirstPaintWaitMs, this, &Engine::runAfterFirstPaint);
}

void Engine::runAfterFirstPaint()
{
    if (m_afterPaintDone)
        return;
    m_afterPaintDone = true;
    if (m_view)
        m_view->removeEventFilter(this);
    auto waiting = std::exchange(m_afterPaint, {});
    for (auto& fn : waiting)
        fn();
}

void Engine::scheduleFrame()
{
    if (!m_rootInstalled || m_frameScheduled)
        return;
    m_frameScheduled = true;
    // A zero timer: the frame is the turn after the current one, so everything
    // queued by the installation (layout requests, polish) has run before it.
    QTimer::singleShot(0, this, &Engine::runFrame);
}

void Engine::runFrame()
{
    m_frameScheduled = false;
    if (m_view) {
        if (auto* layout = m_view->layout())
            layout->activate();
        m_view->update();
    }
    emit frameDrawn();
    auto post = std::exchange(m_postFrame, {});
    for (auto& fn : post)
        fn();
    if (auto fn = std::exchange(m_nextFrame, nullptr))
        fn();
    if (!m_frameRun) {
        m_frameRun = true;
        QTimer::singleShot(0, this, &Engine::settleFirstPaint);
    }
}

bool Engine::registerService(const QString& name, QWidget* mainWindow)
{
    if (!serviceNames().contains(name))
        return false;
    if (name == QLatin1String("window_control"))
        m_hostWindow = mainWindow;
    if (std::find(m_registered.begin(), m_registered.end(), name) == m_registered.end())
        m_registered.push_back(name);
    emit serviceRegistered(name);
    return true;
}

bool Engine::isRegistered(const QString& name) const
{
    return std::find(m_registered.begin(), m_registered.end(), name) != m_registered.end();
}

bool Engine::handleWindowEvent(int kind, qint64* result)
{
    emit windowEvent(kind);
    if (!m_windowEvents)
        return false;
    return m_windowEvents(kind, result);
}

void Engine::reloadSystemFonts() { emit systemFontsChanged(); }

Controller::Controller(QString assetsDir, QStringList arguments, Entry entry)
{
    m_engine = new Engine(std::move(assetsDir), std::move(arguments));
    m_view = new View();
    m_engine->setView(m_view);
    entry(*m_engine);
}

Controller::~Controller()
{
    // The view may sit in the program's window by now; deleting it here takes
    // it out of that window before the window itself goes.
    delete m_view.data();
    delete m_engine;
}

} // namespace engine
