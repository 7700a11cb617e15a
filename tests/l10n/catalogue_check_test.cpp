// The shipped catalogue against the keys the program uses: English holds every
// used key and no other, and every language of the file holds every used key
// with the English placeholders, nothing English lacks, and no text left in
// English outside the allow-list. Each check walks all languages present, so
// a language still being written is checked as far as it goes.
#include "catalogue_files.h"
#include "key_walker.h"

#include "l10n/l10n.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using catalogue_files::catalogue;
using catalogue_files::translatedLanguages;

namespace {

// The source tree is walked once, on the first call, and the result is shared by the tests of this
// program.
const UsedKeys& used()
{
    static const UsedKeys keys = walkUsedKeys(QStringLiteral(TAVIO_SOURCE_DIR));
    return keys;
}

QJsonObject english() { return catalogue().value("en").toObject(); }

// A QSet has no fixed order, so the keys are sorted to make comparisons and failure messages
// repeatable.
QStringList sorted(QSet<QString> set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

std::string joined(const QStringList& list) { return list.join(QStringLiteral(", ")).toStdString(); }

// The "{name}" placeholders of a text, each as often as it occurs, sorted.
QStringList placeholders(const QString& text)
{
    // Only letters, digits and underscores count as a name, so "{}" or "{a b}" is not taken for a
    // placeholder.
    static const QRegularExpression placeholder(QStringLiteral("\\{[A-Za-z0-9_]+\\}"));
    QStringList found;
    for (auto m = placeholder.globalMatch(text); m.hasNext();)
        found << m.next().captured();
    // Sorting lets a translation move its placeholders around, while repeats still count: "{n} of
    // {n}" gives two entries and does not match a text with a single "{n}".
    found.sort();
    return found;
}

// Writes a one-file source tree full of traps for a simple text search: keys in comments, a digit
// separator, a quote as a character, an escaped quote, a nested call and a choice between two
// keys.
TEST(KeyWalkerTest, TellsKeysCalledByTextFromKeysOnlyNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("app/ui"));
    QFile f(dir.filePath("app/ui/screen.cpp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"(
        // t("in_a_comment") is no use of a key
        /* nor t("in_a_block")
           across lines */
        const char* kTable[] = {"from_a_table", "Not a key", "x.y"};
        int n = 60'000; char q = '"'; // neither opens a text
        QString a = texts.t(QStringLiteral("called"), {{QStringLiteral("param"), n}});
        QString b = t(texts, "helper_called");
        QString c = l.t(on ? QStringLiteral("when_on") : QString::fromLatin1("when_off"));
        QString d = l.t(QStringLiteral("escaped \" quote"), {{"p", f(t("nested"))}});
    )");
    // The file must be closed before the walk, or the buffered text might not be on disk yet.
    f.close();

    const UsedKeys keys = walkUsedKeys(dir.path());
    // Both arms of the choice count as called, and so does the call inside another call's
    // parameters. The text with the escaped quote is passed to t() too but is not reported as a
    // key.
    EXPECT_EQ(sorted(keys.called), QStringList({"called", "helper_called", "nested", "when_off", "when_on"}));
    // Parameter names have the form of a key and land here as well; "Not a key" and "x.y" do not.
    EXPECT_EQ(sorted(keys.mentioned), QStringList({"from_a_table", "p", "param"}));
    EXPECT_EQ(keys.where.value("called"), "app/ui/screen.cpp:7");
    // The built keys do not come from the walked files: this small tree yields the whole set.
    EXPECT_EQ(keys.built, builtKeys());
}

TEST(KeyWalkerTest, WalksTheFamiliesTheProgramBuilds)
{
    const QSet<QString> built = builtKeys();
    // One member of each family, as its table gives it.
    for (const char* key : {"req_type_1", "req_type_12", "role_owner", "role_maintenance", "err_generic", "err_http_503",
                            "unit_portion", "sup_general", "sup_exclusive", "web_support", "web_support_lead",
                            "qr_tip_4", "btn_std_taxi", "btn_act_services", "date_and_time"})
        EXPECT_TRUE(built.contains(QString::fromLatin1(key))) << key;
    // "req_type_12" is in and "req_type_13" is not, so the family is bounded and does not take
    // just any number.
    EXPECT_FALSE(built.contains("req_type_13"));
}

TEST(CatalogueKeysTest, EnglishHoldsEveryKeyTheProgramUses)
{
    const QJsonObject en = english();
    // An unreadable catalogue comes back as an empty object; stopping here avoids a list of every
    // key as missing.
    ASSERT_FALSE(en.isEmpty());
    // A text of blanks counts as missing. Each entry names the place that uses the key, or "built"
    // when no place is recorded for it.
    QStringList missing;
    for (const QString& key : sorted(used().required()))
        if (!en.value(key).isString() || en.value(key).toString().trimmed().isEmpty())
            missing << key + QStringLiteral(" (") + used().where.value(key, QStringLiteral("built")) + u')';
    EXPECT_TRUE(missing.isEmpty()) << "keys without an English text: " << joined(missing);
}

TEST(CatalogueKeysTest, EnglishHoldsNoKeyTheProgramDoesNotUse)
{
    // The opposite direction of the test above: a key that is left in the file after its last use
    // was removed fails here.
    QStringList unused;
    for (const QString& key : english().keys())
        if (!used().uses(key))
            unused << key;
    EXPECT_TRUE(unused.isEmpty()) << "keys no code uses: " << joined(unused);
}

TEST(CatalogueLanguagesTest, AreLanguagesOfTheMenu)
{
    for (const QString& lang : catalogue().keys())
        EXPECT_TRUE(L10n::isSupported(lang)) << lang.toStdString();
}

TEST(CatalogueLanguagesTest, EachHoldsEveryUsedKeyAndNoneEnglishLacks)
{
    const QJsonObject en = english();
    for (const QString& lang : translatedLanguages()) {
        SCOPED_TRACE(lang.toStdString());
        const QJsonObject texts = catalogue().value(lang).toObject();
        QStringList missing, extra;
        // Walking the English keys is enough to cover the used ones, because the two English tests
        // above tie English to the keys the program uses.
        for (const QString& key : en.keys())
            if (!texts.value(key).isString() || texts.value(key).toString().trimmed().isEmpty())
                missing << key;
        for (const QString& key : texts.keys())
            if (!en.contains(key))
                extra << key;
        EXPECT_TRUE(missing.isEmpty()) << "missing or empty: " << joined(missing);
        EXPECT_TRUE(extra.isEmpty()) << "not in English: " << joined(extra);
    }
}

TEST(CatalogueLanguagesTest, EachTextHasTheEnglishPlaceholders)
{
    const QJsonObject en = english();
    for (const QString& lang : translatedLanguages()) {
        const QJsonObject texts = catalogue().value(lang).toObject();
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            // A key English lacks is reported by the test before; here it would only be compared
            // with the placeholders of an empty text.
            if (!en.contains(it.key()))
                continue;
            EXPECT_EQ(placeholders(it.value().toString()), placeholders(en.value(it.key()).toString()))
                << lang.toStdString() << "/" << it.key().toStdString();
        }
    }
}

TEST(CatalogueLanguagesTest, NoTextStaysEnglishOutsideTheAllowList)
{
    const QJsonObject en = english();
    for (const QString& lang : translatedLanguages()) {
        const QSet<QString> allowed = catalogue_files::sameAsEnglish(lang);
        const QJsonObject texts = catalogue().value(lang).toObject();
        QStringList same;
        // The values must be equal exactly, so a difference in case or spacing already counts as
        // translated. A key English lacks gives an undefined value, which equals no text.
        for (auto it = texts.begin(); it != texts.end(); ++it)
            if (it.value() == en.value(it.key()) && !allowed.contains(it.key()))
                same << it.key();
        EXPECT_TRUE(same.isEmpty()) << lang.toStdString() << " keeps the English text of: " << joined(same);
    }
}

TEST(CatalogueLanguagesTest, AllowListNamesEnglishKeysOfMenuLanguages)
{
    const QJsonObject& allow = catalogue_files::allowList();
    ASSERT_TRUE(allow.value("*").isObject());
    for (auto it = allow.begin(); it != allow.end(); ++it) {
        const QString lang = it.key();
        // "en" is refused because English is not among the languages compared with English, so an
        // entry for it would have no effect.
        EXPECT_TRUE(lang == "*" || (L10n::isSupported(lang) && lang != "en")) << lang.toStdString();
        const QJsonObject keys = it.value().toObject();
        // Each key must still be in English, so an entry for a removed text fails. The value is
        // the reason, and one that is blank or not a text fails too.
        for (auto k = keys.begin(); k != keys.end(); ++k) {
            EXPECT_TRUE(english().contains(k.key())) << lang.toStdString() << "/" << k.key().toStdString();
            EXPECT_FALSE(k.value().toString().trimmed().isEmpty())
                << lang.toStdString() << "/" << k.key().toStdString() << " gives no reason";
        }
    }
}

// Loads the shipped file through the program's own loader and compares its answers with
// catalogue(), which reads the same file as plain JSON. TearDown empties the shared catalogue
// again.
class ShippedCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(L10n::loadCatalog(QStringLiteral(TAVIO_SOURCE_DIR))); }
    void TearDown() override { L10n::loadCatalogJson("{}"); }

