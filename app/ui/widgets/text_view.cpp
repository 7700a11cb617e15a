#include "ui/widgets/text_view.h"

#include "ui/theme.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLine>

#include <cmath>

TextView::TextView(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(m_text);
}

TextView* TextView::line(QString text, QWidget* parent)
{
    auto* view = new TextView(std::move(text), parent);
    view->setWrap(false);
    view->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return view;
}

void TextView::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    invalidate();
}

void TextView::setRole(const QString& role)
{
    m_role = role;
    update();
}

void TextView::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

void TextView::setTextFont(const QFont& font) { setFont(font); }

void TextView::setWrap(bool wrap)
{
    m_wrap = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    invalidate();
}

void TextView::setMaxLines(int lines)
{
    m_maxLines = std::max(0, lines);
    invalidate();
}

void TextView::setAlignment(Qt::Alignment alignment)
{
    m_align = alignment;
    m_layout = Layout{}; // the alignment is part of the laid-out lines
    update();
}

void TextView::setLineHeight(double factor)
{
    factor = std::isfinite(factor) ? std::max(0.0, factor) : 0.0;
    if (factor == m_lineFactor)
        return;
    m_lineFactor = factor;
    invalidate();
}

double TextView::lineBox(const QTextLine& line) const
{
    // Never lower than the letters: a line drawn from a taller fallback
    // font (Arabic, Thai) keeps its own height rather than being cut.
    return m_lineFactor <= 0 ? line.height() : std::max(fontLine(), line.height());
}

double TextView::lineLift(const QTextLine& line) const
{
    const double natural = line.height();
    if (m_lineFactor <= 0 || natural <= 0)
        return 0;
    // The letters' ascent grows with the line, as the descent does.
    return line.ascent() * (lineBox(line) - natural) / natural;
}

double TextView::fontLine() const
{
    if (m_lineFactor <= 0)
        return QFontMetricsF(font()).height();
    // The font's size in pixels, as Qt sizes its letters for this widget.
    const QFont f = font();
    const double px = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * logicalDpiY() / 72.0;
    return px * m_lineFactor;
}

void TextView::invalidate()
{
    m_layout = Layout{};
    m_whole.reset();
    m_cut.reset();
    m_naturalWidth = -1;
    updateGeometry();
    update();
}

void TextView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        invalidate();
    QWidget::changeEvent(event);
}

QTextOption TextView::textOption() const
{
    QTextOption option;
    option.setWrapMode(m_wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // Each text reads in its own direction (a guest's English in an Arabic
    // window, an Arabic name in an English one); the widget's direction only
    // chooses the edge it sits at.
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setAlignment(QStyle::visualAlignment(layoutDirection(), m_align & Qt::AlignHorizontal_Mask));
    return option;
}

QTextLayout& TextView::whole() const
{
    if (!m_whole) {
        m_whole = std::make_unique<QTextLayout>(m_text, font());
        m_whole->setCacheEnabled(true);
        layOutUnbroken();
    }
    return *m_whole;
}

void TextView::layOutUnbroken() const
{
    // Unbroken, from the left: the text's own width and height, and, where it
    // fits on one line, the lines drawn at every width it fits in (Qt shapes
    // the text again whenever a layout's lines are made).
    QTextOption unbroken = textOption();
    unbroken.setWrapMode(QTextOption::NoWrap);
    unbroken.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    m_whole->setTextOption(unbroken);
    double natural = 0;
    m_lineHeight = 0;
    m_wholeHeight = 0;
    m_wholeLines = 0;
    m_whole->beginLayout();
    for (QTextLine line = m_whole->createLine(); line.isValid(); line = m_whole->createLine()) {
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, m_wholeHeight + lineLift(line)));
        natural = std::max(natural, line.naturalTextWidth());
        if (m_wholeLines == 0)
            m_lineHeight = lineBox(line);
        if (m_maxLines == 0 || m_wholeLines < m_maxLines)
            m_wholeHeight += lineBox(line);
        ++m_wholeLines;
    }
    m_whole->endLayout();
    m_naturalWidth = int(std::ceil(natural));
    m_unbroken = true;
}

