#pragma once
// A glyph in a colour role of the theme, repainted in the new colour when
// the brightness changes. Back and forward arrows and chevrons are given as
// they point left to right and turn round in a right-to-left layout.
#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class IconView final : public QWidget {
    Q_OBJECT
public:
    IconView(QString icon, int size, QString role = QStringLiteral("textBody"), QWidget* parent = nullptr);

    void setIcon(const QString& icon);
    void setRole(const QString& role);
    // A fixed colour instead of a role (a request type's accent).
    void setColor(std::optional<QColor> color);
    QString icon() const { return m_icon; }
    // The glyph on show: the icon for the view's layout direction.
    QString shownIcon() const;
    QColor color() const;

    QSize sizeHint() const override { return {m_size, m_size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_icon;
    int m_size;
    QString m_role;
    std::optional<QColor> m_color;
};

// A glyph in a colour on a 36-pixel rounded square of that colour at 12 %:
// what a card shows of its kind (a request's type, an order's source).
class IconBadge final : public QWidget {
    Q_OBJECT
public:
    explicit IconBadge(QWidget* parent = nullptr);

    void set(const QString& icon, const QColor& color);
    QString icon() const { return m_icon; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    QColor m_color;
};
