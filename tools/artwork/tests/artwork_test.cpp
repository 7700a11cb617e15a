/*
 * Checks the icon writer, the bell and the drawings through their public functions. Icon and WAV
 * bytes are inspected at fixed offsets, icons are also decoded by Qt's reader, samples are
 * measured for level and frequency, and drawings are probed at chosen pixels. Tests that draw use
 * the Artwork fixture, which loads the font family once and shares it. main creates the Qt
 * application before the tests run, as fonts and painted text depend on it.
 */
#include "artwork.h"
#include "bell_sound.h"
#include "ico_writer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>

namespace {

// Reads four bytes, lowest first: 28 00 00 00 in hex gives 40. Going through quint8 keeps bytes
// from 0x80 up from being sign-extended, and the top byte is widened before its shift so it cannot
// reach the sign bit of an int.
quint32 u32At(const QByteArray& b, qsizetype at) {
  return static_cast<quint8>(b[at]) | (static_cast<quint8>(b[at + 1]) << 8) |
         (static_cast<quint8>(b[at + 2]) << 16) | (static_cast<quint32>(static_cast<quint8>(b[at + 3])) << 24);
}
quint16 u16At(const QByteArray& b, qsizetype at) {
  return static_cast<quint16>(static_cast<quint8>(b[at]) | (static_cast<quint8>(b[at + 1]) << 8));
}

// An image whose pixels tell orientation and alpha handling apart: (0,0) fully transparent,
// (1,0) half-transparent orange, bottom-right opaque green, everything else opaque blue.
QImage probeImage(int side) {
  QImage img(side, side, QImage::Format_ARGB32);
  // The channel values differ within each colour, so swapped red and blue bytes would show up.
  // side must be at least 2 for pixel (1,0) to exist.
  img.fill(qRgba(0x20, 0x40, 0xE0, 0xFF));
  img.setPixel(0, 0, qRgba(0, 0, 0, 0));
  img.setPixel(1, 0, qRgba(0xF0, 0x80, 0x10, 0x80));
  img.setPixel(side - 1, side - 1, qRgba(0x10, 0xC0, 0x30, 0xFF));
  return img;
}

QList<QImage> readAllIcons(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  QList<QImage> out;
  const int count = reader.imageCount();
  for (int i = 0; i < count; ++i) {
    // Stopping early returns fewer images, which the caller catches by comparing the count.
    if (!reader.jumpToImage(i))
      break;
    // One common format with straight alpha lets callers compare pixels whichever way the entry
    // was stored.
    out.append(reader.read().convertToFormat(QImage::Format_ARGB32));
  }
  return out;
}

// Only opaque pixels count, so edges blended into transparency are left out. kDanger, with
// channels 217, 45 and 32, lies well inside these limits.
bool isRed(QRgb c) { return qAlpha(c) == 255 && qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; }
bool isBrandBlue(QRgb c) { return qAlpha(c) == 255 && qBlue(c) > 190 && qRed(c) < 90 && qGreen(c) < 130; }

// Measures how strongly one frequency is present, without a full transform. s1 and s2 hold the
// last two outputs of a recurrence tuned to hz, and the final line turns them into a magnitude. At
// a quarter of the rate k is about 0, and the samples 1, 0, -1, 0 give 2. The result grows with
// count, so only blocks of equal length compare fairly.
double goertzel(const QList<qint16>& s, qsizetype from, qsizetype count, double hz, int rate) {
  const double k = 2.0 * std::cos(2.0 * std::numbers::pi * hz / rate);
  double s1 = 0, s2 = 0;
  for (qsizetype i = from; i < from + count; ++i) {
    const double v = s[i] + k * s1 - s2;
    s2 = s1;
    s1 = v;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - k * s1 * s2);
}

// Root mean square of a stretch of samples, used as its loudness. count is the divisor, so it must
// be above zero, and the range must lie within s.
double rms(const QList<qint16>& s, qsizetype from, qsizetype count) {
  double sum = 0;
  for (qsizetype i = from; i < from + count; ++i)
    sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(count));
}

