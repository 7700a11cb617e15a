#pragma once
// The embedded browser as the application sees it. The web engine itself
// (QtWebEngine) lives in its own library, data/browser.so, loaded on the
// first use of a page: merely linking it costs every start ~30 ms and ~30 MB.
// Only plain C++ interfaces with Qt value types cross into that library (no
// QObject signals), so either side can be built on its own.
#include <QColor>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWidget;

namespace web {

// What a page does with a navigation or a window it asks for.
struct NavigationRequest {
    QUrl url;
    bool mainFrame = true;
    bool userInitiated = false;
};

class EmbeddedBrowser {
public:
    struct Events {
        std::function<void(const QUrl&)> urlChanged;
        // true when loading starts, false when it ends (whether or not it
        // reported success: the engine reports some finished loads as failed).
        std::function<void(bool loading)> loadingChanged;
        // Whether a navigation may go ahead; unset allows everything the
        // engine's own policy allows.
        std::function<bool(const NavigationRequest&)> allowNavigation;
        // A page asks for a new window; the browser never opens one itself.
        std::function<void(const NavigationRequest&)> newWindowRequested;
    };

    virtual ~EmbeddedBrowser() = default;

    virtual void setEvents(Events events) = 0;
    // The view to put in a layout (it stays hidden for a browser that only works).
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void stop() = 0;
    virtual QUrl url() const = 0;
    virtual bool isLoading() const = 0;
    // Runs a script in the page; done gets its result, or an error text.
    virtual void runScript(const QString& script, std::function<void(QVariant result, QString error)> done) = 0;
    // A script run in every document as it is created, before the page's own.
    virtual void addDocumentScript(const QString& script) = 0;
    virtual void setBackground(const QColor& color) = 0;
    // Cookies and the cache of the shared environment; done(true) once asked.
    virtual void clearCookies(std::function<void(bool ok, QString error)> done) = 0;
    virtual void clearCache(std::function<void(bool ok, QString error)> done) = 0;
    // Closes the browser; done runs when it is gone. The object is deleted
    // by the close and must not be used afterwards.
    virtual void close(std::function<void()> done) = 0;
};

// The shared environment: one profile whose cookies and storage live in a
// data folder of the program's own.
class BrowserEngine {
public:
    virtual ~BrowserEngine() = default;
    // Creates the environment once; false (with the reason) when it cannot.
    virtual bool createEnvironment(const QString& dataFolder, QString* error) = 0;
    virtual bool hasEnvironment() const = 0;
    // A new browser in the environment (which must exist), owned by the caller
    // until it is closed.
    virtual EmbeddedBrowser* createBrowser() = 0;
    virtual QString version() const = 0;
};

// The version of the plain interfaces above; browser.so refuses another.
inline constexpr int kBrowserAbi = 1;

} // namespace web

// The one symbol browser.so exports.
extern "C" {
using TavioBrowserEngineFn = web::BrowserEngine* (*)(int abi);
}
