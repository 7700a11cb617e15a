/*
 * Carries out the actions of the plan page and keeps the last plan answer for it. load() splits
 * one answer into details, extras and the raw JSON, then settles the period against the periods
 * just received. Payment, renewal and plan change each hold a flag that refuses a second start and
 * is cleared once the action is over. Changes the server accepts are followed by a reload, so the
 * page shows the server's state and not a local guess. After each wait the coroutines test a
 * QPointer before they touch members again.
 */
#include "state/admin/plan_screen_state.h"

#include "base/api_exception.h"
#include "base/async.h"
#include "l10n/format.h"
#include "models/coerce.h"
#include "platform/clock.h"
#include "state/app_state.h"
#include "state/page_requests.h"

#include <QDebug>
#include <QPointer>
#include <QStringList>

using models::Json;

namespace {

models::Time now() { return platform::Clock::current().now(); }

// Bodies are built outside the coroutines: GCC 12 cannot take braced JSON
// with string literals inside a coroutine's frame.
Json renewBody(bool on) { return Json{{"on", on}}; }
Json opBody(const char* op) { return Json{{"op", op}}; }
Json planOpBody(const char* op, qint64 plan) { return Json{{"op", op}, {"plan", plan}}; }
Json promoBody(const QString& code) { return Json{{"applyPromocode", code.toStdString()}}; }
// The room count is typed text: "12" is sent as 12, while "about 12" or an empty field is sent as
// 0 and does not stop the request.
Json salesBody(const PlanScreenState::SalesRequest& r)
{
    bool ok = false;
    const qint64 rooms = r.rooms.toLongLong(&ok);
    return Json{{"company_name", r.hotel.toStdString()},
                {"email", r.email.toStdString()},
                {"phone", r.phone.toStdString()},
                {"rooms", ok ? rooms : 0},
                {"message", r.wishes.toStdString()}};
}
// "Done" and "10% off" become "Done. 10% off". A missing or empty part is left out together with
// its separator, and with neither the result is empty.
QString joinedMessage(const Json& answer)
{
    QStringList parts;
    for (const char* key : {"message", "description"})
        if (auto text = models::asStr(models::member(answer, key)); text && !text->isEmpty())
            parts << *text;
    return parts.join(QStringLiteral(". "));
}

} // namespace

