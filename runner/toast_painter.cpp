/*
 * Paints one frame of the toast window: the cards in list order, then the pill over them.
 * Positions and opacity come from toast_geometry, and a card's opacity is worked into its colours,
 * except for the logo image, which needs the painter's own opacity. Text first goes through
 * helpers that fold or convert line breaks, pick the direction and shorten what does not fit.
 * Between frames only the logo is kept: it is read once, on first need, and rescaled when the
 * pixel ratio changes.
 */
#include "toast_painter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace runner {
namespace {

using namespace toast_geometry;

// Alpha of a single shadow layer. Close beside the card all five overlap, which adds up to 1 −
// 0.84⁵ ≈ 0.58 in the dark theme and 1 − 0.965⁵ ≈ 0.16 in the light one.
constexpr qreal kShadowDark = 0.16;
constexpr qreal kShadowLight = 0.035;
constexpr int kShadowLayers = 5;
constexpr qreal kLogoSize = 40;
constexpr qreal kLogoRadius = 10;
constexpr qreal kLogoInset = 14;
constexpr qreal kTextInset = 66;     // 12 right of the logo box
constexpr qreal kTextRightInset = 32; // room for the close mark
constexpr qreal kTitleTop = 13;
constexpr qreal kTitleHeight = 20;
constexpr qreal kBodyTop = 34;
constexpr qreal kBodyExtraWidth = 18; // the body may run under the close mark
constexpr qreal kBodyHeight = 35;     // about two lines
constexpr qreal kCloseRadius = 11;
constexpr qreal kCloseArm = 4;
constexpr qreal kCloseStroke = 1.5;
constexpr qreal kPillRestingAlpha = 0.92;

QFont baseFont(int pixelSize, int weight)
{
    QFont font;
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
    // Pixels rather than points, because the card's boxes are fixed in logical pixels and text
    // sized by the screen's DPI could outgrow them.
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    // Grey antialiasing: the window is see-through, so there is no known
    // background for sub-pixel colour fringes.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

// A title or label is one line: line breaks and tabs become blanks.
QString oneLine(const QString& text)
{
    QString out = text;
    // Characters are swapped one for one, so a CR LF pair becomes two blanks.
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\t' || u == 0x2028 || u == 0x2029 || u == 0x0B || u == 0x0C)
            c = QLatin1Char(' ');
    }
    return out;
}

// A body keeps its line breaks, which QTextLayout only honours as line separators.
QString withLineSeparators(const QString& text)
{
    QString out = text;
    // The pair has to go first: the loop below would turn its CR and LF into two separators, and
    // so into an extra empty line.
    out.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    for (QChar& c : out) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0x2029)
            c = QChar::LineSeparator;
    }
    return out;
}

QTextOption lineOption(bool rightToLeft, QTextOption::WrapMode wrap)
{
    // Leading alignment. QTextLayout takes the alignment literally (it does
    // not mirror AlignLeft for right-to-left text), so say which edge.
    QTextOption option(rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(wrap);
    return option;
}

// The width only sets the edge that the text is aligned to. Nothing is shortened here, so callers
// elide the text beforehand.
void drawSingleLine(QPainter& painter, const QString& text, const QFont& font, QPointF origin, qreal width,
                    bool rightToLeft, const QColor& color)
{
    QTextLayout layout(text, font);
    layout.setTextOption(lineOption(rightToLeft, QTextOption::NoWrap));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    if (!line.isValid())
        return;
    painter.setPen(color);
    line.draw(&painter, origin);
}

void drawTitle(QPainter& painter, const QString& title, QPointF origin, qreal width, const QColor& color)
{
    if (title.isEmpty())
        return;
    const QFont font = ToastPainter::titleFont();
    const QString line = QFontMetricsF(font).elidedText(oneLine(title), Qt::ElideRight, width);
    painter.save();
    // Eliding limits the width, the clip limits the height: the title's box ends at 13 + 20 = 33,
    // so tall glyphs cannot run into the body at 34.
    painter.setClipRect(QRectF(origin, QSizeF(width, kTitleHeight)));
    // The direction is judged from the full title, not from the shortened line.
    drawSingleLine(painter, line, font, origin, width, needsRightToLeft(title), color);
    painter.restore();
}

// Word-wrapped into the box; the last line that fits ends with an ellipsis
// when more text follows.
void drawBody(QPainter& painter, const QString& body, QPointF origin, qreal width, qreal height, const QColor& color)
{
    if (body.isEmpty())
        return;
    const QFont font = ToastPainter::bodyFont();
    const bool rightToLeft = needsRightToLeft(body);
    const QString text = withLineSeparators(body);

    QTextLayout layout(text, font);
    layout.setTextOption(lineOption(rightToLeft, QTextOption::WrapAtWordBoundaryOrAnywhere));
    layout.beginLayout();
    qreal y = 0;
    int fitted = 0;
    bool overflow = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (y + line.height() > height) {
            overflow = true;
            break;
        }
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++fitted;
    }
    layout.endLayout();

    painter.save();
    painter.setClipRect(QRectF(origin, QSizeF(width, height)));
    painter.setPen(color);
    for (int i = 0; i < fitted; ++i) {
        const QTextLine line = layout.lineAt(i);
        if (overflow && i == fitted - 1) {
            // Takes everything from this line's start to the end of the body: the line by itself
            // already fits the width, so eliding it alone would leave no sign of the text that
            // follows.
            const QString rest = oneLine(text.mid(line.textStart()));
            const QString elided = QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            drawSingleLine(painter, elided, font, origin + line.position(), width, rightToLeft, color);
        } else {
            line.draw(&painter, origin);
        }
    }
    painter.restore();
}

} // namespace

