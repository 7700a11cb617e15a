// Payments: a checkout the owner starts makes a hosted page on the payment
// provider's site (a server of its own on another loopback port), whose
// buttons lead back to the service's success or cancel address.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <functional>

namespace sample {

namespace {

// Plays both ends of a hosted payment: the service's result pages and the provider's site with one
// page per checkout. checkout checks the request, has checkoutSite start the provider's server on
// first use, adds the routes for the new page there and answers with its address. The page's links
// close the circle: paying redirects to the service's success address, cancelling goes straight to
// its cancel address. Each checkout gets its own number, used in the path and as the session in
// the return links, and is kept in m_checkouts.
QByteArray page(const QString& title, const QString& body)
{
    // Both texts go in through one arg call, which fills the two marks in a single pass. With
    // chained calls, a "%2" inside the title would be replaced as well.
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                          "<style>body{font-family:sans-serif;margin:40px;color:#222}"
                          "a.button{display:inline-block;padding:12px 20px;margin:8px 8px 0 0;border-radius:8px;"
                          "background:#2f5bea;color:#fff;text-decoration:none}"
                          "a.quiet{background:#eee;color:#222}</style></head><body>%2</body></html>")
        .arg(title, body)
        .toUtf8();
}

// Expects a kind that wellFormed accepted: whatever isn't one of the first three is described as a
// group of hotels.
QString describe(const QString& kind, const test::Json& body)
{
    if (kind == QLatin1String("plan"))
        return QStringLiteral("The plan for %1 month(s)").arg(intField(body, "period").value_or(0));
    if (kind == QLatin1String("ai"))
        return QStringLiteral("Assistant balance top-up");
    if (kind == QLatin1String("addon"))
        return QStringLiteral("Extra storage: %1 MB").arg(intField(body, "mb").value_or(0));
    return QStringLiteral("Several hotels for %1 month(s)").arg(intField(body, "period").value_or(0));
}

// The keys each kind must carry, as numbers (the hotels of a group as a list).
bool wellFormed(const QString& kind, const test::Json& body)
{
    // Looks for the key first because at() throws on a missing one. Whole and fractional numbers
    // both pass; a number sent as text, such as "3", doesn't.
    const auto number = [&](const char* key) { return body.contains(key) && body.at(key).is_number(); };
    if (kind == QLatin1String("plan"))
        return number("period");
    if (kind == QLatin1String("ai"))
        return number("amount");
    if (kind == QLatin1String("addon"))
        return number("mb") && number("price");
    // A group needs a period and at least one hotel, each id a whole number: [12, 14] passes,
    // while [] and ["12"] are refused.
    if (kind == QLatin1String("group")) {
        if (!number("period") || !body.contains("cids") || !body.at("cids").is_array() || body.at("cids").empty())
            return false;
        for (const test::Json& id : body.at("cids"))
            if (!id.is_number_integer())
                return false;
        return true;
    }
    return false;
}

} // namespace

void SampleHotel::serveCheckout()
{
    onSignedIn("checkout", std::bind_front(&SampleHotel::checkout, this));
    // The service's own end of a checkout, where the provider sends the guest back.
    m_server.route(QStringLiteral("/payment-success"),
                   test::Answer::raw(page(QStringLiteral("Paid"), QStringLiteral("<h1>Thank you, the payment went through.</h1>")),
                                     200, "text/html; charset=utf-8"));
    m_server.route(QStringLiteral("/payment-cancel"),
                   test::Answer::raw(page(QStringLiteral("Cancelled"), QStringLiteral("<h1>The payment was cancelled.</h1>")),
                                     200, "text/html; charset=utf-8"));
}

