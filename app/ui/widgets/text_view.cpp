#include "ui/widgets/text_view.h"

#include "ui/theme.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLine>

#include <cmath>

namespace {

// The width of the whole text on one line, measured once per text and font
// into known (-1 while unknown).
int naturalWidth(int& known, const QFont& font, const QString& text)
{
    if (known < 0)
        known = int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
    return known;
}

} // namespace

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
    m_layout = Layout{}; // the alignment is part of the laid-out text
    update();
}

void TextView::invalidate()
{
    m_layout = Layout{};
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

const TextView::Layout& TextView::layoutFor(int width) const
{
    if (m_layout.text && m_layout.width == width)
        return m_layout;
    m_layout.width = width;
    // One line is cut with an ellipsis once per width, not at every paint;
    // a line known to fit is not measured again for it.
    const bool fits = m_wrap || naturalWidth(m_naturalWidth, font(), m_text) <= width;
    m_layout.text = std::make_unique<QTextLayout>(
        fits ? m_text : QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, std::max(1, width)), font());
    QTextOption option;
    option.setWrapMode(m_wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // Each text reads in its own direction (a guest's English in an Arabic
    // window, an Arabic name in an English one); the widget's direction only
    // chooses the edge it sits at.
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setAlignment(QStyle::visualAlignment(layoutDirection(), m_align & Qt::AlignHorizontal_Mask));
    m_layout.text->setTextOption(option);
    m_layout.text->setCacheEnabled(true);
    const QFontMetricsF fm(font());
    double y = 0;
    int lines = 0;
    m_layout.text->beginLayout();
    for (;;) {
        QTextLine line = m_layout.text->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
        if (m_maxLines > 0 && ++lines >= m_maxLines)
            break;
        if (!m_wrap)
            break;
    }
    m_layout.text->endLayout();
    if (!fits) {
        // A line cut to its ellipsis may have lost its tallest letters, or
        // all of them while the view has no width yet: it is as tall as the
        // whole text, at every width, so the height a layout keeps for it
        // before the view has its width is the one it needs after.
        QTextLayout whole(m_text, font());
        whole.setTextOption(option);
        whole.beginLayout();
        QTextLine line = whole.createLine();
        if (line.isValid()) {
            line.setLineWidth(naturalWidth(m_naturalWidth, font(), m_text) + 1);
            y = std::max(y, line.height());
        }
        whole.endLayout();
    }
    m_layout.height = int(std::ceil(std::max(y, fm.height())));
    return m_layout;
}

int TextView::heightForWidth(int width) const { return layoutFor(width).height; }

QSize TextView::sizeHint() const
{
    const int natural = std::min(naturalWidth(m_naturalWidth, font(), m_text), 600);
    // One line is as tall as its text: Arabic or Thai letters drawn from a
    // fallback font stand taller than the font's own line and would be cut.
    // Measured at the width it is painted at, so the cut text is kept.
    return {natural, m_wrap ? heightForWidth(natural) : layoutFor(width()).height};
}

QSize TextView::minimumSizeHint() const
{
    return {m_wrap ? 40 : 0, m_wrap ? fontMetrics().height() : layoutFor(width()).height};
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
        l.text->draw(&p, QPointF(0, y));
        return;
    }
    l.text->draw(&p, QPointF(0, 0));
}
