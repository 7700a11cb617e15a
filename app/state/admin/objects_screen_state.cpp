/*
 * Backs the hotel list and the group payment. ObjectsScreenState fills m_data through m_load, and
 * its counts and totals are worked out from that list at each call; switching goes to the app
 * state, adding goes through a Cabinet and ends with a reload of the list. GroupPayState works on
 * its own lists of hotels and periods, so a reload does not alter a payment in progress. Its ticks
 * and period become a JSON request only in pay(), which leaves the paying to the caller's
 * checkout. The coroutines hold a QPointer to their state, because the page may close during a
 * wait.
 */
#include "state/admin/objects_screen_state.h"

#include "core/cabinet.h"
#include "l10n/format.h"
#include "models/coerce.h"
#include "models/saturating.h"
#include "state/app_state.h"

#include <QDebug>
#include <QPointer>

using models::HotelObject;
using models::Json;

namespace {

// Built outside the coroutine: GCC 12 cannot take braced JSON with string
// literals inside a coroutine's frame.
Json addBody(const ObjectsScreenState::NewHotel& h)
{
    // Name and email lose their outer spaces, but the password goes as typed, since a space may be
    // part of it.
    return Json{{"object_name", h.name.trimmed().toStdString()},
                {"object_email", h.email.trimmed().toStdString()},
                {"object_password", h.password.toStdString()},
                {"object_inherit", h.inherit}};
}

// Keeps the order of ids: period 6 with hotels 7 and 4 gives
// {"kind":"group","period":6,"cids":[7,4]}.
Json groupBody(qint64 period, const QList<qint64>& ids)
{
    // Started as an array, since a default Json is null and would stay null for an empty list.
    Json cids = Json::array();
    for (qint64 id : ids)
        cids.push_back(id);
    return Json{{"kind", "group"}, {"period", period}, {"cids", std::move(cids)}};
}

} // namespace

