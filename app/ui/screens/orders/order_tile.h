#pragma once
// One room-service order of the orders list as a tile: where it goes, what
// and how much, its status, when it came, the time the guest asked for and
// the guest's note. The whole tile is one button that opens the order.
#include "models/work.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <functional>

class IconBadge;
class Pill;
class TextView;
class QVariantAnimation;

namespace orders_screen {

// The glyph of a line's or an order's source: a cocktail glass for drinks,
// a service bell for services, a knife and fork for anything else.
QString sourceIcon(const QString& source);
// Room-service orange, as the room-service request types.
inline constexpr QRgb kAccent = 0xFFF97316;

} // namespace orders_screen

class OrderTile final : public QAbstractButton {
    Q_OBJECT
public:
    using OnTap = std::function<void()>;

    explicit OrderTile(QWidget* parent = nullptr);

    // Shows another order (or the same one changed) in this tile.
    void bind(models::OrderSummary order, QString currency, OnTap onTap);

    const models::OrderSummary& order() const { return m_order; }
    QString roomText() const;
    QString summaryText() const;
    QString statusText() const;
    QString sourceGlyph() const { return m_sourceGlyph; }
    // The outline's colour as it ends (after its animation).
    QColor outlineColor() const;
    bool showsForTime() const;
    bool showsNote() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildUi();
    void refreshTime();
    void describe();
    bool outlined() const;

    models::OrderSummary m_order;
    QString m_currency;
    OnTap m_onTap;
    QString m_sourceGlyph;
    IconBadge* m_badge = nullptr;
    TextView* m_room = nullptr;
    TextView* m_summary = nullptr;
    Pill* m_pill = nullptr;
    TextView* m_ago = nullptr;
    QWidget* m_forRow = nullptr;
    TextView* m_for = nullptr;
    QWidget* m_noteRow = nullptr;
    TextView* m_note = nullptr;
    // 0: the hairline, 1: the primary outline of a new open order.
    double m_outline = 0.0;
    QVariantAnimation* m_outlineAnim = nullptr;
};