// The first telling character decides. Hebrew, Arabic and the neighbouring blocks and their
// presentation forms give true; a Latin letter or any other character above U+00BF gives false.
// Digits, blanks and ASCII punctuation are skipped, so "12: " followed by Arabic is right-to-left,
// while text with nothing but digits, or none at all, is left-to-right.
bool needsRightToLeft(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF))
            return true;
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            return false;
        if (u > 0x00BF)
            return false;
    }
    return false;
}

ToastPainter::ToastPainter(QString logoPath) : m_logoPath(std::move(logoPath)) {}

QString ToastPainter::defaultLogoPath()
{
    const QString dir = QCoreApplication::applicationDirPath();
    // Without a directory the path would start at the file system's root; an empty path means no
    // logo instead.
    if (dir.isEmpty())
        return {};
    return dir + QStringLiteral("/data/app_assets/assets/icon/logo.png");
}

QFont ToastPainter::titleFont() { return baseFont(14, 600); }
QFont ToastPainter::bodyFont() { return baseFont(13, 400); }
QFont ToastPainter::pillFont() { return baseFont(12, 600); }

qreal ToastPainter::pillLabelWidth(const QString& label)
{
    // horizontalAdvance counts trailing blanks, as the pill's width should.
    return QFontMetricsF(pillFont()).horizontalAdvance(oneLine(label));
}

bool ToastPainter::hasLogo()
{
    // Called for its side effect, the one-time load; the ratio does not affect whether there is a
    // logo.
    logoFor(1.0);
    return !m_logo.isNull();
}

