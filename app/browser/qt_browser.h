#pragma once
// The embedded browser on QtWebEngine: one profile for the program with its
// data folder, and browsers (a view with its page) in it. Pages may not
// start programs or read local files: unknown schemes are refused, local
// content cannot reach files or the network, and no page opens a window of
// its own (the request goes to whoever owns the browser).
#include "ui/media/embedded_browser.h"

#include <QPointer>
#include <QWebEnginePage>

class QWebEngineProfile;
class QWebEngineView;

namespace browser {

class QtBrowser;

class Page final : public QWebEnginePage {
    Q_OBJECT
public:
    Page(QWebEngineProfile* profile, QtBrowser* owner);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    QtBrowser* m_owner;
};

class QtBrowser final : public web::EmbeddedBrowser {
public:
    explicit QtBrowser(QWebEngineProfile* profile);
    ~QtBrowser() override;

    void setEvents(Events events) override { m_events = std::move(events); }
    QWidget* widget() override;
    void load(const QUrl& url) override;
    void stop() override;
    QUrl url() const override;
    bool isLoading() const override { return m_loading; }
    void runScript(const QString& script, std::function<void(QVariant, QString)> done) override;
    void addDocumentScript(const QString& script) override;
    void setBackground(const QColor& color) override;
    void clearCookies(std::function<void(bool, QString)> done) override;
    void clearCache(std::function<void(bool, QString)> done) override;
    void close(std::function<void()> done) override;

    const Events& events() const { return m_events; }

private:
    QWebEngineProfile* m_profile;
    QPointer<QWebEngineView> m_view;
    Page* m_page = nullptr;
    Events m_events;
    bool m_loading = false;
    int m_scripts = 0;
};

class QtBrowserEngine final : public web::BrowserEngine {
public:
    bool createEnvironment(const QString& dataFolder, QString* error) override;
    bool hasEnvironment() const override { return m_profile != nullptr; }
    web::EmbeddedBrowser* createBrowser() override;
    QString version() const override;

private:
    QWebEngineProfile* m_profile = nullptr;
};

} // namespace browser
