#pragma once
// A session over in-memory preferences and the desktop shell over fake
// window, tray, title bar and start-up entries, on a virtual clock.
#include "core/app_settings.h"
#include "desktop/desktop_shell.h"
#include "core/prefs_store.h"
#include "core/token_store.h"
#include "l10n/l10n.h"
#include "platform/fake_clock.h"
#include "platform/fake_secret_store.h"
#include "platform/fake_startup_entries.h"
#include "platform/fake_title_bar.h"
#include "platform/fake_tray.h"
#include "platform/fake_window_control.h"
#include "state/app_state.h"
#include "test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

// Readable texts in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral("; ")).toStdString() << ']'; }

namespace desktop_test {

inline void loadTexts()
{
    static const bool loaded = L10n::loadCatalogFile(QStringLiteral(TAVIO_SOURCE_DIR "/assets/i18n/app.json"));
    ASSERT_TRUE(loaded);
}

// The session object over a given preferences store.
struct Session {
    explicit Session(std::shared_ptr<PrefsStore> store = PrefsStore::inMemory(),
                     QString origin = QStringLiteral("http://127.0.0.1:9"))
        : prefs(std::move(store)), settings(prefs), tokens(prefs, secrets), state(settings, tokens, std::move(origin))
    {
    }
    std::shared_ptr<PrefsStore> prefs;
    std::shared_ptr<platform::FakeSecretStore> secrets = std::make_shared<platform::FakeSecretStore>();
    AppSettings settings;
    TokenStore tokens;
    AppState state;
};

struct Shell {
    // The clock comes first: the shell's timers take the clock in effect.
    platform::ScopedFakeClock clock;
    QTemporaryDir dir;
    platform::FakeWindowControl window;
    platform::FakeTray tray;
    platform::FakeTitleBar titleBar;
    platform::FakeStartupEntries entries{QDir(dir.path()).filePath(QStringLiteral("applications"))};
    std::unique_ptr<Session> session;
    std::vector<std::function<void()>> frameWork; // run by frame()
    QStringList infos;                            // information pop-ups shown
    std::vector<int> exits;                       // forced ends of the process
    platform::Status browsersClosed;              // what closing the browsers answers
    int browserCloses = 0;
    std::unique_ptr<DesktopShell> shell;

    explicit Shell(std::shared_ptr<PrefsStore> prefs = PrefsStore::inMemory(), bool storePackage = false)
    {
        loadTexts();
        session = std::make_unique<Session>(std::move(prefs));
        Installation installation;
        installation.programPath = QDir(dir.path()).filePath(QStringLiteral("opt/tavio app/tavio"));
        installation.dataFolder = QDir(dir.path()).filePath(QStringLiteral("data"));
        installation.storePackage = storePackage;
        DesktopShell::Hooks hooks;
        hooks.afterFrame = [this](std::function<void()> fn) { frameWork.push_back(std::move(fn)); };
        hooks.showInfo = [this](QString text) { infos << text; };
        hooks.closeEmbeddedBrowsers = [this]() -> QCoro::Task<> {
            ++browserCloses;
            if (!browsersClosed)
                throw std::runtime_error(browsersClosed.error().toStdString());
            co_return;
        };
        hooks.exitProcess = [this](int code) { exits.push_back(code); };
        shell = std::make_unique<DesktopShell>(DesktopShell::Services{window, tray, titleBar, entries},
                                               installation, hooks);
    }

    AppState& state() { return session->state; }
    AppSettings& settings() { return session->settings; }
    QString dataFolder() const { return QDir(dir.path()).filePath(QStringLiteral("data")); }

    void init(bool autostart = false) { test::await(shell->init(&session->state, autostart)); }
    void quit() { test::await(shell->quit()); }
    // The frame being built is drawn: work waiting for it runs.
    void frame()
    {
        auto work = std::exchange(frameWork, {});
        for (auto& fn : work)
            fn();
    }
};

} // namespace desktop_test
