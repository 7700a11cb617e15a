#include "state/orders_screen_state.h"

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

namespace {

QList<OrderSummary> readOrders(const Json& answer) { return models::recordList<OrderSummary>(models::member(answer, "orders")); }

} // namespace

OrdersScreenState::OrdersScreenState(AppState& app, QObject* parent) : QObject(parent), m_app(app)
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

QCoro::Task<> OrdersScreenState::load(bool quiet)
{
    QPointer<OrdersScreenState> self(this);
    const int g = ++m_generation;
    m_loading = m_orders.isEmpty();
    m_error = nullptr;
    emit changed();
    Json answer;
    try {
        answer = models::asMap(co_await m_app.api().act(QString::fromLatin1("orders"), std::nullopt, query()));
    } catch (...) {
        if (!self || m_generation != g)
            co_return;
        m_error = std::current_exception();
        m_loading = false;
        emit changed();
        if (!quiet && !m_orders.isEmpty())
            emit failed(m_error);
        co_return;
    }
    if (!self || m_generation != g)
        co_return;
    // The first page only: a user scrolled far down is back at the top.
    m_orders = readOrders(answer);
    m_currency = models::asStr(models::member(answer, "currency")).value_or(QString());
    m_more = models::asBool(models::member(answer, "more"));
    m_loading = false;
    emit changed();
    seenOnScreen();
}

QCoro::Task<> OrdersScreenState::loadMore()
{
    if (m_loadingMore || !m_more || m_orders.isEmpty())
        co_return;
    QPointer<OrdersScreenState> self(this);
    m_loadingMore = true;
    emit changed();
    const int g = m_generation;
    Json q = query();
    if (const std::optional<QString> before = pageBefore(m_orders.last()))
        q["before"] = before->toStdString();
    try {
        const Json answer = models::asMap(co_await m_app.api().act(QString::fromLatin1("orders"), std::nullopt, q));
        if (self && m_generation == g) {
            // Orders placed between two calls shift the pages, so a page may
            // repeat listed orders: they are left out, and every tile keeps
            // one key. An entry without an id cannot be a repeat.
            QSet<QString> listed;
            for (const OrderSummary& o : m_orders)
                listed.insert(o.id);
            const Json& list = models::asList(models::member(answer, "orders"));
            int added = 0;
            for (const Json& entry : list) {
                const std::optional<QString> id = models::asStr(models::member(entry, "id"));
                if (id && listed.contains(*id))
                    continue;
                m_orders.push_back(OrderSummary::fromJson(entry.is_object() ? entry : Json::object()));
                ++added;
            }
            // A page that adds nothing would come back the same at every
            // scroll (the last order has no time, so the first page is asked
            // for again): paging stops until the next load.
            m_more = added > 0 && models::asBool(models::member(answer, "more"));
            emit changed();
        }
    } catch (...) {
        // Silent: the next scroll near the end tries again.
    }
    if (!self)
        co_return;
    m_loadingMore = false;
    emit changed();
}

void OrdersScreenState::quiet()
{
    m_reloadTimer.start(kQuietMs, [this] { async::spawn(load(true), QString::fromLatin1("orders reload")); });
}

void OrdersScreenState::setTab(bool open)
{
    if (m_openTab == open)
        return;
    m_openTab = open;
    m_orders.clear();
    m_more = false;
    emit changed();
    async::spawn(load(), QString::fromLatin1("orders load"));
}

void OrdersScreenState::seenOnScreen()
{
    if (!m_app.lookingAtApp() || !m_sectionCurrent)
        return;
    QStringList ids;
    for (const OrderSummary& o : m_orders)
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
        co_await m_app.api().act(QString::fromLatin1("seen_all"), body);
    } catch (...) {
        // Silent; the next trigger (a reload, the focus, the section) sends
        // it again. A newer set sent meanwhile already covers these orders.
        if (self && m_lastSeenKey == key)
            m_lastSeenKey.clear();
    }
}
