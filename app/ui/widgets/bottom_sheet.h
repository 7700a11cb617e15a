#pragma once
// Bottom sheets: a list of row actions that answers with the chosen action's
// short code (empty when dismissed), or any content that closes itself.
#include "ui/widgets/modal.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QAbstractButton;
class QLabel;
class QPainter;
class QRectF;

namespace ui {

struct SheetAction {
    QString code;  // returned when chosen
    QString label; // shown as plain text
    QString icon;  // glyph name, or empty
    bool danger = false;
    bool checked = false; // a tick at the end (the current choice)
    QString subtitle{};   // a muted line under the label, or empty
    // A switch at the end showing this position: choosing the row (or the
    // switch) answers the code, for the caller to flip what it shows.
    std::optional<bool> switchOn{};
};

// What stands above the actions: a title and, under it, one line cut with
// an ellipsis (a link, an address); either may be empty.
struct SheetHeader {
    QString title;
    QString subtitle;
};

// Opens the sheet and returns at once; the frame's result() carries the code.
ModalFrame* openActionSheet(QWidget* context, const QList<SheetAction>& actions, const QString& title = {});
ModalFrame* openActionSheet(QWidget* context, const QList<SheetAction>& actions, const SheetHeader& header,
                            int maxWidth);
// The chosen code, or the empty text when the sheet was dismissed.
QCoro::Task<QString> showActionSheet(QWidget* context, QList<SheetAction> actions, QString title = {});
QCoro::Task<QString> showActionSheet(QWidget* context, QList<SheetAction> actions, SheetHeader header, int maxWidth);

// A sheet around any content; the content closes it with ModalFrame::of(w)->finish(v).
ModalFrame* openSheet(QWidget* context, QWidget* content, int maxWidth = 640);

// What sheets of their own content share with the action sheet: the title
// on top (plain text, wrapped), and the ground of a row under the pointer,
// with the focus or pressed, inside the row's rectangle r.
QLabel* sheetTitle(const QString& text, QWidget* parent);
void paintRowGround(QPainter& p, const QAbstractButton& row, const QRectF& r);

} // namespace ui
