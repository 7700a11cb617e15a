#pragma once
// The vocabularies of request statuses and types that the front desk's
// screens share: the requests' cards, the orders' tiles and lines (an order
// line moves through a request's statuses), and a room's page.
#include "models/work.h"

#include <QColor>
#include <QString>

class QWidget;

namespace request_vocabulary {

// The colour of a status from the current theme; only 1 gets the primary.
QColor statusColor(const QWidget* context, qint64 status);
// "st_new" for values outside the table.
QString statusKey(qint64 status);
// The icon and the fixed accent colour of a type (other values as 1).
QString typeIcon(qint64 type);
QColor typeColor(qint64 type);
// "req_type_<n>", built from the value even outside the table.
QString typeKey(qint64 type);
// The label of a type 1 or 11 request when it has one, else the type's text.
QString titleOf(const QWidget* context, const models::GuestRequest& request);

} // namespace request_vocabulary
