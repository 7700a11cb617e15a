// Toast drawing, checked by reading the pixels of frames painted into images.
#include "toast_painter.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

using runner::needsRightToLeft;
using runner::Toast;
using runner::ToastFrame;
using runner::ToastPainter;
using runner::ToastTheme;
namespace geo = runner::toast_geometry;

// The defaults describe a card at rest: top edge at 218 and fully appeared. Texts pass through
// fromUtf8(), so the escaped bytes in the tests below arrive as real letters. Every card gets the
// same id.
Toast card(const char* title, const char* body, float top = 218, float appear = 1)
{
    Toast t;
    t.id = "id";
    t.title = QString::fromUtf8(title);
    t.body = QString::fromUtf8(body);
    t.top = top;
    t.appear = appear;
    return t;
}

// The inputs of one frame. run() builds a new painter and a new image from the current fields, so
// a test can change a field, or copy the struct, and run again without anything left over from the
// last frame.
struct Paint {
    std::vector<Toast> toasts;
    ToastTheme theme;
    int hovered = -1;
    bool closeHovered = false;
    bool pillHovered = false;
    QRectF pill;
    QString logo;
    qreal scale = 1;

    // Painted on a transparent image, read back without premultiplied alpha.
    QImage run() const
    {
        // The image is sized in device pixels, while the painter below is scaled so that cards
        // keep their unscaled coordinates. At scale 1 both are the same, and tests can read pixels
        // at card coordinates.
        const QSize size = geo::deviceSize(scale);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        ToastFrame frame;
        frame.toasts = toasts;
        frame.theme = theme;
        frame.hovered = hovered;
        frame.closeHovered = closeHovered;
        frame.pillHovered = pillHovered;
        // The pill's visibility follows from the cards and is no input of its own: two cards of
        // which one is dismissed give live = 1 and no pill, even when a pill rectangle is set.
        int live = 0;
        for (const Toast& t : toasts)
            live += t.dismissed ? 0 : 1;
        frame.showPill = live >= 2;
        frame.pillRect = pill;
        frame.pillLabel = QStringLiteral("Hide all");
        ToastPainter painter(logo);
        QPainter p(&image);
        p.scale(scale, scale);
        painter.paint(p, frame);
        // Painting has to end before the image is converted, so that the copy holds the finished
        // frame.
        p.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    }
};

QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y); }

// Any pixel in the rectangle that differs from the given colour by more than
// a little (text ink on a card).
bool hasInk(const QImage& image, const QRect& area, QRgb background)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (std::abs(qRed(c) - qRed(background)) > 24 || std::abs(qGreen(c) - qGreen(background)) > 24
                || std::abs(qBlue(c) - qBlue(background)) > 24)
                return true;
        }
    return false;
}

TEST(ToastPainter, CardFillBorderAndShadow)
{
    Paint paint;
    // Empty texts keep the card's face plain, so that the pixels read below can only be fill,
    // border or logo box.
    paint.toasts = {card("", "")};
    const QImage light = paint.run();
    // A resting card: (14, 218) to (374, 294).
    EXPECT_EQ(at(light, 200, 222), 0xFFFFFFFFu);
    // The border is drawn inside the card's rectangle. The card spans 14 to 374 with the right end
    // excluded, so its outermost columns are 14 and 373.
    EXPECT_EQ(at(light, 14, 256), 0xFFECEDF0u);
    EXPECT_EQ(at(light, 373, 256), 0xFFECEDF0u);
    EXPECT_EQ(at(light, 200, 218), 0xFFECEDF0u);
    EXPECT_EQ(qAlpha(at(light, 5, 5)), 0);
    EXPECT_EQ(qAlpha(at(light, 200, 120)), 0);
    // The shadow: five layers, shifted 2 down, faint in the light theme.
    const int lightEdge = qAlpha(at(light, 378, 256));
    // Column 378 is the fifth one outside the card, near the shadow's outer end. A range is used
    // because blending and rounding may move the alpha by a step or two.
    EXPECT_GE(lightEdge, 7);
    EXPECT_LE(lightEdge, 11);
    // Rows 295 and 216 are both the second row outside the card, one below and one above. Without
    // the downward shift they would be equally dark.
    EXPECT_GT(qAlpha(at(light, 200, 295)), qAlpha(at(light, 200, 216)));
    EXPECT_EQ(qAlpha(at(light, 380, 256)), 0);

    // Only the flag changes here, not the colours, so the stronger shadow must come from the flag
    // itself.
    paint.theme.dark = true;
    const QImage dark = paint.run();
    const int darkEdge = qAlpha(at(dark, 378, 256));
    EXPECT_GE(darkEdge, 38);
    EXPECT_LE(darkEdge, 43);
}