// The result refers to a member, and a call with another ratio replaces that image, so use it
// before asking again.
const QImage& ToastPainter::logoFor(qreal devicePixelRatio)
{
    if (!m_logoLoaded) {
        // Set before reading, so a missing or unreadable file is tried once and not again at each
        // repaint.
        m_logoLoaded = true;
        // Only an absolute path: a relative one would be read from whatever
        // the current folder happens to be.
        if (!m_logoPath.isEmpty() && QFileInfo(m_logoPath).isAbsolute()) {
            QImageReader reader(m_logoPath);
            QImage image = reader.read();
            if (!image.isNull())
                m_logo = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    }
    // The null image tells paintLogo() to draw its placeholder.
    if (m_logo.isNull())
        return m_logo;
    if (m_scaledLogo.isNull() || !qFuzzyCompare(m_scaledRatio, devicePixelRatio)) {
        // At a ratio of 1.5 the side is 60 device pixels; the lower limit of 1 keeps a tiny ratio
        // from asking for an empty image.
        const int side = std::max(1, static_cast<int>(std::lround(kLogoSize * devicePixelRatio)));
        // Scaled from the full-size logo, not from the previous copy, so changes of ratio do not
        // add up to a blur.
        m_scaledLogo = m_logo.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_scaledRatio = devicePixelRatio;
    }
    return m_scaledLogo;
}

void ToastPainter::paint(QPainter& painter, const ToastFrame& frame)
{
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    for (std::size_t i = 0; i < frame.toasts.size(); ++i) {
        const Toast& toast = frame.toasts[i];
        // A hovered index outside the list, such as -1, matches no card, and a card that is fading
        // out loses its close mark even under the pointer.
        paintCard(painter, frame, toast, static_cast<int>(i) == frame.hovered && !toast.dismissed);
    }
    if (frame.showPill)
        paintPill(painter, frame);
    painter.restore();
}

void ToastPainter::paintCard(QPainter& painter, const ToastFrame& frame, const Toast& toast, bool hovered)
{
    const ToastTheme& theme = frame.theme;
    const qreal o = cardOpacity(toast.appear);
    const qreal left = cardLeft(toast.appear);
    const qreal top = toast.top;
    const qreal right = left + kCardWidth;
    const qreal bottom = top + kCardHeight;
    const qreal middle = (top + bottom) / 2;

    painter.setPen(Qt::NoPen);
    const qreal shadow = theme.dark ? kShadowDark : kShadowLight;
    // Layer i reaches i beyond the card at the sides, i + 2 below and i − 2 above, so the shadow
    // falls downwards: the fifth ends 7 below the card but only 3 above it.
    for (int i = 1; i <= kShadowLayers; ++i) {
        painter.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(o * shadow)));
        painter.drawRoundedRect(QRectF(QPointF(left - i, top - i + 2), QPointF(right + i, bottom + i + 2)),
                                kCardRadius + i, kCardRadius + i);
    }

    // The shadow layers are filled shapes, not rings, so the card has to be painted after them to
    // cover their middle.
    painter.setBrush(toastColor(theme.card, o));
    painter.drawRoundedRect(QRectF(left, top, kCardWidth, kCardHeight), kCardRadius, kCardRadius);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(toastColor(theme.border, o), 1.0));
    // Moved in by half the pen's width, so that the border lies inside the card's edge instead of
    // straddling it; the radius shrinks by the same half to stay parallel to the corner.
    painter.drawRoundedRect(QRectF(QPointF(left + 0.5, top + 0.5), QPointF(right - 0.5, bottom - 0.5)),
                            kCardRadius - 0.5, kCardRadius - 0.5);

    paintLogo(painter, QRectF(left + kLogoInset, middle - kLogoSize / 2, kLogoSize, kLogoSize), o, theme.pill);

    const qreal textX = left + kTextInset;
    // 360 − 66 − 32 = 262 for the title; the body gets 18 more, 280, and so ends 14 before the
    // card's right edge.
    const qreal textWidth = right - kTextRightInset - textX;
    drawTitle(painter, toast.title, QPointF(textX, top + kTitleTop), textWidth, toastColor(theme.title, o));
    drawBody(painter, toast.body, QPointF(textX, top + kBodyTop), textWidth + kBodyExtraWidth, kBodyHeight,
             toastColor(theme.body, o));

    if (hovered) {
        // This is the centre of closeButtonRect(), inset 6 plus half of 24, and has to move with
        // it, or the mark would no longer sit where the button is.
        const QPointF centre(right - 18, top + 18);
        QColor markColor = toastColor(theme.muted, o);
        if (frame.closeHovered) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(toastColor(theme.border, o));
            painter.drawEllipse(centre, kCloseRadius, kCloseRadius);
            markColor = toastColor(theme.title, o);
        }
        QPen pen(markColor, kCloseStroke);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(centre + QPointF(-kCloseArm, -kCloseArm), centre + QPointF(kCloseArm, kCloseArm));
        painter.drawLine(centre + QPointF(kCloseArm, -kCloseArm), centre + QPointF(-kCloseArm, kCloseArm));
    }
}

void ToastPainter::paintLogo(QPainter& painter, const QRectF& box, qreal opacity, quint32 placeholder)
{
    // The painter's horizontal scale down to device pixels, so the logo is prepared at the size it
    // will really have. A mirrored painter gives a negative value and a quarter turn gives zero,
    // hence abs() here and the fallback to 1.
    const qreal scale = std::abs(painter.deviceTransform().m11());
    const QImage& logo = logoFor(scale > 0 ? scale : 1.0);
    if (logo.isNull()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(toastColor(placeholder, opacity));
        painter.drawRoundedRect(box, kLogoRadius, kLogoRadius);
        return;
    }
    // Keeps the clip and the opacity to the logo; otherwise the title and body painted next would
    // be cut to its box.
    painter.save();
    QPainterPath mask;
    mask.addRoundedRect(box, kLogoRadius, kLogoRadius);
    painter.setClipPath(mask);
    painter.setOpacity(opacity);
    painter.drawImage(box, logo);
    painter.restore();
}

void ToastPainter::paintPill(QPainter& painter, const ToastFrame& frame)
{
    painter.setPen(Qt::NoPen);
    // The pill takes no part in the cards' fade: its alpha depends on the pointer alone.
    painter.setBrush(toastColor(frame.theme.pill, frame.pillHovered ? 1.0 : kPillRestingAlpha));
    painter.drawRoundedRect(frame.pillRect, kPillRadius, kPillRadius);

    const QString label = oneLine(frame.pillLabel);
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(needsRightToLeft(label) ? Qt::RightToLeft : Qt::LeftToRight);
    // The same font as in pillLabelWidth(); changing only one of them would make the label and its
    // measured width disagree.
    painter.setFont(pillFont());
    painter.setPen(toastColor(frame.theme.pillText));
    painter.drawText(frame.pillRect, label, option);
}

} // namespace runner
