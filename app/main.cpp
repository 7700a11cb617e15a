#include "main.h"

#include "app.h"
#include "core/app_settings.h"
#include "base/assets.h"
#include "base/async.h"
#include "core/desktop_popups.h"
#include "desktop/desktop_shell.h"
#include "core/keep_awake.h"
#include "core/prefs_boot.h"
#include "core/token_store.h"
#include "core/updater.h"
#include "desktop_open_linux.h"
#include "engine/engine.h"
#include "l10n/l10n.h"
#include "keychain_secret_store.h"
#include "qt_process_runner.h"
#include "qt_tray.h"
#include "recorded_title_bar.h"
#include "state/app_state.h"
#include "state/start_settled.h"
#include "ui/theme.h"
#include "ui/media/embedded_web.h"
#include "ui/media/images.h"
#include "widget_window_control.h"
#include "xdg_startup_entries.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace tavio {
namespace {

QPointer<engine::Engine> g_engine;

// The long-lived services of the run, destroyed in the reverse order of
// their creation when the engine goes.
class AppServices final : public QObject {
public:
    explicit AppServices(QObject* parent) : QObject(parent) {}
    ~AppServices() override
    {
        state.reset();
        tokens.reset();
        settings.reset();
    }
    std::shared_ptr<PrefsStore> prefs;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<TokenStore> tokens;
    std::unique_ptr<AppState> state;
};

// The desktop integration of the run: this desktop's window control, tray,
// title bar, start-up entries and processes, the shell over them, and the
// updater once the session exists. Made before the first step; the engine
// owns it and ends it before the session.
class DesktopServices final : public QObject {
public:
    explicit DesktopServices(engine::Engine& engine)
        : QObject(&engine), tray(engine.assetsDir()),
          entries(platform::XdgStartupEntries::Folders::user(prefs_boot::preferencesFolder())),
          shell(DesktopShell::Services{window, tray, titleBar, entries}, Installation::current(), hooks(engine))
    {
        DesktopShell::I = &shell;
        AutostartControl::I = &shell;
        engine.setWindowEventHandler([this](int kind, qint64*) {
            const auto event = DesktopShell::windowEventFromHost(kind);
            return event && window.deliver(*event);
        });
    }
    ~DesktopServices() override { updater.reset(); }

    static DesktopShell::Hooks hooks(engine::Engine& engine)
    {
        DesktopShell::Hooks h;
        h.afterFrame = [e = QPointer<engine::Engine>(&engine)](std::function<void()> fn) {
            if (e)
                e->addPostFrameCallback(std::move(fn));
        };
        h.closeEmbeddedBrowsers = [] { return embedded_web::disposeLiveWebviews(); };
        h.showInfo = showInfo;
        return h;
    }

    // The desktop notifications' information pop-up (tray hint, update news).
    static void showInfo(QString text)
    {
        if (AppState::I)
            async::spawn(AppState::I->notifier().showInfo(std::move(text)), QStringLiteral("information pop-up"));
    }

    platform::WidgetWindowControl window;
    platform::QtTray tray;
    platform::RecordedTitleBar titleBar;
    platform::XdgStartupEntries entries;
    platform::QtProcessRunner processes;
    DesktopShell shell;
    std::unique_ptr<Updater> updater;
};

// A step of the start that may fail without stopping it.
QCoro::Task<> guarded(QString step, std::function<QCoro::Task<>()> body)
{
    try {
        co_await body();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("start: %1 failed: %2").arg(step, QString::fromUtf8(e.what()));
    } catch (...) {
        qWarning().noquote() << QStringLiteral("start: %1 failed: unknown error").arg(step);
    }
}

} // namespace

void startApplication(engine::Engine& engine)
{
    g_engine = &engine;
    assets::setRoot(engine.assetsDir());
    async::spawn(main(engine.arguments()), QStringLiteral("start"));
}