ObjectsScreenState::ObjectsScreenState(AppState& app, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_load(this,
             {.request = [&app]() -> QCoro::Task<models::HotelObjects> {
                  const QString action = QStringLiteral("objects");
                  co_return models::HotelObjects::fromJson(models::asMap(co_await app.api().act(action)));
              },
              .apply = [this](models::HotelObjects&& data) { m_data = std::move(data); },
              .changed = [this] { emit changed(); }})
{
}

int ObjectsScreenState::expiredCount() const
{
    return int(std::count_if(objects().begin(), objects().end(), [](const HotelObject& o) { return o.expired; }));
}

qint64 ObjectsScreenState::roomsTotal() const
{
    qint64 total = 0;
    for (const HotelObject& o : objects())
        total = models::saturatingAdd(total, o.rooms);
    return total;
}

qint64 ObjectsScreenState::requestsTotal() const
{
    qint64 total = 0;
    for (const HotelObject& o : objects())
        total = models::saturatingAdd(total, o.requests);
    return total;
}

// Adds the prices of one month, with no period discount. They are doubles, so plain addition
// cannot wrap round as the integer totals could.
double ObjectsScreenState::monthlyTotal() const
{
    double total = 0.0;
    for (const HotelObject& o : objects())
        total += o.monthly;
    return total;
}

// One hotel at 0 gives false and one at 20 gives true; two hotels give true by their number alone,
// whatever they cost. An empty list gives false.
bool ObjectsScreenState::groupPayOffered() const
{
    return objects().size() > 1
           || std::any_of(objects().begin(), objects().end(), [](const HotelObject& o) { return o.monthly > 0; });
}

QString ObjectsScreenState::gateText(const L10n& texts, const QString& gate, qint64 max)
{
    if (gate == QLatin1String("not_paid"))
        return texts.t(QStringLiteral("object_gate_not_paid"));
    if (gate == QLatin1String("expired"))
        return texts.t(QStringLiteral("object_gate_expired"));
    if (gate == QLatin1String("limit"))
        return texts.t(QStringLiteral("object_gate_limit"), {{QStringLiteral("n"), max}});
    return {};
}

// The exclusive plan is tested first, so its translated name wins even over a Russian name in the
// object. Russian without planRu falls back to plan, as other languages do.
QString ObjectsScreenState::planName(const L10n& texts, const HotelObject& object)
{
    if (object.plan == QLatin1String("exclusive"))
        return texts.t(QStringLiteral("plan_exclusive"));
    if (texts.lang() == QLatin1String("ru") && !object.planRu.isEmpty())
        return object.planRu;
    return object.plan;
}

QCoro::Task<> ObjectsScreenState::load() { return m_load.load(); }

QCoro::Task<> ObjectsScreenState::switchTo(qint64 id)
{
    QPointer<ObjectsScreenState> self(this);
    try {
        co_await m_app.switchObject(id);
    } catch (...) {
        // The exception travels as a pointer because the handler, and the exception with it, may
        // end before a receiver is done with it.
        if (self)
            emit failed(std::current_exception());
    }
}

QCoro::Task<> ObjectsScreenState::add(NewHotel hotel)
{
    QPointer<ObjectsScreenState> self(this);
    const L10n texts = L10n::of(this);
    // Tested in the trimmed form that addBody() sends, so a name of spaces alone is refused before
    // any request.
    if (hotel.name.trimmed().isEmpty()) {
        emit notice(texts.t(QStringLiteral("object_name_required")), true);
        co_return;
    }
    try {
        Cabinet cabinet(m_app.api());
        const QString op = QStringLiteral("add-object");
        Json params = addBody(hotel);
        co_await cabinet.run(op, std::move(params));
    } catch (...) {
        if (self)
            emit failed(std::current_exception());
        co_return;
    }
    // The hotel was added: a record that does not follow at once is no
    // reason to tell the user otherwise.
    try {
        co_await m_app.reloadMe();
    } catch (const std::exception& e) {
        qWarning().noquote() << "objects: the user's record was not reloaded:" << e.what();
    } catch (...) {
        qWarning().noquote() << "objects: the user's record was not reloaded";
    }
    if (!self)
        co_return;
    // load() keeps its failure in error() instead of raising, so the success notice follows even
    // when the new list did not arrive.
    co_await load();
    if (self)
        emit notice(texts.t(QStringLiteral("object_added")), false);
}

GroupPayState::GroupPayState(QList<HotelObject> objects, QList<models::PayPeriod> periods, QString currency,
                             QObject* parent)
    : QObject(parent), m_objects(std::move(objects)), m_periods(std::move(periods)), m_currency(std::move(currency))
{
    // Must come before the period check, which calls first() and so needs a list that is not
    // empty. With 6 and 12 months offered, the default of 3 then gives way to 6.
    if (m_periods.isEmpty())
        m_periods = models::builtInGroupPeriods();
    // A period the service does not offer would be paid all the same.
    if (std::none_of(m_periods.begin(), m_periods.end(), [&](const auto& p) { return p.months == m_period; }))
        m_period = m_periods.first().months;
    // Ticks the hotels that have a price. The contains() test keeps each id in m_sel once, which
    // setTicked() also preserves.
    for (const HotelObject& o : m_objects)
        if (tickable(o) && !m_sel.contains(o.id))
            m_sel.append(o.id);
}

double GroupPayState::sum(qint64 months) const
{
    double total = 0.0;
    for (const HotelObject& o : m_objects)
        if (m_sel.contains(o.id))
            total += o.amountFor(months);
    return total;
}

// The undiscounted counterpart of sum(): hotels at 10 and 15 a month for 6 months give 60 + 90 =
// 150, where sum() asks each hotel's amountFor().
double GroupPayState::full(qint64 months) const
{
    double total = 0.0;
    for (const HotelObject& o : m_objects)
        if (m_sel.contains(o.id))
            total += o.monthly * double(months);
    return total;
}

QString GroupPayState::money(double value) const { return format::money(value, m_currency); }

void GroupPayState::setTicked(qint64 id, bool ticked)
{
    const auto it = std::find_if(m_objects.begin(), m_objects.end(), [&](const HotelObject& o) { return o.id == id; });
    // An unknown id, a hotel without a price and a tick that is already as asked all end here,
    // with no signal.
    if (it == m_objects.end() || !tickable(*it) || m_sel.contains(id) == ticked)
        return;
    // A hotel ticked again goes to the end: from 4, 7, 9, clearing and ticking 4 leaves 7, 9, 4.
    if (ticked)
        m_sel.append(id);
    else
        m_sel.removeAll(id);
    emit changed();
}

void GroupPayState::setPeriod(qint64 months)
{
    if (months == m_period)
        return;
    m_period = months;
    emit changed();
}

QCoro::Task<bool> GroupPayState::pay(Checkout checkout)
{
    if (m_busy)
        co_return false;
    if (m_sel.isEmpty()) {
        emit notice(L10n::of(this).t(QStringLiteral("choose_objects")), true);
        co_return false;
    }
    QPointer<GroupPayState> self(this);
    // Set before the wait, so a second call made while the checkout is open returns false at the
    // top.
    m_busy = true;
    emit changed();
    // The request is fixed here; ticks or a period changed during the checkout do not reach it.
    Json request = groupBody(m_period, m_sel);
    const bool paid = co_await checkout(std::move(request));
    if (!self)
        co_return false;
    m_busy = false;
    emit changed();
    co_return paid;
}
