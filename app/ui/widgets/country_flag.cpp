/*
 * Turns a two-character code into a flag or, where there is none, into a boxed code. Every measure
 * derives from m_size, and paintEvent draws at the size sizeHint gives, so a change of code has to
 * renew both layout and painting, as setCode does.
 */
#include "ui/widgets/country_flag.h"

#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/painting.h"

#include <QPainter>

namespace {

QFont codeFont(int size) { return theme::font(0.66 * size, 700, 0.4); }

} // namespace

CountryFlag::CountryFlag(QString code, int size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCode(code);
}

void CountryFlag::setCode(const QString& code)
{
    m_code = code;
    const QString upper = code.toUpper();
    // The box already shows the code, so only a flag needs it as a tooltip.
    setToolTip(hasFlag() ? upper : QString());
    setAccessibleName(code.size() == 2 ? upper : QString());
    updateGeometry();
    update();
}

bool CountryFlag::hasFlag() const { return m_code.size() == 2 && common::flagAsset(m_code).has_value(); }

QSize CountryFlag::sizeHint() const
{
    // An empty size lets the widget take no room of its own.
    if (m_code.size() != 2)
        return {0, 0};
    if (hasFlag())
        return {qRound(1.2 * m_size), qRound(0.9 * m_size)};
    const QFontMetrics fm(codeFont(m_size));
    // A size of 20 gives 24 by 18; the box grows wider once the code's text exceeds 16.
    return {std::max(qRound(1.2 * m_size), fm.horizontalAdvance(m_code.toUpper()) + 8), qRound(0.9 * m_size)};
}

void CountryFlag::paintEvent(QPaintEvent*)
{
    if (m_code.size() != 2)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSize s = sizeHint();
    const QRectF r(0, (height() - s.height()) / 2.0, s.width(), s.height());
    if (ui::paintFlag(p, r, m_code))
        return;
    const ChatColors& cc = ThemeX::cc();
    p.setPen(QPen(cc.hairline, 1));
    p.setBrush(cc.subtleFill);
    // Half a pixel inwards keeps the one-pixel edge inside the widget.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.setFont(codeFont(m_size));
    p.setPen(cc.textMuted);
    p.drawText(r, Qt::AlignCenter, m_code.toUpper());
}
