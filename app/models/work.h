#pragma once
// Records of the reception's daily work: chats and messages, attachments, guest
// requests, orders, the live menu, rooms and reviews. Same rules as the account
// records: fromJson takes any value and never fails; changes make copies.
#include "models/coerce.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace models {

// The status shared by guest requests, orders and order lines.
namespace RequestStatus {
inline constexpr int New = 1;
inline constexpr int InProgress = 2;
inline constexpr int Done = 4;
inline constexpr int Refund = 6;
inline constexpr int Cancelled = 9;
// The query value with which lists ask for the unfinished items.
inline constexpr const char* Open = "open";
// The status as shown: any value outside the five counts as new.
int shown(qint64 status);
} // namespace RequestStatus

// The kind of a guest request, 1 to 12.
namespace RequestType {
inline constexpr int Chat = 1;
inline constexpr int RoomService = 2;
inline constexpr int Bar = 3;
inline constexpr int Restaurant = 4;
inline constexpr int Star = 5;
inline constexpr int AlarmClock = 6;
inline constexpr int Repair = 7;
inline constexpr int Taxi = 8;
inline constexpr int Cleaning = 9;
inline constexpr int DoNotDisturb = 10;
inline constexpr int GuestPageButton = 11;
inline constexpr int Call = 12;
// The highest type value.
inline constexpr int Last = Call;
// The type as shown: any value outside 1 to 12 is shown like a chat.
int shown(qint64 type);
// The catalogue key of the type's name, "req_type_<type as shown>".
QString nameKey(qint64 type);
} // namespace RequestType

// Senders of messages ("from", "sender_type").
namespace Sender {
inline constexpr const char* Guest = "guest";
inline constexpr const char* Staff = "staff";
inline constexpr const char* Ai = "ai";
} // namespace Sender

// The newest message of a chat as the list shows it. One the client builds
// itself has id 0 until the server gives one.
struct LastMessage {
    qint64 id = 0;
    QString from = QStringLiteral("guest");
    QString text;
    QString image;
    std::optional<Time> at;

    static LastMessage fromJson(const Json& v);
};

// One conversation of the chat list. An empty guest id is the room's shared chat.
struct Chat {
    qint64 roomId = 0;
    qint64 monitorId = 0;
    QString room;
    QString title;
    QString guestId;
    QString lang;
    LastMessage last;
    qint64 unread = 0;

    static Chat fromJson(const Json& v);

    struct Changes {
        std::optional<QString> lang{};
        std::optional<LastMessage> last{};
        std::optional<qint64> unread{};
    };
    Chat copyWith(const Changes& c) const;
};

enum class SendState { sending, sent, failed };

// One message of a conversation. The server writes some fields under two names.
struct ChatMessage {
    qint64 id = 0; // 0: not yet confirmed by the server
    QString from = QStringLiteral("guest");
    QString text;
    std::optional<QString> translation; // never the empty text
    QString file;
    std::optional<Time> at;
    SendState state = SendState::sent;
    std::optional<QString> localId; // only on messages composed in this client

    static ChatMessage fromJson(const Json& v);

    bool mine() const { return from == QLatin1String("staff"); }

    struct Changes {
        std::optional<Time> at{};
        std::optional<qint64> id{};
        std::optional<SendState> state{};
        std::optional<QString> translation{};
    };
    // Keeps every other field, localId included; a translation cannot be removed.
    ChatMessage copyWith(const Changes& c) const;
};

// A file referred to by a message.
struct Attachment {
    QString url;
    QString name;
    qint64 size = 0;

    // name: the part after the last "/"; size 0.
    static Attachment of(const QString& url);
    // By the text after the last "." of the whole address, lower-cased.
    QString mime() const;
    bool isImage() const { return mime().startsWith(QLatin1String("image/")); }
};