PlanScreenState::PlanScreenState(AppState& app, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_load(this, answerLoad(this, app, QStringLiteral("plan"), [this](Json&& answer) {
                 m_details = models::PlanDetails::fromJson(answer);
                 m_extras = models::PlanExtras::fromJson(answer);
                 // Moved only after both parsers have read the answer; earlier, they would see an
                 // emptied value.
                 m_raw = std::move(answer);
                 // Needs the new m_extras, since the period chosen so far may no longer be
                 // offered.
                 settleMonths();
             }))
{
}

// The Cabinet is made on first use and then kept. Nothing resets it, so the reference holds for as
// long as this state, including across the waits of a running request.
Cabinet& PlanScreenState::cabinet()
{
    if (!m_cabinet)
        m_cabinet.emplace(m_app.api());
    return *m_cabinet;
}

QString PlanScreenState::t(const QString& key, const L10n::Params& params) const
{
    return L10n::of(this).t(key, params);
}

QString PlanScreenState::money(double value) const { return format::money(value, m_extras.currency); }

QString PlanScreenState::usd(double value) { return QStringLiteral("$") + QString::number(value, 'f', 2); }

double PlanScreenState::payAmount() const
{
    for (const models::PayPeriod& p : m_extras.periods)
        if (p.months == m_months)
            return p.amount;
    return 0.0;
}

// Keeps a period that is still offered and otherwise takes the first: with 1 and 12 offered, the
// initial 3 becomes 1. An empty list leaves the value alone, so a choice survives until periods
// arrive.
void PlanScreenState::settleMonths()
{
    const auto& periods = m_extras.periods;
    if (periods.isEmpty())
        return;
    for (const models::PayPeriod& p : periods)
        if (p.months == m_months)
            return;
    m_months = periods.first().months;
}

void PlanScreenState::setMonths(qint64 months)
{
    if (months == m_months)
        return;
    m_months = months;
    // A period that is not offered is replaced at once: with 1, 3 and 12 offered, asking for 6
    // selects 1.
    settleMonths();
    emit changed();
}

Json PlanScreenState::planRequest(qint64 months) { return Json{{"kind", "plan"}, {"period", months}}; }

Json PlanScreenState::aiRequest(qint64 amount) { return Json{{"kind", "ai"}, {"amount", amount}}; }

Json PlanScreenState::addonRequest(const models::StoragePack& pack)
{
    Json request{{"kind", "addon"}};
    // Both keys are always present. A missing size or price goes as null, which keeps it distinct
    // from 0.
    request["mb"] = pack.mb ? Json(*pack.mb) : Json(nullptr);
    request["price"] = pack.price ? Json(*pack.price) : Json(nullptr);
    return request;
}

QCoro::Task<> PlanScreenState::load() { return m_load.load(); }

QCoro::Task<bool> PlanScreenState::reloadAfterChange()
{
    QPointer<PlanScreenState> self(this);
    co_await load();
    if (!self)
        co_return false;
    try {
        co_await m_app.reloadMe();
    } catch (const std::exception& e) {
        qWarning().noquote() << "plan: the user's record was not reloaded:" << e.what();
    } catch (...) {
        qWarning().noquote() << "plan: the user's record was not reloaded";
    }
    // Tested again because the page may also have closed during the second wait.
    co_return !self.isNull();
}

QCoro::Task<> PlanScreenState::pay(Json request, Checkout checkout)
{
    // The flag is set before the checkout opens, so a double press cannot open two.
    if (m_paying)
        co_return;
    QPointer<PlanScreenState> self(this);
    m_paying = true;
    emit changed();
    const bool paid = co_await checkout(std::move(request));
    if (!self)
        co_return;
    // Cleared before the reloads: paying() covers the checkout only, and a cancelled one frees the
    // page in the same way.
    m_paying = false;
    emit changed();
    if (!paid)
        co_return;
    co_await load();
    if (!self)
        co_return;
    // The context drops the late reload with the page.
    platform::Clock::current().schedule(kLateReloadMs, this, [this] {
        // The timer's callback is no coroutine and cannot wait, so the reload is spawned as a task
        // of its own.
        async::spawn(load(), QStringLiteral("plan reload after payment"));
    });
}

QCoro::Task<> PlanScreenState::renew(bool on)
{
    if (m_renewing)
        co_return;
    QPointer<PlanScreenState> self(this);
    m_renewing = true;
    emit changed();
    try {
        const QString action = QStringLiteral("plan_renew");
        Json body = renewBody(on);
        co_await m_app.api().act(action, std::move(body));
        if (!self)
            co_return;
        // m_renewing stays set through this reload, so the switch cannot be used again before the
        // plan has been read afresh.
        co_await load();
        if (!self)
            co_return;
        emit notice(t(QString::fromLatin1(on ? "renew_on_done" : "renew_off_done")), false);
    } catch (...) {
        if (self)
            emit failed(std::current_exception());
    }
    // Success and failure meet here, so the flag is cleared after either.
    if (!self)
        co_return;
    m_renewing = false;
    emit changed();
}

QCoro::Task<> PlanScreenState::applyPromo(QString code)
{
    code = code.trimmed();
    if (code.isEmpty())
        co_return;
    const QString op = QStringLiteral("applyPromocode");
    Json params = promoBody(code);
    // A failed request comes back as an empty optional instead of an exception, which is why there
    // is no try block here.
    QCoro::Task<std::optional<Json>> request = answerOrTell(this, cabinet().run(op, std::move(params)));
    const std::optional<Json> answer = co_await std::move(request);
    if (!answer)
        co_return;
    if (!co_await reloadAfterChange())
        co_return;
    // Told only after the reloads, when the page already had its chance to show what the code
    // changed.
    emit notice(joinedMessage(*answer), false);
}

// Asks for the price, has the user confirm it, and only then sends the change. m_changing holds
// the plan's id through all three stages, so one change runs at a time and the view can tell which
// plan it concerns.
QCoro::Task<> PlanScreenState::changePlan(models::PlanOption option, Ask ask)
{
    if (m_changing)
        co_return;
    QPointer<PlanScreenState> self(this);
    m_changing = option.id;
    emit changed();
    const format::Context fc = format::contextOf(this);
    try {
        const QString action = QStringLiteral("cabinet");
        Json prorateBody = planOpBody("calcProrate", option.id);
        const Json prorate = Cabinet::check(co_await m_app.api().act(action, std::move(prorateBody)));
        if (!self)
            co_return;
        // Without a price the confirmation would offer the change for nothing.
        QString price;
        // The server's own price text is preferred. If it is missing or empty, the number is
        // formatted with the plan's currency; with neither, price stays empty.
        const Json& fmt = models::member(prorate, "new_price_fmt");
        const Json& number = models::member(prorate, "new_price");
        if (fmt.is_string() && !fmt.get<std::string>().empty())
            price = QString::fromStdString(fmt.get<std::string>());
        else if (number.is_number())
            price = money(number.get<double>());
        // Thrown to the handler below, so a missing price ends like a failed request: failed() is
        // emitted and m_changing is cleared.
        if (price.isEmpty())
            throw ApiException(200, QStringLiteral("generic"));
        QStringList lines{fc.t(QStringLiteral("plan_change_price"), {{QStringLiteral("price"), price}})};
        // The date line makes sense only for a paid plan that is still running; a trial, a missing
        // date or one already past leaves the price alone in the question.
        if (m_details && !m_details->plan.trial && m_details->plan.until && *m_details->plan.until > now())
            lines << fc.t(QStringLiteral("plan_change_next"),
                          {{QStringLiteral("date"), format::fullDate(fc, m_details->plan.until)}});
        const QString title =
            fc.t(QStringLiteral("plan_change_q"), {{QStringLiteral("plan"), option.title(fc.lang())}});
        const QString body = lines.join(QLatin1Char('\n'));
        const bool yes = co_await ask(title, body);
        if (!self)
            co_return;
        // A refusal by the user sends nothing and gives no notice; it goes straight to the
        // clearing of m_changing.
        if (yes) {
            Json changeBody = planOpBody("changePlan", option.id);
            // Not put through Cabinet::check as the price answer was, because the refusals are
            // told apart below.
            const Json answer = models::asMap(co_await m_app.api().act(action, std::move(changeBody)));
            if (!self)
                co_return;
            // asStr() gives an optional, so a missing status simply compares unequal and falls to
            // the next cases.
            if (models::asStr(models::member(answer, "status")) == QStringLiteral("success")) {
                if (!co_await reloadAfterChange())
                    co_return;
                const Json& message = models::member(answer, "message");
                emit notice(message.is_string() && !message.get<std::string>().empty()
                                ? QString::fromStdString(message.get<std::string>())
                                : fc.t(QStringLiteral("plan_changed")),
                            false);
            } else if (models::asStr(models::member(answer, "error")) == QStringLiteral("min_rooms")) {
                // This case comes before the general message so that the user gets the translated
                // text with the number of rooms; a missing number shows as 0.
                emit notice(fc.t(QStringLiteral("plan_min_rooms"),
                                 {{QStringLiteral("n"), models::asInt(models::member(answer, "min_rooms")).value_or(0)}}),
                            true);
            } else if (auto message = models::asStr(models::member(answer, "message"))) {
                emit notice(*message, true);
            } else {
                emit notice(fc.t(QStringLiteral("err_generic")), true);
            }
        }
    } catch (...) {
        if (self)
            emit failed(std::current_exception());
    }
    if (!self)
        co_return;
    // Reached after a change, a refusal from either side or an exception, as long as the state
    // exists.
    m_changing.reset();
    emit changed();
}

QCoro::Task<> PlanScreenState::requestExclusive(SalesRequest request)
{
    // Only these three are required; rooms and wishes may stay empty.
    if (request.hotel.isEmpty() || request.email.isEmpty() || request.phone.isEmpty()) {
        emit notice(t(QStringLiteral("fill_all_fields")), true);
        co_return;
    }
    QPointer<PlanScreenState> self(this);
    Json params = salesBody(request);
    try {
        const QString op = QStringLiteral("submit-sales-request");
        co_await cabinet().run(op, std::move(params));
    } catch (...) {
        if (self)
            emit failed(std::current_exception());
        co_return;
    }
    if (self)
        emit notice(t(QStringLiteral("exclusive_sent")), false);
}

QCoro::Task<> PlanScreenState::takeGrace()
{
    QPointer<PlanScreenState> self(this);
    try {
        const QString action = QStringLiteral("cabinet");
        Json body = opBody("activate-grace");
        const Json answer = models::asMap(co_await m_app.api().act(action, std::move(body)));
        if (!self)
            co_return;
        // A refusal arrives as an ordinary answer, not an exception. An offer already used gets
        // its own text, and other reasons share one.
        if (!models::asBool(models::member(answer, "success"))) {
            const bool used = models::asStr(models::member(answer, "error")) == QStringLiteral("already_used");
            emit notice(t(QString::fromLatin1(used ? "grace_used" : "grace_failed")), true);
            co_return;
        }
        if (!co_await reloadAfterChange())
            co_return;
        emit notice(t(QStringLiteral("grace_done")), false);
    } catch (...) {
        if (self)
            emit failed(std::current_exception());
    }
}
