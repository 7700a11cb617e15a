#include "l10n/l10n.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QObject>

#include <nlohmann/json.hpp>

#include <string>

namespace {

using TextMap = QHash<QString, QString>;
using Catalog = QHash<QString, TextMap>;

Catalog& catalog()
{
    static Catalog c;
    return c;
}

const char* const kScopeProperty = "_tavio_l10n_lang";

// Reads the catalogue straight into hash maps, without a document tree in
// between: the catalogue of every language is parsed at each start, and a
// tree of ~50,000 texts would cost more than the maps themselves. It accepts
// exactly one shape, {"<lang>": {"<key>": "<text>", ...}, ...}, and stops at
// the first value of another kind.
class CatalogReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    Catalog result;
    QString error;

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
        (*m_texts)[m_key] = QString::fromUtf8(value.data(), qsizetype(value.size()));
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
            // A language named twice keeps its last object, as JSON readers do.
            m_texts = &result[m_lang];
            m_texts->clear();
            return true;
        }
        return wrongKind("an object");
    }

    bool end_object() override
    {
        --m_depth;
        m_texts = nullptr;
        return true;
    }

    bool key(string_t& name) override
    {
        const QString k = QString::fromUtf8(name.data(), qsizetype(name.size()));
        if (m_depth == 1)
            m_lang = k;
        else
            m_key = k;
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
        if (m_depth == 0)
            error = QStringLiteral("the catalogue is %1, not an object").arg(QLatin1String(what));
        else if (m_depth == 1)
            error = QStringLiteral("language \"%1\" is %2, not an object").arg(m_lang, QLatin1String(what));
        else
            error = QStringLiteral("text \"%1\" of language \"%2\" is %3, not a text")
                        .arg(m_key, m_lang, QLatin1String(what));
        return false;
    }

    int m_depth = 0;
    QString m_lang;
    QString m_key;
    TextMap* m_texts = nullptr;
};

const QString* findText(const QString& lang, const QString& key)
{
    const Catalog& c = catalog();
    const auto texts = c.constFind(lang);
    if (texts == c.constEnd())
        return nullptr;
    const auto text = texts->constFind(key);
    return text == texts->constEnd() ? nullptr : &*text;
}

} // namespace

QString L10n::t(const QString& key, const Params& params) const
{
    const QString* text = findText(m_lang, key);
    if (!text && m_lang != QLatin1String("en"))
        text = findText(QStringLiteral("en"), key);
    const QString& raw = text ? *text : key;
    return params.empty() ? raw : fill(raw, params);
}

QString L10n::fill(const QString& text, const Params& params)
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
                out.append(value->toString());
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

bool L10n::loadCatalogJson(const QByteArray& json, QString* error)
{
    CatalogReader reader;
    const bool ok = nlohmann::json::sax_parse(json.constBegin(), json.constEnd(), &reader);
    if (!ok) {
        if (error)
            *error = reader.error.isEmpty() ? QStringLiteral("not valid JSON") : reader.error;
        return false;
    }
    catalog() = std::move(reader.result);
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

L10n L10n::of(const QObject* context)
{
    for (const QObject* o = context; o; o = o->parent()) {
        const QVariant lang = o->property(kScopeProperty);
        if (lang.isValid())
            return L10n(lang.toString());
    }
    if (const QObject* app = QCoreApplication::instance()) {
        const QVariant lang = app->property(kScopeProperty);
        if (lang.isValid())
            return L10n(lang.toString());
    }
    return L10n(QStringLiteral("en"));
}
