// The supported languages, how a system locale maps onto them, the format
// locale, reading direction and the toolkit's own control texts.
#include "l10n/l10n.h"

#include <QCoreApplication>
#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(LanguagesTest, ThirtySixCodesInMenuOrderEachWithItsNativeName)
{
    const QStringList& codes = L10n::codes();
    ASSERT_EQ(codes.size(), 36);
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), 36);
    EXPECT_EQ(codes.first(), "en");
    EXPECT_EQ(codes[1], "ru");
    EXPECT_EQ(codes.last(), "zh");
    EXPECT_TRUE(std::is_sorted(codes.begin() + 2, codes.end())) << "after en and ru the codes run alphabetically";
    for (const QString& code : codes) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_FALSE(L10n::nameOf(code).isEmpty());
    }
    EXPECT_EQ(L10n::names().size(), 36);
}

TEST(LanguagesTest, NativeNamesUseTheirOwnScriptsAndLetters)
{
    // Uzbek uses the modifier letter turned comma, not an apostrophe or a
    // quotation mark.
    EXPECT_EQ(L10n::nameOf("uz"), QString::fromUtf16(u"O\u02BBzbekcha"));
    EXPECT_FALSE(L10n::nameOf("uz").contains(QChar(u'\'')));
    EXPECT_FALSE(L10n::nameOf("uz").contains(QChar(0x2018)));
    EXPECT_EQ(L10n::nameOf("tg"), QString::fromUtf16(u"Тоҷикӣ"));
    EXPECT_EQ(L10n::nameOf("kk"), QString::fromUtf16(u"Қазақша"));
    EXPECT_EQ(L10n::nameOf("tl"), "Filipino");
    EXPECT_EQ(L10n::nameOf("id"), "Bahasa Indonesia");
    EXPECT_EQ(L10n::nameOf("sw"), QString());
}

TEST(LanguagesTest, SupportedLocalesFollowTheCodes)
{
    const QList<QLocale> locales = L10n::supportedLocales();
    ASSERT_EQ(locales.size(), L10n::codes().size());
    for (int i = 0; i < locales.size(); ++i) {
        const QString& code = L10n::codes()[i];
        SCOPED_TRACE(code.toStdString());
        EXPECT_NE(locales[i].language(), QLocale::C);
        // Qt files Tagalog under Filipino, whose code "fil" is not one of ours.
        if (code == "tl") {
            EXPECT_EQ(locales[i].language(), QLocale::Filipino);
            continue;
        }
        EXPECT_EQ(L10n::resolve(locales[i]), code);
    }
}

TEST(LanguagesTest, ResolveMapsLocalesOntoTheSupportedCodes)
{
    struct Case {
        const char* locale;
        const char* expected;
    };
    const Case cases[] = {
        {"iw", "he"},          // deprecated Hebrew
        {"iw-IL", "he"},
        {"in_ID", "id"},       // deprecated Indonesian
        {"mo", "ro"},          // deprecated Moldavian
        {"ji", "en"},          // Yiddish: current form "yi" is not supported
        {"jw", "en"},          // Javanese likewise
        {"IW", "he"},          // subtags are case-insensitive
        {"pt-BR", "pt"},
        {"pt_BR.UTF-8", "pt"}, // a POSIX locale name
        {"zh-Hant-TW", "zh"},
        {"sr@latin", "en"},
        {"sw", "en"},          // Swahili is not supported
        {"sw_KE", "en"},
        {"DE", "de"},
        {"tg", "tg"},
        {"uz-Latn-UZ", "uz"},
        {"C", "en"},
        {"", "en"},
        {"aam", "en"},         // a deprecated three-letter code maps to one we lack
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(L10n::resolve(QString::fromLatin1(c.locale)), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(L10n::resolve(QLocale(QLocale::Portuguese, QLocale::Brazil)), "pt");
    EXPECT_EQ(L10n::resolve(QLocale(QLocale::Swahili, QLocale::Kenya)), "en");
    EXPECT_EQ(L10n::resolve(QLocale(QLocale::Hebrew)), "he");
    EXPECT_TRUE(L10n::isSupported(L10n::systemLanguage()));
}

TEST(LanguagesTest, DeprecatedCodesAreTheRegistrysTable)
{
    const auto& table = L10n::deprecatedCodes();
    int twoLetter = 0, threeLetter = 0;
    for (auto it = table.begin(); it != table.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_NE(it.key(), it.value());
        EXPECT_EQ(it.key(), it.key().toLower());
        // A preferred value is itself current.
        EXPECT_FALSE(table.contains(it.value()));
        (it.key().size() == 2 ? twoLetter : threeLetter) += 1;
    }
    EXPECT_EQ(twoLetter, 5);
    EXPECT_EQ(threeLetter, 73);
    EXPECT_EQ(table.value("jw"), "jv");
    EXPECT_EQ(table.value("ji"), "yi");
    EXPECT_EQ(table.value("drh"), "khk");
    EXPECT_EQ(table.value("yuu"), "yug");
}

TEST(LanguagesTest, FormatLocaleFormatsTajikAsRussian)
{
    EXPECT_EQ(L10n::formatLocale("tg"), "ru");
    for (const QString& code : L10n::codes()) {
        if (code != "tg") {
            EXPECT_EQ(L10n::formatLocale(code), code);
        }
    }
}

TEST(LanguagesTest, RightToLeftAreArabicPersianHebrewAndUrdu)
{
    QStringList rtl;
    for (const QString& code : L10n::codes()) {
        if (L10n::isRightToLeft(code))
            rtl.append(code);
    }
    EXPECT_EQ(rtl, QStringList({"ar", "fa", "he", "ur"}));
}

// Qt's own texts, as a standard dialog button shows them.
QString cancelText()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

TEST(ToolkitTextsTest, FollowTheLanguageWithRussianForTajikAndEnglishOtherwise)
{
    struct Case {
        const char* code;
        const char16_t* cancel;
    };
    const Case cases[] = {
        {"de", u"Abbrechen"},
        {"tg", u"Отмена"},   // no Qt texts for Tajik: Russian
        {"ru", u"Отмена"},
        {"ms", u"Cancel"},   // no Qt texts for Malay: English
        {"pt", u"Cancelar"}, // Qt ships Brazilian Portuguese
        {"sw", u"Cancel"},   // not a supported language at all
        {"en", u"Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        L10n::applyToolkitTexts(QString::fromLatin1(c.code));
        EXPECT_EQ(cancelText(), QString::fromUtf16(c.cancel));
    }
}

TEST(ToolkitTextsTest, SwitchingReplacesTheTranslationAndRepeatingKeepsIt)
{
    EXPECT_TRUE(L10n::applyToolkitTexts("tg").startsWith("ru"));
    EXPECT_TRUE(L10n::applyToolkitTexts("tg").startsWith("ru"));
    EXPECT_EQ(cancelText(), QString::fromUtf16(u"Отмена"));
    EXPECT_TRUE(L10n::applyToolkitTexts("de").startsWith("de"));
    EXPECT_EQ(cancelText(), "Abbrechen");
    L10n::applyToolkitTexts("en");
    EXPECT_EQ(cancelText(), "Cancel");
}

} // namespace
