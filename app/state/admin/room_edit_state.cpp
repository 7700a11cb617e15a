#include "state/admin/room_edit_state.h"

#include "core/cabinet.h"
#include "models/coerce.h"
#include "state/app_state.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>

using models::Json;
using models::ManagedRoom;
using models::utf8;

namespace {

const QRegularExpression& rangePattern()
{
    // ASCII digits only: the server reads the bounds as plain numbers.
    static const QRegularExpression range(QStringLiteral("^([0-9]+)\\s*-\\s*([0-9]+)$"));
    return range;
}

// What one item of a number text names: nullopt for a plain item (itself),
// else the numbers of a range (empty when the range names nothing).
std::optional<QStringList> rangeNumbers(const QString& item)
{
    const QRegularExpressionMatch m = rangePattern().match(item);
    if (!m.hasMatch())
        return std::nullopt;
    bool okA = false;
    bool okB = false;
    // Bounds beyond 64 bits do not parse: such a range names nothing.
    const qint64 a = m.captured(1).toLongLong(&okA);
    const qint64 b = m.captured(2).toLongLong(&okB);
    QStringList out;
    if (!okA || !okB || b < a || b - a > RoomEditState::kMaxRangeSpan)
        return out;
    // By offset: counting up to the bound itself would step past the largest
    // 64-bit number when the bound is that number.
    for (qint64 i = 0; i <= b - a; ++i)
        out.append(QString::number(a + i));
    return out;
}

QStringList items(const QString& text)
{
    QStringList out;
    for (const QString& raw : text.split(u',')) {
        const QString item = raw.trimmed();
        if (!item.isEmpty())
            out.append(item);
    }
    return out;
}

} // namespace

RoomEditState::RoomEditState(AppState& app, std::optional<ManagedRoom> room, QObject* parent)
    : QObject(parent), m_app(app), m_room(std::move(room))
{
    if (m_room) {
        m_number = m_room->room;
        m_label = m_room->label;
        m_building = m_room->building;
        m_checkin = m_room->checkin;
        m_checkout = m_room->checkout;
        m_meals = m_room->meals;
        for (const models::WifiNetwork& w : m_room->wifi)
            m_wifi.append(WifiRow{m_nextWifiKey++, w.ssid, w.pass});
    } else {
        // A new room starts with one empty network to fill in.
        addWifi();
    }
}

int RoomEditState::count(const QString& text)
{
    QSet<QString> numbers;
    for (const QString& item : items(text)) {
        if (const std::optional<QStringList> range = rangeNumbers(item)) {
            for (const QString& n : *range)
                numbers.insert(n);
        } else {
            numbers.insert(item);
        }
    }
    return int(numbers.size());
}

QStringList RoomEditState::refusedRanges(const QString& text)
{
    QStringList out;
    for (const QString& item : items(text)) {
        const std::optional<QStringList> range = rangeNumbers(item);
        if (range && range->isEmpty())
            out.append(item);
    }
    return out;
}

void RoomEditState::setNumber(const QString& text)
{
    m_number = text;
    emit changed();
}

void RoomEditState::setCheckin(const QString& time)
{
    m_checkin = time;
    emit changed();
}

void RoomEditState::setCheckout(const QString& time)
{
    m_checkout = time;
    emit changed();
}

void RoomEditState::setMeal(int meal, bool end, const QString& time)
{
    if (meal < 0 || meal >= int(m_meals.size()))
        return;
    m_meals[std::size_t(meal)][end ? 1 : 0] = time;
    emit changed();
}

RoomEditState::WifiRow* RoomEditState::wifiRow(int key)
{
    for (WifiRow& row : m_wifi)
        if (row.key == key)
            return &row;
    return nullptr;
}

void RoomEditState::setWifiName(int key, const QString& text)
{
    if (WifiRow* row = wifiRow(key))
        row->name = text;
}

