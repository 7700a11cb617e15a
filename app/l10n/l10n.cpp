#include "l10n/l10n.h"

#include "l10n/catalog_read.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QObject>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace {

using TextMap = QHash<QString, QString>;

// The catalogue: each language's texts are read from the file's bytes the
// first time that language is asked for. A start shows one language (and
// English behind it), so the other thirty-odd are never turned into strings
// unless the user picks one: at a realistic size that is most of the time
// and memory the catalogue costs at start.
struct Catalog {
    QByteArray json;                                        // the whole file, while a language is unread
    QHash<QString, std::pair<qsizetype, qsizetype>> unread; // a language's object: offset, length
    QHash<QString, TextMap> texts;                          // the languages read so far
};

Catalog& catalog()
{
    static Catalog c;
    return c;
}

const char* const kScopeProperty = "_tavio_l10n_lang";

// Walks the catalogue's bytes and tells the reader where it stands: the
// parser reads one character at a time, so right after an object's opening
// or closing brace was reported, the position is just past that brace.
struct CountingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* p = nullptr;
    const char** reached = nullptr;

    reference operator*() const { return *p; }
    CountingIterator& operator++()
    {
        ++p;
        if (reached)
            *reached = p;
        return *this;
    }
    CountingIterator operator++(int)
    {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& o) const { return p == o.p; }
    bool operator!=(const CountingIterator& o) const { return p != o.p; }
};

// Reads the catalogue's shape without a document tree in between. It accepts
// exactly one shape, {"<lang>": {"<key>": "<text>", ...}, ...}, and stops at
// the first value of another kind. Checking a whole file only notes where
// each language's object lies; reading one language (its object alone)
// fills its texts.
class CatalogReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    QHash<QString, std::pair<qsizetype, qsizetype>> ranges;
    QString error;

    // Checks a whole catalogue; base and reached locate the parser in it.
    CatalogReader(const char* base, const char* const* reached) : m_base(base), m_reached(reached) {}
    // Reads the object of one language into texts.
    CatalogReader(const QString& lang, TextMap* texts) : m_depth(1), m_one(texts)
    {
        m_lang = lang.toStdString();
    }

    bool null() override { return wrongKind("null"); }
    bool boolean(bool) override { return wrongKind("a boolean"); }
    bool number_integer(number_integer_t) override { return wrongKind("a number"); }
    bool number_unsigned(number_unsigned_t) override { return wrongKind("a number"); }
    bool number_float(number_float_t, const string_t&) override { return wrongKind("a number"); }
    bool binary(binary_t&) override { return wrongKind("binary data"); }
    bool start_array(std::size_t) override { return wrongKind("an array"); }
    bool end_array() override { return false; }

    bool string(string_t& value) override
    {
        if (m_depth != 2)
            return wrongKind("a text");
        if (m_one)
            m_one->insert(QString::fromUtf8(m_key.data(), qsizetype(m_key.size())),
                          QString::fromUtf8(value.data(), qsizetype(value.size())));
        return true;
    }

    bool start_object(std::size_t) override
    {
        if (m_depth == 0) {
            m_depth = 1;
            return true;
        }
        if (m_depth == 1) {
            m_depth = 2;
            if (m_reached)
                m_start = *m_reached - 1 - m_base;
            return true;
        }
        return wrongKind("an object");
    }

    bool end_object() override
    {
        if (m_depth == 2 && m_reached) {
            // A language named twice keeps its last object, as JSON readers do.
            const qsizetype end = *m_reached - m_base;
            ranges.insert(QString::fromStdString(m_lang), {m_start, end - m_start});
        }
        --m_depth;
        return true;
    }

    bool key(string_t& name) override
    {
        if (m_depth == 1)
            m_lang = name;
        else
            m_key = name;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override
    {
        if (error.isEmpty())
            error = QString::fromUtf8(ex.what());
        return false;
    }

private:
    bool wrongKind(const char* what)
    {
        const QString lang = QString::fromStdString(m_lang);
        const QString key = QString::fromStdString(m_key);
        if (m_depth == 0)
            error = QStringLiteral("the catalogue is %1, not an object").arg(QLatin1String(what));
        else if (m_depth == 1)
            error = QStringLiteral("language \"%1\" is %2, not an object").arg(lang, QLatin1String(what));
        else
            error = QStringLiteral("text \"%1\" of language \"%2\" is %3, not a text").arg(key, lang, QLatin1String(what));
        return false;
    }

    int m_depth = 0;
    std::string m_lang;
    std::string m_key;
    qsizetype m_start = 0;
    const char* m_base = nullptr;
    const char* const* m_reached = nullptr;
    TextMap* m_one = nullptr;
};

// A quick first look at the catalogue, for the usual case of a well-formed
// file: it notes where each language's object lies and accepts only what the
// full reader accepts (plain JSON strings, valid UTF-8). Anything else, even
// what JSON allows but this look does not know (a byte-order mark, escapes in
// a language's name, surrogate escapes), makes it give up, and the full
// reader checks the file and names the fault.
class QuickScan {
public:
    QuickScan(const char* data, qsizetype size) : m_p(data), m_base(data), m_end(data + size) {}

