#include "desktop/desktop_shell.h"

#include "channel/embed_abi.h"
#include "base/async.h"
#include "l10n/l10n.h"
#include "state/app_state.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

DesktopShell* DesktopShell::I = nullptr;

namespace {

const QString kAppTitle = QStringLiteral("Tavio");
const QString kSeparator = QStringLiteral(" \u00B7 ");

} // namespace

DesktopShell::DesktopShell(Services services, Installation installation, Hooks hooks, QObject* parent)
    : QObject(parent), m_services(services), m_installation(std::move(installation)), m_hooks(std::move(hooks))
{
}

DesktopShell::~DesktopShell()
{
    m_services.window.setListener(nullptr);
    m_services.tray.setListener(nullptr);
    if (I == this)
        I = nullptr;
    if (AutostartControl::I == this)
        AutostartControl::I = nullptr;
}

// --- set-up ----------------------------------------------------------------------

std::optional<platform::WindowEvent> DesktopShell::windowEventFromHost(int kind)
{
    using platform::WindowEvent;
    switch (kind) {
    case TAVIO_EVENT_CLOSE: return WindowEvent::Close;
    case TAVIO_EVENT_ACTIVATE: return WindowEvent::Focus;
    case TAVIO_EVENT_DEACTIVATE: return WindowEvent::Blur;
    case TAVIO_EVENT_MINIMIZE: return WindowEvent::Minimize;
    case TAVIO_EVENT_RESTORE: return WindowEvent::Restore;
    case TAVIO_EVENT_SHOW: return WindowEvent::Show;
    case TAVIO_EVENT_HIDE: return WindowEvent::Hide;
    case TAVIO_EVENT_MOVE: return WindowEvent::Moved;
    case TAVIO_EVENT_RESIZE: return WindowEvent::Resized;
    default: return std::nullopt;
    }
}

void DesktopShell::ensureInitialized()
{
    const platform::Status s = m_services.window.ensureReady();
    if (!s)
        throw std::runtime_error(s.error().toStdString());
}

QCoro::Task<> DesktopShell::init(AppState* state, bool autostart)
{
    if (m_inited || m_state || !state)
        co_return;
    m_state = state;
    const auto check = [](const platform::Status& s) {
        if (!s)
            throw std::runtime_error(s.error().toStdString());
    };
    try {
        platform::WindowControl& window = m_services.window;
        platform::Tray& tray = m_services.tray;

        check(window.setCloseVeto(true));
        window.setListener(this);

        check(tray.setImage(QLatin1String(kTrayIdle)));
        m_trayShown = true;
        m_trayIcon = QLatin1String(kTrayIdle);
        check(tray.setToolTip(kAppTitle));
        m_tooltip = kAppTitle;

        check(updateMenu());

        tray.setListener(this);
        connect(&state->settings(), &AppSettings::changed, this, [this] {
            updateMenu();
            updateBadge();
        });
        // The counters reach the badge through setUnreadCounts().
        updateBadge();

        // Opening a notification shows the window: the open routing calls show().
        m_inited = true;

        if (autostart) {
            if (state->settings().keepInTray()) {
                if (!trayReachable())
                    window.minimize(); // no tray to come back from: at hand in the task bar instead
                state->setWindowFocused(false, true);
            } else {
                show();
            }
        }
        syncFocus();

        // The program shows its window only after the first frame; the focus
        // is looked at again once that has happened.
        QPointer<DesktopShell> self(this);
        afterFrame([self] {
            if (!self)
                return;
            platform::Clock::current().schedule(kFocusRecheckMs, self, [self] {
                if (self)
                    self->syncFocus();
            });
        });

        initAutostart();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("desktop shell init failed: %1").arg(QString::fromUtf8(e.what()));
    }
    co_return;
}

QString DesktopShell::language() const { return m_state ? m_state->language() : QStringLiteral("en"); }

bool DesktopShell::trayReachable() const { return m_trayShown && m_services.tray.isAvailable(); }

void DesktopShell::afterFrame(std::function<void()> fn)
{
    if (m_hooks.afterFrame) {
        m_hooks.afterFrame(std::move(fn));
        return;
    }
    platform::Clock::current().schedule(0, this, std::move(fn));
}

