#include "ui/media/embedded_web.h"

#include "core/api.h"
#include "base/assets.h"
#include "platform/clock.h"
#include "ui/widgets/completion.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QLibrary>
#include <QOpenGLContext>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSurfaceFormat>

#include <memory>
#include <stdexcept>

// Exported by Qt GUI; the private header that declares it is not installed.
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace embedded_web {
namespace {

struct State {
    bool started = false;
    web::BrowserEngine* testEngine = nullptr;
    web::BrowserEngine* loaded = nullptr;
    bool loadTried = false;
    QString libraryPath;
    QLibrary* library = nullptr; // kept loaded for the rest of the run
    std::vector<std::pair<LiveId, CloseFn>> live;
    LiveId next = 0;
};

State& st()
{
    static State s;
    return s;
}

void logLine(const QString& line) { qDebug().noquote() << line; }

QString userDataRoot()
{
    // The user's own application data (the roaming folder on other systems).
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tavio");
}

QString defaultLibraryPath()
{
    // app_assets sits in the data folder beside app.so and browser.so.
    return QFileInfo(assets::root()).absolutePath() + QStringLiteral("/browser.so");
}

// The web engine draws through an OpenGL context shared with the program's
// windows; without one its first view crashes. Qt makes that context at start
// when Qt::AA_ShareOpenGLContexts is set, but that loads the GL driver (tens
// of milliseconds and megabytes, a software renderer on machines without a
// GPU) into every start, for pages most runs never open. So it is made here,
// just before the engine's library is loaded, as Qt would have made it; it
// lives for the rest of the run, as the engine may use it until the end. The
// attribute itself stays unset: Qt warns when it is set after the start, and
// the engine looks for the context, not the attribute.
void createSharedGraphicsContext()
{
    if (!QOpenGLContext::globalShareContext()) {
        auto* context = new QOpenGLContext();
        context->setFormat(QSurfaceFormat::defaultFormat());
        if (!context->create())
            logLine(QStringLiteral("embedded browser: no shared OpenGL context"));
        qt_gl_set_global_share_context(context);
    }
}

// A call of the browser that reports its end through done.
using BrowserCall = std::function<void(std::function<void(bool, QString)>)>;

// Turns a callback of the browser into something to await.
QCoro::Task<void> await(BrowserCall call)
{
    ui::Completion<std::pair<bool, QString>> done;
    call([done](bool ok, QString error) { done.complete({ok, std::move(error)}); });
    const auto [ok, error] = co_await done;
    if (!ok)
        throw std::runtime_error(error.toStdString());
}

// A browser held by the live set: its close function removes itself and
// disposes the browser once, ignoring failures.
struct Held {
    web::EmbeddedBrowser* browser = nullptr;
    LiveId id = 0;
    bool closed = false;
};

CloseFn closerOf(std::shared_ptr<Held> held)
{
    return [held]() -> QCoro::Task<void> {
        if (held->closed)
            co_return;
        held->closed = true;
        removeLiveWebview(held->id);
        ui::Completion<bool> gone;
        try {
            held->browser->close([gone] { gone.complete(true); });
        } catch (...) {
            gone.complete(false);
        }
        co_await gone;
    };
}

} // namespace

QString webViewDataDir() { return userDataRoot() + QStringLiteral("/webview"); }
QString wipeMarker() { return userDataRoot() + QStringLiteral("/webview.wipe"); }

QString clearingPage() { return Api::serviceOrigin() + QStringLiteral("/app/?embed=1"); }

void setEngineForTesting(web::BrowserEngine* engine) { st().testEngine = engine; }
void setLibraryPath(const QString& path) { st().libraryPath = path; }

web::BrowserEngine* engine()
{
    State& s = st();
    if (s.testEngine)
        return s.testEngine;
    if (s.loadTried)
        return s.loaded;
    s.loadTried = true;
    createSharedGraphicsContext();
    // Kept loaded for the rest of the run: browsers made by it may live until the quit.
    auto* lib = new QLibrary(s.libraryPath.isEmpty() ? defaultLibraryPath() : s.libraryPath);
    s.library = lib;
    auto fn = reinterpret_cast<TavioBrowserEngineFn>(lib->resolve("tavio_browser_engine"));
    if (!fn) {
        logLine(QStringLiteral("embedded browser not available: ") + lib->errorString());
        return nullptr;
    }
    s.loaded = fn(web::kBrowserAbi);
    if (!s.loaded)
        logLine(QStringLiteral("embedded browser not available: interface version refused"));
    return s.loaded;
}

bool environmentStarted() { return st().started; }

QCoro::Task<void> ensureWebViewEnvironment()
{
    State& s = st();
    if (s.started)
        co_return;
    s.started = true;
    // A clearing that failed in an earlier run asked for a clean start.
    if (QFile::exists(wipeMarker())) {
        QDir data(webViewDataDir());
        if (data.exists())
            data.removeRecursively();
        QFile::remove(wipeMarker());
    }
    web::BrowserEngine* e = engine();
    if (!e)
        co_return;
    QString error;
    QDir().mkpath(webViewDataDir());
    if (!e->hasEnvironment() && !e->createEnvironment(webViewDataDir(), &error))
        logLine(QStringLiteral("embedded browser environment: ") + error);
}

QCoro::Task<void> clearEmbeddedSessions()
{
    try {
        if (!st().started) {
            // No browser ran in this run: the folder can simply go.
            QDir data(webViewDataDir());
            if (data.exists())
                data.removeRecursively();
            co_return;
        }
        bool cleared = false;
        web::BrowserEngine* e = engine();
        web::EmbeddedBrowser* browser = e && e->hasEnvironment() ? e->createBrowser() : nullptr;
        if (!browser) {
            logLine(QStringLiteral("clear embedded storage: no embedded browser"));
        } else {
            auto held = std::make_shared<Held>();
            held->browser = browser;
            const CloseFn close = closerOf(held);
            held->id = addLiveWebview(close);
            const BrowserCall clearCookies = [browser](std::function<void(bool, QString)> done) {
                browser->clearCookies(std::move(done));
            };
            const BrowserCall clearCache = [browser](std::function<void(bool, QString)> done) {
                browser->clearCache(std::move(done));
            };
            try {
                co_await await(clearCookies);
            } catch (...) {
            }
            try {
                co_await await(clearCache);
            } catch (...) {
            }
            try {
                // Armed before the load: the page may finish at once.
                ui::Completion<bool> loaded;
                web::EmbeddedBrowser::Events events;
                events.loadingChanged = [loaded](bool loading) {
                    if (!loading)
                        loaded.complete(true);
                };
                browser->setEvents(events);
                platform::SingleTimer limit;
                limit.start(kClearLoadLimitMs, [loaded] { loaded.complete(false); });
                browser->load(QUrl(clearingPage()));
                if (!co_await loaded)
                    throw std::runtime_error("the page did not load within 8 seconds");
                limit.stop();
                if (held->closed)
                    throw std::runtime_error("the browser was closed");
                ui::Completion<QString> ran;
                browser->runScript(QString::fromLatin1(kClearStorageScript),
                                   [ran](QVariant, QString error) { ran.complete(error); });
                const QString error = co_await ran;
                if (!error.isEmpty())
                    throw std::runtime_error(error.toStdString());
                cleared = true;
            } catch (const std::exception& ex) {
                logLine(QStringLiteral("clear embedded storage: ") + QString::fromUtf8(ex.what()));
            }
            co_await close();
        }
        if (!cleared) {
            // The next run deletes the whole folder before it creates the environment.
            QDir().mkpath(QFileInfo(wipeMarker()).absolutePath());
            QSaveFile marker(wipeMarker());
            if (marker.open(QIODevice::WriteOnly) && marker.write("1") == 1)
                marker.commit();
        }
    } catch (const std::exception& ex) {
        logLine(QStringLiteral("clear embedded sessions: ") + QString::fromUtf8(ex.what()));
    } catch (...) {
        logLine(QStringLiteral("clear embedded sessions: unknown error"));
    }
}

QCoro::Task<void> disposeLiveWebviews()
{
    const auto all = st().live; // a copy: close functions remove themselves
    for (const auto& [id, close] : all) {
        try {
            co_await close();
        } catch (...) {
            // One that fails to close does not keep the others open.
        }
    }
    st().live.clear();
}

LiveId addLiveWebview(CloseFn close)
{
    const LiveId id = ++st().next;
    st().live.emplace_back(id, std::move(close));
    return id;
}

void removeLiveWebview(LiveId id)
{
    auto& live = st().live;
    live.erase(std::remove_if(live.begin(), live.end(), [id](const auto& e) { return e.first == id; }), live.end());
}

int liveWebviewCount() { return int(st().live.size()); }

void resetForTesting()
{
    State& s = st();
    s.started = false;
    s.live.clear();
    // The library is looked for again (it stays loaded: deleting the
    // QLibrary object does not unload it).
    s.loadTried = false;
    s.loaded = nullptr;
    delete s.library;
    s.library = nullptr;
}

} // namespace embedded_web
