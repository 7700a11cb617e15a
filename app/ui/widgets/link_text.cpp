/*
 * Splits plain text into runs, lays it out, paints it and turns clicks on address runs into
 * launches. setText() cuts the text once into segments and a parallel list of character ranges;
 * painting, hit testing and selection then work with positions in that one string. Sizes, painting
 * and hit tests all go through layoutFor(), so what is measured, drawn and clicked agrees. A
 * setter that changes shaping or line positions drops the cached layouts through invalidate(),
 * while colours and selection only repaint.
 */
#include "ui/widgets/link_text.h"

#include "base/async.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QTextLine>

#include <cmath>

namespace attachments_view {

Qt::LayoutDirection textDirectionOf(const QString& text)
{
    // Works on whole code points, so an emoji stored as a surrogate pair counts as one value above
    // U+303F. Digits, spaces and punctuation decide nothing: "12 " before a Hebrew word still
    // gives right to left. The right-to-left ranges must be tested first, because those from
    // U+FB1D on would also pass the test for above U+303F.
    for (const char32_t c : text.toUcs4()) {
        if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
            return Qt::RightToLeft;
        if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0x0400 && c <= 0x04FF) || c > 0x303F)
            return Qt::LeftToRight;
    }
    return Qt::LeftToRight;
}

} // namespace attachments_view

namespace link_text {

QList<Segment> segments(const QString& text)
{
    static const QRegularExpression address(
        QStringLiteral("(https?://[^\\s<>\"]+|www\\.[^\\s<>\"]+|[\\w.+-]+@[\\w-]+\\.[\\w.-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QString trailing = QStringLiteral(".,;:!?)");
    QList<Segment> out;
    // Appends to the last run when that is plain too, so two plain runs never stand side by side:
    // the full stop cut off an address and the words after it become one run. Empty parts add
    // nothing, so an empty text gives an empty list.
    auto plain = [&out](const QString& part) {
        if (part.isEmpty())
            return;
        if (!out.isEmpty() && !out.last().link)
            out.last().text += part;
        else
            out.append({part, false, QUrl()});
    };
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = address.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        plain(text.mid(at, m.capturedStart() - at));
        QString match = m.captured();
        qsizetype cut = 0;
        // Counts the closing punctuation from the end backwards: a match ending in ")." gives a
        // cut of 2. Those characters go back in as plain text after the link, which keeps the
        // joined runs equal to the input.
        while (cut < match.size() && trailing.contains(match.at(match.size() - 1 - cut)))
            ++cut;
        const QString tail = match.right(cut);
        match.chop(cut);
        // The end of the whole match, punctuation included, since the tail is appended separately;
        // taking the shortened end would put it in twice.
        at = m.capturedEnd();
        if (match.isEmpty()) {
            plain(tail);
            continue;
        }
        QUrl target;
        // The test for "://" keeps a web address with a scheme and an @ somewhere in it from
        // becoming a mail target.
        if (match.contains(QLatin1Char('@')) && !match.contains(QLatin1String("://"))) {
            target.setScheme(QStringLiteral("mailto"));
            target.setPath(match);
        } else {
            // Only a lower-case "www." gets the scheme, as browsers write it.
            target = QUrl(match.startsWith(QLatin1String("www.")) ? QStringLiteral("https://") + match : match,
                          QUrl::StrictMode);
            if (!target.isValid())
                target = QUrl();
        }
        out.append({match, true, target});
        plain(tail);
    }
    plain(text.mid(at));
    return out;
}

} // namespace link_text

LinkText::LinkText(QString text, QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Without tracking, moves arrive only while a button is held and the hand cursor would not
    // show on hover.
    setMouseTracking(true);
    setText(text);
}

void LinkText::setText(const QString& text)
{
    if (text == m_text && !m_segments.isEmpty() == !text.isEmpty())
        return;
    m_text = text;
    m_segments = link_text::segments(text);
    m_linkRanges.clear();
    int at = 0;
    // Plain runs get a range too, so one index serves both lists. Runs of 3 and 9 characters give
    // {0, 3} and {3, 9}, counted in UTF-16 units as QTextLayout counts its cursor positions.
    for (const link_text::Segment& s : std::as_const(m_segments)) {
        m_linkRanges.append({at, int(s.text.size())});
        at += int(s.text.size());
    }
    // The selection and the pressed link index the old text and segments; kept, the release
    // handler could read past the end of the new list.
    m_selStart = m_selEnd = 0;
    m_pressedLink.reset();
    setAccessibleName(text);
    invalidate();
}