// --- window ------------------------------------------------------------------------

void DesktopShell::show()
{
    if (!m_inited)
        return;
    platform::WindowControl& window = m_services.window;
    if (window.isMinimized())
        window.restore();
    window.show();
    window.focus();
}

void DesktopShell::syncFocus()
{
    if (!m_state)
        return;
    const platform::WindowControl& window = m_services.window;
    const bool visible = window.isVisible();
    const bool focused = visible && !window.isMinimized() && window.isFocused();
    m_state->setWindowFocused(focused, !visible);
}

void DesktopShell::onWindowEvent(platform::WindowEvent event)
{
    using platform::WindowEvent;
    switch (event) {
    case WindowEvent::Show:
    case WindowEvent::Hide:
    case WindowEvent::Focus:
    case WindowEvent::Restore: syncFocus(); break;
    case WindowEvent::Close: onWindowClose(); break;
    case WindowEvent::Blur:
        if (m_state)
            m_state->setWindowFocused(false, false);
        break;
    case WindowEvent::Minimize:
        if (m_state)
            m_state->setWindowFocused(false, true);
        break;
    case WindowEvent::Moved:
    case WindowEvent::Resized: scheduleSaveBounds(); break;
    }
}

void DesktopShell::onWindowClose()
{
    if (m_quitting || !m_state)
        return;
    AppSettings& settings = m_state->settings();
    if (!settings.keepInTray()) {
        startQuit();
        return;
    }
    saveBoundsNow();
    if (!trayReachable()) {
        // Hidden without a tray icon, the window could only come back through
        // a second start: it goes to the task bar instead, and the hint about
        // the tray does not apply.
        m_services.window.minimize();
        m_state->setWindowFocused(false, true);
        return;
    }
    m_services.window.hide();
    m_state->setWindowFocused(false, true);
    if (!settings.trayHintShown()) {
        settings.setTrayHintShown();
        if (m_hooks.showInfo)
            m_hooks.showInfo(L10n(language()).t(QStringLiteral("tray_hint")));
    }
}

void DesktopShell::startQuit() { async::spawn(quit(), QStringLiteral("quit")); }

void DesktopShell::endAfterFailedQuit(const char* step, const QString& error)
{
    // A half-closed program helps nobody: it ends here. The preferences are on
    // disk already (every change is written when it is made).
    qWarning().noquote() << QStringLiteral("quit failed: %1: %2").arg(QLatin1String(step), error);
    if (m_hooks.exitProcess)
        m_hooks.exitProcess(0);
    else
        QCoreApplication::exit(0);
}

