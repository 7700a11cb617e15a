// The text catalogue: loading, what a failed load leaves behind, lookups with
// their fallbacks, and parameters.
#include "l10n/l10n.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Collects the lines the code under test writes to the debug log.
class LogCapture {
public:
    // s_current is set before the handler goes in, so a message that arrives at once already has
    // its target. qInstallMessageHandler returns the handler it replaces, which is kept for the
    // destructor.
    LogCapture() { s_current = this, m_previous = qInstallMessageHandler(&LogCapture::handler); }
    ~LogCapture()
    {
        // The old handler comes back first and only then is the pointer cleared, the reverse of
        // the constructor's order.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines;

private:
    // Static because qInstallMessageHandler takes a plain function pointer; the object is reached
    // through s_current. That allows one capture at a time, as the end of a nested one would clear
    // the pointer for the outer one too. Messages are collected whatever their level, and none is
    // passed on to the previous handler.
    static void handler(QtMsgType, const QMessageLogContext&, const QString& msg)
    {
        if (s_current)
            s_current->lines.append(msg);
    }
    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// Starts each test from three languages that differ in what they lack: "en" has all three keys,
// "de" has no "b", and "ru" is present but empty. The catalogue is shared by the whole process, so
// TearDown clears it for the next test.
class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(load(R"({"en": {"a": "A en", "b": "B en", "greet": "Hello, {name}"},
                             "de": {"a": "A de", "greet": "Hallo, {name}"},
                             "ru": {}})"));
    }
    // "{}" is a valid catalogue and so replaces the texts; a text that fails to load would leave
    // them in place.
    void TearDown() override { L10n::loadCatalogJson("{}"); }