// The layouts are dropped in changeEvent(), which also catches a font inherited from a parent.
void LinkText::setTextFont(const QFont& font) { setFont(font); }

void LinkText::setLineHeight(double factor)
{
    if (factor == m_lineHeight)
        return;
    m_lineHeight = factor;
    invalidate();
}

void LinkText::setTextColor(const QColor& color)
{
    m_textColor = color;
    update();
}

void LinkText::setLinkColor(const QColor& color)
{
    m_linkColor = color;
    update();
}

void LinkText::setTextDirection(Qt::LayoutDirection direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    invalidate();
}

// Both cached layouts hold the text, font, direction and line positions they were built with, so
// whatever changes one of these must come through here. The height for a given width may change as
// well, hence updateGeometry().
void LinkText::invalidate()
{
    m_layout = Layout{};
    m_spare = Layout{};
    updateGeometry();
    update();
}

void LinkText::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        invalidate();
    QWidget::changeEvent(event);
}

// The factor can only widen the spacing: with a 14 px font and a natural height of 17, a factor of
// 1.5 gives 21, while 1.0 would give 14 and stays at 17. QFontInfo gives a pixel size even for a
// font set in points.
double LinkText::lineAdvance(const QTextLine& line) const
{
    if (m_lineHeight <= 0)
        return line.height();
    const QFontInfo info(font());
    return std::max<double>(line.height(), info.pixelSize() * m_lineHeight);
}