TEST(ToastPainter, ColoursComeFromTheTheme)
{
    Paint paint;
    paint.toasts = {card("", "")};
    // The three colours differ clearly from each other and from the defaults, so a mix-up between
    // them or a fixed colour in the painter fails the checks below.
    paint.theme.card = 0xFF203040;
    paint.theme.border = 0xFFFF0000;
    paint.theme.pill = 0xFF00FF00;
    const QImage image = paint.run();
    EXPECT_EQ(at(image, 200, 222), 0xFF203040u);
    EXPECT_EQ(at(image, 14, 256), 0xFFFF0000u);
    // No logo file: a rounded square in the pill colour where the logo goes.
    EXPECT_EQ(at(image, 48, 256), 0xFF00FF00u);
    EXPECT_EQ(at(image, 28, 236), 0xFF203040u); // its rounded corner
}

TEST(ToastPainter, LogoIsDrawnInARoundedBox)
{
    // The folder and its files are deleted when this object goes out of scope, so it must outlive
    // the runs that load the logo.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    // One solid colour survives the scaling from 128 pixels down to the box unchanged, which
    // allows exact comparisons below.
    QImage red(128, 128, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(path));

    Paint paint;
    paint.toasts = {card("", "")};
    paint.logo = path;
    const QImage image = paint.run();
    EXPECT_EQ(at(image, 48, 256), 0xFFFF0000u);
    EXPECT_EQ(at(image, 29, 237), 0xFFFFFFFFu); // outside the rounded corner
    EXPECT_EQ(at(image, 38, 256), 0xFFFF0000u);

    Paint broken = paint;
    const QString junk = dir.filePath(QStringLiteral("junk.png"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a png");
    // The file is closed before the painter reads it, so that its bytes are really there and the
    // test meets bad content, not an empty file.
    file.close();
    broken.logo = junk;
    EXPECT_EQ(at(broken.run(), 48, 256), 0xFF0C0C0Cu); // the placeholder

    Paint relative = paint;
    relative.logo = QStringLiteral("logo.png");
    EXPECT_EQ(at(relative.run(), 48, 256), 0xFF0C0C0Cu); // never read from the current folder
}

TEST(ToastPainter, HalfAppearedCardIsShiftedAndTranslucent)
{
    // Half of the time is not half of the way: at 0.5 the card is already at 0.875 opacity and
    // just 3.5 right of its resting place at 14. Values outside 0 to 1 are clamped, so 2 rests at
    // 14 and -1 is invisible.
    EXPECT_DOUBLE_EQ(geo::cardLeft(0.5f), 17.5);
    EXPECT_DOUBLE_EQ(geo::cardOpacity(0.5f), 0.875);
    EXPECT_DOUBLE_EQ(geo::cardLeft(2.0f), 14.0);
    EXPECT_DOUBLE_EQ(geo::cardOpacity(-1.0f), 0.0);

    Paint paint;
    paint.toasts = {card("", "", 218, 0.5f)};
    const QImage image = paint.run();
    const int inside = qAlpha(at(image, 200, 222));
    // An opacity of 0.875 gives an alpha of about 223. The upper bound leaves room for the shadow
    // adding to it.
    EXPECT_GE(inside, 220);
    EXPECT_LE(inside, 234);
    EXPECT_LT(qAlpha(at(image, 16, 256)), 60);  // left of the shifted card: shadow only
    // The shifted card begins at 17.5, so column 16 is still outside it and column 19 is inside.
    EXPECT_GT(qAlpha(at(image, 19, 256)), 200);
}

TEST(ToastPainter, LongTitleEndsWithAnEllipsisInsideItsColumn)
{
    Paint paint;
    paint.toasts = {card("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "")};
    const QImage image = paint.run();
    const int top = 218 + 13;
    const int bottom = 218 + 32;
    // Nothing of the title right of the column (80 + 262 = 342).
    EXPECT_FALSE(hasInk(image, QRect(QPoint(342, top), QPoint(366, bottom)), 0xFFFFFFFF));
    // The rightmost ink is the ellipsis: dots on the baseline, nothing higher up.
    int right = -1;
    // Walks from the column's right end to the left and stops at the first column of pixels with
    // ink. If there is none, right stays -1 and the assertion below ends the test.
    for (int x = 341; x >= 80 && right < 0; --x)
        if (hasInk(image, QRect(QPoint(x, top), QPoint(x, bottom)), 0xFFFFFFFF))
            right = x;
    // Ink beyond 300 shows that the title uses its width up to the end and was not cut far too
    // early.
    ASSERT_GT(right, 300);
    EXPECT_FALSE(hasInk(image, QRect(QPoint(right - 1, top), QPoint(right, top + 8)), 0xFFFFFFFF));
    EXPECT_TRUE(hasInk(image, QRect(QPoint(right - 1, top + 9), QPoint(right, bottom)), 0xFFFFFFFF));
}

TEST(ToastPainter, BodyStopsAfterTwoLines)
{
    Paint paint;
    paint.toasts = {card("", "word word word word word word word word word word word word word word word word word "
                             "word word word word word word word word word word word word word word word word")};
    const QImage image = paint.run();
    const QRgb white = 0xFFFFFFFF;
    // The lines are 16 apart: 36 and 52 below the card's top. A third would start near 68, which
    // the last check covers while staying above the border in row 293.
    EXPECT_TRUE(hasInk(image, QRect(80, 218 + 36, 200, 12), white));  // first line
    EXPECT_TRUE(hasInk(image, QRect(80, 218 + 52, 200, 12), white));  // second line
    EXPECT_FALSE(hasInk(image, QRect(80, 218 + 66, 280, 8), white)); // no third line
}

TEST(ToastPainter, BodyKeepsItsLineBreaks)
{
    Paint paint;
    paint.toasts = {card("", "word\nword")};
    const QImage image = paint.run();
    // Ink in the second row shows that the second word moved down. The empty area from 140 on
    // shows that neither line carries on to the right.
    EXPECT_TRUE(hasInk(image, QRect(80, 218 + 52, 60, 12), 0xFFFFFFFF));
    EXPECT_FALSE(hasInk(image, QRect(140, 218 + 36, 200, 30), 0xFFFFFFFF));
}

TEST(ToastPainter, RightToLeftTitleStartsAtTheRight)
{
    Paint rtl;
    rtl.toasts = {card("123 \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "")};
    const QImage r = rtl.run();
    const int top = 218 + 13;
    // The digits come first in the text but have no direction of their own, so the Arabic letters
    // decide. The title then ends at 342, the column's right edge, and leaves its left part empty.
    EXPECT_TRUE(hasInk(r, QRect(300, top, 42, 20), 0xFFFFFFFF));
    EXPECT_FALSE(hasInk(r, QRect(80, top, 120, 20), 0xFFFFFFFF));

    Paint ltr;
    ltr.toasts = {card("Hello \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "")};
    const QImage l = ltr.run();
    EXPECT_TRUE(hasInk(l, QRect(80, top, 30, 20), 0xFFFFFFFF));
    EXPECT_FALSE(hasInk(l, QRect(260, top, 82, 20), 0xFFFFFFFF));
}

TEST(ToastPainter, MarkupIsShownAsText)
{
    // Guests' texts are never read as markup: "<b>" is drawn, not obeyed, so
    // it takes more room than the bare word.
    Paint plain;
    // A single letter starting at 80 does not reach 100. If the tags were obeyed, both cards would
    // look alike in the area checked below.
    plain.toasts = {card("x", "")};
    Paint markup;
    markup.toasts = {card("<b>x</b>", "")};
    EXPECT_TRUE(hasInk(markup.run(), QRect(100, 218 + 13, 60, 20), 0xFFFFFFFF));
    EXPECT_FALSE(hasInk(plain.run(), QRect(100, 218 + 13, 60, 20), 0xFFFFFFFF));
}

TEST(ToastPainter, PillIsSlightlyTranslucentUntilHovered)
{
    Paint paint;
    paint.toasts = {card("", "", 134), card("", "", 218)};
    // The pill spans 284 to 374 and 98 to 126, which puts its lower edge 8 above the upper card.
    // The point read below, 8 in from the left at half height, is clear of the rounded corners and
    // of the label.
    paint.pill = QRectF(374 - 90, 126 - 28, 90, 28);
    const QImage resting = paint.run();
    const QRgb edge = at(resting, 374 - 90 + 8, 112);
    EXPECT_EQ(qRed(edge), 0x0C);
    EXPECT_NEAR(qAlpha(edge), 235, 1);
    // The label stays fully opaque.
    bool opaqueLabel = false;
    for (int x = 374 - 70; x < 374 - 20 && !opaqueLabel; ++x)
        for (int y = 104; y < 120; ++y) {
            const QRgb c = at(resting, x, y);
            if (qAlpha(c) == 255 && qRed(c) > 200)
                opaqueLabel = true;
        }
    EXPECT_TRUE(opaqueLabel);

    paint.pillHovered = true;
    EXPECT_EQ(qAlpha(at(paint.run(), 374 - 90 + 8, 112)), 255);

    // The rectangle is given, but with one live card run() leaves showPill off, so nothing may be
    // painted there.
    Paint single;
    single.toasts = {card("", "", 218)};
    single.pill = paint.pill;
    EXPECT_EQ(qAlpha(at(single.run(), 374 - 90 + 8, 112)), 0);
}

TEST(ToastPainter, CloseMarkOnlyOnTheHoveredCard)
{
    Paint paint;
    paint.toasts = {card("", "")};
    const QRgb muted = 0xFF8A8F9C;
    // The mark crosses at (356, 236); the pixel above-left of it lies on a stroke.
    EXPECT_EQ(at(paint.run(), 355, 235), 0xFFFFFFFFu);

    paint.hovered = 0;
    const QImage hovered = paint.run();
    EXPECT_TRUE(hasInk(hovered, QRect(353, 233, 6, 6), 0xFFFFFFFF));
    // hasInk() is used the other way round here: no difference from the muted colour means that
    // the pixel has that colour, within the tolerance of 24.
    EXPECT_FALSE(hasInk(hovered, QRect(355, 235, 1, 1), muted));
    EXPECT_EQ(at(hovered, 364, 236), 0xFFFFFFFFu); // no circle

    paint.closeHovered = true;
    const QImage overClose = paint.run();
    EXPECT_EQ(at(overClose, 364, 236), 0xFFECEDF0u); // the circle in the border colour
    EXPECT_FALSE(hasInk(overClose, QRect(355, 235, 1, 1), 0xFF0C0C0C)); // the mark in the title colour

    // A card that is fading out takes no input and shows no mark.
    paint.toasts[0].dismissed = true;
    paint.closeHovered = false;
    EXPECT_EQ(at(paint.run(), 355, 235), 0xFFFFFFFFu);
}

TEST(ToastPainter, ScaledFrame)
{
    Paint paint;
    paint.toasts = {card("", "")};
    paint.scale = 1.5;
    const QImage image = paint.run();
    // Each position is the unscaled one times 1.5: the border at 14 moves to 21, the fill at (200,
    // 222) to (300, 333), the logo box at 48 to 72.
    EXPECT_EQ(image.size(), QSize(582, 462));
    EXPECT_EQ(at(image, 21, 384), 0xFFECEDF0u);
    EXPECT_EQ(at(image, 300, 333), 0xFFFFFFFFu);
    EXPECT_EQ(at(image, 72, 384), 0xFF0C0C0Cu);
    EXPECT_EQ(qAlpha(at(image, 10, 10)), 0);
}

TEST(ToastPainter, NeedsRightToLeft)
{
    // Digits, spaces and punctuation are skipped, and the first character with a direction
    // decides. The bell sign is not skipped: it gives false although an Arabic letter follows. The
    // single characters mark the ends of the ranges: U+0590 and U+08FF are inside, their
    // neighbours U+058F and U+0900 are not.
    const struct {
        const char16_t* text;
        bool expected;
    } cases[] = {
        {u"", false},
        {u"123 \u0645\u0631\u062D\u0628\u0627", true},
        {u"Hello \u0645\u0631\u062D\u0628\u0627", false},
        {u"\u00AB\u05E9\u05DC\u05D5\u05DD\u00BB", true},
        {u"\u041F\u0440\u0438\u0432\u0435\u0442", false},
        {u"  , 12", false},
        {u"\U0001F514 \u0645", false},
        {u"\uFB1D", true},
        {u"\uFDFF", true},
        {u"\uFE70", true},
        {u"\uFEFF", true},
        {u"\u08FF", true},
        {u"\u0590", true},
        {u"\u0900", false},
        {u"\u058F", false},
    };
    for (const auto& c : cases) {
        // Not fromUtf16(): it would take a leading U+FEFF for a byte order mark.
        const QString text = QStringView(c.text).toString();
        // The bytes are traced in hex because many of these texts are invisible or hard to tell
        // apart in a test log.
        SCOPED_TRACE(text.toUtf8().toHex().toStdString());
        EXPECT_EQ(needsRightToLeft(text), c.expected);
    }
}

} // namespace