    // Loads the catalogue from a file holding text, the way the program does.
    bool load(const QByteArray& text)
    {
        // One path serves every load of a test; Truncate keeps the tail of a longer earlier text
        // out of a shorter new one.
        const QString path = m_dir.filePath(QStringLiteral("app.json"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        f.write(text);
        // Closing flushes the buffered bytes; the loader gets only the path and could otherwise
        // find the file incomplete.
        f.close();
        return L10n::loadCatalogFile(path);
    }

    QTemporaryDir m_dir;
};

TEST_F(CatalogTest, LookupFallsBackToEnglishThenToTheKey)
{
    struct Case {
        const char* lang;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"de", "a", "A de"},    // the language's own text
        {"de", "b", "B en"},    // only in English
        {"ru", "a", "A en"},    // a language with no texts at all
        {"fr", "a", "A en"},    // a language missing from the catalogue
        {"de", "nope", "nope"}, // in no language
        {"en", "nope", "nope"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + "/" + c.key);
        EXPECT_EQ(L10n(QString::fromLatin1(c.lang)).t(QString::fromLatin1(c.key)), QString::fromUtf8(c.expected));
    }
}

TEST_F(CatalogTest, ParametersAreFilledInTheLanguagesText)
{
    EXPECT_EQ(L10n("de").t("greet", {{"name", "Ann"}}), "Hallo, Ann");
    // "ru" has no "greet", so the parameter goes into the English text it falls back to.
    EXPECT_EQ(L10n("ru").t("greet", {{"name", "Ann"}}), "Hello, Ann");
}

TEST_F(CatalogTest, AValueWrittenTheOtherWayIsSetApartByIsolates)
{
    ASSERT_TRUE(load(QStringLiteral(R"({"en": {"room": "{name} in room {room}:"},
                                       "ar": {"room": "{name} في الغرفة {room}:"},
                                       "he": {}})")
                         .toUtf8()));
    const QString fsi(QChar(0x2068));
    const QString pdi(QChar(0x2069));
    struct Case {
        const char* name;
        const char* lang;
        QString guest;
        QString room;
        QString expected;
    };
    // A value is wrapped when its letters run against the text around it. In the Arabic text "Ann
    // Lee" and "12B" hold Latin letters and get isolates, while "412" has digits only and stays
    // bare. What counts is the direction of the text found, not of the language asked for, as the
    // Hebrew case shows.
    const Case cases[] = {
        {"a Latin name in an Arabic text", "ar", "Ann Lee", "12B", fsi + "Ann Lee" + pdi + " في الغرفة " + fsi + "12B" + pdi + ":"},
        {"an Arabic name and a number in an Arabic text", "ar", "عمر", "412", "عمر في الغرفة 412:"},
        {"an Arabic name in an English text", "en", "عمر", "412", fsi + "عمر" + pdi + " in room 412:"},
        {"a Latin name in an English text", "en", "Ann", "412", "Ann in room 412:"},
        // Hebrew falls back to the English text, which runs left to right.
        {"a Latin name in the English text of a Hebrew screen", "he", "Ann", "12B", "Ann in room 12B:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(L10n(QString::fromLatin1(c.lang)).t("room", {{"name", c.guest}, {"room", c.room}}), c.expected);
    }
    // Filling without a direction leaves every value as it is.
    EXPECT_EQ(L10n::fill("{a} {b}", {{"a", "Ann"}, {"b", "عمر"}}), "Ann عمر");
}

// A value once put in is not scanned again. With name = "{room}" and room = "12", "{name} in
// {room}" gives "{room} in 12"; replacing one parameter after another could give "12 in 12".
TEST(FillTest, FillsEachPlaceholderOnceInOnePass)
{
    struct Case {
        const char* name;
        QString text;
        L10n::Params params;
        QString expected;
    };
    // A placeholder without a parameter stays as written, but an invalid QVariant fills in
    // nothing. A closing brace pairs with the nearest opening brace before it: in "{a{b}" the name
    // is "b", so "{a" is left as text and the "x" follows it.
    const Case cases[] = {
        {"plain", "Room {room}", {{"room", "12"}}, "Room 12"},
        {"repeated placeholder", "{n} of {n}", {{"n", 3}}, "3 of 3"},
        {"number values", "{a}/{b}", {{"a", 7}, {"b", 2.5}}, "7/2.5"},
        {"no parameter for it", "{a} and {b}", {{"a", "x"}}, "x and {b}"},
        {"none gives empty", "[{a}]", {{"a", QVariant()}}, "[]"},
        // A guest's name that looks like a placeholder stays as typed, whether
        // the placeholder's parameter comes after it or before it.
        {"value holds a later placeholder", "{name} in {room}", {{"name", "{room}"}, {"room", "12"}},
         "{room} in 12"},
        {"value holds an earlier placeholder", "{room}: {name}", {{"room", "12"}, {"name", "{room}"}},
         "12: {room}"},
        {"value holds its own placeholder", "Hi {name}", {{"name", "{name}{name}"}}, "Hi {name}{name}"},
        {"brace inside a name", "{a{b}", {{"b", "x"}}, "{ax"},
        {"unclosed brace", "x {a", {{"a", "1"}}, "x {a"},
        {"closing brace alone", "a} {a}", {{"a", "1"}}, "a} 1"},
        {"empty name", "{}", {{"", "e"}}, "e"},
        {"no placeholders", "plain text", {{"a", "1"}}, "plain text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(L10n::fill(c.text, c.params), c.expected);
    }
}

// The cases share one fixture: as a failed load changes nothing, each case starts from the texts
// of SetUp. Where a good "a": "new" stands before the bad part, taking the file piece by piece
// would show "new" instead of "A en".
TEST_F(CatalogTest, FailedLoadLogsAndKeepsThePreviousCatalogue)
{
    struct Case {
        const char* name;
        QByteArray text;
        const char* error; // a part of the logged reason
    };
    const Case cases[] = {
        {"not JSON", "{\"en\": {\"a\": ", "parse error"},
        {"empty file", "", "parse error"},
        {"an array", R"([{"en": {}}])", "the catalogue is an array, not an object"},
        {"a text", R"("en")", "the catalogue is a text, not an object"},
        {"a language that is not an object", R"({"en": {"a": "new"}, "de": ["x"]})",
         "language \"de\" is an array, not an object"},
        {"a number among the texts", R"({"en": {"a": "new", "b": 2}})", "text \"b\" of language \"en\" is a number"},
        {"a nested object", R"({"en": {"a": {"x": "y"}}})", "text \"a\" of language \"en\" is an object"},
        {"a null text", R"({"en": {"a": null}})", "is null, not a text"},
        {"trailing garbage", R"({"en": {"a": "new"}} x)", "parse error"},
        {"an overlong UTF-8 sequence", "{\"en\": {\"a\": \"\xC0\x80\"}}", "parse error"},
        {"a UTF-8 surrogate", "{\"en\": {\"a\": \"\xED\xA0\x80\"}}", "parse error"},
        {"a cut UTF-8 sequence", "{\"en\": {\"a\": \"\xE2\x82\"}}", "parse error"},
        {"a control character", "{\"en\": {\"a\": \"x\x01\"}}", "parse error"},
        {"an unknown escape", R"({"en": {"a": "\q"}})", "parse error"},
        {"a lone low surrogate escape", R"({"en": {"a": "\uDE00"}})", "parse error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture per case holds the lines of this load alone.
        LogCapture log;
        EXPECT_FALSE(load(c.text));
        // ASSERT leaves the test on an empty list, since lines[0] below would be out of range.
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines[0].startsWith("texts not loaded: ")) << log.lines[0].toStdString();
        EXPECT_TRUE(log.lines[0].contains(QString::fromUtf8(c.error))) << log.lines[0].toStdString();
        // Nothing of the bad file was taken, not even its good first language.
        EXPECT_EQ(L10n("en").t("a"), "A en");
        EXPECT_EQ(L10n("de").t("a"), "A de");
    }
}

TEST_F(CatalogTest, MissingFileIsLoggedAndKeepsThePreviousCatalogue)
{
    LogCapture log;
    // loadCatalog takes the root of a source tree and adds "assets/i18n/app.json" itself, as the
    // logged path shows, whereas loadCatalogFile takes the file.
    EXPECT_FALSE(L10n::loadCatalog(m_dir.filePath("nowhere")));
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("texts not loaded: "));
    EXPECT_TRUE(log.lines[0].contains("nowhere/assets/i18n/app.json"));
    EXPECT_EQ(L10n("de").t("a"), "A de");
}

TEST_F(CatalogTest, WithoutACatalogueKeysShowWithTheirParameters)
{
    ASSERT_TRUE(load("{}"));
    // The failed load keeps what came before, here the empty catalogue, so not even English has a
    // text and the key itself is shown. In the last check the key doubles as the text to fill:
    // "{n} new" with n = 4 gives "4 new".
    EXPECT_FALSE(load("not json"));
    EXPECT_EQ(L10n("de").t("a"), "a");
    EXPECT_EQ(L10n("en").t("greet"), "greet");
    EXPECT_EQ(L10n("en").t("{n} new", {{"n", 4}}), "4 new");
}

TEST_F(CatalogTest, LanguageNamedTwiceKeepsItsLastObject)
{
    // The second object replaces the first whole and is not merged with it: "x" stood only in the
    // first, and with no "en" to fall back to it comes back as the key.
    ASSERT_TRUE(load(R"({"de": {"a": "first", "x": "only first"}, "de": {"a": "second"}})"));
    EXPECT_EQ(L10n("de").t("a"), "second");
    EXPECT_EQ(L10n("de").t("x"), "x");
}

TEST_F(CatalogTest, ShippedCatalogueLoadsWithEnglishTexts)
{
    ASSERT_TRUE(L10n::loadCatalog(QStringLiteral(TAVIO_SOURCE_DIR)));
    EXPECT_EQ(L10n("en").t("notif_hide_all"), "Hide all");
    // Every language falls back to English until it has its own texts.
    EXPECT_NE(L10n("uz").t("notif_hide_all"), "notif_hide_all");
}

TEST_F(CatalogTest, ScopeGivesTheLanguageOfTheNearestMarkedAncestor)
{
    QWidget root;
    auto* page = new QWidget(&root);
    auto* field = new QWidget(page);
    auto* dialog = new QWidget(page);
    auto* dialogField = new QWidget(dialog);

    EXPECT_EQ(L10n::of(field).lang(), "en");
    EXPECT_EQ(L10n::of(nullptr).lang(), "en");

    L10n::setScope(&root, "de");
    // This mark is nearer to dialogField than the one on root, so that field gets "ru", while
    // field finds no mark before root and gets "de".
    L10n::setScope(dialog, "ru");
    EXPECT_EQ(L10n::of(field).lang(), "de");
    EXPECT_EQ(L10n::of(dialogField).lang(), "ru");
    EXPECT_EQ(L10nContext(field).t("a"), "A de");
    // The scope is "ru", but its object in the catalogue is empty, so the text is the English one.
    EXPECT_EQ(L10nContext(dialogField).t("a"), "A en");
    EXPECT_EQ(L10nContext(field).lang(), "de");
    EXPECT_EQ(L10nContext(field).textFn()("greet", {{"name", "Bo"}}), "Hallo, Bo");

    // A widget not yet placed in the tree takes the application's language.
    QWidget loose;
    L10n::setScope(qApp, "ru");
    EXPECT_EQ(L10n::of(&loose).lang(), "ru");
    EXPECT_EQ(L10n::of(nullptr).lang(), "ru");
    // qApp outlives this test, so a mark left on it would change the language of later tests. An
    // empty language takes the mark away and the default "en" returns.
    L10n::setScope(qApp, QString());
    EXPECT_EQ(L10n::of(&loose).lang(), "en");
}

TEST_F(CatalogTest, EscapesAndEncodedTextsReadAsWritten)
{
    ASSERT_TRUE(load("{\"en\": {\"a\": \"caf\\u00e9 \\uD83D\\uDE00 \\\"q\\\" \xE2\x82\xAC\\n\"},"
                     " \"d\\u0065\": {\"a\": \"Stra\xC3\x9F\x65\"}}"));
    EXPECT_EQ(L10n("en").t("a"), QString::fromUtf8("caf\u00e9 \U0001F600 \"q\" \u20AC\n"));
    EXPECT_EQ(L10n("de").t("a"), QString::fromUtf8("Stra\u00DFe"));
}

TEST_F(CatalogTest, ANewCatalogueReplacesLanguagesAlreadyReadAndThoseNotYetRead)
{
    EXPECT_EQ(L10n("de").t("a"), "A de"); // read now; "ru" not yet
    ASSERT_TRUE(load(R"({"en": {"a": "A en 2"}, "de": {"a": "A de 2"}, "ru": {"a": "A ru 2"}})"));
    EXPECT_EQ(L10n("de").t("a"), "A de 2");
    EXPECT_EQ(L10n("ru").t("a"), "A ru 2");
    // The new English object has no "b", so the key comes back and not the earlier "B en".
    EXPECT_EQ(L10n("en").t("b"), "b");
}

} // namespace
