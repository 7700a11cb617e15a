#pragma once
// Small rounded labels: Pill (a status or tag in a colour on the same colour
// at 12 %) and CountBadge (an unread count on the primary colour).
#include <QColor>
#include <QString>
#include <QFont>
#include <QWidget>

#include <optional>

class Pill final : public QWidget {
    Q_OBJECT
public:
    // No colour: the theme's primary colour. No icon: text only.
    explicit Pill(QString text = {}, std::optional<QColor> color = std::nullopt, QString icon = {},
                  QWidget* parent = nullptr);

    // A pill in a colour role of the theme ("warning", "positive", "danger"
    // ...): it follows a switch of brightness, a fixed colour does not.
    static Pill* withRole(QString text, const QString& role, QString icon = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setColor(std::optional<QColor> color);
    void setRole(const QString& role);
    void setIcon(const QString& icon);
    QString text() const { return m_text; }
    // The colour in force (the primary colour when none was given).
    QColor color() const;
    // Whether the text is cut to fit the pill's width; then the full text is
    // the pill's tooltip.
    bool isCut() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateTip();

    QString m_text;
    // The text as cut to fit, for the width it was cut for (-1: none yet).
    QString m_shown;
    int m_shownWidth = -1;
    QFont m_shownFont;
    std::optional<QColor> m_color;
    QString m_role;
    QString m_icon;
};

class CountBadge final : public QWidget {
    Q_OBJECT
public:
    explicit CountBadge(int count = 0, QWidget* parent = nullptr);

    void setCount(int count);
    int count() const { return m_count; }
    // What the badge reads: nothing below 1, "99+" from 100.
    static QString label(int count);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count = 0;
};
