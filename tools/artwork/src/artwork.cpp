#include "artwork.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace artwork {
namespace {

// Corner radius of the rounded square as a share of its side; the splash clips the 84-pixel
// logo to a radius of 20, so ours is at least that round and the clip never shows.
constexpr double kCornerShare = 0.2344;

// The bell in unit coordinates of the square (0..1 on both axes).
struct BellShape {
  double plateLeft, plateRight, plateTop, plateBottom;
  double domeLeft, domeRight, domeTop, domeBase;
  double knobWidth, knobHeight, knobTop;
  double stemWidth;
  bool shine;
};

BellShape bellFor(int pixels) {
  if (pixels <= 24) {
    // Few pixels: a broader, heavier bell whose base sits on whole pixels.
    return {0.16, 0.84, 0.64, 0.77, 0.22, 0.78, 0.31, pixels <= 16 ? 0.58 : 0.6,
            0.20, 0.11, 0.20, 0.10, false};
  }
  if (pixels < 64) {
    return {0.17, 0.83, 0.665, 0.745, 0.23, 0.77, 0.345, 0.63,
            0.15, 0.065, 0.25, 0.05, false};
  }
  return {0.175, 0.825, 0.68, 0.745, 0.235, 0.765, 0.355, 0.645,
          0.12, 0.05, 0.265, 0.036, true};
}

// Rounds a unit coordinate to the pixel grid of a square of the given size.
double snap(double unit, int pixels) { return std::round(unit * pixels) / pixels; }

// Hand-drawn 5x7 digits for the 16-pixel tray badge: outline text at that size smears into grey,
// these stay on whole pixels. '#' is a white pixel.
const char* const kPixelDigits[10][7] = {
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},  // 0
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},  // 1
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},  // 2
    {".###.", "#...#", "....#", "..##.", "....#", "#...#", ".###."},  // 3
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},  // 4
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},  // 5
    {".###.", "#...#", "#....", "####.", "#...#", "#...#", ".###."},  // 6
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},  // 7
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},  // 8
    {".###.", "#...#", "#...#", ".####", "....#", "#...#", ".###."},  // 9
};
// A narrower 9 and a small plus, so that "9+" fits the 16-pixel badge.
const char* const kPixelNarrowNine[7] = {".##.", "#..#", "#..#", ".###", "...#", "#..#", ".##."};
const char* const kPixelPlus[7] = {"...", "...", ".#.", "###", ".#.", "...", "..."};

void drawPixelGlyph(QPainter& p, const char* const rows[7], int left, int top, const QColor& ink) {
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; rows[y][x] != '\0'; ++x) {
      if (rows[y][x] == '#')
        p.fillRect(left + x, top + y, 1, 1, ink);
    }
  }
}

// Draws label ("1".."9" or "9+") centred in the badge on the pixel grid.
void drawPixelLabel(QPainter& p, const QString& label, const QRect& badge) {
  const int top = badge.top() + (badge.height() - 7) / 2;
  if (label.size() == 1) {
    const int digit = label.at(0).digitValue();
    if (digit < 0)
      return;
    drawPixelGlyph(p, kPixelDigits[digit], badge.left() + (badge.width() - 5) / 2, top, Qt::white);
    return;
  }
  const int width = 4 + 1 + 3;
  const int left = badge.left() + (badge.width() - width) / 2;
  drawPixelGlyph(p, kPixelNarrowNine, left, top, Qt::white);
  drawPixelGlyph(p, kPixelPlus, left + 5, top, Qt::white);
}

void paintBell(QPainter& p, const QRectF& box, int pixels, const QColor& ink, const QColor& shineColour) {
  BellShape b = bellFor(pixels);
  if (pixels <= 48) {
    b.plateTop = snap(b.plateTop, pixels);
    b.plateBottom = snap(b.plateBottom, pixels);
    b.domeBase = snap(b.domeBase, pixels);
    b.plateLeft = snap(b.plateLeft, pixels);
    b.plateRight = 1.0 - b.plateLeft;
  }
  auto X = [&](double u) { return box.left() + u * box.width(); };
  auto Y = [&](double u) { return box.top() + u * box.height(); };
  auto W = [&](double u) { return u * box.width(); };

  QPainterPath bell;
  bell.setFillRule(Qt::WindingFill);

  // Base plate with fully rounded ends.
  const QRectF plate(X(b.plateLeft), Y(b.plateTop), W(b.plateRight - b.plateLeft), W(b.plateBottom - b.plateTop));
  bell.addRoundedRect(plate, plate.height() / 2, plate.height() / 2);

  // Dome: half an ellipse standing on its base line.
  const double domeW = b.domeRight - b.domeLeft;
  const double domeH = b.domeBase - b.domeTop;
  QPainterPath dome;
  dome.moveTo(X(b.domeLeft), Y(b.domeBase));
  dome.arcTo(QRectF(X(b.domeLeft), Y(b.domeTop), W(domeW), W(2 * domeH)), 180, -180);
  dome.closeSubpath();
  bell.addPath(dome);

  // Stem from the top of the dome to the push button, and the button itself.
  const QRectF stem(X(0.5 - b.stemWidth / 2), Y(b.knobTop + b.knobHeight / 2), W(b.stemWidth),
                    W(b.domeTop - b.knobTop - b.knobHeight / 2 + 0.02));
  bell.addRect(stem);
  const QRectF knob(X(0.5 - b.knobWidth / 2), Y(b.knobTop), W(b.knobWidth), W(b.knobHeight));
  bell.addRoundedRect(knob, knob.height() / 2, knob.height() / 2);

  p.fillPath(bell.simplified(), ink);

  if (b.shine) {
    // A curved highlight on the dome's upper left, the way light falls on polished metal.
    const double inset = 0.07;
    const QRectF arcBox(X(b.domeLeft + inset), Y(b.domeTop + inset), W(domeW - 2 * inset), W(2 * (domeH - inset)));
    QPen pen(shineColour, W(0.026), Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawArc(arcBox, 118 * 16, 38 * 16);
  }
}

// The rounded square with the bell, filling box.
void paintLogo(QPainter& p, const QRectF& box, int pixels) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  const double radius = box.width() * kCornerShare;
  QPainterPath square;
  square.addRoundedRect(box, radius, radius);

  // A gentle top-to-bottom shade around the brand blue keeps large renderings from looking flat.
  QLinearGradient shade(box.topLeft(), box.bottomLeft());
  shade.setColorAt(0.0, QColor(0x41, 0x6C, 0xF4));
  shade.setColorAt(0.5, QColor(kBrandBlue));
  shade.setColorAt(1.0, QColor(0x25, 0x4B, 0xD6));
  p.fillPath(square, pixels < 32 ? QBrush(QColor(kBrandBlue)) : QBrush(shade));

  QColor shine(kBrandBlue);
  shine.setAlphaF(0.55);
  paintBell(p, box, pixels, Qt::white, shine);
  p.restore();
}

