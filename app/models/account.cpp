/*
 * Builds the records of the user, plan, counters and devices from the server's JSON. Each reader
 * looks a field up with member(), which gives null for a missing key or a parent that is not an
 * object, and passes it to a coercer that picks the default; nested readers can therefore be
 * called without checks. Me::fromJson and PlanDetails::fromJson assemble the larger records from
 * the smaller ones. Readers returning an optional give none where the record as a whole does not
 * apply.
 */
#include "models/account.h"

#include "models/saturating.h"

#include <QHashFunctions>

#include <algorithm>
#include <chrono>

#ifndef TAVIO_WS_URL_DEFAULT
#error "TAVIO_WS_URL_DEFAULT must name the build's default web-socket address"
#endif

namespace models {
namespace {

// A switch that counts as on unless it says otherwise.
bool switchOn(const Json& v) { return v.is_null() || asBool(v); }

// The Russian name needs both the exact code "ru" and a non-empty translation; "ru-RU" or an empty
// nameRu gives the plain name.
QString titleFor(const QString& lang, const QString& name, const QString& nameRu)
{
    return lang == QLatin1String("ru") && !nameRu.isEmpty() ? nameRu : name;
}

} // namespace

// Only null or missing means on. Any other value goes through asBool, so {"chat": 0} turns chat
// off and leaves the other three on.
PushPrefs PushPrefs::fromJson(const Json& v)
{
    PushPrefs p;
    p.on = switchOn(member(v, "on"));
    p.chat = switchOn(member(v, "chat"));
    p.requests = switchOn(member(v, "requests"));
    p.orders = switchOn(member(v, "orders"));
    return p;
}

// An empty optional keeps the current switch, while one holding false turns it off; a plain bool
// could not tell the two apart.
PushPrefs PushPrefs::copyWith(const Changes& c) const
{
    PushPrefs p = *this;
    p.on = c.on.value_or(on);
    p.chat = c.chat.value_or(chat);
    p.requests = c.requests.value_or(requests);
    p.orders = c.orders.value_or(orders);
    return p;
}

// Each branch fills one field of Changes; the rest stay empty, so copyWith carries the other three
// switches over.
PushPrefs PushPrefs::with(const QString& key, bool value) const
{
    if (key == QLatin1String("on"))
        return copyWith({.on = value});
    if (key == QLatin1String("chat"))
        return copyWith({.chat = value});
    if (key == QLatin1String("requests"))
        return copyWith({.requests = value});
    return copyWith({.orders = value});
}

// The fallback "en" replaces a missing or null language only; an empty text from the server is
// kept as it is.
Company Company::fromJson(const Json& v)
{
    Company c;
    c.id = intOr(member(v, "id"));
    c.name = strOr(member(v, "name"));
    c.slug = strOr(member(v, "slug"));
    c.lang = strOr(member(v, "lang"), QStringLiteral("en"));
    c.timezone = strOr(member(v, "timezone"));
    c.logo = asStr(member(v, "logo"));
    return c;
}

PlanInfo PlanInfo::fromJson(const Json& v)
{
    PlanInfo p;
    p.id = intOr(member(v, "id"));
    p.name = strOr(member(v, "name"));
    p.nameRu = strOr(member(v, "name_ru"));
    p.until = asTime(member(v, "until"));
    p.expired = asBool(member(v, "expired"));
    p.trial = asBool(member(v, "trial"));
    p.translate = asBool(member(v, "translate"));
    p.files = asBool(member(v, "files"));
    p.next = asInt(member(v, "next"));
    return p;
}

// None when the plan has no end. 23 hours left and 23 hours past both give 0, so the result alone
// cannot tell whether the end has passed.
std::optional<qint64> PlanInfo::daysLeft(Time now) const
{
    if (!until)
        return std::nullopt;
    // duration_cast truncates toward zero, as does integer division.
    const auto hours = std::chrono::duration_cast<std::chrono::hours>(*until - now).count();
    return qint64(hours / 24);
}

QString PlanInfo::title(const QString& lang) const { return titleFor(lang, name, nameRu); }

// The texts are read only once "must" holds. Trimming turns a blank list of changes into an empty
// one.
std::optional<TermsNotice> TermsNotice::fromJson(const Json& v)
{
    if (!asBool(member(v, "must")))
        return std::nullopt;
    TermsNotice t;
    t.changes = strOr(member(v, "changes")).trimmed();
    t.url = strOr(member(v, "url"));
    return t;
}

ObjectRef ObjectRef::fromJson(const Json& v)
{
    ObjectRef o;
    o.id = intOr(member(v, "id"));
    o.name = strOr(member(v, "name"));
    o.logo = asStr(member(v, "logo"));
    return o;
}

// Negative counters are stored as received; only total() leaves them out.
Counts Counts::fromJson(const Json& v)
{
    Counts c;
    c.chats = intOr(member(v, "chats"));
    c.requests = intOr(member(v, "requests"));
    c.orders = intOr(member(v, "orders"));
    return c;
}

// Clamping each counter first keeps a negative one from hiding real unread items: 5, -2 and 3 give
// 8, not 6.
qint64 Counts::total() const
{
    qint64 sum = 0;
    for (const qint64 n : {chats, requests, orders})
        sum = saturatingAdd(sum, std::max<qint64>(0, n));
    return sum;
}

// Hashes the same three fields that operator== compares, so equal counters have equal hashes, as
// Qt's hash containers require.
std::size_t qHash(const Counts& c, std::size_t seed) noexcept
{
    return qHashMulti(seed, c.chats, c.requests, c.orders);
}

QString Me::defaultWsUrl() { return QStringLiteral(TAVIO_WS_URL_DEFAULT); }

Me Me::fromJson(const Json& v)
{
    // Refers into v, or to the shared null value when "user" is missing; every user field then
    // takes its default.
    const Json& user = member(v, "user");
    Me me;
    me.session = intOr(member(user, "session"));
    me.role = strOr(member(user, "role"), QStringLiteral("reception"));
    // The two defaults form a pair: id 2 is "reception" in kRoleWords. Change them together.
    me.roleId = intOr(member(user, "role_id"), 2);
    me.staffId = asInt(member(user, "staff_id"));
    me.name = strOr(member(user, "name"));
    me.lang = strOr(member(user, "lang"), QStringLiteral("en"));
    me.push = PushPrefs::fromJson(member(user, "push"));
    me.company = Company::fromJson(member(v, "company"));
    me.plan = PlanInfo::fromJson(member(v, "plan"));
    me.sections = textList(member(v, "sections"));
    me.objects = recordList<ObjectRef>(member(v, "objects"));
    me.wsUrl = strOr(member(v, "ws", "url"), defaultWsUrl());
    me.terms = TermsNotice::fromJson(member(v, "terms"));
    return me;
}

// An acceptance can only remove the notice; with termsAccepted false, the existing one stays.
Me Me::copyWith(const Changes& c) const
{
    Me me = *this;
    if (c.push)
        me.push = *c.push;
    if (c.termsAccepted)
        me.terms.reset();
    return me;
}

std::optional<Release> Release::fromJson(const Json& v)
{
    auto url = asStr(member(v, "url"));
    if (!url || url->isEmpty())
        return std::nullopt;
    Release r;
    r.version = strOr(member(v, "version"));
    // The text is this method's own copy, so it can be moved out once the emptiness check is done.
    r.url = std::move(*url);
    r.build = intOr(member(v, "build"));
    return r;
}

// {} gives none, while {"on": false} gives a renewal that is switched off.
std::optional<Renewal> Renewal::fromJson(const Json& v)
{
    if (!v.is_object() || v.empty())
        return std::nullopt;
    Renewal r;
    r.on = asBool(member(v, "on"));
    r.until = asTime(member(v, "until"));
    return r;
}

PlanOption PlanOption::fromJson(const Json& v)
{
    PlanOption p;
    p.id = intOr(member(v, "id"));
    p.name = strOr(member(v, "name"));
    p.nameRu = strOr(member(v, "name_ru"));
    p.price = asDouble(member(v, "price"));
    p.perRoom = asDouble(member(v, "per_room"));
    p.rooms = asInt(member(v, "rooms"));
    p.flex = asBool(member(v, "flex"));
    return p;
}

QString PlanOption::title(const QString& lang) const { return titleFor(lang, name, nameRu); }

PlanDetails PlanDetails::fromJson(const Json& v)
{
    // Price, rooms, limit and renewal lie inside the same "plan" object that PlanInfo reads; the
    // plans on offer lie beside it.
    const Json& p = member(v, "plan");
    PlanDetails d;
    d.plan = PlanInfo::fromJson(p);
    d.price = asDouble(member(p, "price"));
    d.rooms = intOr(member(p, "rooms"));
    // Stays empty when missing, so that no stated limit differs from a limit of 0.
    d.roomLimit = asInt(member(p, "room_limit"));
    d.renewal = Renewal::fromJson(member(p, "renewal"));
    d.plans = recordList<PlanOption>(member(v, "plans"));
    return d;
}

AppDevice AppDevice::fromJson(const Json& v)
{
    AppDevice d;
    d.id = intOr(member(v, "id"));
    d.current = asBool(member(v, "current"));
    d.role = strOr(member(v, "role"));
    d.platform = strOr(member(v, "platform"));
    d.device = strOr(member(v, "device"));
    d.staff = asStr(member(v, "staff"));
    d.seen = asTime(member(v, "seen"));
    return d;
}

} // namespace models