QCoro::Task<> main(QStringList arguments)
{
    if (!g_engine)
        co_return;
    QPointer<engine::Engine> engine = g_engine;

    auto* desktop = new DesktopServices(*engine);
    // Each step's name and body are named before it is awaited, the body as
    // the std::function guarded() takes: GCC 12 mis-destroys a temporary
    // (a lambda converted in the call too) inside a co_await expression.
    const QString windowStep = QStringLiteral("window");
    std::function<QCoro::Task<>()> window = [desktop]() -> QCoro::Task<> {
        desktop->shell.ensureInitialized();
        co_return;
    };
    co_await guarded(windowStep, std::move(window));
    const QString formatsStep = QStringLiteral("date formats");
    std::function<QCoro::Task<>()> formats = []() -> QCoro::Task<> {
        // Date patterns come from the system's ICU data; the fonts the formats
        // are shown in are part of the same preparation.
        theme::loadFonts();
        co_return;
    };
    co_await guarded(formatsStep, std::move(formats));
    const QString textsStep = QStringLiteral("texts");
    std::function<QCoro::Task<>()> texts = []() -> QCoro::Task<> {
        L10n::loadCatalog(assets::root());
        co_return;
    };
    co_await guarded(textsStep, std::move(texts));
    if (!engine)
        co_return;

    auto* services = new AppServices(engine);
    services->prefs = prefs_boot::openPreferences();
    services->settings = std::make_unique<AppSettings>(services->prefs);
    // The pop-ups channel to the program; keep-awake follows the settings
    // through it from here.
    auto* popups = new DesktopPopups(engine->hostMessenger(), engine->appMessenger(), engine);
    DesktopPopups::I = popups;
    (new KeepAwake(*popups, engine))->bind(*services->settings);

    const QString boundsStep = QStringLiteral("window bounds");
    std::function<QCoro::Task<>()> bounds = [desktop]() -> QCoro::Task<> {
        desktop->shell.restoreBounds();
        co_return;
    };
    co_await guarded(boundsStep, std::move(bounds));
    if (!engine)
        co_return;

    // Links and downloaded files open through the desktop.
    static platform::LinuxDesktopOpen desktopOpen;
    platform::DesktopOpen::install(&desktopOpen);

    services->tokens =
        std::make_unique<TokenStore>(services->prefs, std::make_shared<platform::KeychainSecretStore>());
    services->state = std::make_unique<AppState>(*services->settings, *services->tokens);
    AppState::I = services->state.get();
    services->state->notifier().setPopups(popups);
    // A tap on a notification brings the window up before the shell routes it.
    services->state->notifier().setShowWindow([shell = QPointer<DesktopShell>(&desktop->shell)] {
        if (shell)
            shell->show();
    });
    services->state->setEmbeddedSessionsClearer([] { return embedded_web::clearEmbeddedSessions(); });
    // The tray's badge follows the unread counters.
    QObject::connect(services->state.get(), &AppState::countsChanged, &desktop->shell, &DesktopShell::setUnreadCounts);

    // Avatars and photos of the kit come from the image cache.
    ui::setImageSource(&images::appImageSource());
    // With the session's origin and token: pictures of chat messages are
    // files of the service.
    images::appImages().setApi(&services->state->api());
    engine->installRootView(new TavioApp(*services->state));

    const bool autostart = arguments.contains(QStringLiteral("--autostart"));
    Updater::Config updaterConfig;
    updaterConfig.installation = Installation::current();
    updaterConfig.processes = &desktop->processes;
    updaterConfig.quit = [] {
        if (DesktopShell::I)
            async::spawn(DesktopShell::I->quit(), QStringLiteral("quit"));
    };
    updaterConfig.showInfo = &DesktopServices::showInfo;
    updaterConfig.store = popups;
    AppState& state = *services->state;
    desktop->updater = std::make_unique<Updater>(
        Updater::Session{*services->settings, state.api(), [&state] { return state.language(); }}, updaterConfig);
    Updater::I = desktop->updater.get();
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, desktop->updater.get(),
                     [updater = desktop->updater.get()](Qt::ApplicationState s) {
                         if (s == Qt::ApplicationActive)
                             updater->resumed();
                     });

    async::spawn(services->state->boot(), QStringLiteral("session boot"));
    // What the first screen does not show waits until it is on screen: the
    // tray, the close veto and the desktop entries, and the first update
    // check with its request. The first picture is often the splash; the
    // work then waits until the start has settled (the sign-in screen, or
    // the home shell with the user's record), at most kFirstPaintWaitMs
    // after that first picture.
    auto once = std::make_shared<bool>(false);
    auto deferred = [desktop = QPointer<DesktopServices>(desktop), state = QPointer<AppState>(&state), autostart,
                     once] {
        if (std::exchange(*once, true) || !desktop || !state)
            return;
        async::spawn(desktop->shell.init(state.data(), autostart), QStringLiteral("desktop shell"));
        desktop->updater->start();
        Updater::ensureStartMenuShortcut(desktop->entries, Installation::current());
        desktop->shell.syncInstalledVersion();
    };
    engine->afterFirstPaint([desktop = QPointer<DesktopServices>(desktop), state = QPointer<AppState>(&state),
                             deferred] {
        if (!desktop || !state)
            return;
        start_settled::whenSettled(*state, desktop, deferred);
        QTimer::singleShot(engine::Engine::kFirstPaintWaitMs, desktop, deferred);
    });
}

} // namespace tavio
