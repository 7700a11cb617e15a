#pragma once
// Text from outside (a guest's message, a reply) in which web and e-mail
// addresses can be followed: each address found is drawn in the link colour,
// underlined, with a hand cursor, and a click opens it through
// common::safeLaunch (which refuses what could run anything here). The text
// itself is never markup: it is laid out as plain text with the links as
// coloured ranges, so a guest's "<b>" shows as written.
//
// The text can be selected from outside (the conversation selects across
// its bubbles): positionAt() tells which character lies under a point and
// setSelection() marks a range.
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

namespace attachments_view {

// The direction a text is to be laid out in: right to left when its first
// deciding code point is Hebrew or Arabic (U+0590..U+08FF, U+FB1D..U+FDFF,
// U+FE70..U+FEFF); left to right when it is a Latin or Cyrillic letter or
// above U+303F (emoji, CJK), and for a text without any deciding code point.
Qt::LayoutDirection textDirectionOf(const QString& text);

} // namespace attachments_view

namespace link_text {

// One run of the text: plain, or an address found in it.
struct Segment {
    QString text;
    bool link = false;
    // What a click opens: "https://" put in front of "www." addresses,
    // "mailto:" in front of e-mail addresses; invalid for an address that
    // does not parse (a link that does nothing).
    QUrl target;

    friend bool operator==(const Segment&, const Segment&) = default;
};

// The runs of a text, in order: web addresses (http, https, "www.") and
// e-mail addresses are links, without the punctuation that ends a sentence
// (".,;:!?)" at their end); everything else is plain. Joined, the runs give
// the text back unchanged.
QList<Segment> segments(const QString& text);

} // namespace link_text

class LinkText final : public QWidget {
    Q_OBJECT
public:
    explicit LinkText(QString text = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    const QList<link_text::Segment>& segments() const { return m_segments; }

    void setTextFont(const QFont& font);
    // Line height as a multiple of the font's pixel size (0: the font's own).
    void setLineHeight(double factor);
    void setTextColor(const QColor& color);
    void setLinkColor(const QColor& color);
    // The direction the text reads in (its alignment follows it).
    void setTextDirection(Qt::LayoutDirection direction);
    Qt::LayoutDirection textDirection() const { return m_direction; }

    // The width of the longest line when laid out at most maxWidth wide.
    int naturalWidth(int maxWidth) const;

    // The character position nearest to a point of the widget.
    int positionAt(const QPoint& point) const;
    // Marks characters from..to (in either order); an empty range clears it.
    void setSelection(int from, int to);
    void clearSelection() { setSelection(0, 0); }
    bool hasSelection() const { return m_selEnd > m_selStart; }
    QString selectedText() const;
    // The link under a point, or none.
    std::optional<int> linkAt(const QPoint& point) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A link was clicked (after common::safeLaunch was asked to open it).
    void linkActivated(const QUrl& target);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Layout {
        int width = -1;
        int height = 0;
        std::unique_ptr<QTextLayout> text;
    };
    const Layout& layoutFor(int width) const;
    void invalidate();
    double lineAdvance(const QTextLine& line) const;

    QString m_text;
    QList<link_text::Segment> m_segments;
    QList<std::pair<int, int>> m_linkRanges; // start, length per segment (links only meaningful)
    QColor m_textColor;
    QColor m_linkColor;
    double m_lineHeight = 0;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    int m_selStart = 0;
    int m_selEnd = 0;
    std::optional<int> m_pressedLink;
    mutable Layout m_layout;
    // The one laid out at the width asked for before.
    mutable Layout m_spare;
};
