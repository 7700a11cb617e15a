/*
 * Reads one button of the guest page and builds the server path of its picture. fromJson keeps the
 * two picture names apart as optional texts; picture() picks one of them and passes it through
 * segment, which keeps a name from changing the path around it.
 */
#include "models/room_button.h"

#include <QUrl>

namespace models {

namespace {

QString segment(const QString& name)
{
    // Letters, digits and "-._~" stay as they are and the rest is encoded, so "a/b.png" becomes
    // "a%2Fb.png".
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(name));
    // "." and ".." are unreserved characters, yet as a whole segment they
    // would step through the path.
    if (encoded == QLatin1String(".") || encoded == QLatin1String(".."))
        return QString(encoded).replace(u'.', QLatin1String("%2E"));
    return encoded;
}

} // namespace

RoomButton RoomButton::fromJson(const Json& v)
{
    RoomButton b;
    b.id = intOr(member(v, "id"));
    b.companyId = intOr(member(v, "company_id"));
    b.key = strOr(member(v, "button_key"));
    b.label = strOr(member(v, "label"));
    b.image = asStr(member(v, "image"));
    b.defaultImage = asStr(member(v, "default_image"));
    b.actionType = strOr(member(v, "action_type"), QStringLiteral("popup"));
    b.actionValue = strOr(member(v, "action_value"));
    b.receiptType = strOr(member(v, "receipt_type"));
    b.receiptText = strOr(member(v, "receipt_text"));
    b.dateTimeMode = intOr(member(v, "show_datetime"));
    b.submitText = strOr(member(v, "submit_text"));
    b.position = intOr(member(v, "position"));
    b.row = intOr(member(v, "column_group"));
    b.fullWidth = asBool(member(v, "full_width"));
    b.columns = intOr(member(v, "row_cols"), 2);
    // Read with asInt rather than intOr, so that a missing height stays none instead of becoming
    // 0.
    b.height = asInt(member(v, "btn_height"));
    b.iconKey = strOr(member(v, "icon_key"));
    b.standard = asBool(member(v, "is_default"));
    b.shown = asBool(member(v, "is_enabled"));
    return b;
}

std::optional<QString> RoomButton::picture() const
{
    // An empty name counts as none and falls through to the default picture. Company 7 with "a
    // b.png" gives "/storage/buttons/7/a%20b.png".
    if (image && !image->isEmpty())
        return QStringLiteral("/storage/buttons/") + QString::number(companyId) + u'/' + segment(*image);
    if (defaultImage && !defaultImage->isEmpty())
        return QStringLiteral("/view/assets/images/room/") + segment(*defaultImage);
    return std::nullopt;
}

} // namespace models
