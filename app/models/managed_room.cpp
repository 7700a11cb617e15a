#include "models/managed_room.h"

#include <QUrl>

namespace models {

namespace {

ManagedRoom::MealTimes mealTimes(const Json& v)
{
    ManagedRoom::MealTimes out;
    if (!v.is_array())
        return out;
    // Padded with empty times and cut to the start and the end.
    for (std::size_t i = 0; i < out.size() && i < v.size(); ++i)
        out[i] = asStr(v[i]).value_or(QString());
    return out;
}

} // namespace

ManagedRoom ManagedRoom::fromJson(const Json& v)
{
    ManagedRoom r;
    r.id = intOr(member(v, "id"));
    r.room = strOr(member(v, "room"));
    r.label = strOr(member(v, "label"));
    r.building = strOr(member(v, "building"));
    r.title = strOr(member(v, "title"));
    r.checkin = strOr(member(v, "checkin"));
    r.checkout = strOr(member(v, "checkout"));
    r.url = strOr(member(v, "url"));
    r.demo = asBool(member(v, "demo"));
    for (std::size_t i = 0; i < kMealKeys.size(); ++i)
        r.meals[i] = mealTimes(member(v, kMealKeys[i]));
    for (const Json& entry : asList(member(v, "wifi"))) {
        WifiNetwork w;
        if (entry.is_object()) {
            w.ssid = strOr(member(entry, "ssid"));
            w.pass = strOr(member(entry, "pass"));
        }
        r.wifi.append(w);
    }
    return r;
}

bool ManagedRoom::isPlainPath(const QString& url)
{
    if (!url.startsWith(u'/'))
        return false;
    if (url.size() > 1 && (url[1] == u'/' || url[1] == u'\\'))
        return false;
    for (const QChar c : url) {
        // Browsers drop tabs and line breaks inside addresses ("/\t/host" reads
        // as "//host") and read a backslash as a slash.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'\\')
            return false;
    }
    return true;
}

QString ManagedRoom::guestLink(const QString& origin) const
{
    if (!isPlainPath(url))
        return origin;
    const QString link = origin + url;
    // The joined address must still name the origin's own host.
    const QUrl joined(link);
    const QUrl base(origin);
    if (!joined.isValid() || joined.scheme() != base.scheme() || joined.host() != base.host()
        || joined.port() != base.port() || !joined.userInfo().isEmpty())
        return origin;
    return link;
}

} // namespace models
