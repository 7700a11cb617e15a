/*
 * Holds one order in m_order and runs status changes through two helpers, m_lines keyed by line id
 * and m_whole by order id. The helpers read and write statuses through the callbacks given in the
 * constructor, and statusSender supplies the server call. setLine and setAll start a change, await
 * its result and pass it to report. load replaces m_order whole, so the callbacks cope with an
 * order that is absent or has other lines.
 */
#include "state/orders/order_view_state.h"

#include "base/async.h"
#include "core/api.h"
#include "models/coerce.h"
#include "state/app_state.h"

#include <QPointer>

using models::Json;
using models::OrderDetail;
using models::OrderLine;

namespace {

// Sends one status change; the counters follow an accepted one, also when
// the page is gone by then.
std::function<QCoro::Task<>()> statusSender(AppState& app, const char* action, Json body)
{
    // The captures live in this function object, not in the coroutine's frame, so its holder must
    // keep it until the task ends.
    return [&app, action, body = std::move(body)]() -> QCoro::Task<> {
        const QString name = QString::fromLatin1(action);
        co_await app.api().act(name, body);
        // Reached only when act did not throw; spawned, so the change's result does not wait for
        // the counters.
        async::spawn(app.refreshCounts(), QString::fromLatin1("counters"));
    };
}

} // namespace

// No load starts here: the first comes from a call of load() or from a tick.
OrderViewState::OrderViewState(AppState& app, QString orderId, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_orderId(std::move(orderId)),
      m_lines(
          changes::WhileBusy::Drop, [this](const qint64& id) { return lineStatus(id); },
          [this](const qint64& id, const qint64& status) { showLineStatus(id, status); }),
      m_whole(
          changes::WhileBusy::Drop, [this](const QString&) { return statuses(); },
          [this](const QString&, const Statuses& s) { showStatuses(s); })
{
    // Every tick at once, without a pause: the page shows one order, and
    // a change made elsewhere must show before the user acts on the old one.
    connect(&m_app, &AppState::ordersTickChanged, this,
            [this] { async::spawn(load(), QString::fromLatin1("order reload")); });
}

// None before an order is loaded, or when the loaded order lacks the line.
std::optional<qint64> OrderViewState::lineStatus(qint64 lineId) const
{
    if (m_order)
        for (const OrderLine& line : m_order->items)
            if (line.id == lineId)
                return line.status;
    return std::nullopt;
}

void OrderViewState::showLineStatus(qint64 lineId, qint64 status)
{
    if (!m_order)
        return;
    QList<OrderLine> lines = m_order->items;
    for (OrderLine& line : lines)
        if (line.id == lineId)
            line.status = status;
    m_order = m_order->withItems(std::move(lines));
    emit changed();
}

std::optional<OrderViewState::Statuses> OrderViewState::statuses() const
{
    if (!m_order)
        return std::nullopt;
    Statuses out;
    for (const OrderLine& line : m_order->items)
        out.insert(line.id, line.status);
    return out;
}

void OrderViewState::showStatuses(const Statuses& statuses)
{
    if (!m_order)
        return;
    QList<OrderLine> lines = m_order->items;
    // A line absent from the map, such as one a reload brought in since it was taken, keeps its
    // status.
    for (OrderLine& line : lines)
        line.status = statuses.value(line.id, line.status);
    m_order = m_order->withItems(std::move(lines));
    emit changed();
}

QCoro::Task<> OrderViewState::load()
{
    QPointer<OrderViewState> self(this);
    const quint64 n = ++m_loadsStarted;
    Json answer;
    try {
        Json query = Json::object();
        query["id"] = m_orderId.toStdString();
        const QString action = QString::fromLatin1("order");
        answer = models::asMap(co_await m_app.api().act(action, std::nullopt, query));
    } catch (...) {
        // Quiet once an order is on show: the next tick tries again.
        if (self && n > m_loadShown) {
            m_error = std::current_exception();
            emit changed();
        }
        co_return;
    }
    // Loads 1 and 2 overlap: if 2 answers first, m_loadShown is 2 and answer 1 is dropped; if 1
    // answers first, both are shown in turn.
    if (!self || n < m_loadShown)
        co_return;
    m_loadShown = n;
    m_order = OrderDetail::fromJson(models::asMap(models::member(answer, "order")));
    m_error = nullptr;
    emit changed();
}

QCoro::Task<> OrderViewState::setLine(qint64 lineId, qint64 status)
{
    // Rules out only a change of the whole order; a second change of the same line is left to
    // m_lines, set to Drop.
    if (busy())
        co_return;
    QPointer<OrderViewState> self(this);
    Json body = Json::object();
    body["id"] = lineId;
    body["status"] = status;
    OptimisticChanges<qint64, qint64>::Send send = statusSender(m_app, "order_item_status", std::move(body));
    QCoro::Task<changes::Result> change = m_lines.change(lineId, status, std::move(send));
    const changes::Result result = co_await std::move(change);
    if (self)
        report(result);
}

QCoro::Task<> OrderViewState::setAll(qint64 status)
{
    // Also ensures m_order has a value for the reads below, which all come before the first await.
    if (!canChangeAll())
        co_return;
    QPointer<OrderViewState> self(this);
    Statuses next;
    for (const OrderLine& line : m_order->items) {
        // Refunded and cancelled lines are settled; the order's status leaves them.
        const bool settled = line.status == models::RequestStatus::Refund ||
                             line.status == models::RequestStatus::Cancelled;
        next.insert(line.id, settled ? line.status : status);
    }
    Json body = Json::object();
    body["id"] = m_order->id.toStdString();
    body["status"] = status;
    OptimisticChanges<QString, Statuses>::Send send = statusSender(m_app, "order_status", std::move(body));
    QCoro::Task<changes::Result> change = m_whole.change(m_orderId, next, std::move(send));
    const changes::Result result = co_await std::move(change);
    if (!self)
        co_return;
    report(result);
    if (result.ok() && status == models::RequestStatus::Done)
        emit closeRequested();
}

void OrderViewState::report(const changes::Result& result)
{
    if (result.failed())
        emit failed(result.error);
    emit changed();
}