    bool run(QHash<QString, std::pair<qsizetype, qsizetype>>& ranges)
    {
        ws();
        if (!take('{'))
            return false;
        ws();
        if (take('}'))
            return atEnd();
        for (;;) {
            const char* nameStart = m_p + 1;
            bool escaped = false;
            if (!string(&escaped) || escaped)
                return false;
            const QString lang = QString::fromUtf8(nameStart, qsizetype(m_p - 1 - nameStart));
            ws();
            if (!take(':'))
                return false;
            ws();
            const qsizetype start = m_p - m_base;
            if (!texts())
                return false;
            ranges.insert(lang, {start, qsizetype(m_p - m_base) - start});
            ws();
            if (take('}'))
                return atEnd();
            if (!take(','))
                return false;
            ws();
        }
    }

private:
    // {"key": "text", ...}
    bool texts()
    {
        if (!take('{'))
            return false;
        ws();
        if (take('}'))
            return true;
        for (;;) {
            if (!string())
                return false;
            ws();
            if (!take(':'))
                return false;
            ws();
            if (!string())
                return false;
            ws();
            if (take('}'))
                return true;
            if (!take(','))
                return false;
            ws();
        }
    }

    bool string(bool* escaped = nullptr)
    {
        if (!take('"'))
            return false;
        while (m_p < m_end) {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (escaped)
                    *escaped = true;
                if (!escape())
                    return false;
            } else if (c < 0x80) {
                ++m_p;
            } else if (!utf8()) {
                return false;
            }
        }
        return false;
    }

    bool escape()
    {
        if (m_end - m_p < 2)
            return false;
        switch (m_p[1]) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
            m_p += 2;
            return true;
        case 'u': {
            if (m_end - m_p < 6)
                return false;
            unsigned code = 0;
            for (int i = 2; i < 6; ++i) {
                const char h = m_p[i];
                code <<= 4;
                if (h >= '0' && h <= '9')
                    code |= unsigned(h - '0');
                else if (h >= 'a' && h <= 'f')
                    code |= unsigned(h - 'a' + 10);
                else if (h >= 'A' && h <= 'F')
                    code |= unsigned(h - 'A' + 10);
                else
                    return false;
            }
            if (code >= 0xD800 && code <= 0xDFFF)
                return false; // pairs are left to the full reader
            m_p += 6;
            return true;
        }
        default:
            return false;
        }
    }

    // One UTF-8 sequence of two to four bytes, as the full reader accepts it.
    bool utf8()
    {
        const auto at = [this](int i) { return static_cast<unsigned char>(m_p[i]); };
        const auto cont = [&](int i, unsigned lo = 0x80, unsigned hi = 0xBF) {
            return m_p + i < m_end && at(i) >= lo && at(i) <= hi;
        };
        const unsigned c = at(0);
        int n = 0;
        if (c >= 0xC2 && c <= 0xDF)
            n = cont(1) ? 2 : 0;
        else if (c == 0xE0)
            n = cont(1, 0xA0) && cont(2) ? 3 : 0;
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
            n = cont(1) && cont(2) ? 3 : 0;
        else if (c == 0xED)
            n = cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
        else if (c == 0xF0)
            n = cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
        else if (c >= 0xF1 && c <= 0xF3)
            n = cont(1) && cont(2) && cont(3) ? 4 : 0;
        else if (c == 0xF4)
            n = cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
        m_p += n;
        return n > 0;
    }

    void ws()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    bool take(char c)
    {
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    bool atEnd()
    {
        ws();
        return m_p == m_end;
    }

    const char* m_p;
    const char* m_base;
    const char* m_end;
};

// The texts of a language, read now when they were not yet; null when the
// catalogue has no such language.
const TextMap* textsOf(const QString& lang)
{
    Catalog& c = catalog();
    if (const auto it = c.texts.constFind(lang); it != c.texts.constEnd())
        return &*it;
    const auto range = c.unread.constFind(lang);
    if (range == c.unread.constEnd())
        return nullptr;
    TextMap& texts = c.texts[lang];
    const char* begin = c.json.constData() + range->first;
    CatalogReader reader(lang, &texts);
    // The whole file was checked when it was loaded.
    nlohmann::json::sax_parse(begin, begin + range->second, &reader);
    c.unread.erase(range);
    if (c.unread.isEmpty())
        c.json.clear();
    return &texts;
}

const QString* findText(const QString& lang, const QString& key)
{
    const TextMap* texts = textsOf(lang);
    if (!texts)
        return nullptr;
    const auto text = texts->constFind(key);
    return text == texts->constEnd() ? nullptr : &*text;
}

} // namespace

QStringList l10n_catalog::languagesRead()
{
    QStringList read = catalog().texts.keys();
    read.sort();
    return read;
}

