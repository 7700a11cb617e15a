#pragma once
// The pieces the statistics section and its tips panel are made of: the
// card around every tile, figure, advice and block; a grid whose cells wrap
// by a column count that follows the width; and one line of large figures
// that shrinks to fit its width.
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace stats {

// The card: card background, hairline border, radius 12, inner margin 14.
class Box final : public QWidget {
    Q_OBJECT
public:
    explicit Box(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Cells in rows of columns(width), gap apart both ways; every cell of a row
// as wide as the others. A fixed row height, or (0) each row as high as its
// tallest cell wants at its width.
class WrapGrid final : public QWidget {
    Q_OBJECT
public:
    WrapGrid(std::function<int(int width)> columns, int gap, int rowHeight, QWidget* parent = nullptr);

    // Replaces the cells (the grid takes them; the old ones are deleted).
    void setCells(const QList<QWidget*>& cells);
    const QList<QWidget*>& cells() const { return m_cells; }
    int columnsAt(int width) const { return m_columns(width); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Places the cells at a width (apply) and gives the height they take.
    int arrange(int width, bool apply) const;

    std::function<int(int)> m_columns;
    int m_gap;
    int m_rowHeight;
    QList<QWidget*> m_cells;
};

// One line of text in a font, scaled down as a whole when it is wider than
// the widget; never cut. Plain text.
class FitText final : public QWidget {
    Q_OBJECT
public:
    FitText(const QFont& font, QString role, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    void setRole(const QString& role);
    // The scale the text is drawn at for the current width (1: full size).
    double scale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
    QString m_role;
    QString m_text;
};

} // namespace stats
