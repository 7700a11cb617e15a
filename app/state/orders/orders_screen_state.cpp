#include "state/orders/orders_screen_state.h"

#include "base/async.h"
#include "core/api.h"
#include "models/coerce.h"
#include "models/time.h"
#include "state/app_state.h"

#include <QPointer>
#include <QSet>
#include <QStringList>

using models::Json;
using models::OrderSummary;

OrdersScreenState::Page OrdersScreenState::readPage(const Json& answer)
{
    Page page;
    page.records = models::recordList<OrderSummary>(models::member(answer, "orders"));
    page.more = models::asBool(models::member(answer, "more"));
    page.currency = models::asStr(models::member(answer, "currency")).value_or(QString());
    return page;
}

OrdersScreenState::OrdersScreenState(AppState& app, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_list(this, app,
             {.action = QStringLiteral("orders"),
              .query = [this] { return query(); },
              .after =
                  [](Json& q, const OrderSummary& last) {
                      // No time: the first page is asked for again, and its repeats skipped.
                      if (const std::optional<QString> before = pageBefore(last))
                          q["before"] = before->toStdString();
                  },
              .read = &OrdersScreenState::readPage,
              // An order without an id cannot be a repeat.
              .key = [](const OrderSummary& o) { return o.id.isEmpty() ? std::nullopt : std::optional<QString>(o.id); }},
             {.changed = [this] { emit changed(); },
              .failed = [this](std::exception_ptr e) { emit failed(e); },
              .loaded =
                  [this](const Page& page, int) {
                      m_currency = page.currency;
                      seenOnScreen();
                  }})
{
    connect(&m_app, &AppState::ordersTickChanged, this, [this] { quiet(); });
    connect(&m_app, &AppState::lookingAtAppChanged, this, [this] { seenOnScreen(); });
}

std::optional<QString> OrdersScreenState::pageBefore(const OrderSummary& last)
{
    // From the record's microseconds, never through QDateTime, which keeps
    // milliseconds only: the server compares the full time, and a cut one
    // would skip or repeat the orders of that millisecond.
    if (!last.at)
        return std::nullopt;
    return QString::fromStdString(models::toIsoUtc(*last.at));
}

void OrdersScreenState::setSectionCurrent(bool current)
{
    m_sectionCurrent = current;
    seenOnScreen();
}

Json OrdersScreenState::query() const
{
    Json q = Json::object();
    q["limit"] = kPage;
    if (m_openTab)
        q["status"] = "open";
    return q;
}

void OrdersScreenState::setTab(bool open)
{
    if (m_openTab == open)
        return;
    m_openTab = open;
    m_list.restart();
}

void OrdersScreenState::seenOnScreen()
{
    if (!m_app.lookingAtApp() || !m_sectionCurrent)
        return;
    QStringList ids;
    for (const OrderSummary& o : m_list.records())
        if (o.status == models::RequestStatus::New)
            ids << o.id;
    const QString key = ids.join(u',');
    // Set before the call: triggers while it is on its way send nothing more
    // for the same orders.
    if (key.isEmpty() || key == m_lastSeenKey)
        return;
    m_lastSeenKey = key;
    async::spawn(sendSeen(), QString::fromLatin1("orders seen"));
}

QCoro::Task<> OrdersScreenState::sendSeen()
{
    QPointer<OrdersScreenState> self(this);
    const QString key = m_lastSeenKey;
    // Built outside the awaiting expression: brace lists of texts there trip the compiler.
    Json body = Json::object();
    body["scope"] = "orders";
    try {
        const QString action = QString::fromLatin1("seen_all");
        co_await m_app.api().act(action, body);
    } catch (...) {
        // Silent; the next trigger (a reload, the focus, the section) sends
        // it again. A newer set sent meanwhile already covers these orders.
        if (self && m_lastSeenKey == key)
            m_lastSeenKey.clear();
    }
}
