#pragma once
// One line of plain text cut with an ellipsis when it does not fit.
#include <QWidget>

class ElidedLabel final : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(QString text = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // A colour role of the theme ("textMuted", "primary" ...).
    void setRole(const QString& role);
    void setAlignment(Qt::Alignment a);
    // Whether the text is cut at the current width.
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    QString m_role = QStringLiteral("textStrong");
    Qt::Alignment m_align = Qt::AlignLeading | Qt::AlignVCenter;
};
