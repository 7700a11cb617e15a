/*
 * Builds the reception's records from JSON and derives the few values computed from them. Each
 * fromJson reads its fields through the shared coercion helpers, and containers hand their nested
 * values to the fromJson of the inner type. Numeric statuses and types are stored as received; the
 * shown functions narrow them when a displayable value is needed. Edits go through copyWith or
 * withItems, which copy the record and leave the original untouched. In a Changes struct, an unset
 * field means "keep", so false, zero and empty values can still be set.
 */
#include "models/work.h"

#include <chrono>

namespace models {

// The cast to int happens only for the listed values, so a large number cannot be cut down to a
// valid status by accident. A status of 3, for instance, is shown as New.
int RequestStatus::shown(qint64 status)
{
    switch (status) {
    case InProgress:
    case Done:
    case Refund:
    case Cancelled:
        return int(status);
    default:
        return New;
    }
}

// The range is tested on the 64-bit value before the cast: 12 stays Call, while 0 and 13 both
// become Chat.
int RequestType::shown(qint64 type)
{
    return type >= Chat && type <= Call ? int(type) : Chat;
}

// Going through shown limits the result to twelve keys, so type 99 gives "req_type_1".
QString RequestType::nameKey(qint64 type) { return QStringLiteral("req_type_") + QString::number(shown(type)); }

// The sender falls back to "guest", the same default that ChatMessage uses, so a message without a
// usable sender is never taken for the staff's own.
LastMessage LastMessage::fromJson(const Json& v)
{
    LastMessage m;
    m.id = intOr(member(v, "id"));
    m.from = strOr(member(v, "from"), QStringLiteral("guest"));
    m.text = strOr(member(v, "text"));
    m.image = strOr(member(v, "image"));
    m.at = asTime(member(v, "at"));
    return m;
}

Chat Chat::fromJson(const Json& v)
{
    Chat c;
    c.roomId = intOr(member(v, "room_id"));
    c.monitorId = intOr(member(v, "monitor_id"));
    c.room = strOr(member(v, "room"));
    c.title = strOr(member(v, "title"));
    c.guestId = strOr(member(v, "guest_id"));
    c.lang = strOr(member(v, "lang"));
    c.last = LastMessage::fromJson(member(v, "last"));
    c.unread = intOr(member(v, "unread"));
    return c;
}

// Replaces last as a whole; its fields are not merged with those of the earlier message. Setting
// unread to 0 clears the counter, because presence decides and not the value.
Chat Chat::copyWith(const Changes& c) const
{
    Chat out = *this;
    if (c.lang)
        out.lang = *c.lang;
    if (c.last)
        out.last = *c.last;
    if (c.unread)
        out.unread = *c.unread;
    return out;
}

// Reads each field under either of its two names. state keeps its default of sent and localId
// stays unset, since both describe only messages composed in this client.
ChatMessage ChatMessage::fromJson(const Json& v)
{
    ChatMessage m;
    m.id = intOr(memberOr(v, "id", "message_id"));
    m.from = strOr(memberOr(v, "from", "sender_type"), QStringLiteral("guest"));
    m.text = strOr(memberOr(v, "text", "message_text"));
    m.translation = asStr(memberOr(v, "translation", "message_text_lg"));
    // An empty translation is turned into none, so callers can treat a set value as text to show.
    if (m.translation && m.translation->isEmpty())
        m.translation.reset();
    m.file = strOr(memberOr(v, "file", "image_url"));
    m.at = asTime(memberOr(v, "at", "sent_at"));
    return m;
}

// Lets a locally composed message take on its id, time and state while localId stays, so the copy
// can still be matched with the message it came from.
ChatMessage ChatMessage::copyWith(const Changes& c) const
{
    ChatMessage m = *this;
    if (c.at)
        m.at = c.at;
    if (c.id)
        m.id = *c.id;
    if (c.state)
        m.state = *c.state;
    if (c.translation)
        m.translation = c.translation;
    return m;
}

Attachment Attachment::of(const QString& url)
{
    Attachment a;
    a.url = url;
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole address is the name.
    // "/files/menu.pdf" gives "menu.pdf", and an address ending in a slash gives an empty name.
    a.name = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    return a;
}

// Judges by the extension alone and never opens the file. isImage builds on this result, so an
// image format added here with an "image/" type is recognised there as well. No dot or an unlisted
// extension gives the generic binary type.
QString Attachment::mime() const
{
    const qsizetype dot = url.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("application/octet-stream");
    const QString ext = url.mid(dot + 1).toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (ext == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (ext == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    if (ext == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    return QStringLiteral("application/octet-stream");
}

// Type and status are kept unnarrowed; use the shown functions before displaying them. monitorId
// and orderId are optional, so "none" stays distinct from 0 or an empty text.
GuestRequest GuestRequest::fromJson(const Json& v)
{
    GuestRequest r;
    r.id = intOr(member(v, "id"));
    r.type = intOr(member(v, "type"), RequestType::Chat);
    r.status = intOr(member(v, "status"), RequestStatus::New);
    r.label = strOr(member(v, "label"));
    r.room = strOr(member(v, "room"));
    r.title = strOr(member(v, "title"));
    r.text = strOr(member(v, "text"));
    r.original = strOr(member(v, "original"));
    r.guestId = strOr(member(v, "guest_id"));
    r.monitorId = asInt(member(v, "monitor_id"));
    const Json& seen = member(v, "seen");
    // A null value counts as seen, so a request is unseen only when the answer holds a value that
    // asBool reads as false.
    r.seen = seen.is_null() || asBool(seen);
    r.locked = asBool(member(v, "locked"));
    r.at = asTime(member(v, "at"));
    r.updated = asTime(member(v, "updated"));
    r.forTime = asTime(member(v, "for"));
    r.orderId = asStr(member(v, "order_id"));
    return r;
}

bool GuestRequest::scheduled() const
{
    if (!forTime || !at)
        return false;
    // The cast drops part minutes toward zero, in both directions: 2 min 59 s counts as 2 and is
    // not scheduled, while 3 min is. The same holds for a time before the creation.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(*forTime - *at).count();
    return minutes > 2 || minutes < -2;
}

// Even an empty Changes marks the copy as seen, but updated moves only with a status. The caller
// supplies now, so the result depends on nothing but the inputs.
GuestRequest GuestRequest::copyWith(const Changes& c, Time now) const
{
    GuestRequest r = *this;
    r.seen = true;
    if (c.status) {
        r.status = *c.status;
        r.updated = now;
    }
    return r;
}

// Here "items" is read as a number and open is taken from the answer; OrderDetail reads "items" as
// a list and works out open from its lines.
OrderSummary OrderSummary::fromJson(const Json& v)
{
    OrderSummary o;
    o.id = strOr(member(v, "id"));
    o.title = strOr(member(v, "title"));
    o.note = strOr(member(v, "note"));
    o.at = asTime(member(v, "at"));
    o.forTime = asTime(member(v, "for"));
    o.total = asDouble(member(v, "total"));
    o.itemCount = intOr(member(v, "items"));
    o.status = intOr(member(v, "status"), RequestStatus::New);
    o.open = asBool(member(v, "open"));
    o.sources = textList(member(v, "sources"));
    return o;
}

OrderLine OrderLine::fromJson(const Json& v)
{
    OrderLine l;
    l.id = intOr(member(v, "id"));
    l.status = intOr(member(v, "status"), RequestStatus::New);
    l.name = strOr(member(v, "name"));
    l.source = strOr(member(v, "source"), QStringLiteral("menu"));
    l.options = strOr(member(v, "options"));
    l.qty = asDouble(member(v, "qty"));
    l.price = asDouble(member(v, "price"));
    // The line's sum is taken as sent and not computed from qty and price, so the two may differ.
    l.sum = asDouble(member(v, "sum"));
    return l;
}

OrderDetail OrderDetail::fromJson(const Json& v)
{
    OrderDetail o;
    o.id = strOr(member(v, "id"));
    o.title = strOr(member(v, "title"));
    o.note = strOr(member(v, "note"));
    o.currency = strOr(member(v, "currency"));
    o.at = asTime(member(v, "at"));
    o.forTime = asTime(member(v, "for"));
    o.items = recordList<OrderLine>(member(v, "items"));
    o.total = asDouble(member(v, "total"));
    o.requestId = asInt(member(v, "request_id"));
    return o;
}

// One unfinished line is enough: statuses 4 and 2 together give true, 4 and 9 give false. An order
// without lines is not open.
bool OrderDetail::open() const
{
    for (const OrderLine& line : items) {
        if (line.status == RequestStatus::New || line.status == RequestStatus::InProgress)
            return true;
    }
    return false;
}

// Swaps only the lines. open() follows the new ones at once, but total keeps its value and is not
// added up again.
OrderDetail OrderDetail::withItems(QList<OrderLine> lines) const
{
    OrderDetail o = *this;
    o.items = std::move(lines);
    return o;
}

// volume and image stay unset when no usable value is given, while on falls back to a plain bool.
MenuItem MenuItem::fromJson(const Json& v)
{
    MenuItem m;
    m.id = intOr(member(v, "id"));
    m.category = intOr(member(v, "category"));
    m.kind = strOr(member(v, "kind"), QStringLiteral("menu"));
    m.name = strOr(member(v, "name"));
    m.description = strOr(member(v, "description"));
    m.unit = strOr(member(v, "unit"));
    m.price = asDouble(member(v, "price"));
    m.volume = asInt(member(v, "volume"));
    m.image = asStr(member(v, "image"));
    m.on = asBool(member(v, "on"));
    return m;
}

MenuItem MenuItem::copyWith(const Changes& c) const
{
    MenuItem m = *this;
    // value_or falls back to this item's own value, so switching a dish off or setting its price
    // to 0 works like any other change.
    m.on = c.on.value_or(on);
    m.price = c.price.value_or(price);
    return m;
}

MenuCategory MenuCategory::fromJson(const Json& v)
{
    MenuCategory c;
    c.id = intOr(member(v, "id"));
    c.name = strOr(member(v, "name"));
    c.on = asBool(member(v, "on"));
    return c;
}

MenuData MenuData::fromJson(const Json& v)
{
    MenuData m;
    m.currency = strOr(member(v, "currency"));
    m.categories = recordList<MenuCategory>(member(v, "categories"));
    m.items = recordList<MenuItem>(member(v, "items"));
    m.drinks = recordList<MenuItem>(member(v, "drinks"));
    return m;
}

// Each list given replaces the old one entirely, so pass the full list and not just the edited
// entries; an empty list clears it.
MenuData MenuData::copyWith(const Changes& c) const
{
    MenuData m = *this;
    if (c.categories)
        m.categories = *c.categories;
    if (c.drinks)
        m.drinks = *c.drinks;
    if (c.items)
        m.items = *c.items;
    return m;
}

Room Room::fromJson(const Json& v)
{
    Room r;
    r.id = intOr(member(v, "id"));
    r.openRequests = intOr(member(v, "open_requests"));
    r.room = strOr(member(v, "room"));
    r.title = strOr(member(v, "title"));
    r.building = strOr(member(v, "building"));
    r.occupied = asBool(member(v, "occupied"));
    r.blocked = asBool(member(v, "blocked"));
    r.demo = asBool(member(v, "demo"));
    r.dnd = asTime(member(v, "dnd"));
    return r;
}

// Only the two flags can change here; dnd, openRequests and the rest are carried over.
Room Room::copyWith(const Changes& c) const
{
    Room r = *this;
    r.blocked = c.blocked.value_or(blocked);
    r.occupied = c.occupied.value_or(occupied);
    return r;
}

Review Review::fromJson(const Json& v)
{
    Review r;
    r.id = intOr(member(v, "id"));
    r.service = intOr(member(v, "service"));
    r.atmosphere = intOr(member(v, "atmosphere"));
    r.kitchen = intOr(member(v, "kitchen"));
    r.title = strOr(member(v, "title"));
    r.text = strOr(member(v, "text"));
    r.at = asTime(member(v, "at"));
    return r;
}

double Review::average() const
{
    double sum = 0.0;
    int given = 0;
    for (qint64 rating : {service, atmosphere, kitchen}) {
        // Ratings that were not given are left out of both the sum and the count: 4, 0 and 5
        // average to 9 / 2 = 4.5, not 3.
        if (rating > 0) {
            sum += double(rating);
            ++given;
        }
    }
    // The test on given avoids dividing by zero when there is no rating.
    return given ? sum / given : 0.0;
}

} // namespace models