QCoro::Task<> DesktopShell::quit()
{
    if (m_quitting)
        co_return;
    m_quitting = true;
    QPointer<DesktopShell> self(this);
    saveBoundsNow();
    if (m_hooks.closeEmbeddedBrowsers) {
        QString failure;
        try {
            co_await m_hooks.closeEmbeddedBrowsers();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        if (!self)
            co_return;
        if (!failure.isEmpty()) {
            endAfterFailedQuit("embedded browsers", failure);
            co_return;
        }
    }
    platform::Status s = m_services.tray.remove();
    if (!s) {
        endAfterFailedQuit("tray", s.error());
        co_return;
    }
    m_trayShown = false;
    s = m_services.window.setCloseVeto(false);
    if (!s) {
        endAfterFailedQuit("close veto", s.error());
        co_return;
    }
    s = m_services.window.close();
    if (!s)
        endAfterFailedQuit("close", s.error());
}

// --- title bar ---------------------------------------------------------------------

std::uint32_t DesktopShell::colorRef(std::uint32_t argb)
{
    const std::uint32_t red = (argb >> 16) & 0xFF;
    const std::uint32_t green = (argb >> 8) & 0xFF;
    const std::uint32_t blue = argb & 0xFF;
    return (blue << 16) | (green << 8) | red;
}

void DesktopShell::setTitleBar(std::uint32_t barColor, bool dark, std::uint32_t textColor)
{
    const TitleBarKey key{dark, barColor, textColor};
    if (m_titleBarKey == key)
        return;
    m_titleBarKey = key;
    QPointer<DesktopShell> self(this);
    afterFrame([self, dark, barColor, textColor] {
        if (self)
            self->applyTitleBar(dark, barColor, textColor);
    });
}

void DesktopShell::applyTitleBar(bool dark, std::uint32_t barColor, std::uint32_t textColor)
{
    if (!m_services.window.exists())
        return;
    platform::TitleBar& bar = m_services.titleBar;
    const platform::Status s = bar.setDarkMode(dark);
    if (!s) {
        qWarning().noquote() << QStringLiteral("title bar theme failed: %1").arg(s.error());
        return;
    }
    // Caption colours are a nicety some desktops do not have: failures are quiet.
    if (bar.setCaptionColor(colorRef(barColor)))
        bar.setCaptionTextColor(colorRef(textColor));
}

// --- tray ----------------------------------------------------------------------------

QString DesktopShell::trayImageFor(qint64 total)
{
    if (total <= 0)
        return QLatin1String(kTrayIdle);
    if (total >= 10)
        return QStringLiteral("assets/icon/tray/tray_9p.ico");
    return QStringLiteral("assets/icon/tray/tray_%1.ico").arg(total);
}

QString DesktopShell::tooltipFor(const models::Counts& counts, const L10n& texts)
{
    QStringList parts;
    const auto add = [&](const char* key, qint64 n) {
        if (n > 0)
            parts << texts.t(QLatin1String(key), {{QStringLiteral("n"), n}});
    };
    add("requests_n", counts.requests);
    add("orders_n", counts.orders);
    add("chats_n", counts.chats);
    if (parts.isEmpty())
        return kAppTitle;
    return kAppTitle + kSeparator + parts.join(kSeparator);
}

void DesktopShell::setUnreadCounts(models::Counts counts)
{
    m_counts = counts;
    updateBadge();
}

void DesktopShell::updateBadge()
{
    if (!m_state)
        return;
    platform::Tray& tray = m_services.tray;
    const QString image = trayImageFor(m_counts.total());
    if (image != m_trayIcon) {
        // The image is taken as shown only once it is: a failed one is tried
        // again with the next change.
        const platform::Status s = tray.setImage(image);
        if (s)
            m_trayIcon = image;
        else
            qWarning().noquote() << QStringLiteral("tray badge failed: %1").arg(s.error());
    }
    const QString tip = tooltipFor(m_counts, L10n(language()));
    if (tip != m_tooltip) {
        const platform::Status s = tray.setToolTip(tip);
        if (s)
            m_tooltip = tip;
        else
            qWarning().noquote() << QStringLiteral("tray badge failed: %1").arg(s.error());
    }
}

platform::Status DesktopShell::updateMenu()
{
    if (!m_state)
        return {};
    const QString lang = language();
    if (lang == m_menuLanguage)
        return {};
    const L10n texts(lang);
    std::vector<platform::TrayMenuItem> items{
        {QStringLiteral("open"), QStringLiteral("normal"), texts.t(QStringLiteral("tray_open")), true},
        {QString(), QStringLiteral("separator"), QString(), true},
        {QStringLiteral("quit"), QStringLiteral("normal"), texts.t(QStringLiteral("tray_quit")), true},
    };
    const platform::Status s = m_services.tray.setMenu(items);
    if (!s) {
        qWarning().noquote() << QStringLiteral("tray menu failed: %1").arg(s.error());
        return s;
    }
    m_menuLanguage = lang;
    m_menuItems = std::move(items);
    return {};
}

void DesktopShell::onTrayButton(platform::TrayButton button, bool pressed)
{
    if (!pressed)
        return;
    if (button == platform::TrayButton::Left)
        show();
    else if (button == platform::TrayButton::Right)
        m_services.tray.popUpMenu();
}

void DesktopShell::onTrayMenuItem(int id)
{
    if (id < 0 || id >= int(m_menuItems.size()))
        return;
    const QString key = m_menuItems[std::size_t(id)].key;
    if (key == QLatin1String("open"))
        show();
    else if (key == QLatin1String("quit"))
        startQuit();
}

// --- window bounds -------------------------------------------------------------------

void DesktopShell::scheduleSaveBounds()
{
    QPointer<DesktopShell> self(this);
    m_saveTimer.start(kSaveBoundsDelayMs, [self] {
        if (self)
            self->saveBoundsNow();
    });
}

void DesktopShell::saveBoundsNow()
{
    m_saveTimer.stop();
    const platform::WindowControl& window = m_services.window;
    // Only a normal, visible rectangle is worth coming back to.
    if (!window.exists() || window.isMinimized() || window.isMaximized() || !window.isVisible())
        return;
    const std::optional<QRect> rect = window.frameRect();
    if (!rect)
        return;
    WindowRectStore::write(m_installation.dataFolder, desktop::WindowRect::from(*rect));
}

void DesktopShell::restoreBounds()
{
    const std::optional<desktop::WindowRect> saved = WindowRectStore::read(m_installation.dataFolder);
    if (!saved)
        return;
    platform::WindowControl& window = m_services.window;
    if (!window.exists())
        return;
    const std::optional<QRect> area = desktop::nearestArea(saved->rounded(), window.workAreas());
    if (!area)
        return;
    // Positions are in logical pixels, which already carry each screen's
    // scale; the minimum size needs no scaling of its own.
    const desktop::WindowRect target = desktop::fitWindow(*saved, {desktop::WindowRect::from(*area)},
                                                          QSizeF(desktop::kMinWindowWidth, desktop::kMinWindowHeight));
    const platform::Status s = window.setFrameRect(target.rounded());
    if (!s)
        qWarning().noquote() << QStringLiteral("restore window bounds failed: %1").arg(s.error());
}

// --- autostart and the installed version ------------------------------------------------

bool DesktopShell::setAutostart(bool on, bool approve)
{
    if (m_installation.storePackage)
        return false;
    platform::StartupEntries& entries = m_services.entries;
    const platform::Status s = entries.writeAutostart(m_installation.programPath, on);
    if (!s) {
        qWarning().noquote() << QStringLiteral("autostart failed: %1").arg(s.error());
        return false;
    }
    if (on && approve && autostartBlockedByWindows()) {
        // Switching autostart on in the program also undoes a switch-off in
        // the desktop's start-up list; when that cannot be undone the entry
        // will not start, and the answer says so.
        const platform::Status approved = entries.approveAutostart();
        if (!approved) {
            qWarning().noquote() << QStringLiteral("autostart failed: %1").arg(approved.error());
            return false;
        }
    }
    return true;
}

bool DesktopShell::autostartBlockedByWindows() const
{
    const std::optional<platform::AutostartEntry> entry = m_services.entries.autostart();
    return entry && !entry->approved;
}

void DesktopShell::initAutostart()
{
    if (m_installation.storePackage || !m_state)
        return;
    AppSettings& settings = m_state->settings();
    if (!settings.autostartInitialized()) {
        // The entry itself remembers the user's last choice: preferences that
        // were lost (a corrupt file moved aside, or a store held in memory)
        // must not turn an "off" back on.
        const std::optional<platform::AutostartEntry> entry = m_services.entries.autostart();
        if (entry) {
            settings.setAutostart(entry->on);
            settings.setAutostartInitialized();
            if (entry->on)
                setAutostart(true); // the program may have moved
            return;
        }
        // A new installation starts with the desktop unless the user switches it off.
        if (setAutostart(true))
            settings.setAutostart(true);
        settings.setAutostartInitialized();
        return;
    }
    if (settings.autostart())
        setAutostart(true); // rewritten with the program's current path
}

void DesktopShell::syncInstalledVersion()
{
    if (m_installation.storePackage)
        return;
    if (!QFileInfo(QDir(m_installation.programFolder()).filePath(QLatin1String(kUninstallerName))).isFile())
        return;
    const platform::Status s = m_services.entries.writeInstalledVersion(QStringLiteral(TAVIO_VERSION_TEXT));
    if (!s)
        qWarning().noquote() << QStringLiteral("installed version failed: %1").arg(s.error());
}