// The family is static because SetUpTestSuite runs once for the whole suite, outside any test
// object; the tests then only read it.
class Artwork : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QString error;
    family = artwork::loadInter(QStringLiteral(TAVIO_ARTWORK_FONTS), &error);
    ASSERT_FALSE(family.isEmpty()) << error.toStdString();
  }
  static inline QString family;
};

// --- icon container ----------------------------------------------------------------------------

TEST(IcoWriter, EveryEntryReadsBackWithItsSizeAndExactPixels) {
  // Covers both storage forms and the mask padding: 16 px uses 2 of 4 mask bytes per row, 24 px
  // uses 3 of 4 and 48 px uses 6 of 8, while 256 px goes through PNG.
  const QList<int> sides = {16, 24, 48, 256};
  QList<QImage> images;
  for (int s : sides)
    images.append(probeImage(s));
  QString error;
  const QByteArray bytes = artwork::encodeIco(images, &error);
  ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();

  const QList<QImage> back = readAllIcons(bytes);
  // Asserted rather than expected, because the loop below indexes back by the positions in sides.
  ASSERT_EQ(back.size(), sides.size());
  for (qsizetype i = 0; i < sides.size(); ++i) {
    SCOPED_TRACE(sides[i]);
    ASSERT_EQ(back[i].size(), QSize(sides[i], sides[i]));
    EXPECT_EQ(qAlpha(back[i].pixel(0, 0)), 0);
    // Qt's reader goes through premultiplied colour, so a half-transparent pixel may be off by one.
    const QRgb half = back[i].pixel(1, 0);
    EXPECT_EQ(qAlpha(half), 0x80);
    EXPECT_NEAR(qRed(half), 0xF0, 1);
    EXPECT_NEAR(qGreen(half), 0x80, 1);
    EXPECT_NEAR(qBlue(half), 0x10, 1);
    EXPECT_EQ(back[i].pixel(sides[i] - 1, sides[i] - 1), qRgba(0x10, 0xC0, 0x30, 0xFF));
    EXPECT_EQ(back[i].pixel(sides[i] / 2, sides[i] / 2), qRgba(0x20, 0x40, 0xE0, 0xFF));
  }
}

TEST(IcoWriter, DirectoryAndMaskFollowTheFormat) {
  QString error;
  const QByteArray bytes = artwork::encodeIco({probeImage(16), probeImage(256)}, &error);
  // Header and two directory entries take 38 bytes; the fixed reads below need at least these.
  ASSERT_GE(bytes.size(), 6 + 2 * 16);
  EXPECT_EQ(u16At(bytes, 0), 0);  // reserved
  EXPECT_EQ(u16At(bytes, 2), 1);  // icon
  EXPECT_EQ(u16At(bytes, 4), 2);  // two entries

  // First entry: 16 px DIB.
  EXPECT_EQ(static_cast<quint8>(bytes[6]), 16);
  // Offsets are the entry's start plus the field's place in it: 6 for bits per pixel, 8 for the
  // data size, 12 for the data offset.
  EXPECT_EQ(u16At(bytes, 6 + 6), 32);  // bits per pixel
  const quint32 dibSize = u32At(bytes, 6 + 8);
  const quint32 dibAt = u32At(bytes, 6 + 12);
  EXPECT_EQ(dibAt, 6u + 2 * 16);
  EXPECT_EQ(u32At(bytes, dibAt), 40u);         // BITMAPINFOHEADER
  EXPECT_EQ(u32At(bytes, dibAt + 8), 32u);     // height counts colour and mask rows
  // 40 header bytes, 1024 colour bytes and 16 mask rows of 4 bytes make 1128.
  EXPECT_EQ(dibSize, 40u + 16 * 16 * 4 + 16 * 4);
  // Colour rows run bottom-up as straight BGRA: the last row is the image's top row.
  const qsizetype topRow = dibAt + 40 + 15 * 16 * 4;
  // Two pixels: the transparent one as four zeros, then the orange one as blue 10, green 80, red
  // F0, alpha 80. The length is given because the text contains zero bytes.
  EXPECT_EQ(bytes.mid(topRow, 8), QByteArray("\x00\x00\x00\x00\x10\x80\xF0\x80", 8));
  // The first stored row is the image's bottom row, so its last pixel is the green corner.
  EXPECT_EQ(bytes.mid(dibAt + 40 + 15 * 4, 4), QByteArray("\x30\xC0\x10\xFF", 4));
  // The mask's last row is the image's top row: only pixel (0,0) is transparent there.
  const qsizetype topMaskRow = dibAt + 40 + 16 * 16 * 4 + 15 * 4;
  // The highest bit is pixel (0,0). Its half-transparent neighbour leaves the next bit clear,
  // since only alpha 0 is masked.
  EXPECT_EQ(static_cast<quint8>(bytes[topMaskRow]), 0x80);
  EXPECT_EQ(static_cast<quint8>(bytes[topMaskRow + 1]), 0x00);
  const qsizetype bottomMaskRow = dibAt + 40 + 16 * 16 * 4;
  EXPECT_EQ(static_cast<quint8>(bytes[bottomMaskRow]), 0x00);

  // Second entry: 256 px stored as PNG, its size written as 0.
  const qsizetype second = 6 + 16;
  EXPECT_EQ(static_cast<quint8>(bytes[second]), 0);
  EXPECT_EQ(static_cast<quint8>(bytes[second + 1]), 0);
  const quint32 pngAt = u32At(bytes, second + 12);
  // The payloads follow each other without a gap: 38 + 1128 = 1166.
  EXPECT_EQ(pngAt, dibAt + dibSize);
  EXPECT_EQ(bytes.mid(pngAt, 4), QByteArray("\x89PNG", 4));
  // The last payload ends exactly at the end of the file, with no bytes left over.
  EXPECT_EQ(pngAt + u32At(bytes, second + 8), static_cast<quint32>(bytes.size()));
}

