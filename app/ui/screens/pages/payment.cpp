#include "ui/screens/pages/payment.h"

#include "base/async.h"
#include "core/api.h"
#include "core/cabinet.h"
#include "l10n/l10n.h"
#include "models/coerce.h"
#include "state/app_state.h"
#include "ui/screens/pages/in_app_web_page.h"
#include "ui/widgets/common.h"
#include "ui/widgets/navigator.h"

#include <QPointer>
#include <QWidget>

#include <stdexcept>

using models::Json;

namespace payment {

namespace {

int defaultPort(const QString& scheme) { return scheme == QLatin1String("https") ? 443 : 80; }

// Whether the calling view is still there: alive, and not on a page that
// has closed.
bool stillShown(const QPointer<QWidget>& context)
{
    if (!context)
        return false;
    for (QWidget* w = context; w; w = w->parentWidget())
        if (auto* page = qobject_cast<ui::Page*>(w))
            return !page->isFinished();
    return true;
}

} // namespace

std::optional<CheckoutEnd> checkoutEnd(const QUrl& address, const QUrl& serviceOrigin)
{
    if (!address.isValid() || !serviceOrigin.isValid())
        return std::nullopt;
    // The whole origin is compared: another port or plain http on the
    // service's host is not the service, and must not count as paid.
    const QString scheme = address.scheme().toLower();
    const QString serviceScheme = serviceOrigin.scheme().toLower();
    if (scheme != serviceScheme || address.host().compare(serviceOrigin.host(), Qt::CaseInsensitive) != 0 ||
        address.port(defaultPort(scheme)) != serviceOrigin.port(defaultPort(serviceScheme)))
        return std::nullopt;
    const QString path = address.path();
    if (path.startsWith(QLatin1String("/payment-success")))
        return CheckoutEnd::Paid;
    if (path.startsWith(QLatin1String("/payment-cancel")))
        return CheckoutEnd::Cancelled;
    return std::nullopt;
}

bool acceptableCheckoutAddress(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    return address.isValid() && !address.isRelative() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           web_page::allowedAddress(address);
}

QCoro::Task<bool> payCheckout(QWidget* contextWidget, AppState& app, Json params)
{
    QPointer<QWidget> context(contextWidget);
    QPointer<AppState> session(&app);
    QString address;
    try {
        Json body = params.is_object() ? params : Json::object();
        body["createCheckoutSession"] = 1;
        const QString action = QStringLiteral("checkout");
        const std::optional<Json> payload = std::move(body);
        const Json answer = Cabinet::check(co_await app.api().act(action, payload));
        address = models::asStr(models::member(answer, "url")).value_or(QString());
        if (address.isEmpty())
            throw std::runtime_error("no url");
        // The address comes from the service's answer: nothing but a web page
        // of the network is loaded into the program.
        if (!acceptableCheckoutAddress(QUrl(address, QUrl::StrictMode)))
            throw std::runtime_error("checkout address refused");
    } catch (...) {
        if (stillShown(context))
            common::showSnack(context, common::errorText(context, std::current_exception()), true);
        co_return false;
    }
    if (!stillShown(context) || !session)
        co_return false;

    const QUrl origin(app.serviceOrigin());
    // Named before the wait: GCC 12 destroys some temporaries of an awaited
    // expression twice.
    web_page::Finish finish = [origin](const QUrl& url) -> std::optional<QVariant> {
        if (!checkoutEnd(url, origin))
            return std::nullopt;
        return QVariant(url);
    };
    const QString title = L10nContext(context).t(QStringLiteral("payment"));
    const std::optional<QVariant> ended = co_await web_page::openInAppPage(context, title, address, std::move(finish));
    const QUrl endAddress = ended ? ended->toUrl() : QUrl();
    const std::optional<CheckoutEnd> end = ended ? checkoutEnd(endAddress, origin) : std::nullopt;
    if (!end) {
        // Closed by the user: nothing to tell.
        co_return false;
    }
    if (*end == CheckoutEnd::Cancelled) {
        if (stillShown(context))
            common::showSnack(context, L10nContext(context).t(QStringLiteral("payment_cancelled")));
        co_return false;
    }
    // The service is told of the success once more; whatever it answers, the
    // checkout reached the success address and counts as paid.
    if (session) {
        try {
            co_await session->api().visit(endAddress, kConfirmTimeoutMs);
        } catch (...) {
        }
    }
    if (session)
        async::spawn(session->reloadMe(), QStringLiteral("user record after payment"));
    if (stillShown(context))
        common::showSnack(context, L10nContext(context).t(QStringLiteral("payment_done")));
    co_return true;
}

} // namespace payment
