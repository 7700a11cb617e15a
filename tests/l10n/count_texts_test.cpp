// Texts with a count in them. The lookup has no plural rules: one text serves
// every count, so each is worded to read right for any number ("Items: 1",
// not "1 items"). Every count text of every language is filled with a spread
// of numbers through the program's own lookup and read the way a user would:
// English never puts a plural noun after "1", and in a language whose nouns
// change with the count, a number is followed only by words that do not (unit
// abbreviations, invariant nouns, "of"), never by a counted noun.
#include "catalogue_files.h"

#include "l10n/l10n.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using catalogue_files::catalogue;

namespace {

// The names of the placeholders the program fills with a number.
const QSet<QString>& numberPlaceholders()
{
    static const QSet<QString> names{"n", "m", "s", "h", "done", "total", "used", "max"};
    return names;
}

// Every text with a count, with the placeholders the program fills with numbers.
struct CountText {
    const char* key;
    std::initializer_list<const char*> numbers;
};
const CountText kCountTexts[] = {
    {"ago_min", {"n"}},
    {"ago_hour", {"n"}},
    {"time_min", {"n"}},
    {"dur_sec", {"n"}},
    {"dur_min", {"n"}},
    {"dur_min_sec", {"m", "s"}},
    {"dur_hour", {"h", "m"}},
    {"order_items_n", {"n"}},
    {"requests_n", {"n"}},
    {"orders_n", {"n"}},
    {"chats_n", {"n"}},
    {"rooms_will_add", {"n"}},
    {"qr_cards_rooms", {"n"}},
    {"qr_progress", {"done", "total"}},
    {"trial_ends", {"n"}},
    {"plan_ends", {"n"}},
    {"category_delete_items", {"n"}},
    {"category_items_n", {"n"}},
    {"options_n", {"n"}},
    {"months_n", {"n"}},
    {"plan_rooms_up_to", {"n"}},
    {"plan_min_rooms", {"n"}},
    {"storage_used", {"used", "max"}},
    {"storage_gb", {"n"}},
    {"objects_expired", {"n"}},
    {"rooms_n", {"n"}},
    {"done_count", {"n"}},
    {"object_gate_limit", {"n"}},
    {"object_setup_days", {"n"}},
    {"guest_langs_hint", {"n"}},
    {"minutes_n", {"n"}},
    {"hours_n", {"n"}},
    {"days_n", {"n"}},
    {"seconds_n", {"n"}},
    {"storage_cleared", {"n"}},
    {"btn_row_n", {"n"}},
    {"btn_cols_n", {"n"}},
    {"max_n", {"n"}},
    {"photo_n_of", {"n", "total"}},
    {"stars_n_of", {"n", "total"}},
};

// The counts every text must read right with: none, one, two, a few, the
// twenty-one that takes the singular again in Slavic languages, and a hundred.
const int kCounts[] = {0, 1, 2, 5, 21, 100};

// What may follow a number in each language. Where a noun keeps one form
// after any number, anything may (free); elsewhere only the words listed,
// each a word that does not change with the count. An entry of two words
// allows its first word only when the second follows it.
struct CountedWords {
    const char* lang;
    bool free;
    std::initializer_list<const char*> words;
};
const CountedWords kCountedWords[] = {
    {"en", false, {"s", "min", "h", "d", "mo", "MB", "GB", "of"}},
    {"ru", false, {"с", "мин", "ч", "дн", "мес", "МБ", "ГБ", "из"}},
    {"ar", false, {"ث", "د", "س", "ميغابايت", "غيغابايت", "من"}},
    {"bn", true, {}}, // a noun after a number keeps its one form
    {"ca", false, {"s", "min", "h", "d", "MB", "GB", "de"}},
    {"cs", false, {"s", "min", "h", "d", "měs", "MB", "GB", "z"}},
    {"da", false, {"sek", "min", "t", "døgn", "md", "MB", "GB", "af"}},
    {"de", false, {"s", "Min", "Std", "Tg", "Mon", "MB", "GB", "Zimmer", "von"}},
    {"el", false, {"δευτ", "λεπ", "ώρ", "ημ", "μήν", "MB", "GB", "από"}},
    {"es", false, {"s", "min", "h", "d", "MB", "GB", "de"}},
    {"fa", true, {}}, // a noun after a number stays singular
    {"fi", false, {"s", "min", "t", "vrk", "vrk:n", "kk", "Mt", "Gt", "huoneelle"}},
    {"fr", false, {"s", "min", "h", "j", "mois", "Mo", "Go", "sur"}},
    {"he", false, {"שנ'", "דק'", "שע'", "MB", "GB", "מתוך"}},
    {"hi", false, {"से", "मिनट", "घं", "दिन", "माह", "कॉलम", "MB", "GB", "में", "है"}},
    {"hu", true, {}}, // a noun after a number stays singular
    {"id", true, {}}, // no plural forms after a number
    {"it", false, {"s", "min", "h", "MB", "GB", "di", "su"}},
    {"ja", true, {}}, // no plural forms
    {"kk", true, {}}, // a noun after a number stays singular
    {"ko", true, {}}, // no plural forms
    {"ms", true, {}}, // no plural forms after a number
    {"nl", false, {"s", "min", "u", "d", "mnd", "MB", "GB", "van"}},
    {"pl", false, {"s", "min", "godz", "mies", "MB", "GB", "z"}},
    {"pt", false, {"s", "min", "h", "d", "MB", "GB", "de"}},
    {"ro", false, {"s", "min", "h", "z", "MB", "GB", "din"}},
    {"sv", false, {"s", "min", "tim", "dygn", "mån", "MB", "GB", "rum", "av"}},
    {"tg", true, {}}, // a noun after a number stays singular
    {"th", true, {}}, // no plural forms
    {"tl", true, {}}, // a noun after a number keeps its one form
    {"tr", true, {}}, // a noun after a number stays singular
    {"uk", false, {"с", "хв", "год", "дн", "міс", "МБ", "ГБ", "з"}},
    {"ur", false, {"سیکنڈ", "منٹ", "گھنٹے پہلے", "دن", "ماہ", "کالم", "پکوان", "MB", "GB", "میں", "تک"}},
    {"uz", true, {}}, // a noun after a number stays singular
    {"vi", true, {}}, // no plural forms
    {"zh", true, {}}, // no plural forms
};

const CountedWords* countedWordsOf(const QString& lang)
{
    for (const CountedWords& c : kCountedWords)
        if (lang == QLatin1String(c.lang))
            return &c;
    return nullptr;
}

// Characters between a number and its word that are no part of either:
// spaces and the invisible direction marks and isolates.
bool between(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Format;
}

bool inWord(QChar c)
{
    return c.isLetter() || c.isMark() || c == u'\'' || c == u'\u2019' || c == u'.' || c == u':';
}

// Up to max words that follow position at in text, each without the dots or
// colons that end it. The run stops at anything but spaces between words,
// and after a word that ended in a dot or colon.
QStringList wordsFrom(const QString& text, qsizetype at, int max)
{
    QStringList words;
    while (words.size() < max) {
        while (at < text.size() && between(text[at]))
            ++at;
        if (at >= text.size() || !text[at].isLetter())
            break;
        const qsizetype start = at;
        while (at < text.size() && inWord(text[at]))
            ++at;
        QString word = text.mid(start, at - start);
        bool ended = false;
        while (word.endsWith(u'.') || word.endsWith(u':')) {
            word.chop(1);
            ended = true;
        }
        words << word;
        if (ended)
            break;
    }
    return words;
}

// Each number of a filled text with the words after it.
struct NumberInText {
    QString number;
    qsizetype end;
};
std::vector<NumberInText> numbersIn(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    std::vector<NumberInText> found;
    for (auto it = digits.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found.push_back({m.captured(), m.capturedEnd()});
    }
    return found;
}

// An English word that reads as a plural noun.
bool englishPlural(const QString& word)
{
    static const QSet<QString> notPlural{"is", "was", "has", "its", "this", "plus"};
    static const QSet<QString> irregular{"people", "children", "men", "women", "feet", "teeth"};
    const QString w = word.toLower();
    if (irregular.contains(w))
        return true;
    return w.size() > 2 && w.endsWith(u's') && !w.endsWith(QLatin1String("ss")) && !w.endsWith(QLatin1String("us")) &&
           !notPlural.contains(w);
}

// What is wrong with one filled text, or nothing.
QStringList mistakesOf(const QString& filled, bool english, const CountedWords& counted)
{
    QStringList mistakes;
    for (const NumberInText& number : numbersIn(filled)) {
        if (english && number.number == QLatin1String("1"))
            for (const QString& word : wordsFrom(filled, number.end, 3))
                if (englishPlural(word))
                    mistakes << QStringLiteral("\"1\" before the plural \"%1\"").arg(word);
        if (counted.free)
            continue;
        const QStringList after = wordsFrom(filled, number.end, 2);
        if (after.isEmpty())
            continue;
        bool allowed = false;
        for (const char* entry : counted.words) {
            const QStringList phrase = QString::fromUtf8(entry).split(u' ');
            allowed = allowed || after.mid(0, phrase.size()) == phrase;
        }
        if (!allowed)
            mistakes << QStringLiteral("\"%1\" before \"%2\", a word that may change with the count")
                            .arg(number.number, after.join(u' '));
    }
    return mistakes;
}

// Every way of filling a text's numbers with the counts.
std::vector<L10n::Params> fillings(const CountText& text)
{
    std::vector<L10n::Params> all{{}};
    for (const char* name : text.numbers) {
        std::vector<L10n::Params> next;
        for (const L10n::Params& partial : all)
            for (int count : kCounts) {
                L10n::Params params = partial;
                params.emplace_back(QString::fromLatin1(name), count);
                next.push_back(std::move(params));
            }
        all = std::move(next);
    }
    return all;
}

class CountTextsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(L10n::loadCatalog(QStringLiteral(TAVIO_SOURCE_DIR))); }
    void TearDown() override { L10n::loadCatalogJson("{}"); }
};