TEST(IcoWriter, RejectsImagesAnIconCannotHold) {
  struct Case {
    const char* name;
    QList<QImage> images;
  };
  // Each case fails one check: 300 x 300 is square, so only the size limit can refuse it. The last
  // case shows that a bad image fails the whole call even after a good one was encoded.
  const QList<Case> cases = {
      {"nothing", {}},
      {"null image", {QImage()}},
      {"not square", {QImage(16, 24, QImage::Format_ARGB32)}},
      {"too large", {QImage(300, 300, QImage::Format_ARGB32)}},
      {"one bad among good", {probeImage(16), QImage(20, 10, QImage::Format_ARGB32)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString error;
    EXPECT_TRUE(artwork::encodeIco(c.images, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
  }
}

TEST(IcoWriter, WriteFailsOnAnUnwritablePath) {
  QTemporaryDir dir;
  QString error;
  // The image is valid, so the failure comes from saving: the parent folders do not exist and
  // QSaveFile does not create them.
  EXPECT_FALSE(artwork::writeIco(dir.filePath(QStringLiteral("missing/sub/x.ico")), {probeImage(16)}, &error));
  EXPECT_FALSE(error.isEmpty());
}

// --- bell sound --------------------------------------------------------------------------------

TEST(BellSound, WavHeaderDescribesMono16BitPcm) {
  // Includes both ends of the 16-bit range, to show that the sign survives the trip through
  // unsigned bytes.
  const QList<qint16> samples = {0, 1000, -1000, 32767, -32768};
  const QByteArray wav = artwork::encodeWav(samples, 44100);
  ASSERT_EQ(wav.size(), 44 + 10);
  EXPECT_EQ(wav.left(4), QByteArray("RIFF"));
  EXPECT_EQ(u32At(wav, 4), static_cast<quint32>(wav.size() - 8));
  EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
  EXPECT_EQ(u32At(wav, 16), 16u);
  EXPECT_EQ(u16At(wav, 20), 1);        // PCM
  EXPECT_EQ(u16At(wav, 22), 1);        // mono
  EXPECT_EQ(u32At(wav, 24), 44100u);
  EXPECT_EQ(u32At(wav, 28), 88200u);   // byte rate
  EXPECT_EQ(u16At(wav, 32), 2);        // block align
  EXPECT_EQ(u16At(wav, 34), 16);
  EXPECT_EQ(wav.mid(36, 4), QByteArray("data"));
  EXPECT_EQ(u32At(wav, 40), 10u);
  EXPECT_EQ(static_cast<qint16>(u16At(wav, 44 + 6)), 32767);
  EXPECT_EQ(static_cast<qint16>(u16At(wav, 44 + 8)), -32768);
}

TEST(BellSound, DingStartsAndEndsSilentPeaksAtTheSetLevelAndDecays) {
  const artwork::BellSpec spec = artwork::defaultBell();
  const QList<qint16> s = artwork::synthesizeBell(spec);
  ASSERT_EQ(s.size(), 26460);  // 0.6 s at 44.1 kHz
  EXPECT_EQ(s.first(), 0);
  // The fade-out reaches zero on the last sample itself, not one sample later.
  EXPECT_EQ(s.last(), 0);
  int peak = 0;
  for (qint16 v : s)
    peak = std::max(peak, std::abs(static_cast<int>(v)));
  // The tolerance of 2 leaves room for rounding around 22936.9.
  EXPECT_NEAR(peak, 0.7 * 32767, 2);
  const qsizetype tenth = spec.sampleRate / 10;
  // By 0.5 s the fundamental has fallen to about exp(-0.5 / 0.20) = 0.08 of its start, even before
  // the fade-out, so a fifth leaves a wide margin.
  EXPECT_LT(rms(s, s.size() - tenth, tenth), rms(s, 0, tenth) / 5);
}

TEST(BellSound, EnergySitsInTheTwoPartials) {
  const artwork::BellSpec spec = artwork::defaultBell();
  ASSERT_EQ(spec.partials.size(), 2);
  const QList<qint16> s = artwork::synthesizeBell(spec);
  const qsizetype n = spec.sampleRate / 10;
  const double fundamental = goertzel(s, 0, n, spec.partials[0].frequencyHz, spec.sampleRate);
  const double overtone = goertzel(s, 0, n, spec.partials[1].frequencyHz, spec.sampleRate);
  // The probes lie away from the partials at about 1319 and 3639 Hz. Testing against the overtone
  // is the stricter choice, since the check after the loop puts the fundamental above it.
  for (double off : {700.0, 1000.0, 2000.0, 2600.0, 5000.0})
    EXPECT_GT(overtone, 10 * goertzel(s, 0, n, off, spec.sampleRate)) << off;
  EXPECT_GT(fundamental, overtone);
}

TEST(BellSound, EmptySpecGivesNoSamples) {
  artwork::BellSpec spec = artwork::defaultBell();
  // Zero seconds rounds to a count of 0, which takes the early return before anything is divided
  // by the peak.
  spec.seconds = 0;
  EXPECT_TRUE(artwork::synthesizeBell(spec).isEmpty());
}

// --- drawings ----------------------------------------------------------------------------------

TEST(TrayNames, LabelAndFileFollowTheUnreadTotal) {
  struct Case {
    int total;
    const char* label;
    const char* stem;
  };
  // The pairs around 0 and 1 and around 9 and 10 pin down where the label changes; -3 has to act
  // like zero.
  const Case cases[] = {{-3, "", "tray"}, {0, "", "tray"}, {1, "1", "tray_1"}, {5, "5", "tray_5"},
                        {9, "9", "tray_9"}, {10, "9+", "tray_9p"}, {57, "9+", "tray_9p"}};
  for (const Case& c : cases) {
    EXPECT_EQ(artwork::badgeLabel(c.total), QString::fromUtf8(c.label)) << c.total;
    EXPECT_EQ(artwork::trayFileStem(c.total), QString::fromUtf8(c.stem)) << c.total;
  }
}

TEST_F(Artwork, LogoIsARoundedBrandSquareWithAWhiteBell) {
  for (int size : {512, 84, 32, 16}) {
    SCOPED_TRACE(size);
    const QImage logo = artwork::renderLogo(size);
    ASSERT_EQ(logo.size(), QSize(size, size));
    EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 0);                              // rounded corner
    EXPECT_EQ(qAlpha(logo.pixel(size - 1, size - 1)), 0);
    EXPECT_TRUE(isBrandBlue(logo.pixel(size / 2, size / 10)));          // above the bell
    // Multiplying before dividing keeps the fraction in integers: 16 * 55 / 100 is 8, and 512
    // gives 281. Exact white means the probe must miss any blended edge.
    EXPECT_EQ(logo.pixel(size / 2, size * 55 / 100), qRgba(255, 255, 255, 255));  // the dome
  }
}

TEST_F(Artwork, TrayBadgeIsRedBottomRightAndAbsentWithoutCount) {
  // Red may only appear inside the badge's corner of the icon: a round badge takes the
  // bottom-right part, the wider "9+" pill reaches further left.
  struct Case {
    const char* label;
    double left;
    double top;
  };
  // left and top are fractions of the side where red may begin. With 1.0 no pixel counts as
  // inside, so without a label any red at all is an error.
  const Case cases[] = {{"", 1.0, 1.0}, {"3", 0.4, 0.4}, {"9+", 0.2, 0.4}};
  for (int size : artwork::kTraySizes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << size << " " << c.label);
      const QImage img = artwork::renderTrayIcon(size, QString::fromUtf8(c.label), family);
      ASSERT_EQ(img.size(), QSize(size, size));
      int inside = 0, outside = 0;
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
          // The condition picks which counter goes up. At 16 px with "3", inside starts at x = 7
          // and y = 7, the first whole pixels past 6.4.
          if (isRed(img.pixel(x, y)))
            (x >= c.left * size && y >= c.top * size ? inside : outside)++;
        }
      }
      EXPECT_EQ(outside, 0);
      // The badge must also be big enough: at 16 px more than 25 red pixels, at 64 px more than
      // 409.
      if (*c.label)
        EXPECT_GT(inside, size * size / 10);
      else
        EXPECT_EQ(inside, 0);
      // The upper left must still show the logo, at pixel (4, 2) for 16 px.
      EXPECT_TRUE(isBrandBlue(img.pixel(size / 4, size / 8)));
    }
  }
}

