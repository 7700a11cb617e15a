/*
 * Two fixed-size label widgets that paint themselves from the theme's fonts and colours. A pill's
 * setters store the new value and ask for a repaint; those that change its width also refresh the
 * layout and the tooltip. The size hint, the cut test and the painting use the same padding, icon
 * and gap constants and must change together. The badge derives both its size and its text from
 * the count, and takes no room below 1.
 */
#include "ui/widgets/pill.h"

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/painting.h"

#include <QPainter>

namespace {

constexpr int kPadH = 9;
constexpr int kHeight = 22;
constexpr int kIcon = 12;
constexpr int kGap = 4;

QFont pillFont() { return theme::font(11.5, 600); }
QFont badgeFont() { return theme::font(11.5, 700); }

} // namespace

Pill::Pill(QString text, std::optional<QColor> color, QString icon, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_color(color), m_icon(std::move(icon))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

void Pill::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The paint cache compares only width and font, so new text must invalidate it here.
    m_shownWidth = -1;
    setAccessibleName(text);
    updateTip();
    updateGeometry();
    update();
}

Pill* Pill::withRole(QString text, const QString& role, QString icon, QWidget* parent)
{
    auto* p = new Pill(std::move(text), std::nullopt, std::move(icon), parent);
    p->setRole(role);
    return p;
}

void Pill::setColor(std::optional<QColor> color)
{
    m_color = color;
    // color() looks at the role first, so a role left in place would hide the new colour.
    m_role.clear();
    update();
}

void Pill::setRole(const QString& role)
{
    m_role = role;
    m_color.reset();
    update();
}

void Pill::setIcon(const QString& icon)
{
    m_icon = icon;
    updateTip();
    updateGeometry();
    update();
}

bool Pill::isCut() const
{
    // Mirrors the room worked out in paintEvent, with 1 px to spare. With an icon and text 50
    // wide, the hint is 18 + 50 + 16 = 84, and the room is 84 - 18 - 16 + 1 = 51, so nothing is
    // cut.
    const int room = width() - 2 * kPadH - (m_icon.isEmpty() ? 0 : kIcon + kGap) + 1;
    return QFontMetrics(pillFont()).horizontalAdvance(m_text) > room;
}

void Pill::updateTip() { setToolTip(isCut() ? m_text : QString()); }

void Pill::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateTip();
}

// Looked up at each call, not stored, so a role or the primary colour follows the theme at the
// next paint.
QColor Pill::color() const
{
    if (!m_role.isEmpty())
        return theme::roleColor(m_role);
    return m_color.value_or(ThemeX::cs().primary);
}

QSize Pill::sizeHint() const
{
    const QFontMetrics fm(pillFont());
    int w = 2 * kPadH + fm.horizontalAdvance(m_text);
    if (!m_icon.isEmpty())
        w += kIcon + kGap;
    return {w, kHeight};
}

void Pill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = color();
    QColor fill = c;
    // Scales the colour's own alpha, so a half transparent colour gets a fill at 0.06.
    fill.setAlphaF(c.alphaF() * 0.12);
    const QRectF r = QRectF(rect());
    ui::paintRoundedBox(p, r, r.height() / 2, fill);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRectF content = r.adjusted(kPadH, 0, -kPadH, 0);
    if (!m_icon.isEmpty()) {
        // The icon sits at the reading start and the text gives up that side. At width 84 the
        // content spans 9 to 75: left to right, the icon takes 9 to 21 and the text 25 to 75;
        // right to left, the icon takes 63 to 75 and the text 9 to 59.
        const QRectF ir(rtl ? content.right() - kIcon : content.left(), r.center().y() - kIcon / 2.0, kIcon, kIcon);
        icons::paint(p, m_icon, c, ir);
        if (rtl)
            content.setRight(content.right() - kIcon - kGap);
        else
            content.setLeft(content.left() + kIcon + kGap);
    }
    p.setFont(pillFont());
    p.setPen(c);
    // Cut once per width, not at every paint.
    const int room = int(content.width()) + 1;
    if (room != m_shownWidth || p.font() != m_shownFont) {
        m_shown = QFontMetrics(p.font()).elidedText(m_text, Qt::ElideRight, room);
        m_shownWidth = room;
        m_shownFont = p.font();
    }
    p.drawText(content, Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextSingleLine, m_shown);
}

// ---------------------------------------------------------------------------

CountBadge::CountBadge(int count, QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCount(count);
}

QString CountBadge::label(int count)
{
    if (count < 1)
        return {};
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

void CountBadge::setCount(int count)
{
    m_count = count;
    setAccessibleName(label(count));
    updateGeometry();
    update();
}

QSize CountBadge::sizeHint() const
{
    if (m_count < 1)
        return {0, 0};
    const QFontMetrics fm(badgeFont());
    // The minimum of 20 makes a narrow count a circle: text 7 wide would give 19, so 20 is used,
    // while text 22 wide gives 34.
    return {std::max(20, fm.horizontalAdvance(label(m_count)) + 12), 20};
}

void CountBadge::paintEvent(QPaintEvent*)
{
    if (m_count < 1)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ThemeX::cs().primary);
    const QRectF r = QRectF(rect());
    // The radius is half the hinted height of 20, which rounds the ends fully.
    p.drawRoundedRect(r, 10, 10);
    p.setFont(badgeFont());
    p.setPen(ThemeX::cs().onPrimary);
    p.setLayoutDirection(Qt::LeftToRight); // "99+" reads the same in every language
    p.drawText(r, Qt::AlignCenter, label(m_count));
}
