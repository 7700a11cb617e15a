#pragma once
// The pieces the plan page, the account's hotels and the group payment are
// built from: cards with a tint or a coloured border, tappable when asked,
// rows of the actions card, detail rows, and labels in the theme's roles.
#include <QAbstractButton>
#include <QPainter>
#include <QString>
#include <QVBoxLayout>

#include "ui/theme.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/row_parts.h"
#include "ui/widgets/tappable_row.h"

#include "models/json.h"

#include <QCoroTask>
#include <QPointer>

class AppState;
class QBoxLayout;
class QLabel;
class QPushButton;
class TextView;

namespace subscription_ui {

// A card of the page: the card colour or a tint, a hairline or a coloured
// border; optionally tappable (a plan to change to), else a plain card
// whose contents are read one by one and whose click is no way anywhere.
class PlanCard : public ui::TappableRow {
public:
    explicit PlanCard(QWidget* parent = nullptr) : ui::TappableRow(parent)
    {
        col = new QVBoxLayout(this);
        // The gap below the card belongs to it.
        col->setContentsMargins(16, 14, 16, 14 + kGap);
        col->setSpacing(8);
        // Laid out as the cards always were: at least as wide as what they hold.
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        setTappable(false);
    }
    void setTint(const QString& role, double alpha)
    {
        m_tintRole = role;
        m_tintAlpha = alpha;
        update();
    }
    void setBorder(const QString& role, double width)
    {
        m_borderRole = role;
        m_borderWidth = width;
        update();
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    // Sets the inner margins; the gap below is added.
    void setPadding(int left, int top, int right, int bottom) { col->setContentsMargins(left, top, right, bottom + kGap); }
    QVBoxLayout* col;
    static constexpr int kGap = 12;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ChatColors& cc = ThemeX::cc();
        QColor fill = cc.cardBg;
        if (!m_tintRole.isEmpty()) {
            QColor tint = theme::roleColor(m_tintRole);
            tint.setAlphaF(m_tintAlpha);
            fill = tint;
        } else if (isTappable() && (underMouse() || hasFocus())) {
            fill = cc.subtleFill;
        }
        const double half = m_borderWidth / 2.0;
        p.setPen(m_borderWidth > 0 ? QPen(theme::roleColor(m_borderRole), m_borderWidth) : Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half - kGap), 14, 14);
    }

private:
    QString m_tintRole;
    double m_tintAlpha = 0;
    QString m_borderRole = QStringLiteral("hairline");
    double m_borderWidth = 1.0;
};


QLabel* label(const QString& text, double px, int weight, const char* role, QWidget* parent, bool wrap = true);
// Outside text (names and descriptions of the service), wrapped; lines 1:
// one elided line.
TextView* outside(const QString& text, double px, int weight, const QString& role, QWidget* parent, int lines = 0);
// A button of a kind ("tonal", "outlined"; nullptr: filled) with an optional glyph.
QPushButton* button(const QString& text, const char* kind, QWidget* parent, const QString& icon = {});
// A detail row: a muted icon, the label filling the width, the value
// (child "value") in semi-bold.
QWidget* detailRow(const QString& name, const QString& icon, const QString& text, const QString& value, QWidget* parent);
PlanCard* card(const QString& name, QWidget* parent = nullptr);
// The checkout and the confirmation as the states take them: plain
// coroutines over a guarded context, so that no coroutine lambda holds a
// capture across its waits.
QCoro::Task<bool> checkoutFrom(QPointer<QWidget> context, AppState* app, models::Json request);
QCoro::Task<bool> confirmFrom(QPointer<QWidget> context, QString label, QString title, QString body);
// Adds w to a column, indented by px at the start of the line (the right
// in right-to-left layouts).
void addIndented(QBoxLayout* column, QWidget* w, int px);
// "  −15%" after a period's length, the discount one left-to-right piece in
// every language; and " · " between parts of a line.
QString discount(qint64 percent);
QString dot();

// A row of an actions card: icon, title and subtitle, and a chevron.
class ActionRow final : public QAbstractButton {
public:
    ActionRow(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent);
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override { ui::paintRowHighlight(*this, QRectF(rect()).adjusted(2, 2, -2, -2), 10); }
};

} // namespace subscription_ui
