/*
 * Records what a test's code asks of the browser in public fields and answers through the stored
 * event callbacks. The engine hands out browsers only after its environment was created, and lists
 * each in `open` until the browser's destructor takes it out. A load reports its start before the
 * call returns; its end comes from a queued event or from the test.
 */
#include "fake_browser.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

namespace test {

FakeBrowser::FakeBrowser(FakeBrowserEngine* engine) : m_engine(engine) {}

FakeBrowser::~FakeBrowser()
{
    *m_alive = false;
    auto& open = m_engine->open;
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

void FakeBrowser::load(const QUrl& url)
{
    loads << url.toString();
    m_url = url;
    m_loading = true;
    if (m_events.urlChanged)
        m_events.urlChanged(url);
    if (m_events.loadingChanged)
        m_events.loadingChanged(true);
    if (finishLoadsAtOnce)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive = m_alive] {
                if (*alive) // closed meanwhile
                    finishLoad();
            },
            Qt::QueuedConnection);
}

void FakeBrowser::finishLoad()
{
    // Reports nothing after stop() or a second time. With two loads back to back, the first queued
    // call ends the loading state and the second returns here.
    if (!m_loading)
        return;
    m_loading = false;
    if (m_events.loadingChanged)
        m_events.loadingChanged(false);
}

bool FakeBrowser::navigate(const QUrl& url, bool userInitiated)
{
    if (m_events.allowNavigation && !m_events.allowNavigation(web::NavigationRequest{url, true, userInitiated}))
        return false;
    load(url);
    return true;
}

bool FakeBrowser::navigateFrame(const QUrl& url)
{
    if (m_events.allowNavigation && !m_events.allowNavigation(web::NavigationRequest{url, false, false}))
        return false;
    frameLoads << url.toString();
    return true;
}

void FakeBrowser::requestWindow(const QUrl& url, bool userInitiated)
{
    if (m_events.newWindowRequested)
        m_events.newWindowRequested(web::NavigationRequest{url, true, userInitiated});
}

void FakeBrowser::runScript(const QString& script, std::function<void(QVariant, QString)> done)
{
    scripts << script;
    done(QVariant(), scriptError);
}

void FakeBrowser::clearCookies(std::function<void(bool, QString)> done)
{
    ++cookiesCleared;
    done(true, QString());
}

void FakeBrowser::clearCache(std::function<void(bool, QString)> done)
{
    ++cacheCleared;
    done(true, QString());
}

void FakeBrowser::close(std::function<void()> done)
{
    ++m_engine->closed;
    // The count above needs m_engine, so it comes first. The callback is a parameter and survives
    // the deletion, but it must not use this browser.
    delete this;
    if (done)
        done();
}

bool FakeBrowserEngine::createEnvironment(const QString& folder, QString* error)
{
    ++environmentsCreated;
    dataFolder = folder;
    dataFolderExistedAtCreation = QDir(folder).exists();
    if (failEnvironment) {
        if (error)
            *error = QStringLiteral("no runtime");
        return false;
    }
    m_created = true;
    return true;
}

web::EmbeddedBrowser* FakeBrowserEngine::createBrowser()
{
    if (!m_created)
        return nullptr;
    auto* b = new FakeBrowser(this);
    b->finishLoadsAtOnce = loadsFinish;
    open.push_back(b);
    ++browsersCreated;
    return b;
}

} // namespace test