// The height at any width the text fits in unbroken, known without breaking
// it into lines: most texts of a list fit, and a layout asks at several
// widths before the one painted at.
int TextView::unbrokenHeight() const
{
    whole();
    return int(std::ceil(std::max(m_wrap ? m_wholeHeight : m_lineHeight, fontLine())));
}

int TextView::naturalWidth() const
{
    if (m_naturalWidth < 0)
        whole();
    return m_naturalWidth;
}

const TextView::Layout& TextView::layoutFor(int width) const
{
    if (m_layout.text && m_layout.width == width)
        return m_layout;
    m_layout.width = width;
    m_layout.x = 0;
    // One line is cut with an ellipsis once per width, not at every paint;
    // a line known to fit is not measured again for it.
    const bool fits = naturalWidth() <= width;
    if (fits && m_wholeLines == 1) {
        // The unbroken line as it is, moved to its edge.
        m_cut.reset();
        m_layout.text = &whole();
        if (!m_unbroken)
            layOutUnbroken();
        m_layout.height = unbrokenHeight();
        const double room = width - m_whole->lineAt(0).naturalTextWidth();
        const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), m_align & Qt::AlignHorizontal_Mask);
        m_layout.x = (align & Qt::AlignRight) ? room : (align & Qt::AlignHCenter) ? room / 2 : 0;
        return m_layout;
    }
    if (fits || m_wrap) {
        m_cut.reset();
        m_layout.text = &whole();
        m_unbroken = false;
    } else {
        m_cut = std::make_unique<QTextLayout>(QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, std::max(1, width)),
                                              font());
        m_cut->setCacheEnabled(true);
        m_layout.text = m_cut.get();
    }
    m_layout.text->setTextOption(textOption());
    double y = 0;
    int lines = 0;
    m_layout.text->beginLayout();
    for (;;) {
        QTextLine line = m_layout.text->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y + lineLift(line)));
        y += lineBox(line);
        if (m_maxLines > 0 && ++lines >= m_maxLines)
            break;
        if (!m_wrap)
            break;
    }
    m_layout.text->endLayout();
    // A line cut to its ellipsis may have lost its tallest letters, or all
    // of them while the view has no width yet: it is as tall as the whole
    // text, at every width, so the height a layout keeps for it before the
    // view has its width is the one it needs after.
    if (!fits && !m_wrap)
        y = std::max(y, m_lineHeight);
    m_layout.height = int(std::ceil(std::max(y, fontLine())));
    return m_layout;
}

int TextView::heightForWidth(int width) const
{
    if (m_layout.text && m_layout.width == width)
        return m_layout.height;
    return naturalWidth() <= width ? unbrokenHeight() : layoutFor(width).height;
}

QSize TextView::sizeHint() const
{
    // One line is as tall as its text: Arabic or Thai letters drawn from a
    // fallback font stand taller than the font's own line and would be cut.
    // A line cut to its ellipsis keeps the whole text's height (layoutFor).
    return {std::min(naturalWidth(), 600), unbrokenHeight()};
}

QSize TextView::minimumSizeHint() const
{
    return {m_wrap ? 40 : 0, m_wrap ? int(std::ceil(fontLine())) : unbrokenHeight()};
}

void TextView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(m_color ? *m_color : theme::roleColor(m_role));
    const Layout& l = layoutFor(width());
    if (!m_wrap) {
        int y = 0;
        if (m_align & Qt::AlignVCenter)
            y = (height() - l.height) / 2;
        else if (m_align & Qt::AlignBottom)
            y = height() - l.height;
        l.text->draw(&p, QPointF(l.x, y));
        return;
    }
    l.text->draw(&p, QPointF(l.x, 0));
}
