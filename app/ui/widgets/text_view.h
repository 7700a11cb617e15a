#pragma once
// Plain text that lays itself out once per width and keeps the result: for
// the rows of long lists, where a QLabel shapes its text again for every
// size question and every paint. Always plain text (guests' words are never
// markup); wraps at word boundaries or cuts one line with an ellipsis.
#include <QColor>
#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <memory>
#include <optional>

class TextView final : public QWidget {
    Q_OBJECT
public:
    explicit TextView(QString text = {}, QWidget* parent = nullptr);
    // One line cut with an ellipsis, centred in a height fixed to its font:
    // the title of a bar or a header.
    static TextView* line(QString text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // A colour role of the theme ("textStrong" by default).
    void setRole(const QString& role);
    // A fixed colour instead of the role (a colour the server chose); none
    // returns to the role.
    void setColor(std::optional<QColor> color);
    std::optional<QColor> color() const { return m_color; }
    void setTextFont(const QFont& font);
    // Wrapped (default) or one line cut with an ellipsis.
    void setWrap(bool wrap);
    // At most this many lines when wrapping, the last one cut (0: no limit).
    void setMaxLines(int lines);
    void setAlignment(Qt::Alignment alignment);

    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Layout {
        int width = -1;
        int height = 0;
        std::unique_ptr<QTextLayout> text;
    };
    const Layout& layoutFor(int width) const;
    void invalidate();

    QString m_text;
    QString m_role = QStringLiteral("textStrong");
    std::optional<QColor> m_color;
    bool m_wrap = true;
    int m_maxLines = 0;
    Qt::Alignment m_align = Qt::AlignLeading | Qt::AlignTop;
    mutable Layout m_layout;
    mutable int m_naturalWidth = -1;
};
