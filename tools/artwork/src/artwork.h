#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

namespace artwork {

// Brand colours, the same values as the application's palette.
inline constexpr QRgb kBrandBlue = 0xFF2F5BEA;
inline constexpr QRgb kDanger = 0xFFD92D20;       // badges
inline constexpr QRgb kTextStrongLight = 0xFF0C0C0C;
inline constexpr QRgb kTextOnDark = 0xFFFFFFFF;

inline constexpr int kLogoSize = 512;
inline const QList<int> kTraySizes = {16, 20, 24, 32, 40, 48, 64};
inline const QList<int> kAppIconSizes = {16, 20, 24, 28, 30, 32, 36, 40, 42, 48, 56, 60, 64, 72, 96, 128, 256};

// Registers the Inter faces found in fontsDir with the application's font database.
// Returns the family name, or an empty text with *error set when a face is missing.
QString loadInter(const QString& fontsDir, QString* error);

// The logo: a brand-blue rounded square with a white service bell, size x size pixels.
// Small sizes get a simplified, pixel-aligned drawing so they stay crisp.
QImage renderLogo(int size);

// Badge label for an unread total: "1" ... "9", "9+" from ten on; empty for zero or less.
QString badgeLabel(int total);
// File-name stem of the tray image for an unread total: "tray" for zero, "tray_<n>", "tray_9p".
QString trayFileStem(int total);

// The tray image: the logo with a red round badge bottom-right holding label (none when empty).
QImage renderTrayIcon(int size, const QString& label, const QString& family);

// The sign-in wordmark: the logo mark followed by "Tavio" in textColor, transparent background.
QImage renderWordmark(const QColor& textColor, const QString& family, int width = 600, int height = 160);

}  // namespace artwork