// Made on the first checkout and then kept, so the pages of earlier checkouts stay reachable. As a
// server of its own it has a different origin from the service, which is what tells the two
// "/payment-success" pages apart.
test::FakeServer& SampleHotel::checkoutSite()
{
    if (!m_checkoutSite) {
        m_checkoutSite = std::make_unique<test::FakeServer>();
        // The provider's own "/payment-success": not the service's, so it
        // must not end a checkout.
        m_checkoutSite->route(QStringLiteral("/payment-success"),
                              test::Answer::raw(page(QStringLiteral("Shop"), QStringLiteral("<h1>The provider's shop</h1>")),
                                                200, "text/html; charset=utf-8"));
        m_checkoutSite->route(QStringLiteral("/terms"),
                              test::Answer::raw(page(QStringLiteral("Terms"), QStringLiteral("<h1>Terms of payment</h1>")),
                                                200, "text/html; charset=utf-8"));
    }
    return *m_checkoutSite;
}

// A wrong method or a body that isn't an object gets an HTTP error. Later refusals are JSON with
// "status" and "message", where "status" is the text "Forbidden" for staff other than the owner
// and false for a request that can't be prepared.
test::Answer SampleHotel::checkout(const Session& session, const test::Request& request)
{
    if (request.method != "POST")
        return test::Answer::error(405, QStringLiteral("method_not_allowed"));
    const test::Json body = request.json();
    if (!body.is_object())
        return test::Answer::error(400, QStringLiteral("bad_request"));
    const Staff* who = staff(session.staffId);
    if (!who || who->roleId != 1)
        return test::Answer::json({{"status", "Forbidden"}, {"message", "Only the hotel's owner can pay."}});
    const QString kind = textField(body, "kind").value_or(QString());
    // A missing flag is an empty optional, which also differs from 1, so it is refused like a
    // wrong value.
    if (intField(body, "createCheckoutSession") != 1 || !wellFormed(kind, body))
        return test::Answer::json({{"status", false}, {"message", "The payment could not be prepared."}});

    test::FakeServer& site = checkoutSite();
    CheckoutRow row;
    row.id = m_nextCheckout++;
    row.companyId = session.companyId;
    row.kind = kind;
    row.params = body;
    const QString path = QStringLiteral("/pay/%1").arg(row.id);
    row.page = site.origin() + path;
    // The service's own origin, needed in full because the page is served from the provider's; a
    // relative link would stay on that site.
    const QString back = m_server.origin();
    // The first arg call fills marks 1 to 3 together and the second puts the checkout's number in
    // both places of mark 4. For checkout 7, "pay" leads to /pay/7/confirm on the provider's site
    // and "cancel" to /payment-cancel?session=7 on the service's. The "own-end" link is relative,
    // so it opens the provider's page of the same name and doesn't end the checkout.
    const QString html = QStringLiteral("<h1>Sample checkout</h1><p>%1</p>"
                                        "<p><a id=\"pay\" class=\"button\" href=\"%2/confirm\">Pay</a>"
                                        "<a id=\"cancel\" class=\"button quiet\" href=\"%3/payment-cancel?session=%4\">Cancel</a></p>"
                                        "<p><a id=\"terms\" href=\"/terms\" target=\"_blank\">Terms of payment</a> "
                                        "<button id=\"help\" onclick=\"window.open('/terms?help=1')\">Help</button> "
                                        "<a id=\"own-end\" href=\"/payment-success?session=%4\">Back to the shop</a></p>"
                                        // A window the page opens by itself, without a click.
                                        "<script>setTimeout(function(){window.open('/terms?offer=1')}, 1500)</script>")
                             .arg(describe(kind, body), path, back)
                             .arg(row.id);
    // The page and its confirm address are in place before the answer gives out the URL, so the
    // client can open it at once.
    site.route(path, test::Answer::raw(page(QStringLiteral("Checkout"), html), 200, "text/html; charset=utf-8"));
    // Paying sends the guest back to the service's success address.
    site.route(path + QStringLiteral("/confirm"),
               test::Answer::redirect(302, QStringLiteral("%1/payment-success?session=%2").arg(back).arg(row.id).toUtf8()));
    m_checkouts.push_back(row);
    return test::Answer::json({{"url", str(row.page)}});
}

} // namespace sample
