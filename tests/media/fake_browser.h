#pragma once
// A scriptable stand-in for the embedded browser, for tests of screens that
// open web pages and of the browser environment: it records what was asked
// of it and lets a test finish loads, answer scripts and fail closes.
#include "ui/media/embedded_browser.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

namespace test {

class FakeBrowserEngine;

class FakeBrowser final : public web::EmbeddedBrowser {
public:
    explicit FakeBrowser(FakeBrowserEngine* engine);
    ~FakeBrowser() override;

    void setEvents(Events events) override { m_events = std::move(events); }
    QWidget* widget() override { return m_widget.get(); }
    void load(const QUrl& url) override;
    void stop() override
    {
        ++stops;
        m_loading = false;
    }
    QUrl url() const override { return m_url; }
    bool isLoading() const override { return m_loading; }
    void runScript(const QString& script, std::function<void(QVariant, QString)> done) override;
    void addDocumentScript(const QString& script) override { documentScripts << script; }
    void setBackground(const QColor& color) override { background = color; }
    void clearCookies(std::function<void(bool, QString)> done) override;
    void clearCache(std::function<void(bool, QString)> done) override;
    void close(std::function<void()> done) override;

    // Ends the current load (the page loaded, or the engine gave up on it).
    void finishLoad();
    // The page goes to an address as a link would take it: the owner may
    // refuse it; otherwise the address changes and a load starts. Whether
    // the navigation went ahead.
    bool navigate(const QUrl& url, bool userInitiated = false);
    // A frame inside the page goes to an address: the owner may refuse it;
    // the page's own address stays. Whether the navigation went ahead.
    bool navigateFrame(const QUrl& url);
    // The page asks for a new window (window.open, a link with target "_blank").
    void requestWindow(const QUrl& url, bool userInitiated);
    int stops = 0;
    const Events& events() const { return m_events; }

    QStringList loads;
    QStringList frameLoads; // what frames inside the page went to
    QStringList scripts;
    QStringList documentScripts;
    QColor background;
    int cookiesCleared = 0;
    int cacheCleared = 0;
    bool finishLoadsAtOnce = true;
    QString scriptError;

private:
    FakeBrowserEngine* m_engine;
    Events m_events;
    QUrl m_url;
    bool m_loading = false;
    std::unique_ptr<QWidget> m_widget = std::make_unique<QWidget>();
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class FakeBrowserEngine final : public web::BrowserEngine {
public:
    bool createEnvironment(const QString& dataFolder, QString* error) override;
    bool hasEnvironment() const override { return m_created; }
    web::EmbeddedBrowser* createBrowser() override;
    QString version() const override { return QStringLiteral("fake"); }

    int environmentsCreated = 0;
    QString dataFolder;
    bool dataFolderExistedAtCreation = false;
    bool failEnvironment = false;
    // New browsers finish their loads on their own unless this is false.
    bool loadsFinish = true;
    std::vector<FakeBrowser*> open;
    int browsersCreated = 0;
    int closed = 0;

private:
    bool m_created = false;
};

} // namespace test
