/*
 * Turns a PushOpen into compact JSON text and back, and sends a push token to the server. Reading
 * is stricter about the type than about the ids: without a type the whole value is refused, while
 * an unreadable integer id is just left unset. The token path is a chain of coroutines, from
 * getToken through registerWith to sendToken, which marks the service registered once the server
 * action has completed.
 */
#include "core/push.h"

#include "core/api.h"
#include "models/coerce.h"

#include <QPointer>

using models::Json;

namespace {

// The text form of a value parsed as a decimal integer; none when it is
// missing, null or does not parse.
std::optional<qint64> decimalId(const Json& value)
{
    const std::optional<QString> text = models::asStr(value);
    if (!text)
        return std::nullopt;
    // The flag is needed because toLongLong returns 0 on failure, which would look like a real id:
    // "42" gives 42, "4x" gives none.
    bool ok = false;
    const qint64 n = text->toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace

Json PushOpen::toData() const
{
    Json data = Json::object();
    data["type"] = type.toStdString();
    if (roomId)
        data["room_id"] = *roomId;
    if (monitorId)
        data["monitor_id"] = *monitorId;
    if (guestId)
        data["guest_id"] = guestId->toStdString();
    if (receiptId)
        data["receipt_id"] = *receiptId;
    if (orderId)
        data["order_id"] = orderId->toStdString();
    return data;
}

QString PushOpen::encode() const { return QString::fromStdString(models::dumpJson(toData())); }

std::optional<PushOpen> PushOpen::fromData(const Json& map)
{
    if (!map.is_object())
        return std::nullopt;
    PushOpen open;
    open.type = models::asStr(models::member(map, "type")).value_or(QString());
    // A missing or null type ends up as the empty text too, so one check refuses them all.
    if (open.type.isEmpty())
        return std::nullopt;
    open.roomId = decimalId(models::member(map, "room_id"));
    open.monitorId = decimalId(models::member(map, "monitor_id"));
    open.receiptId = decimalId(models::member(map, "receipt_id"));
    open.guestId = models::asStr(models::member(map, "guest_id"));
    open.orderId = models::asStr(models::member(map, "order_id"));
    return open;
}

std::optional<PushOpen> PushOpen::decode(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const std::optional<Json> parsed = models::parseJson(text->toStdString());
    if (!parsed)
        return std::nullopt;
    return fromData(*parsed);
}

QCoro::Task<> PushService::registerWith(Api& api)
{
    const std::optional<QString> token = co_await getToken();
    if (token && !token->isEmpty())
        co_await sendToken(api, *token);
}

QCoro::Task<> PushService::sendToken(Api& api, QString token)
{
    // The service may be destroyed while the request is under way; the flag is written only if the
    // object still exists.
    QPointer<PushService> self = this;
    Json body = Json::object();
    body["token"] = token.toStdString();
    const QString action = QStringLiteral("push");
    co_await api.act(action, body);
    if (self)
        m_registered = true;
}

QCoro::Task<> NoPushService::init() { co_return; }

QCoro::Task<std::optional<QString>> NoPushService::getToken() { co_return std::nullopt; }