TEST_F(Artwork, BadgeLabelsDifferFromEachOther) {
  for (int size : {16, 32}) {
    SCOPED_TRACE(size);
    QList<QImage> seen;
    for (int total = 1; total <= 10; ++total) {
      const QImage img = artwork::renderTrayIcon(size, artwork::badgeLabel(total), family);
      // Compares each image with the ones before it, 45 pairs per size, so two digits that blur
      // into the same pixels would fail.
      for (const QImage& other : seen)
        EXPECT_NE(img, other) << total;
      seen.append(img);
    }
  }
}

TEST_F(Artwork, WordmarkHasTheTextColourOnATransparentGround) {
  for (QRgb colour : {artwork::kTextStrongLight, artwork::kTextOnDark}) {
    const QImage mark = artwork::renderWordmark(QColor(colour), family);
    ASSERT_EQ(mark.size(), QSize(600, 160));
    EXPECT_EQ(qAlpha(mark.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(mark.pixel(599, 159)), 0);
    int textPixels = 0;
    for (int y = 0; y < mark.height(); ++y)
      for (int x = mark.width() / 2; x < mark.width(); ++x)
        textPixels += mark.pixel(x, y) == colour;
    // Only the right half was counted, away from the logo mark, whose white bell would otherwise
    // match the white text colour. Exact equality leaves out blended glyph edges.
    EXPECT_GT(textPixels, 2000);
  }
}

TEST(Fonts, MissingFolderIsReported) {
  QTemporaryDir empty;
  QString error;
  EXPECT_TRUE(artwork::loadInter(empty.path(), &error).isEmpty());
  // The message has to name the missing font file, not just report a failure.
  EXPECT_TRUE(error.contains(QStringLiteral("Inter-Regular.otf")));
}

}  // namespace

int main(int argc, char** argv) {
  // Set before the application object exists, because Qt chooses its platform plugin while
  // building it; here it replaces any value from the environment.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
