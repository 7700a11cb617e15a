/*
 * Small factories that assemble themed labels, buttons, detail rows and cards, plus two coroutines
 * that run a checkout or a confirmation over a guarded widget. The builders pass their parent on
 * to the widgets they make, so Qt's parent chain owns the result and the caller just places it in
 * a layout. detailRow and the ActionRow constructor are put together from label and IconView, with
 * outside used for the value of a detail.
 */
#include "ui/screens/admin/subscription_parts.h"

#include "ui/icons.h"
#include "ui/screens/pages/payment.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/text_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace subscription_ui {

QLabel* label(const QString& text, double px, int weight, const char* role, QWidget* parent, bool wrap)
{
    auto* l = new QLabel(text, parent);
    // QLabel guesses the format by default and would render text that looks like HTML as rich
    // text.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    l->setFont(theme::font(px, weight));
    theme::setColorRole(l, role);
    return l;
}

// Outside text (names and descriptions of the service), wrapped.
TextView* outside(const QString& text, double px, int weight, const QString& role, QWidget* parent, int lines)
{
    // One line uses the eliding view; two or more wrap up to that limit, and 0, the header's
    // default, wraps with no limit set.
    auto* v = lines == 1 ? TextView::line(text, parent) : new TextView(text, parent);
    v->setTextFont(theme::font(px, weight));
    v->setRole(role);
    if (lines > 1)
        v->setMaxLines(lines);
    return v;
}

QPushButton* button(const QString& text, const char* kind, QWidget* parent, const QString& icon)
{
    auto* b = new QPushButton(text, parent);
    if (kind)
        theme::setKind(b, kind);
    // The kind is tested for null before it is wrapped, and QByteArray compares the characters
    // rather than the pointers.
    if (!icon.isEmpty())
        b->setIcon(icons::icon(icon, kind && QByteArray(kind) == "tonal" ? ThemeX::cs().primary
                                                                         : theme::roleColor(QStringLiteral("onPrimary")),
                               20));
    b->setMinimumHeight(40);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A detail row: a muted icon, the label filling the width, the value in semi-bold.
QWidget* detailRow(const QString& name, const QString& icon, const QString& text, const QString& value, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(12);
    row->addWidget(new IconView(icon, 18, QStringLiteral("textMuted"), w));
    row->addWidget(label(text, 14, 400, "textBody", w), 1);
    auto* v = outside(value, 14, 600, QStringLiteral("textStrong"), w, 1);
    v->setObjectName(QStringLiteral("value"));
    row->addWidget(v);
    return w;
}


PlanCard* card(const QString& name, QWidget* parent)
{
    auto* c = new PlanCard(parent);
    c->setObjectName(name);
    return c;
}

QCoro::Task<bool> checkoutFrom(QPointer<QWidget> context, AppState* app, models::Json request)
{
    // The parameters are held by value in the coroutine frame, and the pointer reads null once its
    // widget is deleted: a page that is gone answers false before app is dereferenced.
    if (!context)
        co_return false;
    co_return co_await payment::payCheckout(context, *app, std::move(request));
}

QCoro::Task<bool> confirmFrom(QPointer<QWidget> context, QString label, QString title, QString body)
{
    if (!context)
        co_return false;
    const std::optional<QString> text = std::move(body);
    co_return co_await common::confirm(context, std::move(label), std::move(title), text);
}

void addIndented(QBoxLayout* column, QWidget* w, int px)
{
    // Spacing is zeroed so that the indent is exactly px; w gets the stretch and takes the rest of
    // the line.
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(px);
    row->addWidget(w, 1);
    column->addLayout(row);
}

// discount(15) gives two spaces, then a left-to-right isolate holding a minus sign, 15 and the per
// cent sign. The minus is added here, so percent is passed as a positive number.
QString discount(qint64 percent)
{
    // Kept in one left-to-right piece, or a right-to-left line would put the
    // per cent sign before the word and the minus after the number.
    return QStringLiteral("  ") + QChar(0x2066) + QChar(0x2212) + QString::number(percent) + QLatin1Char('%') + QChar(0x2069);
}
QString dot() { return QString::fromUtf8(" \u00B7 "); }

ActionRow::ActionRow(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Hover makes Qt repaint the row as the pointer enters and leaves, which the painted highlight
    // needs.
    setAttribute(Qt::WA_Hover);
    setText(title);
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(14);
    row->addWidget(new IconView(icon, 22, QStringLiteral("primary"), this));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    texts->addWidget(label(title, 15, 500, "textStrong", this));
    if (!subtitle.isEmpty())
        texts->addWidget(label(subtitle, 12.5, 400, "textMuted", this));
    row->addLayout(texts, 1);
    row->addWidget(new IconView(QStringLiteral("chevron_right"), 22, QStringLiteral("textMuted"), this));
}

} // namespace subscription_ui
