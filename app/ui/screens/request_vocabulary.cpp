/*
 * Turns the numbers of request statuses and types into colours, icons and text keys, by a switch
 * for each status lookup and one table for the types. Nothing is cached: status colours are read
 * from the theme at each call, so they must be asked for again after a theme change.
 */
#include "ui/screens/request_vocabulary.h"

#include "l10n/format.h"
#include "ui/theme.h"

#include <QWidget>

namespace request_vocabulary {

namespace {
struct TypeLook {
    const char* icon;
    QRgb color;
};
// Indexed by type value - 1.
constexpr TypeLook kTypes[] = {
    {"chat", 0xFF2F5BEA},         {"room_service", 0xFFF97316}, {"local_bar", 0xFFF97316},
    {"restaurant", 0xFFF97316},   {"star", 0xFF2F5BEA},         {"alarm", 0xFF8B5CF6},
    {"build", 0xFFEF4444},        {"local_taxi", 0xFFF59E0B},   {"cleaning_services", 0xFF14B8A6},
    {"do_not_disturb", 0xFF64748B}, {"touch_app", 0xFF2F5BEA},  {"call", 0xFF10B981},
};
// Valid types start at 1, so 12 reads index 11, the last row; the bound must grow with the table.
const TypeLook& lookOf(qint64 type) { return (type >= 1 && type <= 12) ? kTypes[type - 1] : kTypes[0]; }
} // namespace

QColor statusColor(const QWidget*, qint64 status)
{
    const ChatColors& cc = ThemeX::cc();
    switch (status) {
    case models::RequestStatus::New:
        return ThemeX::cs().primary;
    case models::RequestStatus::InProgress:
        return cc.warning;
    case models::RequestStatus::Done:
        return cc.positive;
    default:
        return cc.textMuted;
    }
}

QString statusKey(qint64 status)
{
    switch (status) {
    case 2:
        return QStringLiteral("st_progress");
    case 4:
        return QStringLiteral("st_done");
    case 6:
        return QStringLiteral("st_refund");
    case 9:
        return QStringLiteral("st_cancelled");
    default:
        return QStringLiteral("st_new");
    }
}

QString typeIcon(qint64 type) { return QString::fromLatin1(lookOf(type).icon); }
// The table's colours include an alpha byte, which fromRgba() keeps.
QColor typeColor(qint64 type) { return QColor::fromRgba(lookOf(type).color); }
QString typeKey(qint64 type) { return models::RequestType::nameKey(type); }

QString titleOf(const QWidget* context, const models::GuestRequest& request)
{
    // Both conditions must hold: a type 7 request with a label still gets the type's text.
    if (!request.label.isEmpty() && (request.type == 1 || request.type == 11))
        return request.label;
    return format::contextOf(context).t(typeKey(request.type));
}

} // namespace request_vocabulary
