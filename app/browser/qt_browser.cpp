#include "qt_browser.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <qtwebenginecoreversion.h>

namespace browser {
namespace {

// Read once, by the engine's first profile.
constexpr char kAccessibilitySwitch[] = "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";

} // namespace

Page::Page(QWebEngineProfile* profile, QtBrowser* owner) : QWebEnginePage(profile), m_owner(owner) {}

bool Page::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    const auto& allow = m_owner->events().allowNavigation;
    if (!allow)
        return true;
    return allow(web::NavigationRequest{url, isMainFrame, type == NavigationTypeLinkClicked});
}

// ---------------------------------------------------------------------------

QtBrowser::QtBrowser(QWebEngineProfile* profile) : m_profile(profile)
{
    m_view = new QWebEngineView();
    m_page = new Page(profile, this);
    // A child of its view, so that it goes with it: the view never deletes
    // a page it was given, and a page left alive keeps its renderer.
    m_page->setParent(m_view);
    m_view->setPage(m_page);
    QWebEngineSettings* s = m_page->settings();
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    QObject::connect(m_page, &QWebEnginePage::urlChanged, m_view, [this](const QUrl& u) {
        if (m_events.urlChanged)
            m_events.urlChanged(u);
    });
    QObject::connect(m_page, &QWebEnginePage::loadStarted, m_view, [this] {
        m_loading = true;
        if (m_events.loadingChanged)
            m_events.loadingChanged(true);
    });
    // Finished counts as finished whatever "ok" says: the engine reports some
    // pages that did load as failed.
    QObject::connect(m_page, &QWebEnginePage::loadFinished, m_view, [this](bool) {
        m_loading = false;
        if (m_events.loadingChanged)
            m_events.loadingChanged(false);
    });
    QObject::connect(m_page, &QWebEnginePage::newWindowRequested, m_view, [this](QWebEngineNewWindowRequest& request) {
        // Never opened here: the owner decides (and may open it outside).
        if (m_events.newWindowRequested)
            m_events.newWindowRequested(web::NavigationRequest{request.requestedUrl(), true, request.isUserInitiated()});
    });
}

QtBrowser::~QtBrowser()
{
    if (m_view)
        delete m_view.data(); // the page goes with its view
}

QWidget* QtBrowser::widget() { return m_view; }

void QtBrowser::load(const QUrl& url) { m_page->load(url); }

void QtBrowser::stop() { m_page->triggerAction(QWebEnginePage::Stop); }

QUrl QtBrowser::url() const { return m_page->url(); }

void QtBrowser::runScript(const QString& script, std::function<void(QVariant, QString)> done)
{
    m_page->runJavaScript(script, QWebEngineScript::MainWorld,
                          [done = std::move(done)](const QVariant& result) { done(result, QString()); });
}

void QtBrowser::addDocumentScript(const QString& script)
{
    QWebEngineScript s;
    s.setName(QStringLiteral("tavio-%1").arg(++m_scripts));
    s.setSourceCode(script);
    s.setInjectionPoint(QWebEngineScript::DocumentCreation);
    s.setWorldId(QWebEngineScript::MainWorld);
    s.setRunsOnSubFrames(false);
    m_page->scripts().insert(s);
}

void QtBrowser::setBackground(const QColor& color) { m_page->setBackgroundColor(color); }

void QtBrowser::clearCookies(std::function<void(bool, QString)> done)
{
    m_profile->cookieStore()->deleteAllCookies();
    done(true, QString());
}

void QtBrowser::clearCache(std::function<void(bool, QString)> done)
{
    m_profile->clearHttpCache();
    done(true, QString());
}

void QtBrowser::close(std::function<void()> done)
{
    // Deleted on a later turn: the caller may be inside one of our callbacks.
    QTimer::singleShot(0, QCoreApplication::instance(), [this, done = std::move(done)] {
        delete this;
        if (done)
            done();
    });
}

// ---------------------------------------------------------------------------

bool QtBrowserEngine::createEnvironment(const QString& dataFolder, QString* error)
{
    if (m_profile)
        return true;
    if (!QDir().mkpath(dataFolder)) {
        if (error)
            *error = QStringLiteral("cannot create ") + dataFolder;
        return false;
    }
    // On Linux the engine leaves its pages out of the accessibility tree
    // unless this is set before its first profile is made: a screen reader
    // finds every page an empty document. Once set, the engine builds a page's
    // tree only while Qt's accessibility is active (a screen reader or other
    // assistive tool is listening) and drops it when that ends, so a run
    // without one spends nothing on it. A value the user set stays.
    if (!qEnvironmentVariableIsSet(kAccessibilitySwitch))
        qputenv(kAccessibilitySwitch, "1");
    // A named profile keeps cookies and storage on disk, in our folder.
    m_profile = new QWebEngineProfile(QStringLiteral("tavio"), QCoreApplication::instance());
    m_profile->setPersistentStoragePath(dataFolder);
    m_profile->setCachePath(dataFolder + QStringLiteral("/cache"));
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    return true;
}

web::EmbeddedBrowser* QtBrowserEngine::createBrowser()
{
    if (!m_profile)
        return nullptr;
    return new QtBrowser(m_profile);
}

QString QtBrowserEngine::version() const { return QStringLiteral(QTWEBENGINECORE_VERSION_STR); }

} // namespace browser

extern "C" __attribute__((visibility("default"))) web::BrowserEngine* tavio_browser_engine(int abi)
{
    if (abi != web::kBrowserAbi)
        return nullptr;
    static browser::QtBrowserEngine engine;
    return &engine;
}