// The reference is to a member whose content is replaced when another width is asked for, so use
// it before the next such call.
const LinkText::Layout& LinkText::layoutFor(int width) const
{
    width = std::max(1, width);
    if (m_layout.text && m_layout.width == width)
        return m_layout;
    // A bubble asks for the widest line at its limit and then for the height
    // at that width, over and over as its layouts settle: both are kept so
    // that the text is not shaped again for each question.
    std::swap(m_layout, m_spare);
    // Asked for 600, 240 and 600 again, the third call finds its layout here after the swap. A
    // third width overwrites the one used longer ago.
    if (m_layout.text && m_layout.width == width)
        return m_layout;
    m_layout.width = width;
    m_layout.text = std::make_unique<QTextLayout>(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(m_direction);
    // The text starts at its own reading edge.
    option.setAlignment(QStyle::visualAlignment(m_direction, Qt::AlignLeading));
    m_layout.text->setTextOption(option);
    m_layout.text->setCacheEnabled(true);
    double y = 0;
    m_layout.text->beginLayout();
    for (;;) {
        QTextLine line = m_layout.text->createLine();
        if (!line.isValid())
            break;
        // The line's height is known only once its width is set and the text has been fitted into
        // it, so this comes before lineAdvance().
        line.setLineWidth(width);
        const double advance = lineAdvance(line);
        // The extra leading is shared above and below the line.
        line.setPosition(QPointF(0, y + (advance - line.height()) / 2));
        y += advance;
    }
    m_layout.text->endLayout();
    // Rounded up so that the last line is not cut, and never less than one line of the font, which
    // gives an empty text its height.
    m_layout.height = int(std::ceil(std::max(y, QFontMetricsF(font()).height())));
    return m_layout;
}

int LinkText::heightForWidth(int width) const { return layoutFor(width).height; }

int LinkText::naturalWidth(int maxWidth) const
{
    const Layout& l = layoutFor(maxWidth);
    double widest = 0;
    for (int i = 0; i < l.text->lineCount(); ++i)
        widest = std::max(widest, l.text->lineAt(i).naturalTextWidth());
    // The spare pixel keeps rounding from wrapping the longest line when the text is laid out at
    // this width: 120.3 gives 122. The limit still holds.
    return std::min(maxWidth, int(std::ceil(widest)) + 1);
}

QSize LinkText::sizeHint() const
{
    const int w = naturalWidth(600);
    return {w, heightForWidth(w)};
}

QSize LinkText::minimumSizeHint() const { return {40, QFontMetrics(font()).height()}; }

int LinkText::positionAt(const QPoint& point) const
{
    const Layout& l = layoutFor(width());
    const int n = l.text->lineCount();
    // Above the text is its start, below it its end.
    if (n == 0 || point.y() < 0)
        return 0;
    if (point.y() >= l.height)
        return int(m_text.size());
    // Leading between two lines counts to the lower one, as the first line whose bottom lies below
    // the point wins; the last line takes what remains.
    for (int i = 0; i < n; ++i) {
        const QTextLine line = l.text->lineAt(i);
        if (point.y() < line.y() + line.height() || i == n - 1)
            return line.xToCursor(point.x());
    }
    return int(m_text.size());
}

// Returns an index into m_segments. Leading between lines belongs to no link, and a link wrapped
// over several lines is found on each, since the test is on text positions.
std::optional<int> LinkText::linkAt(const QPoint& point) const
{
    const Layout& l = layoutFor(width());
    for (int i = 0; i < l.text->lineCount(); ++i) {
        const QTextLine line = l.text->lineAt(i);
        if (point.y() < line.y() || point.y() >= line.y() + line.height())
            continue;
        // Only over the glyphs of the line, not the space beside them.
        const QRectF glyphs = line.naturalTextRect();
        if (point.x() < glyphs.left() || point.x() > glyphs.right())
            return std::nullopt;
        // Asks for the character under the point, not the nearest gap between characters: the
        // right half of a link's last letter would otherwise round to the position after the link
        // and miss it.
        const int pos = line.xToCursor(point.x(), QTextLine::CursorOnCharacter);
        for (int s = 0; s < m_segments.size(); ++s) {
            const auto [start, length] = m_linkRanges[s];
            if (m_segments[s].link && pos >= start && pos < start + length)
                return s;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void LinkText::setSelection(int from, int to)
{
    const int size = int(m_text.size());
    // Callers may pass positions out of range or reversed: in a text of 10 characters, 12 and 4
    // become 4 to 10, the end excluded.
    from = std::clamp(from, 0, size);
    to = std::clamp(to, 0, size);
    if (from > to)
        std::swap(from, to);
    if (from == m_selStart && to == m_selEnd)
        return;
    m_selStart = from;
    m_selEnd = to;
    update();
}

QString LinkText::selectedText() const { return m_text.mid(m_selStart, m_selEnd - m_selStart); }

void LinkText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor text = m_textColor.isValid() ? m_textColor : ThemeX::cc().textStrong;
    const QColor link = m_linkColor.isValid() ? m_linkColor : ThemeX::cs().primary;
    p.setPen(text);
    const Layout& l = layoutFor(width());
    QList<QTextLayout::FormatRange> formats;
    QColor underline = link;
    underline.setAlphaF(0.6);
    for (int s = 0; s < m_segments.size(); ++s) {
        if (!m_segments[s].link)
            continue;
        QTextLayout::FormatRange range;
        range.start = m_linkRanges[s].first;
        range.length = m_linkRanges[s].second;
        range.format.setForeground(link);
        range.format.setFontUnderline(true);
        range.format.setUnderlineColor(underline);
        formats.append(range);
    }
    // Added after the links so that the highlight colours win where the selection covers one.
    if (hasSelection()) {
        QTextLayout::FormatRange range;
        range.start = m_selStart;
        range.length = m_selEnd - m_selStart;
        range.format.setBackground(palette().color(QPalette::Highlight));
        range.format.setForeground(palette().color(QPalette::HighlightedText));
        formats.append(range);
    }
    l.text->draw(&p, QPointF(0, 0), formats);
}

void LinkText::mousePressEvent(QMouseEvent* event)
{
    m_pressedLink.reset();
    if (event->button() == Qt::LeftButton) {
        if (const std::optional<int> link = linkAt(event->position().toPoint())) {
            m_pressedLink = link;
            event->accept();
            return;
        }
    }
    // Elsewhere the press belongs to whoever holds the text (a selection
    // across several texts starts there).
    event->ignore();
}

void LinkText::mouseReleaseEvent(QMouseEvent* event)
{
    // Taken and cleared on every path, so a press counts for one release at most. The link opens
    // only when the left button comes up over the segment it went down on; dragging off it
    // cancels.
    const std::optional<int> pressed = std::exchange(m_pressedLink, std::nullopt);
    if (!pressed || event->button() != Qt::LeftButton || linkAt(event->position().toPoint()) != pressed) {
        event->ignore();
        return;
    }
    event->accept();
    const QUrl target = m_segments[*pressed].target;
    // Emitted for an address that did not parse too, so receivers must expect an invalid URL.
    emit linkActivated(target);
    // An address that did not parse is a link that does nothing.
    if (target.isValid() && !target.isEmpty())
        async::spawn(common::safeLaunch(this, target.toString()), QStringLiteral("link"));
}

void LinkText::mouseMoveEvent(QMouseEvent* event)
{
    const bool overLink = linkAt(event->position().toPoint()).has_value();
    if (overLink != (cursor().shape() == Qt::PointingHandCursor)) {
        if (overLink)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
    }
    // Passed on even over a link, so that a holder dragging a selection keeps getting the moves.
    event->ignore();
}