TEST(CountTextsTableTest, HoldsEveryTextWithANumberAndItsPlaceholders)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z0-9_]+)\\}"));
    const QJsonObject en = catalogue().value("en").toObject();
    ASSERT_FALSE(en.isEmpty());
    QSet<QString> listed;
    for (const CountText& text : kCountTexts) {
        listed.insert(QString::fromLatin1(text.key));
        EXPECT_TRUE(en.contains(QLatin1String(text.key))) << text.key;
        for (const char* name : text.numbers)
            EXPECT_TRUE(en.value(QLatin1String(text.key)).toString().contains(QStringLiteral("{%1}").arg(QLatin1String(name))))
                << text.key << " has no {" << name << "}";
    }
    for (auto it = en.begin(); it != en.end(); ++it) {
        for (auto m = placeholder.globalMatch(it.value().toString()); m.hasNext();) {
            if (numberPlaceholders().contains(m.next().captured(1))) {
                EXPECT_TRUE(listed.contains(it.key())) << it.key().toStdString() << " has a count but is not listed";
            }
        }
    }
}

TEST(CountTextsTableTest, TellsWhatMayFollowANumberInEveryLanguage)
{
    for (const QString& lang : catalogue().keys())
        EXPECT_NE(countedWordsOf(lang), nullptr) << lang.toStdString();
}

