#include "main.h"

#include "app.h"
#include "core/app_settings.h"
#include "core/assets.h"
#include "core/async.h"
#include "core/prefs_boot.h"
#include "core/token_store.h"
#include "desktop_open_linux.h"
#include "engine/engine.h"
#include "l10n/l10n.h"
#include "keychain_secret_store.h"
#include "state/app_state.h"
#include "ui/theme.h"

#include <QDebug>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>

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

    co_await guarded(QStringLiteral("window"), []() -> QCoro::Task<> {
        // The desktop shell makes the window-control service ready here.
        co_return;
    });
    co_await guarded(QStringLiteral("date formats"), []() -> QCoro::Task<> {
        // Date patterns come from the system's ICU data; the fonts the formats
        // are shown in are part of the same preparation.
        theme::loadFonts();
        co_return;
    });
    co_await guarded(QStringLiteral("texts"), []() -> QCoro::Task<> {
        L10n::loadCatalog(assets::root());
        co_return;
    });
    if (!engine)
        co_return;

    auto* services = new AppServices(engine);
    services->prefs = prefs_boot::openPreferences();
    services->settings = std::make_unique<AppSettings>(services->prefs);
    // Keep-awake follows the settings from here (pop-ups channel client).

    co_await guarded(QStringLiteral("window bounds"), []() -> QCoro::Task<> {
        // The desktop shell restores the saved window bounds here.
        co_return;
    });
    if (!engine)
        co_return;

    // Links and downloaded files open through the desktop.
    static platform::LinuxDesktopOpen desktopOpen;
    platform::DesktopOpen::install(&desktopOpen);

    services->tokens =
        std::make_unique<TokenStore>(services->prefs, std::make_shared<platform::KeychainSecretStore>());
    services->state = std::make_unique<AppState>(*services->settings, *services->tokens);
    AppState::I = services->state.get();

    engine->installRootView(new TavioApp(*services->state));

    const bool autostart = arguments.contains(QStringLiteral("--autostart"));
    Q_UNUSED(autostart); // handed to the desktop shell's init with the tray
    async::spawn(services->state->boot(), QStringLiteral("session boot"));
    // The self-updater's start, the Start-menu shortcut and the installed
    // version follow here, none awaited.
}

} // namespace tavio
