#pragma once
// Requests to open something from a notification, and the remote push-token
// service. A PushOpen names what a click on a card (or a system toast) must
// open: a chat, a guest request or an order. It travels inside the program
// as a value, and as JSON in a system toast's payload.
//
// PushService is the interface of a remote push-token service. This build
// has no such service: NoPushService has no token and never registers, so
// desktop notifications never depend on push.
#include "models/json.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class Api;

struct PushOpen {
    QString type; // "chat", "requests" or "orders"; never empty
    std::optional<qint64> roomId;
    std::optional<qint64> monitorId;
    std::optional<QString> guestId;
    std::optional<qint64> receiptId;
    std::optional<QString> orderId;

    // {"type", then "room_id", "monitor_id", "guest_id", "receipt_id",
    // "order_id" in this order and only when set}; ids that are integers as
    // JSON numbers, guest and order ids as JSON strings.
    models::Json toData() const;
    // The compact JSON text of toData().
    QString encode() const;
    // None for a map without a "type" text; ids that do not read as decimal
    // integers are left unset. Reads any value: a non-object gives none.
    static std::optional<PushOpen> fromData(const models::Json& map);
    // None for none, an empty text, text that is not JSON, or JSON that is
    // not an object fromData accepts.
    static std::optional<PushOpen> decode(const std::optional<QString>& text);

    friend bool operator==(const PushOpen&, const PushOpen&) = default;
};

class PushService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False until a token was sent to the server.
    bool registered() const { return m_registered; }
    void setRegistered(bool registered) { m_registered = registered; }

    virtual QCoro::Task<> init() = 0;
    virtual QCoro::Task<std::optional<QString>> getToken() = 0;

    // Gets the token and, when it is a non-empty text, sends it. Failures
    // reach the caller.
    QCoro::Task<> registerWith(Api& api);
    // The server action "push" with {"token": token}; registered afterwards.
    // Failures reach the caller.
    QCoro::Task<> sendToken(Api& api, QString token);

signals:
    // Opens from remote pushes.
    void opens(const PushOpen& open);
    // New token texts.
    void tokenRefresh(const QString& token);

private:
    bool m_registered = false;
};

// No remote push in this build: no token, nothing to register.
class NoPushService final : public PushService {
    Q_OBJECT
public:
    using PushService::PushService;
    QCoro::Task<> init() override;
    QCoro::Task<std::optional<QString>> getToken() override;
};
