// Writes the program's own artwork under assets/: the logo, the sign-in wordmarks, the window
// icons, the tray icons with their unread badges and the bell sound. Run it after changing a
// drawing; the outputs are committed. See tools/artwork/README.md.

#include "artwork.h"
#include "bell_sound.h"
#include "ico_writer.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>

#include <cstdio>

namespace {

// Failures are counted rather than ending the run, so one bad output does not stop the others;
// main turns a nonzero count into exit code 1.
int g_failures = 0;

void report(const QString& what) { std::fprintf(stdout, "%s\n", qPrintable(what)); }

void failure(const QString& what) {
  std::fprintf(stderr, "error: %s\n", qPrintable(what));
  ++g_failures;
}

void savePng(const QImage& img, const QString& path) {
  if (!img.save(path, "PNG"))
    failure(QStringLiteral("cannot write %1").arg(path));
  else
    report(QStringLiteral("wrote %1 (%2x%3)").arg(path).arg(img.width()).arg(img.height()));
}

// Reads an icon file back through Qt's own reader and checks every size is there.
void verifyIco(const QString& path, const QList<int>& sizes) {
  QImageReader reader(path, "ico");
  QList<int> seen;
  // An image that cannot be reached or decoded ends the loop, leaving seen shorter than sizes, so
  // the comparison below reports it.
  for (int i = 0; i < reader.imageCount(); ++i) {
    if (!reader.jumpToImage(i))
      break;
    const QImage img = reader.read();
    if (img.isNull())
      break;
    seen.append(img.width());
  }
  // The lists must match in order as well as in content, which relies on encodeIco keeping the
  // order of its input.
  if (seen != sizes)
    failure(QStringLiteral("%1 reads back with %2 images, expected %3").arg(path).arg(seen.size()).arg(sizes.size()));
}

void writeTray(const QString& path, const QString& label, const QString& family) {
  QList<QImage> images;
  // Each size is drawn anew rather than scaled from a larger one, so small icons can have their
  // own simplified drawing.
  for (int size : artwork::kTraySizes)
    images.append(artwork::renderTrayIcon(size, label, family));
  QString error;
  if (!artwork::writeIco(path, images, &error)) {
    failure(QStringLiteral("cannot write %1: %2").arg(path, error));
    return;
  }
  // Reading back has to wait until writeIco returns true, since only then is the new file at its
  // final path.
  verifyIco(path, artwork::kTraySizes);
  report(QStringLiteral("wrote %1").arg(path));
}

// Enlarged views of what was written, for looking at the small sizes pixel by pixel.
void writePreviews(const QString& dir, const QString& family) {
  QDir().mkpath(dir);
  const int zoom = 8;
  const QList<QString> labels = {QString(), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("9"),
                                 QStringLiteral("9+")};
  // Each column is an enlarged icon plus a 16 px gap: the seven sizes add up to 244, so the width
  // is 244 * 8 + 7 * 16 = 2064.
  int width = 0;
  for (int s : artwork::kTraySizes)
    width += s * zoom + 16;
  int height = 0;
  // Relies on the size list being in ascending order: its last entry, 64, gives rows of 512 + 16
  // px.
  const int tallest = artwork::kTraySizes.last() * zoom;
  height = labels.size() * (tallest + 16);
  QImage sheet(width, height, QImage::Format_ARGB32);
  sheet.fill(QColor(0x80, 0x80, 0x80));
  QPainter p(&sheet);
  int y = 0;
  for (const QString& label : labels) {
    int x = 0;
    for (int s : artwork::kTraySizes) {
      const QImage icon = artwork::renderTrayIcon(s, label, family);
      // The target rectangle is larger than the icon, so the painter enlarges it; with no
      // smoothing hint set, the pixels keep hard edges.
      p.drawImage(QRect(x, y, s * zoom, s * zoom), icon);
      x += s * zoom + 16;
    }
    y += tallest + 16;
  }
  p.end();
  savePng(sheet, QDir(dir).filePath(QStringLiteral("tray_zoom.png")));

  // The three smallest tray sizes, where every pixel counts, at 20x.
  const int big = 20;
  const QList<int> tinySizes = artwork::kTraySizes.mid(0, 3);
  // Square cells fit the largest of the three sizes: 24 * 20 + 16 = 496 px, so five labels by
  // three sizes make a sheet of 2480 x 1488.
  const int cell = tinySizes.last() * big + 16;
  QImage smallest(static_cast<int>(labels.size()) * cell, static_cast<int>(tinySizes.size()) * cell,
                  QImage::Format_ARGB32);
  smallest.fill(QColor(0x80, 0x80, 0x80));
  QPainter sp(&smallest);
  for (qsizetype r = 0; r < tinySizes.size(); ++r) {
    const int tiny = tinySizes[r];
    for (qsizetype i = 0; i < labels.size(); ++i) {
      sp.drawImage(QRect(static_cast<int>(i) * cell, static_cast<int>(r) * cell, tiny * big, tiny * big),
                   artwork::renderTrayIcon(tiny, labels[i], family));
    }
  }
  sp.end();
  savePng(smallest, QDir(dir).filePath(QStringLiteral("tray_smallest.png")));

  // The app icons at true size on light and dark grounds.
  const int pad = 12;
  int rowWidth = pad;
  for (int s : artwork::kAppIconSizes)
    rowWidth += s + pad;
  // Two bands of 256 + 2 * 12 = 280 px each. The image starts uninitialised, and the two fills
  // below together cover all of it.
  QImage real(rowWidth, 2 * (256 + 2 * pad), QImage::Format_ARGB32);
  QPainter q(&real);
  q.fillRect(0, 0, rowWidth, 256 + 2 * pad, QColor(0xF3, 0xF4, 0xF6));
  q.fillRect(0, 256 + 2 * pad, rowWidth, 256 + 2 * pad, QColor(0x20, 0x20, 0x20));
  for (int row = 0; row < 2; ++row) {
    int x = pad;
    for (int s : artwork::kAppIconSizes) {
      q.drawImage(x, row * (256 + 2 * pad) + pad, artwork::renderLogo(s));
      x += s + pad;
    }
  }
  q.end();
  savePng(real, QDir(dir).filePath(QStringLiteral("app_icons_real.png")));

  // Each half is 640 x 200, which leaves 20 px around a wordmark of the default 600 x 160.
  QImage marks(640, 400, QImage::Format_ARGB32);
  marks.fill(Qt::white);
  QPainter m(&marks);
  m.fillRect(0, 200, 640, 200, QColor(0x0C, 0x0C, 0x0C));
  m.drawImage(20, 20, artwork::renderWordmark(QColor(artwork::kTextStrongLight), family));
  m.drawImage(20, 220, artwork::renderWordmark(QColor(artwork::kTextOnDark), family));
  m.end();
  savePng(marks, QDir(dir).filePath(QStringLiteral("wordmarks.png")));
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin when the application object is built, so this has to come first.
  // The offscreen plugin needs no display; a value set by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Writes the program's own artwork and bell sound."));
  parser.addHelpOption();
  QCommandLineOption assetsOpt(QStringLiteral("assets"), QStringLiteral("The assets folder to write into."),
                               QStringLiteral("dir"), QStringLiteral(TAVIO_ARTWORK_DEFAULT_ASSETS));
  QCommandLineOption previewOpt(QStringLiteral("preview"),
                                QStringLiteral("Also write enlarged review sheets into this folder."),
                                QStringLiteral("dir"));
  parser.addOption(assetsOpt);
  parser.addOption(previewOpt);
  // Ends the program itself on --help or an unknown option, before anything is written.
  parser.process(app);

  const QDir assets(QDir::cleanPath(parser.value(assetsOpt)));
  QString error;
  // Needs the application object for its font database. Badges and wordmarks depend on the family,
  // so a missing font stops the run before any folder is made.
  const QString family = artwork::loadInter(assets.filePath(QStringLiteral("fonts")), &error);
  if (family.isEmpty()) {
    std::fprintf(stderr, "error: %s (run tools/artwork/fetch_third_party.sh first)\n", qPrintable(error));
    return 1;
  }

  // Saving an image does not create its folder, so these are made first; mkpath accepts folders
  // that already exist.
  for (const char* sub : {"icon", "icon/tray", "icon/app_icons", "sound"})
    assets.mkpath(QString::fromLatin1(sub));

  savePng(artwork::renderLogo(artwork::kLogoSize), assets.filePath(QStringLiteral("icon/logo.png")));
  savePng(artwork::renderWordmark(QColor(artwork::kTextStrongLight), family),
          assets.filePath(QStringLiteral("icon/wordmark-dark.png")));
  savePng(artwork::renderWordmark(QColor(artwork::kTextOnDark), family),
          assets.filePath(QStringLiteral("icon/wordmark-white.png")));
  for (int size : artwork::kAppIconSizes)
    savePng(artwork::renderLogo(size), assets.filePath(QStringLiteral("icon/app_icons/%1.png").arg(size)));

  writeTray(assets.filePath(QStringLiteral("icon/tray.ico")), QString(), family);
  // Ten is the first total labelled 9+, so 1 to 10 covers each badge once: tray_1 to tray_9, then
  // tray_9p.
  for (int total = 1; total <= 10; ++total) {
    writeTray(assets.filePath(QStringLiteral("icon/tray/%1.ico").arg(artwork::trayFileStem(total))),
              artwork::badgeLabel(total), family);
  }

  const artwork::BellSpec bell = artwork::defaultBell();
  const QString wavPath = assets.filePath(QStringLiteral("sound/bell.wav"));
  // The rate in the header comes from the same spec as the samples, so playback keeps the pitch
  // and length.
  if (!artwork::writeWav(wavPath, artwork::synthesizeBell(bell), bell.sampleRate, &error))
    failure(QStringLiteral("cannot write %1: %2").arg(wavPath, error));
  else
    report(QStringLiteral("wrote %1").arg(wavPath));

  if (parser.isSet(previewOpt))
    writePreviews(parser.value(previewOpt), family);

  return g_failures == 0 ? 0 : 1;
}
