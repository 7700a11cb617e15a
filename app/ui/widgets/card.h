#pragma once
// A card on a page: round corners, the theme's card colour inside a
// hairline, and its content in a column.
#include <QWidget>

class QVBoxLayout;

namespace ui {

// Not final: a card with parts of its own (a header, a grid) is built on it.
class Card : public QWidget {
    Q_OBJECT
public:
    // gapBelow: room under the card that belongs to it and is left
    // unpainted, for a card among blocks laid out with no spacing.
    explicit Card(qreal radius, int gapBelow = 0, QWidget* parent = nullptr);

    // Where the card's rows go; its margins are the card's padding (none,
    // and no spacing, until the owner sets them).
    QVBoxLayout* column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column;
    qreal m_radius;
    int m_gapBelow;
};

} // namespace ui