void RoomEditState::setWifiPass(int key, const QString& text)
{
    if (WifiRow* row = wifiRow(key))
        row->pass = text;
}

int RoomEditState::addWifi()
{
    const int key = m_nextWifiKey++;
    m_wifi.append(WifiRow{key, {}, {}});
    emit changed();
    return key;
}

void RoomEditState::removeWifi(int key)
{
    m_wifi.removeIf([key](const WifiRow& row) { return row.key == key; });
    emit changed();
}

Json RoomEditState::snapshot() const
{
    Json meals = Json::object();
    for (std::size_t i = 0; i < m_meals.size(); ++i)
        meals[ManagedRoom::kMealKeys[i]] = Json::array({utf8(m_meals[i][0]), utf8(m_meals[i][1])});
    Json wifi = Json::array();
    for (const WifiRow& row : m_wifi)
        wifi.push_back(Json::array({utf8(row.name), utf8(row.pass)}));
    return Json::array({utf8(m_number), utf8(m_label), utf8(m_building), utf8(m_checkin), utf8(m_checkout), meals,
                        wifi});
}

std::optional<RoomEditState::Refusal> RoomEditState::check() const
{
    const QString number = m_number.trimmed();
    if (number.isEmpty() || (addMode() && count(number) == 0))
        return Refusal{QStringLiteral("room_number_required"), {}};
    if (!addMode() && number.contains(u','))
        return Refusal{QStringLiteral("room_number_one"), {}};
    // The server expands the text itself: a range the count passes over
    // would still reach it ("1-100000, 7" counts one room and could make a
    // hundred thousand), so a save with one is stopped here.
    if (addMode()) {
        const QStringList refused = refusedRanges(number);
        if (!refused.isEmpty())
            return Refusal{QStringLiteral("room_range_refused"), refused.first()};
    }
    return std::nullopt;
}

Json RoomEditState::params() const
{
    Json p = Json::object();
    if (m_room)
        p["edit-monitoring"] = m_room->id;
    p["monitoring"] = utf8(m_number.trimmed());
    p["room_label"] = utf8(m_label.trimmed());
    p["building"] = utf8(m_building.trimmed());
    p["checkin_time"] = utf8(m_checkin);
    p["checkout_time"] = utf8(m_checkout);
    for (std::size_t i = 0; i < m_meals.size(); ++i) {
        const std::string meal = ManagedRoom::kMealKeys[i];
        p[meal + "_from"] = utf8(m_meals[i][0]);
        p[meal + "_to"] = utf8(m_meals[i][1]);
    }
    // Rows without a name are no network, whatever their password.
    Json ssids = Json::array();
    Json passes = Json::array();
    for (const WifiRow& row : m_wifi) {
        const QString name = row.name.trimmed();
        if (name.isEmpty())
            continue;
        ssids.push_back(utf8(name));
        passes.push_back(utf8(row.pass.trimmed()));
    }
    p["wifi_ssid"] = ssids;
    p["wifi_pass"] = passes;
    return p;
}

QCoro::Task<> RoomEditState::save()
{
    if (m_saving)
        co_return;
    if (const std::optional<Refusal> refusal = check()) {
        emit refused(refusal->key, refusal->item);
        co_return;
    }
    QPointer<RoomEditState> self(this);
    m_saving = true;
    emit changed();
    const QString op = addMode() ? QStringLiteral("add-monitoring") : QStringLiteral("edit-monitoring");
    Json answer;
    try {
        Cabinet cabinet(m_app.api());
        Json fields = params();
        answer = co_await cabinet.run(op, std::move(fields));
    } catch (...) {
        if (!self)
            co_return;
        m_saving = false;
        emit changed();
        emit failed(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    QStringList skipped;
    const Json& list = models::member(answer, "skipped");
    if (list.is_array())
        for (const Json& entry : list)
            skipped.append(models::asStr(entry).value_or(QString()));
    // The saving flag stays up: the page closes now.
    emit saved(skipped);
}