struct GuestRequest {
    qint64 id = 0;
    qint64 type = RequestType::Chat;
    qint64 status = RequestStatus::New;
    QString label;
    QString room;
    QString title;
    QString text;
    QString original;
    QString guestId;
    std::optional<qint64> monitorId;
    bool seen = true;
    bool locked = false;
    std::optional<Time> at;
    std::optional<Time> updated;
    std::optional<Time> forTime;
    std::optional<QString> orderId;

    static GuestRequest fromJson(const Json& v);

    // Asked for a time more than two whole minutes away from its creation.
    bool scheduled() const;
    bool translated() const { return !text.isEmpty() && text != original; }

    struct Changes {
        std::optional<qint64> status{};
    };
    // Always marked seen; a new status also sets `updated` to `now`.
    GuestRequest copyWith(const Changes& c, Time now) const;
};

// One room-service order in a list.
struct OrderSummary {
    QString id;
    QString title;
    QString note;
    std::optional<Time> at;
    std::optional<Time> forTime;
    double total = 0.0;
    qint64 itemCount = 0;
    qint64 status = RequestStatus::New;
    bool open = false;
    QStringList sources; // "menu", "drink", "service"

    static OrderSummary fromJson(const Json& v);
};

struct OrderLine {
    qint64 id = 0;
    qint64 status = RequestStatus::New;
    QString name;
    QString source = QStringLiteral("menu");
    QString options;
    double qty = 0.0;
    double price = 0.0;
    double sum = 0.0;

    static OrderLine fromJson(const Json& v);
};

// One order with its lines.
struct OrderDetail {
    QString id;
    QString title;
    QString note;
    QString currency;
    std::optional<Time> at;
    std::optional<Time> forTime;
    QList<OrderLine> items;
    double total = 0.0;
    std::optional<qint64> requestId;

    static OrderDetail fromJson(const Json& v);

    // At least one line is new or in progress.
    bool open() const;
    OrderDetail withItems(QList<OrderLine> lines) const;
};

// A dish ("menu") or a drink ("drink").
struct MenuItem {
    qint64 id = 0;
    qint64 category = 0;
    QString kind = QStringLiteral("menu");
    QString name;
    QString description;
    QString unit;
    double price = 0.0;
    std::optional<qint64> volume;
    std::optional<QString> image;
    bool on = false; // available to guests

    static MenuItem fromJson(const Json& v);

    struct Changes {
        std::optional<bool> on{};
        std::optional<double> price{};
    };
    MenuItem copyWith(const Changes& c) const;
};

struct MenuCategory {
    qint64 id = 0;
    QString name;
    bool on = false;

    static MenuCategory fromJson(const Json& v);
};

// The live room-service menu.
struct MenuData {
    QString currency;
    QList<MenuCategory> categories;
    QList<MenuItem> items; // the dishes
    QList<MenuItem> drinks;

    static MenuData fromJson(const Json& v);

    struct Changes {
        std::optional<QList<MenuCategory>> categories{};
        std::optional<QList<MenuItem>> drinks{};
        std::optional<QList<MenuItem>> items{};
    };
    MenuData copyWith(const Changes& c) const;
};

struct Room {
    qint64 id = 0;
    qint64 openRequests = 0;
    QString room;
    QString title;
    QString building;
    bool occupied = false;
    bool blocked = false;
    bool demo = false;
    std::optional<Time> dnd; // do not disturb until

    static Room fromJson(const Json& v);

    struct Changes {
        std::optional<bool> blocked{};
        std::optional<bool> occupied{};
    };
    Room copyWith(const Changes& c) const;
};

struct Review {
    qint64 id = 0;
    qint64 service = 0; // ratings; 0: not given
    qint64 atmosphere = 0;
    qint64 kitchen = 0;
    QString title;
    QString text;
    std::optional<Time> at;

    static Review fromJson(const Json& v);

    // The mean of the ratings given (above 0); 0.0 when none is.
    double average() const;
};

} // namespace models