    // Whether the loaded catalogue gives the language's own text for every
    // English key, and so for every used key (a text the language lacks would
    // come back in English or as the key).
    static void expectOwnTexts(const QString& lang)
    {
        const QJsonObject texts = catalogue().value(lang).toObject();
        QStringList wrong;
        for (const QString& key : english().keys())
            if (L10n(lang).t(key) != texts.value(key).toString())
                wrong << key;
        EXPECT_TRUE(wrong.isEmpty()) << lang.toStdString() << " does not give its own text for: " << joined(wrong);
    }

    // Checks each language of codes the catalogue has; returns those it lacks.
    static QStringList expectOwnTextsOfPresent(const QStringList& codes)
    {
        // Missing languages are returned and not failed, so the caller can check those present
        // first and then skip.
        QStringList absent;
        for (const QString& code : codes) {
            if (catalogue().contains(code))
                expectOwnTexts(code);
            else
                absent << code;
        }
        return absent;
    }
};

TEST_F(ShippedCatalogueTest, EveryCodeOfTheMenuGetsItsOwnTexts)
{
    const QStringList absent = expectOwnTextsOfPresent(L10n::codes());
    // The skip comes after the checks, so a wrong text in a present language still fails the test.
    if (!absent.isEmpty())
        GTEST_SKIP() << "languages not yet in the catalogue: " << joined(absent);
}

TEST_F(ShippedCatalogueTest, LegacyAndRegionalTagsReachALanguageWithEveryKey)
{
    struct Case {
        const char* tag;
        const char* code;
    };
    const Case cases[] = {{"iw", "he"}, {"pt-BR", "pt"}, {"zh-Hant", "zh"}};
    QStringList reached;
    for (const Case& c : cases) {
        // The tag is resolved first and its texts are checked under the resulting code: "pt-BR"
        // must give "pt", and then the texts of "pt" are compared.
        reached << L10n::resolve(QString::fromLatin1(c.tag));
        EXPECT_EQ(reached.last(), QString::fromLatin1(c.code)) << c.tag;
    }
    const QStringList absent = expectOwnTextsOfPresent(reached);
    if (!absent.isEmpty())
        GTEST_SKIP() << "languages not yet in the catalogue: " << joined(absent);
}

} // namespace
