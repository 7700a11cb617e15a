/*
 * Hosts the application's view in a top-level window and passes window events on to the engine.
 * Creation loads the host, registers the services, embeds the view and sets up the popups; the
 * window stays hidden until the engine reports its first frame. Closing is offered to the
 * application first, and otherwise hides the window and tears it down in a later event loop turn.
 * Once m_tornDown is set, the event handlers no longer call the host. firstPainted is sent once,
 * whether the window was shown or started hidden.
 */
#include "main_window.h"

#include "bell.h"
#include "keep_awake_dbus.h"
#include "platform/system_theme.h"
#include "popups_channel.h"
#include "portal_system_theme.h"
#include "recorded_title_bar.h"
#include "store_update.h"
#include "toast_stack.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace runner {

QStringList nativeServiceNames()
{
    // Registered in this order; if one is refused, creation fails.
    return {QStringLiteral("app_services_core"), QStringLiteral("secure_storage"), QStringLiteral("screen"),
            QStringLiteral("tray"),              QStringLiteral("url_launcher"),   QStringLiteral("web_view"),
            QStringLiteral("window_control")};
}

MainWindow::MainWindow(AppProject project, bool autostart)
    : QWidget(nullptr), m_project(std::move(project)), m_autostart(autostart)
{
    setObjectName(QLatin1String(kMainWindowObjectName));
    setWindowTitle(QLatin1String(kMainWindowTitle));
    setMinimumSize(kMinWidth, kMinHeight);
    // Closing must not delete the window, because closeEvent() leaves work for a later turn that
    // still uses it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

MainWindow::~MainWindow() { tearDown(); }

void MainWindow::setSystemTheme(std::unique_ptr<platform::SystemTheme> theme)
{
    // Replacing the theme destroys the previous one, which also ends its connection. A null theme
    // is allowed and turns updateTheme() into a no-op until onCreate() supplies the default.
    m_systemTheme = std::move(theme);
    if (m_systemTheme)
        connect(m_systemTheme.get(), &platform::SystemTheme::changed, this, &MainWindow::updateTheme);
}

void MainWindow::updateTheme()
{
    if (!m_systemTheme || !m_titleBar)
        return;
    // Without a stated preference the title bar keeps the mode it has.
    if (const std::optional<bool> dark = m_systemTheme->prefersDark()) {
        if (auto status = m_titleBar->setDarkMode(*dark); !status)
            qWarning().noquote() << "title bar failed:" << status.error();
    }
}

// Must come before create() to take effect, since setUpPopups() takes the bell when it builds the
// stack.
void MainWindow::setBell(std::unique_ptr<Bell> bell) { m_bell = std::move(bell); }

bool MainWindow::create(const QRect& logicalGeometry)
{
    // Set before loading, so that the window and the new controller start from the same size.
    setGeometry(logicalGeometry);
    const bool loaded = m_host.load(m_project, logicalGeometry.width(), logicalGeometry.height());
    return onCreate(loaded);
}

bool MainWindow::createWithTable(const tavio_embed_v1_table* table, const QRect& logicalGeometry)
{
    setGeometry(logicalGeometry);
    const bool loaded = m_host.loadTable(table, m_project, logicalGeometry.width(), logicalGeometry.height());
    return onCreate(loaded);
}

bool MainWindow::onCreate(bool loaded)
{
    // A theme set beforehand, as a test may do, is kept.
    if (!m_systemTheme)
        setSystemTheme(std::make_unique<platform::PortalSystemTheme>());
    // Has to exist before updateTheme(), which returns early without it. Both happen even when
    // loading failed.
    m_titleBar = std::make_unique<platform::RecordedTitleBar>();
    updateTheme();
    if (!loaded)
        return false;
    // The window icon comes in every size the program ships; the desktop picks.
    // Read as the PNG files they are: a file handed to QIcon is identified by
    // its content, for which Qt loads every image-format plug-in it has (and
    // the libraries behind them) before the window is first shown.
    QIcon icon;
    const QDir icons(m_project.assetsDir() + QStringLiteral("/assets/icon/app_icons"));
    for (const QString& file : icons.entryList({QStringLiteral("*.png")}, QDir::Files)) {
        QImageReader reader(icons.filePath(file), QByteArrayLiteral("png"));
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        // A file that cannot be read is skipped, and if none can be read the window icon is left
        // alone.
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    if (!icon.isNull())
        setWindowIcon(icon);

    if (!m_host.registerServices(nativeServiceNames(), this))
        return false;
    QWidget* view = m_host.viewWidget();
    layout()->addWidget(view);
    // Focus given to the window goes to the embedded view, so that it receives the keys.
    setFocusProxy(view);
    setUpPopups();
    // Installed before forceRedraw() below, so the frame that call brings about cannot pass
    // unnoticed.
    m_host.setNextFrameCallback([this] {
        m_firstFrame = true;
        emit firstFrame();
        // Showing leads to showEvent(), the expose filter and then afterFirstPaint(); the hidden
        // start has no exposure and goes there directly.
        if (!m_autostart)
            show();
        else
            // Nothing is painted while hidden: the first frame stands for it.
            QTimer::singleShot(0, this, &MainWindow::afterFirstPaint);
        qInfo().noquote() << (m_autostart ? "tavio: first frame, staying hidden" : "tavio: first frame, window shown");
    });
    m_host.forceRedraw();
    return true;
}

void MainWindow::setUpPopups()
{
    // A channel and a stack held before go first, the channel before the
    // stack it drives.
    m_popups.reset();
    m_toasts.reset();
    // The stack is built before the channel, so its tap callback checks m_popups. The bell is
    // moved out of m_bell here; with none set, the default sound file is used.
    m_toasts = std::make_unique<ToastStack>(
        this,
        [this](QByteArray id) {
            bringToFront();
            if (m_popups)
                m_popups->sendTap(id);
        },
        m_bell ? std::move(m_bell) : Bell::fromFile(Bell::defaultPath()), ToastPainter::defaultLogoPath());
    // Receives the stack by reference, which is why the stack has to outlive the channel.
    m_popups = std::make_unique<PopupsChannel>(
        *m_toasts, std::make_unique<platform::DBusKeepAwake>(),
        std::make_unique<store_update::StoreUpdater>(std::make_unique<store_update::NoStore>()), this);
    if (HostMessenger* messenger = m_host.messenger())
        m_popups->attach(*messenger);
}

void MainWindow::bringToFront()
{
    if (isMinimized())
        // Clearing only the minimised flag brings back a window that was
        // maximised before, as a restore does.
        setWindowState(windowState() & ~Qt::WindowMinimized);
    else
        show();
    raise();
    activateWindow();
}

void MainWindow::raiseFromSecondInstance()
{
    // A second start may arrive before the view exists or after the teardown; in both cases there
    // is nothing to bring forward.
    if (m_tornDown || !m_host.viewWidget())
        return;
    bringToFront();
    qInfo().noquote() << "tavio: raised by a second start";
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    qint64 result = 0;
    // A handled close means the application has dealt with it, so the window stays open. If there
    // is no controller, nothing handles the event and the window closes.
    if (!m_tornDown && m_host.windowEvent(TAVIO_EVENT_CLOSE, &result)) {
        event->ignore();
        return;
    }
    event->accept();
    // The teardown has not run yet, so the hide event this causes still reaches the application.
    hide();
    // The close may come from inside the application's own call stack (its
    // orderly quit); tearing the application down is left to a later turn.
    QTimer::singleShot(0, this, [this] {
        tearDown();
        emit destroyedByClose();
    });
}

void MainWindow::tearDown()
{
    if (m_tornDown)
        return;
    // Set before anything is destroyed, so window events raised by the teardown no longer reach
    // the host.
    m_tornDown = true;
    // The channel goes before the stack it uses, and both before unload(), which destroys the
    // messenger the channel was attached to.
    m_popups.reset();
    m_toasts.reset();
    m_host.unload();
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (m_tornDown)
        return;
    switch (event->type()) {
    case QEvent::ActivationChange:
        m_host.windowEvent(isActiveWindow() ? TAVIO_EVENT_ACTIVATE : TAVIO_EVENT_DEACTIVATE);
        // Activating the window does not by itself ensure that the view has the keyboard focus.
        if (isActiveWindow() && m_host.viewWidget())
            m_host.viewWidget()->setFocus();
        break;
    case QEvent::WindowStateChange:
        // Anything but minimised counts as a restore, so going from normal to maximised sends
        // TAVIO_EVENT_RESTORE too.
        m_host.windowEvent(isMinimized() ? TAVIO_EVENT_MINIMIZE : TAVIO_EVENT_RESTORE);
        break;
    case QEvent::ApplicationFontChange:
    case QEvent::FontChange:
        m_host.reloadSystemFonts();
        m_host.windowEvent(TAVIO_EVENT_FONT_CHANGE);
        break;
    case QEvent::ThemeChange:
    case QEvent::ApplicationPaletteChange:
        updateTheme();
        m_host.windowEvent(TAVIO_EVENT_THEME_CHANGE);
        break;
    default:
        break;
    }
}

void MainWindow::afterFirstPaint()
{
    // Several exposures can each queue a timer before the first one runs; the flag lets one signal
    // through.
    if (m_painted || m_tornDown)
        return;
    m_painted = true;
    emit firstPainted();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The window paints and hands its picture over while it handles its
    // first exposure; a zero timer runs after that.
    if (!m_painted && event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed())
        QTimer::singleShot(0, this, &MainWindow::afterFirstPaint);
    return QWidget::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    // The native window handle does not exist at construction, so the filter is installed at the
    // first show that has one, and only once.
    if (!m_watchingExpose && windowHandle()) {
        m_watchingExpose = true;
        windowHandle()->installEventFilter(this);
    }
    QWidget::showEvent(event);
    if (!m_tornDown)
        m_host.windowEvent(TAVIO_EVENT_SHOW);
}

void MainWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!m_tornDown)
        m_host.windowEvent(TAVIO_EVENT_HIDE);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    // Moves and resizes can come before the host is loaded; windowEvent() then returns false
    // without a controller.
    QWidget::moveEvent(event);
    if (!m_tornDown)
        m_host.windowEvent(TAVIO_EVENT_MOVE);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_tornDown)
        m_host.windowEvent(TAVIO_EVENT_RESIZE);
}

} // namespace runner
