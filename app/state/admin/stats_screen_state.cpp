/*
 * Loads a period's figures and the tips from the server, keeps the last applied answers, and turns
 * them into tiles and date-picker ranges for a view. Each request takes a number from its own
 * counter before it suspends and compares it on return, so a late answer cannot overwrite a newer
 * one. A figures answer also writes the period back, so the server's dates replace the picked
 * ones. pick() and setDay() change one end without a request; show() then makes the period custom
 * and asks for it. The static helpers read no state, and changed() tells the view to read again.
 */
#include "state/admin/stats_screen_state.h"

#include "l10n/format.h"
#include "models/account.h"
#include "models/coerce.h"
#include "platform/clock.h"
#include "state/app_state.h"

#include <QDateTime>
#include <QPointer>

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

using models::Json;

namespace {

// Built outside the coroutine: GCC 12 cannot take braced JSON with string
// literals inside a coroutine's frame.
Json periodQuery(QDate from, QDate to)
{
    Json query = Json::object();
    query["stats_from"] = StatsScreenState::ymd(from).toStdString();
    query["stats_to"] = StatsScreenState::ymd(to).toStdString();
    return query;
}

// A custom period with a day missing: nothing is sent, and the load fails
// as any other failure does.
struct IncompletePeriod final : std::runtime_error {
    IncompletePeriod() : std::runtime_error("the chosen period lacks a day") {}
};

// Lower bound of the picker when no chosen start day sets one.
const QDate kFirstDay(2000, 1, 1);

} // namespace

StatsScreenState::StatsScreenState(AppState& app, QObject* parent) : QObject(parent), m_app(app) {}

QString StatsScreenState::ymd(QDate day)
{
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> StatsScreenState::parseDay(const Json& value)
{
    const std::optional<QString> text = models::asStr(value);
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    QDate day = QDate::fromString(t, Qt::ISODate);
    // When the whole text does not parse, the first ten characters are tried if a T or a space
    // follows them: "2026-03-07T23:30:00Z" gives 2026-03-07. The offset is not applied, so the day
    // is the one written.
    if (!day.isValid() && t.size() > 10 && (t[10] == QLatin1Char('T') || t[10] == QLatin1Char(' ')))
        day = QDate::fromString(t.left(10), Qt::ISODate);
    if (!day.isValid())
        return std::nullopt;
    return day;
}

double StatsScreenState::numberOf(const Json& value)
{
    double v = 0.0;
    if (value.is_number()) {
        v = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        v = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (!ok)
            v = 0.0;
    }
    return std::isfinite(v) ? v : 0.0;
}

QString StatsScreenState::plainNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Below 9.0e15 a double holds whole numbers exactly (the limit is 2^53, about 9.007e15) and
    // the cast cannot overflow, so 42.0 prints as 42.
    if (std::floor(value) == value && std::abs(value) < 9.0e15)
        return QString::number(qint64(value));
    return QString::fromStdString(models::realText(value));
}

QList<StatsScreenState::Tile> StatsScreenState::tiles(const Json& stats, const L10n& texts)
{
    auto num = [&](const char* key) { return numberOf(models::member(stats, key)); };
    auto count = [&](const char* key, const char* label, const char* icon) {
        return Tile{plainNumber(num(key)), texts.t(QString::fromLatin1(label)), QString::fromLatin1(icon), {}};
    };
    // Whole seconds, held inside what the duration text takes.
    const double avg = std::trunc(num("avg_time"));
    // The bounds are tested before the cast, because converting a double outside qint64's range is
    // undefined. 75.9 seconds become 75, -3 becomes 0 and 1e20 is held at 9e15.
    const qint64 seconds = avg >= 9.0e15 ? qint64(9e15) : avg <= 0 ? 0 : qint64(avg);
    QList<Tile> out = {
        count("requests", "stat_requests", "bar_chart"),
        count("done", "stat_done", "task_alt"),
        count("cancelled", "stat_cancelled", "cancel"),
        Tile{format::secondsText(texts, seconds), texts.t(QStringLiteral("stat_avg_time")), QStringLiteral("schedule"),
             {}},
        count("reviews", "stat_reviews", "chat_bubble"),
        Tile{QString::number(num("avg_score"), 'f', 1), texts.t(QStringLiteral("stat_rating")), QStringLiteral("star"),
             {}},
        count("qr", "stat_qr", "trending_up"),
        count("instagram", "stat_instagram", "photo_camera"),
    };
    if (!models::asBool(models::member(stats, "sells")))
        return out;
    const QString currency = models::strOr(models::member(stats, "currency"));
    auto money = [&](const char* key) { return format::money(num(key), currency); };
    out.append(Tile{money("revenue"), texts.t(QStringLiteral("stat_revenue")), {}, {}});
    out.append(count("orders", "stat_orders", ""));
    out.append(Tile{money("avg_check"), texts.t(QStringLiteral("stat_check")), {}, {}});
    // The split tile leaves its own value, label and icon empty and carries the three sums as
    // pairs.
    out.append(Tile{{},
                    {},
                    {},
                    {{texts.t(QStringLiteral("stat_food")), money("food")},
                     {texts.t(QStringLiteral("stat_drinks")), money("drinks")},
                     {texts.t(QStringLiteral("stat_services")), money("services")}}});
    return out;
}

// Both limits are inclusive: 980 gives 4 columns, 979 and 640 give 3, 639 gives 2.
int StatsScreenState::columnsFor(int width) { return width >= 980 ? 4 : width >= 640 ? 3 : 2; }

