#include "ui/screens/pages/in_app_web_page.h"

#include "base/async.h"
#include "base/links.h"
#include "l10n/l10n.h"
#include "ui/media/embedded_web.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/completion.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/linear_progress.h"
#include "ui/widgets/section_page.h"

#include <QDebug>
#include <QHostAddress>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <stdexcept>

#ifndef TAVIO_BROWSER_DOWNLOAD_URL
#define TAVIO_BROWSER_DOWNLOAD_URL ""
#endif

namespace web_page {

bool allowedAddress(const QUrl& address)
{
    if (!address.isValid())
        return false;
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("about"))
        return address.path() == QLatin1String("blank");
    if (address.host().isEmpty())
        return false;
    if (scheme == QLatin1String("https"))
        return true;
    // Plain http only where it cannot be overheard: the loopback host, on
    // which the sample server and the tests run.
    if (scheme == QLatin1String("http")) {
        const QString host = address.host().toLower();
        return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
    }
    return false;
}

bool allowedFrameAddress(const QUrl& address)
{
    if (allowedAddress(address))
        return true;
    if (!address.isValid())
        return false;
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("about"))
        return address.path() == QLatin1String("srcdoc");
    // Made by the page's own script or markup: they carry its origin (blob)
    // or none at all (data), never the program's or the machine's.
    return scheme == QLatin1String("blob") || scheme == QLatin1String("data");
}

QString runtimeDownloadAddress() { return QStringLiteral(TAVIO_BROWSER_DOWNLOAD_URL); }

QCoro::Task<std::optional<QVariant>> openInAppPage(QWidget* context, QString title, QString url, Finish finish)
{
    ui::Navigator* nav = ui::Navigator::of(context);
    if (!nav) {
        qDebug().noquote() << "in-app page: no navigator to open it on";
        co_return std::nullopt;
    }
    // Built under the navigator, so that its texts are in the language in
    // force there.
    auto* page = new InAppWebPage(std::move(title), std::move(url), std::move(finish),
                                  runtimeDownloadAddress(), nav);
    const ui::Completion<QVariant> closed = nav->open(page);
    const QVariant result = co_await closed;
    if (!result.isValid())
        co_return std::nullopt;
    co_return result;
}

} // namespace web_page

// The page's browser as the list of open browsers holds it: closed once,
// by the page or by the quit, whichever comes first.
struct InAppWebPage::Held {
    web::EmbeddedBrowser* browser = nullptr;
    embedded_web::LiveId id = 0;
    bool closed = false;
    // The page still listens to the browser's events.
    bool subscribed = true;
    // Tells the page that its browser went (the quit closes it).
    std::function<void()> tellPage;
};

namespace {

// A coroutine of its own, with the held browser copied into its frame: the
// close function that calls it may be dropped from the list while it runs.
QCoro::Task<void> closeHeld(std::shared_ptr<InAppWebPage::Held> held)
{
    if (!held || held->closed)
        co_return;
    held->closed = true;
    held->subscribed = false;
    embedded_web::removeLiveWebview(held->id);
    web::EmbeddedBrowser* browser = std::exchange(held->browser, nullptr);
    if (!browser)
        co_return;
    // Out of the page at once: the page may be going, and the view is the
    // browser's to delete.
    if (QWidget* view = browser->widget()) {
        view->hide();
        view->setParent(nullptr);
    }
    if (auto told = std::exchange(held->tellPage, nullptr))
        told();
    ui::Completion<bool> gone;
    try {
        browser->stop();
        browser->close([gone] { gone.complete(true); });
    } catch (...) {
        gone.complete(false);
    }
    co_await gone;
}

} // namespace

InAppWebPage::InAppWebPage(QString title, QString url, web_page::Finish finish, QString runtimeDownload,
                           QWidget* parent)
    : ui::Page(parent)
    , m_title(std::move(title))
    , m_url(std::move(url))
    , m_finish(std::move(finish))
    , m_runtimeDownload(std::move(runtimeDownload))
{
    buildUi();
    redraw();
}

InAppWebPage::~InAppWebPage() { disposeBrowser(); }

web::EmbeddedBrowser* InAppWebPage::browser() const { return m_held && !m_held->closed ? m_held->browser : nullptr; }