// The checks themselves, on texts written wrong and right.
TEST(CountTextsTableTest, FindsThePluralMistakes)
{
    const CountedWords* en = countedWordsOf("en");
    const CountedWords* ru = countedWordsOf("ru");
    const CountedWords* ur = countedWordsOf("ur");
    const CountedWords* tr = countedWordsOf("tr");
    ASSERT_TRUE(en && ru && ur && tr);
    struct Case {
        const char* name;
        const char* text;
        bool english;
        const CountedWords* counted;
        bool wrong;
    };
    const Case cases[] = {
        {"one with a plural noun", "1 items", true, en, true},
        {"a plural noun two words on", "1 option groups", true, en, true},
        {"a plural noun ending a sentence", "it has 1 rooms.", true, en, true},
        {"a counted noun after other counts", "5 item", true, en, true},
        {"a label before the count", "Items: 1", true, en, false},
        {"a unit symbol", "1 h 5 min ago", true, en, false},
        {"one of many", "Drawing the cards: 1 of 21", true, en, false},
        {"a count between words", "Rooms: up to 1.", true, en, false},
        {"a Russian counted noun", "21 позиций", false, ru, true},
        {"a Russian abbreviation", "в течение 21 дн.", false, ru, false},
        {"an Urdu noun before a postposition", "1 گھنٹے پہلے", false, ur, false},
        {"the same Urdu noun standing alone", "1 گھنٹے 5 منٹ", false, ur, true},
        {"a language whose nouns keep one form", "21 ürün", false, tr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!mistakesOf(QString::fromUtf8(c.text), c.english, *c.counted).isEmpty(), c.wrong);
    }
}

TEST_F(CountTextsTest, EveryCountTextOfEveryLanguageReadsRightForAnyCount)
{
    const QJsonObject en = catalogue().value("en").toObject();
    for (const QString& lang : catalogue().keys()) {
        const CountedWords* counted = countedWordsOf(lang);
        if (!counted)
            continue; // told by the test above
        const QJsonObject texts = catalogue().value(lang).toObject();
        for (const CountText& text : kCountTexts) {
            const QString key = QString::fromLatin1(text.key);
            SCOPED_TRACE(lang.toStdString() + "/" + text.key);
            // A text written as the English one is read as English too.
            const bool english = lang == QLatin1String("en") || texts.value(key) == en.value(key);
            QStringList mistakes;
            for (const L10n::Params& params : fillings(text)) {
                const QString filled = L10n(lang).t(key, params);
                for (const QString& mistake : mistakesOf(filled, english, *counted))
                    mistakes << filled + QStringLiteral(": ") + mistake;
            }
            mistakes.removeDuplicates();
            EXPECT_TRUE(mistakes.isEmpty()) << mistakes.join(u'\n').toStdString();
        }
    }
}

} // namespace