QCoro::Task<> StatsScreenState::load()
{
    // Both start now and run side by side.
    QCoro::Task<> stats = loadStats();
    QCoro::Task<> tips = loadTips();
    // A QCoro task runs from the call, not from co_await, so waiting in turn costs the longer of
    // the two times, not their sum. Only locals are used from here on, so the state may end
    // meanwhile.
    co_await std::move(stats);
    co_await std::move(tips);
}

QCoro::Task<> StatsScreenState::loadStats()
{
    // The state can be destroyed while the request is out. This pointer then turns null, so it is
    // tested before m_statsSeq is read.
    QPointer<StatsScreenState> self(this);
    // If a second call comes while request 3 waits, the counter becomes 4, and both an answer and
    // a failure of request 3 are dropped.
    const int n = ++m_statsSeq;
    m_loading = !m_stats.has_value();
    emit changed();
    Json answer;
    try {
        Json query = Json::object();
        // Outside a custom period the query names no dates and the server decides them.
        if (m_custom) {
            if (!m_from || !m_to)
                throw IncompletePeriod();
            query = periodQuery(*m_from, *m_to);
        }
        const QString action = QStringLiteral("stats");
        answer = models::asMap(co_await m_app.api().act(action, std::nullopt, std::move(query)));
    } catch (...) {
        if (!self || n != m_statsSeq)
            co_return;
        m_loading = false;
        emit changed();
        if (m_stats)
            emit failed(std::current_exception());
        co_return;
    }
    if (!self || n != m_statsSeq)
        co_return;
    // period may refer into answer, so everything is read from it before answer is moved into
    // m_stats.
    const Json& period = models::member(answer, "period");
    // A day that does not parse leaves the kept one in place.
    if (auto day = parseDay(models::member(period, "from")))
        m_from = day;
    if (auto day = parseDay(models::member(period, "to")))
        m_to = day;
    if (auto day = parseDay(models::member(period, "today")))
        m_today = day;
    // The server's word decides whether the next loadStats() sends dates.
    m_custom = models::asBool(models::member(period, "custom"));
    const bool refused = models::asBool(models::member(period, "error"));
    m_stats = std::move(answer);
    m_loading = false;
    emit changed();
    // A slot on changed() may have deleted this state, hence the second test.
    if (self && refused)
        emit datesRefused();
}

QCoro::Task<> StatsScreenState::loadTips()
{
    // Used only before the co_await: the session may replace its record while the request is out.
    const std::optional<models::Me>& me = m_app.me();
    if (!me || !me->has(QStringLiteral("tips")))
        co_return;
    QPointer<StatsScreenState> self(this);
    const int n = ++m_tipsSeq;
    Json answer;
    try {
        const QString action = QStringLiteral("tips");
        answer = models::asMap(co_await m_app.api().act(action));
    } catch (...) {
        // Tips are a help, not the page: what is shown stays, unannounced.
        co_return;
    }
    if (!self || n != m_tipsSeq)
        co_return;
    m_tips = std::move(answer);
    emit changed();
}

QCoro::Task<> StatsScreenState::show()
{
    if (!m_from || !m_to)
        co_return;
    // Stays set when the request fails, so a later loadStats() asks for the same days again.
    m_custom = true;
    co_await loadStats();
}

// The figures on show belong to the former period until show() runs. A loadStats() in between may
// replace this day with the server's.
void StatsScreenState::setDay(End end, QDate day)
{
    (end == End::First ? m_from : m_to) = day;
    emit changed();
}

StatsScreenState::PickRange StatsScreenState::pickRange(End end, QDate now) const
{
    return pickRange(end, m_from, m_to, m_today, now);
}

StatsScreenState::PickRange StatsScreenState::pickRange(End end, std::optional<QDate> from, std::optional<QDate> to,
                                                        std::optional<QDate> today, QDate now)
{
    const QDate upper = today.value_or(now);
    QDate last = upper;
    QDate first = kFirstDay;
    // Each end bounds the other. With from 2026-03-05, to 2026-03-10 and today 2026-03-15, the
    // first day may run from 2000-01-01 to 2026-03-10, the last from 2026-03-05 to 2026-03-15.
    if (end == End::First && to)
        last = *to;
    if (end == End::Last && from)
        first = *from;
    // A period the server reported upside down, or outside the years the
    // picker offers, must still give the picker a range: the other end's
    // bound gives way first, then the range shrinks to its last day.
    if (first > last) {
        // For the last day, from 2026-03-20 with today 2026-03-15 is reversed, so first drops back
        // to kFirstDay.
        if (end == End::First)
            last = upper;
        else
            first = kFirstDay;
    }
    // Still reversed only when upper itself lies before kFirstDay, as with a device clock set to
    // 1999.
    if (first > last)
        first = last;
    const std::optional<QDate> picked = end == End::First ? from : to;
    QDate initial = picked.value_or(last);
    // A pick outside the range opens the picker on the last day, as no pick does.
    if (initial < first || initial > last)
        initial = last;
    return {first, initial, last};
}

QCoro::Task<> StatsScreenState::pick(End end, DatePicker picker)
{
    QPointer<StatsScreenState> self(this);
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        platform::Clock::current().now().time_since_epoch());
    const PickRange range = pickRange(end, QDateTime::fromMSecsSinceEpoch(now.count()).date());
    // picker is taken by value, so the coroutine frame keeps the function and its captures alive
    // while the picker is open.
    const std::optional<QDate> day = co_await picker(range.first, range.initial, range.last);
    if (!self || !day || !day->isValid())
        co_return;
    setDay(end, *day);
}
