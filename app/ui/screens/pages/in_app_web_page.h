#pragma once
// One web address shown inside the program, under an app bar with a title:
// the checkout's hosted payment page and the preview of the guests' theme.
// The page's browser is the embedded browser of app/ui/media, whose library
// is loaded on the first page; every open browser is listed with the
// environment so that quitting closes it.
//
// Pages may navigate to https addresses (http on the loopback host, where
// the sample server runs) and about:blank only; frames inside a page may
// also hold the documents a page makes itself (about:srcdoc, blob: and
// data:), as payment providers' forms do. A link or script that asks
// for a new window is opened in the system's browser, and only when the
// user asked for it with a click: a page cannot open addresses by itself.
// No bridge exists through which a page's script could call the program.
//
// A finish test sees every address the page goes to, before it is loaded;
// the first address it accepts closes the page with the test's value, and
// from then on the page goes nowhere.
#include "ui/widgets/navigator.h"

#include <QColor>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class EmptyState;
class LinearProgress;
class QStackedLayout;
class AppBar;
namespace web {
class EmbeddedBrowser;
}

namespace web_page {

// A value for an address that ends the page, none for one that does not.
using Finish = std::function<std::optional<QVariant>(const QUrl& address)>;

// Whether a page inside the program may go to an address.
bool allowedAddress(const QUrl& address);
// Whether a frame inside such a page may go to an address: any address the
// page may go to, and a document the page made itself (about:srcdoc, blob:,
// data:). Never a local file, a script address or another program's scheme.
bool allowedFrameAddress(const QUrl& address);

// Where the embedded browser can be had when its library is missing (the
// build's setting; empty: no download button).
QString runtimeDownloadAddress();

// Pushes the page over the navigator of context. The value finish returned
// for the first address it accepted, or none when the user closed the page
// (always none without finish, or without a navigator).
QCoro::Task<std::optional<QVariant>> openInAppPage(QWidget* context, QString title, QString url, Finish finish = {});

} // namespace web_page

class InAppWebPage final : public ui::Page {
    Q_OBJECT
public:
    InAppWebPage(QString title, QString url, web_page::Finish finish = {},
                 QString runtimeDownload = web_page::runtimeDownloadAddress(), QWidget* parent = nullptr);
    // Closes the page's browser without waiting.
    ~InAppWebPage() override;

    const QString& title() const { return m_title; }
    const QString& address() const { return m_url; }
    bool loading() const { return m_loading; }
    // The embedded browser's library cannot be loaded here.
    bool missing() const { return m_missing; }
    // The finish test accepted an address.
    bool hasFinished() const { return m_finished; }
    std::exception_ptr error() const { return m_error; }
    // The page's browser while it is open, else nullptr.
    web::EmbeddedBrowser* browser() const;

    AppBar* appBar() const { return m_bar; }
    LinearProgress* progressBar() const { return m_progress; }
    // The view on show in the body: the browser's, the error's, the
    // missing library's, or an empty one.
    QWidget* bodyView() const;
    EmptyState* errorView() const { return m_errorView; }
    EmptyState* missingView() const { return m_missingView; }

    // Opens the page's browser on its address (after the first frame, and
    // again from the retry button). Never raises.
    QCoro::Task<> open();

    // The page's browser as the list of open browsers holds it.
    struct Held;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    void redraw();
    bool shown() const { return !isFinished(); }
    QCoro::Task<> setUp(QColor background);
    void subscribe(const std::shared_ptr<Held>& held);
    bool finishes(const QUrl& address);
    void disposeBrowser();

    QString m_title;
    QString m_url;
    web_page::Finish m_finish;
    QString m_runtimeDownload;

    std::shared_ptr<Held> m_held;
    bool m_loading = true;
    bool m_missing = false;
    bool m_finished = false;
    bool m_started = false;
    std::exception_ptr m_error;

    AppBar* m_bar = nullptr;
    LinearProgress* m_progress = nullptr;
    QStackedLayout* m_body = nullptr;
    QWidget* m_blank = nullptr;
    EmptyState* m_errorView = nullptr;
    EmptyState* m_missingView = nullptr;
};
