// Every letter of every text of every language, the language menu's native
// names included, is in one of the faces the program's fonts look letters up
// in, and each of those faces is installed: a missing font package fails here
// rather than showing empty boxes on screen.
#include "catalogue_files.h"

#include "l10n/l10n.h"
#include "ui/theme.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QJsonObject>
#include <QRawFont>

#include <gtest/gtest.h>

namespace {

// The face of one family alone, without the system's fallbacks; invalid when
// the family is not installed.
QRawFont faceOf(const QString& family)
{
    static QHash<QString, QRawFont> faces;
    if (!faces.contains(family)) {
        QFont font(family);
        font.setStyleStrategy(QFont::NoFontMerging);
        const bool installed = QFontDatabase::families().contains(family) && QFontInfo(font).family() == family;
        faces.insert(family, installed ? QRawFont::fromFont(font) : QRawFont());
    }
    return faces.value(family);
}

// Letters no face needs to draw: spaces, line breaks and the invisible
// format characters (joiners, direction marks), which shaping consumes.
bool drawn(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return !QChar::isSpace(c) && category != QChar::Other_Control && category != QChar::Other_Format;
}

TEST(GlyphsTest, EveryFaceOfTheFontsIsInstalled)
{
    theme::loadFonts();
    EXPECT_FALSE(faceOf(QStringLiteral("No Such Face")).isValid()); // a missing face is told apart
    for (const QString& lang : L10n::codes())
        for (const QString& family : theme::fontFamilies(lang))
            EXPECT_TRUE(faceOf(family).isValid()) << lang.toStdString() << ": the font \"" << family.toStdString()
                                                  << "\" is not installed (tools/deps.sh installs it)";
}

TEST(GlyphsTest, EveryTextOfEveryLanguageHasItsGlyphs)
{
    theme::loadFonts();
    const QJsonObject& catalogue = catalogue_files::catalogue();
    ASSERT_FALSE(catalogue.isEmpty());
    for (const QString& lang : catalogue.keys()) {
        QList<QRawFont> faces;
        for (const QString& family : theme::fontFamilies(lang))
            if (faceOf(family).isValid())
                faces << faceOf(family);
        // The language menu shows every native name whatever the language.
        QStringList texts = L10n::names().values();
        const QJsonObject own = catalogue.value(lang).toObject();
        for (auto it = own.begin(); it != own.end(); ++it)
            texts << it.value().toString();
        QStringList missing;
        for (const QString& text : texts) {
            for (const char32_t c : text.toUcs4()) {
                if (!drawn(c))
                    continue;
                const bool found = std::any_of(faces.begin(), faces.end(),
                                               [c](const QRawFont& face) { return face.supportsCharacter(uint(c)); });
                const QString shown = QStringLiteral("U+%1 in \"%2\"").arg(uint(c), 4, 16, QLatin1Char('0')).arg(text);
                if (!found && !missing.contains(shown))
                    missing << shown;
            }
        }
        EXPECT_TRUE(missing.isEmpty()) << lang.toStdString() << ": no face draws "
                                       << missing.mid(0, 20).join(QStringLiteral("; ")).toStdString();
    }
}

} // namespace