void InAppWebPage::buildUi()
{
    setObjectName(QStringLiteral("inAppWebPage"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ThemeX::cc().pageBg);
    setPalette(pal);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new AppBar(m_title, this);
    m_bar->setBackVisible(true);
    col->addWidget(m_bar);
    m_progress = new LinearProgress(this);
    m_progress->setObjectName(QStringLiteral("pageProgress"));
    col->addWidget(m_progress);
    auto* bodyHost = new QWidget(this);
    m_body = new QStackedLayout(bodyHost);
    col->addWidget(bodyHost, 1);
    m_blank = new QWidget();
    m_blank->setObjectName(QStringLiteral("webPageBlank"));
    m_body->addWidget(m_blank);
}

void InAppWebPage::showEvent(QShowEvent* event)
{
    ui::Page::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // After the first frame: the page shows its bar before the browser's
    // library and environment are made.
    async::spawnLater(this, [this] { return open(); }, QStringLiteral("in-app page"));
}

QWidget* InAppWebPage::bodyView() const { return m_body->currentWidget(); }

void InAppWebPage::redraw()
{
    const L10nContext texts(this);
    m_progress->setActive(m_loading && !m_error && !m_missing);
    if (m_error) {
        common::retire(m_errorView);
        QPointer<InAppWebPage> self(this);
        m_errorView = new EmptyState(loadFailedIcon(), texts.t(QStringLiteral("load_failed")),
                                     common::errorText(this, m_error), EmptyState::retryButton(this, [self] {
                                         if (self)
                                             async::spawn(self->open(), QStringLiteral("in-app page"));
                                     }));
        m_errorView->setObjectName(QStringLiteral("webPageError"));
        m_body->addWidget(m_errorView);
        m_body->setCurrentWidget(m_errorView);
        return;
    }
    if (m_missing) {
        if (!m_missingView) {
            QPushButton* download = nullptr;
            if (!m_runtimeDownload.isEmpty()) {
                download = new QPushButton(texts.t(QStringLiteral("webview_download")));
                download->setObjectName(QStringLiteral("webviewDownload"));
                theme::setKind(download, "tonal");
                const QString address = m_runtimeDownload;
                connect(download, &QPushButton::clicked, this,
                        [address] { async::spawn(links::openExternal(address).then([](bool) {}), QStringLiteral("browser download")); });
            }
            m_missingView = new EmptyState(QStringLiteral("web_asset_off"), m_title, texts.t(QStringLiteral("webview_missing")),
                                           download);
            m_missingView->setObjectName(QStringLiteral("webviewMissing"));
            m_body->addWidget(m_missingView);
        }
        m_body->setCurrentWidget(m_missingView);
        return;
    }
    web::EmbeddedBrowser* b = browser();
    QWidget* view = b ? b->widget() : nullptr;
    if (!view) {
        m_body->setCurrentWidget(m_blank);
        return;
    }
    if (m_body->indexOf(view) < 0)
        m_body->addWidget(view);
    m_body->setCurrentWidget(view);
}

QCoro::Task<> InAppWebPage::open()
{
    if (!shown())
        co_return;
    QPointer<InAppWebPage> self(this);
    const QColor background = ThemeX::cc().pageBg;
    m_loading = true;
    m_error = nullptr;
    redraw();
    try {
        co_await setUp(background);
    } catch (...) {
        if (self && shown()) {
            m_error = std::current_exception();
            m_loading = false;
            redraw();
        }
    }
}

QCoro::Task<> InAppWebPage::setUp(QColor background)
{
    QPointer<InAppWebPage> self(this);
    co_await embedded_web::ensureWebViewEnvironment();
    if (!self)
        co_return;
    web::BrowserEngine* engine = embedded_web::engine();
    if (!engine) {
        if (shown()) {
            m_missing = true;
            m_loading = false;
            redraw();
        }
        co_return;
    }
    const QUrl address(m_url, QUrl::StrictMode);
    if (!web_page::allowedAddress(address))
        throw std::runtime_error("the page's address is not one the program opens");
    if (!engine->hasEnvironment())
        throw std::runtime_error("the embedded browser's environment could not be made");
    web::EmbeddedBrowser* created = engine->createBrowser();
    if (!created)
        throw std::runtime_error("the embedded browser could not be made");
    disposeBrowser();
    auto held = std::make_shared<Held>();
    held->browser = created;
    held->id = embedded_web::addLiveWebview([held] { return closeHeld(held); });
    held->tellPage = [self] {
        if (self)
            self->redraw();
    };
    m_held = held;
    try {
        created->setBackground(background);
        subscribe(held);
        created->load(address);
    } catch (...) {
        disposeBrowser();
        throw;
    }
    if (!shown()) {
        disposeBrowser();
        co_return;
    }
    redraw();
}

void InAppWebPage::subscribe(const std::shared_ptr<Held>& held)
{
    QPointer<InAppWebPage> self(this);
    // Each handler checks that the page still listens: the browser may
    // report a last event between the page's end and its own.
    const auto listening = [self, weak = std::weak_ptr<Held>(held)] {
        const auto h = weak.lock();
        return self && h && h->subscribed;
    };
    web::EmbeddedBrowser::Events events;
    events.urlChanged = [this, listening, weak = std::weak_ptr<Held>(held)](const QUrl& address) {
        if (!listening() || !finishes(address))
            return;
        if (const auto h = weak.lock(); h && h->browser) {
            try {
                h->browser->stop();
            } catch (...) {
                // A page that cannot be stopped is closed with the page anyway.
            }
        }
    };
    events.loadingChanged = [this, listening](bool loading) {
        if (!loading && listening() && shown() && m_loading) {
            m_loading = false;
            redraw();
        }
    };
    events.allowNavigation = [this, listening](const web::NavigationRequest& request) {
        // The finish test watches the page's own address; a frame inside it
        // (a provider's card form) neither ends the page nor is held to the
        // page's own rule.
        if (!request.mainFrame)
            return web_page::allowedFrameAddress(request.url);
        if (!web_page::allowedAddress(request.url))
            return false;
        // Decided before the request leaves: an address that ends the page
        // is never loaded in it.
        if (listening() && finishes(request.url))
            return false;
        return true;
    };
    events.newWindowRequested = [listening](const web::NavigationRequest& request) {
        if (!listening() || !request.userInitiated)
            return;
        async::spawn(links::openExternal(request.url.toString()).then([](bool) {}), QStringLiteral("open link"));
    };
    held->browser->setEvents(std::move(events));
}

bool InAppWebPage::finishes(const QUrl& address)
{
    if (!m_finish || !address.isValid() || m_finished)
        return m_finished;
    std::optional<QVariant> value = m_finish(address);
    if (!value)
        return false;
    m_finished = true;
    if (shown())
        finish(*value);
    return true;
}

void InAppWebPage::disposeBrowser()
{
    if (!m_held)
        return;
    std::shared_ptr<Held> held = std::exchange(m_held, nullptr);
    held->subscribed = false;
    held->tellPage = nullptr; // the page itself closes it
    async::spawn(closeHeld(std::move(held)), QStringLiteral("close in-app page"));
}
