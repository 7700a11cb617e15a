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
    // Each line this many times the font's size high (1.4: a line of 14 px
    // letters 19.6 px high), the room above and below the letters shared as
    // their ascent and descent are, and never lower than its letters; 0 (the
    // default): the font's own lines.
    void setLineHeight(double factor);
    double lineHeight() const { return m_lineFactor; }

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
        QTextLayout* text = nullptr; // m_whole, or m_cut when cut
        double x = 0;                // where its lines are drawn from
    };
    const Layout& layoutFor(int width) const;
    // The whole text's layout, made and measured once per text and font;
    // its lines may since have been broken for a width (m_unbroken).
    QTextLayout& whole() const;
    void layOutUnbroken() const;
    int naturalWidth() const;
    int unbrokenHeight() const;
    QTextOption textOption() const;
    void invalidate();
    // A laid-out line's height here, and where its box starts above where
    // Qt would put its letters.
    double lineBox(const QTextLine& line) const;
    double lineLift(const QTextLine& line) const;
    // The height of one line of the font, with the line height in force.
    double fontLine() const;

    QString m_text;
    QString m_role = QStringLiteral("textStrong");
    std::optional<QColor> m_color;
    bool m_wrap = true;
    int m_maxLines = 0;
    double m_lineFactor = 0;
    Qt::Alignment m_align = Qt::AlignLeading | Qt::AlignTop;
    mutable Layout m_layout;
    // The whole text, laid out unbroken once per text, font and direction:
    // it is measured from that, and drawn as it is wherever it fits on one
    // line, so that such a text is shaped once.
    mutable std::unique_ptr<QTextLayout> m_whole;
    mutable bool m_unbroken = false; // m_whole's lines are the unbroken ones
    mutable int m_wholeLines = 0;
    // The one line cut with an ellipsis for the width in m_layout.
    mutable std::unique_ptr<QTextLayout> m_cut;
    mutable int m_naturalWidth = -1;
    mutable double m_lineHeight = 0;  // of the whole text's first line
    mutable double m_wholeHeight = 0; // of its lines unbroken, up to the most shown
};