QImage blank(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

}  // namespace

QString loadInter(const QString& fontsDir, QString* error) {
  QString family;
  for (const char* face : {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf"}) {
    const QString path = QDir(fontsDir).filePath(QString::fromLatin1(face));
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
      if (error)
        *error = QStringLiteral("cannot load font %1").arg(path);
      return {};
    }
    family = families.first();
  }
  return family;
}

QImage renderLogo(int size) {
  QImage img = blank(size, size);
  QPainter p(&img);
  paintLogo(p, QRectF(0, 0, size, size), size);
  p.end();
  return img.convertToFormat(QImage::Format_ARGB32);
}

QString badgeLabel(int total) {
  if (total <= 0)
    return {};
  return total >= 10 ? QStringLiteral("9+") : QString::number(total);
}

QString trayFileStem(int total) {
  if (total <= 0)
    return QStringLiteral("tray");
  return total >= 10 ? QStringLiteral("tray_9p") : QStringLiteral("tray_%1").arg(total);
}

QImage renderTrayIcon(int size, const QString& label, const QString& family) {
  QImage img = blank(size, size);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  paintLogo(p, QRectF(0, 0, size, size), size);

  if (!label.isEmpty()) {
    const bool wide = label.size() > 1;
    const double h = std::round(size * 0.58);
    const double w = wide ? std::round(h * 1.3) : h;
    const QRectF badge(size - w, size - h, w, h);
    const double ring = std::max(1.0, size / 16.0);

    // Clear a ring around the badge so the red reads as separate from the blue square.
    QPainterPath cut;
    const QRectF cutBox = badge.adjusted(-ring, -ring, ring, ring);
    cut.addRoundedRect(cutBox, cutBox.height() / 2, cutBox.height() / 2);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(cut, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    QPainterPath pill;
    pill.addRoundedRect(badge, h / 2, h / 2);
    p.fillPath(pill, QColor(kDanger));

    QFont font(family);
    font.setWeight(QFont::Bold);
    font.setPixelSize(std::max(6, static_cast<int>(std::round(h * (wide ? 0.70 : 0.76)))));
    if (size <= 16) {
      p.setRenderHint(QPainter::Antialiasing, false);
      drawPixelLabel(p, label, badge.toAlignedRect());
    } else {
      font.setHintingPreference(QFont::PreferNoHinting);
      QPainterPath text;
      text.addText(0, 0, font, label);
      // Centre the glyphs' ink, not their line box, so digits sit in the optical middle; small
      // sizes keep the glyphs on whole pixels.
      QPointF shift = badge.center() - text.boundingRect().center();
      if (size <= 32)
        shift = QPointF(std::round(shift.x()), std::round(shift.y()));
      p.fillPath(text.translated(shift), Qt::white);
    }
  }
  p.end();
  return img.convertToFormat(QImage::Format_ARGB32);
}

QImage renderWordmark(const QColor& textColor, const QString& family, int width, int height) {
  QImage img = blank(width, height);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);

  const double mark = std::round(height * 0.8);
  const double gap = std::round(mark * 0.2);

  QFont font(family);
  font.setWeight(QFont::Bold);
  font.setPixelSize(static_cast<int>(std::round(mark * 0.86)));
  font.setLetterSpacing(QFont::PercentageSpacing, 97);
  font.setHintingPreference(QFont::PreferNoHinting);
  QPainterPath text;
  text.addText(0, 0, font, QStringLiteral("Tavio"));
  const QRectF tb = text.boundingRect();

  // Cap height of the text centred on the mark; the group centred in the canvas.
  const double groupWidth = mark + gap + tb.width();
  const double left = std::round((width - groupWidth) / 2);
  const double top = std::round((height - mark) / 2);
  paintLogo(p, QRectF(left, top, mark, mark), static_cast<int>(mark));
  const QPointF origin(left + mark + gap - tb.left(), top + mark / 2 - tb.center().y());
  p.fillPath(text.translated(origin), textColor);
  p.end();
  return img.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace artwork
