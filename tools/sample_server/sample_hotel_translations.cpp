// Translations of the guest offer: the names and descriptions of services,
// menu categories, dishes and drinks, and the labels of the guest page's
// buttons, per language.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <functional>

namespace sample {

namespace {

bool translatableType(const QString& type)
{
    // These names become part of the key in m_translations, so renaming one would leave texts
    // saved under the old name out of reach.
    return type == QLatin1String("service") || type == QLatin1String("category") || type == QLatin1String("menu") ||
           type == QLatin1String("drink");
}

// A language code as the service stores it: 2 to 8 letters, digits or "-".
bool plausibleLang(const QString& lang)
{
    if (lang.size() < 2 || lang.size() > 8)
        return false;
    // The limit of 128 keeps to plain ASCII, because the letter test alone would also accept
    // letters of other scripts. "zh-Hant" passes; "en_US" fails on the underscore and "e" on its
    // length.
    for (const QChar c : lang)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-')
            return false;
    return true;
}

} // namespace

void SampleHotel::serveTranslations()
{
    onCabinet("getTranslations", [this](const Session& s, const test::Json& p, const auto&) { return getTranslations(s, p); });
    onCabinet("saveTranslations", [this](const Session& s, const test::Json& p, const auto&) { return saveTranslations(s, p); });
    onCabinet("getButtonTranslations",
              [this](const Session& s, const test::Json& p, const auto&) { return getButtonTranslations(s, p); });
    onCabinet("saveButtonTranslation",
              [this](const Session& s, const test::Json& p, const auto&) { return saveButtonTranslation(s, p); });
}

// Gives a copy of the texts of one item by language. An item without any gives an empty map, and
// the lookup with find adds no entry, which a const method could not do anyway.
std::map<QString, Translation> SampleHotel::translations(int companyId, const QString& type, qint64 id) const
{
    const auto it = m_translations.find({companyId, type, id});
    return it == m_translations.end() ? std::map<QString, Translation>() : it->second;
}

// The same lookup for a button, keyed by hotel and button number only.
std::map<QString, QString> SampleHotel::buttonLabels(int companyId, qint64 buttonId) const
{
    const auto it = m_buttonLabels.find({companyId, buttonId});
    return it == m_buttonLabels.end() ? std::map<QString, QString>() : it->second;
}

test::Answer SampleHotel::getTranslations(const Session& session, const test::Json& params) const
{
    const std::optional<QString> type = textField(params, "type");
    const std::optional<qint64> id = intField(params, "id");
    if (!type || !translatableType(*type) || !id || *id <= 0)
        return refused("Invalid value");
    // Starting from an empty object makes an item without translations answer {} and not null.
    test::Json out = test::Json::object();
    for (const auto& [lang, text] : translations(session.companyId, *type, *id))
        out[str(lang)] = test::Json{{"name", str(text.name)}, {"description", str(text.description)}};
    return test::Answer::json({{"translations", out}});
}

test::Answer SampleHotel::saveTranslations(const Session& session, const test::Json& params)
{
    const std::optional<QString> type = textField(params, "type");
    const std::optional<qint64> id = intField(params, "id");
    // The iterator is compared with end() before it is read below, so a request without
    // "translations" is refused and never dereferenced.
    const auto list = params.find("translations");
    if (!type || !translatableType(*type) || !id || *id <= 0 || list == params.end() || !list->is_object())
        return refused("Invalid value");
    // The whole request is checked before anything changes.
    std::map<QString, Translation> incoming;
    // One bad entry refuses the whole request, even if the others are good. Texts are gathered in
    // "incoming" for that reason, and m_translations stays as it was.
    for (const auto& [code, value] : list->items()) {
        const QString lang = QString::fromStdString(code);
        const std::optional<QString> name = textField(value, "name");
        const std::optional<QString> description = textField(value, "description");
        if (!plausibleLang(lang) || !name || !description)
            return refused("Invalid value");
        incoming[lang] = {*name, *description};
    }
    // The hotel is part of the key, so two hotels may use the same item number. The entry is
    // created here if it is missing, which is why this waits until nothing can be refused any
    // more.
    auto& texts = m_translations[{session.companyId, *type, *id}];
    for (const auto& [lang, text] : incoming) {
        // Languages that the request does not name keep their texts. A language is removed only
        // when both texts are empty: a name with an empty description is stored, and erasing a
        // language that was not there does nothing.
        if (text.name.isEmpty() && text.description.isEmpty())
            texts.erase(lang);
        else
            texts[lang] = text;
    }
    return test::Answer::json({{"status", "ok"}});
}

test::Answer SampleHotel::getButtonTranslations(const Session& session, const test::Json& params) const
{
    const std::optional<qint64> id = intField(params, "id");
    if (!id || *id <= 0)
        return refused("Invalid value");
    // Labels go out as a list of language and label pairs, unlike the object keyed by language
    // that getTranslations sends. A button without labels gives an empty list.
    test::Json out = test::Json::array();
    for (const auto& [lang, label] : buttonLabels(session.companyId, *id))
        out.push_back({{"lang", str(lang)}, {"label", str(label)}});
    return test::Answer::json(out);
}

// Stores one label in one language per call, so the button's other languages are not touched. The
// button number is read from "button_id" here, but from "id" when labels are fetched.
test::Answer SampleHotel::saveButtonTranslation(const Session& session, const test::Json& params)
{
    const std::optional<qint64> id = intField(params, "button_id");
    const std::optional<QString> lang = textField(params, "tr_lang");
    const std::optional<QString> label = textField(params, "label");
    if (!id || *id <= 0 || !lang || !plausibleLang(*lang) || !label)
        return refused("Invalid value");
    auto& labels = m_buttonLabels[{session.companyId, *id}];
    // An empty label removes the translation, so the stored labels never include an empty one from
    // here. A label of spaces is not empty and is kept as sent.
    if (label->isEmpty())
        labels.erase(*lang);
    else
        labels[*lang] = *label;
    return test::Answer::json({{"status", "ok"}});
}

} // namespace sample