QString L10n::t(const QString& key, const Params& params) const
{
    const QString* text = findText(m_lang, key);
    // A text that falls back to English runs left to right.
    const bool rightToLeft = text && isRightToLeft(m_lang);
    if (!text && m_lang != QLatin1String("en"))
        text = findText(QStringLiteral("en"), key);
    const QString& raw = text ? *text : key;
    return params.empty() ? raw : fill(raw, params, rightToLeft);
}

namespace {

// Whether text holds a letter written the other way round from the text it
// goes into: only such a value needs setting apart.
bool runsTheOtherWay(const QString& value, bool rightToLeft)
{
    for (const QChar c : value) {
        const QChar::Direction d = c.direction();
        if (rightToLeft ? d == QChar::DirL : (d == QChar::DirR || d == QChar::DirAL))
            return true;
    }
    return false;
}

QString fillValues(const QString& text, const L10n::Params& params, std::optional<bool> rightToLeft)
{
    const QStringView src(text);
    QString out;
    out.reserve(text.size() + 16);
    qsizetype pos = 0;
    while (pos < src.size()) {
        const qsizetype open = src.indexOf(u'{', pos);
        if (open < 0)
            break;
        out.append(src.mid(pos, open - pos));
        const qsizetype close = src.indexOf(u'}', open + 1);
        if (close < 0) {
            pos = open;
            break;
        }
        const QStringView name = src.mid(open + 1, close - open - 1);
        const QVariant* value = nullptr;
        for (const auto& [n, v] : params) {
            if (n == name) {
                value = &v;
                break;
            }
        }
        if (value) {
            if (!value->isNull())
                out.append(rightToLeft ? L10n::isolate(value->toString(), *rightToLeft) : value->toString());
            pos = close + 1;
        } else {
            // Not one of ours: keep the brace and look again right after it,
            // so "{a{b}" still fills "{b}".
            out.append(u'{');
            pos = open + 1;
        }
    }
    out.append(src.mid(pos));
    return out;
}

} // namespace

QString L10n::isolate(const QString& value, bool rightToLeft)
{
    if (!runsTheOtherWay(value, rightToLeft))
        return value;
    // First strong isolate ... pop directional isolate.
    return QChar(0x2068) + value + QChar(0x2069);
}

QString L10n::fill(const QString& text, const Params& params) { return fillValues(text, params, std::nullopt); }

QString L10n::fill(const QString& text, const Params& params, bool rightToLeft)
{
    return fillValues(text, params, rightToLeft);
}

bool L10n::loadCatalogJson(const QByteArray& json, QString* error)
{
    // The whole file is checked now, so a bad file is refused at once and a
    // language read later cannot fail.
    QHash<QString, std::pair<qsizetype, qsizetype>> ranges;
    if (QuickScan(json.constData(), json.size()).run(ranges)) {
        Catalog& c = catalog();
        c.texts.clear();
        c.unread = std::move(ranges);
        c.json = c.unread.isEmpty() ? QByteArray() : json;
        return true;
    }
    const char* reached = json.constData();
    CatalogReader reader(json.constData(), &reached);
    const CountingIterator first{json.constData(), &reached};
    const CountingIterator last{json.constData() + json.size(), nullptr};
    const bool ok = nlohmann::json::sax_parse(first, last, &reader);
    if (!ok) {
        if (error)
            *error = reader.error.isEmpty() ? QStringLiteral("not valid JSON") : reader.error;
        return false;
    }
    Catalog& c = catalog();
    c.texts.clear();
    c.unread = std::move(reader.ranges);
    c.json = c.unread.isEmpty() ? QByteArray() : json;
    return true;
}

bool L10n::loadCatalogFile(const QString& path)
{
    QString error;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
    } else {
        const QByteArray json = file.readAll();
        if (file.error() != QFileDevice::NoError)
            error = QStringLiteral("%1: %2").arg(path, file.errorString());
        else if (loadCatalogJson(json, &error))
            return true;
    }
    qDebug().noquote() << QStringLiteral("texts not loaded: %1").arg(error);
    return false;
}

bool L10n::loadCatalog(const QString& assetsDir)
{
    return loadCatalogFile(assetsDir + QLatin1Char('/') + QLatin1String(catalogAsset));
}

void L10n::setScope(QObject* scope, const QString& code)
{
    if (scope)
        scope->setProperty(kScopeProperty, code.isEmpty() ? QVariant() : QVariant(code));
}

namespace {
// The language a scope was given, invalid for none. Looked up among the
// dynamic properties alone: a look-up by name goes through every declared
// property of the class first, on each ancestor, and every row a list
// binds asks.
QVariant scopeOf(const QObject* o)
{
    return o->dynamicPropertyNames().contains(kScopeProperty) ? o->property(kScopeProperty) : QVariant();
}
} // namespace

L10n L10n::of(const QObject* context)
{
    for (const QObject* o = context; o; o = o->parent()) {
        const QVariant lang = scopeOf(o);
        if (lang.isValid())
            return L10n(lang.toString());
    }
    if (const QObject* app = QCoreApplication::instance()) {
        const QVariant lang = scopeOf(app);
        if (lang.isValid())
            return L10n(lang.toString());
    }
    return L10n(QStringLiteral("en"));
}
