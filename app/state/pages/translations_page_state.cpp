/*
 * Loads the translations of one item, keeps the user's edits beside a baseline of what was loaded,
 * and saves only the languages that differ. An answer is read into Texts and then spread by
 * takeTexts() over three maps keyed by language: names, descriptions and baselines. The setters
 * write to the first two, and changedLanguages() compares them with the third. While m_saving is
 * set the setters refuse edits, and after a successful save it stays set.
 */
#include "state/pages/translations_page_state.h"

#include "core/cabinet.h"
#include "l10n/l10n.h"
#include "models/coerce.h"
#include "state/app_state.h"

#include <QPointer>

using models::Json;
using models::utf8;

namespace {

// Built outside the coroutines: GCC 12 cannot keep brace-initialised JSON
// with literal keys in a coroutine frame.
Json itemParams(const QString& type, qint64 id)
{
    Json p = Json::object();
    p["type"] = utf8(type);
    p["id"] = id;
    return p;
}

Json buttonParams(qint64 id)
{
    Json p = Json::object();
    p["id"] = id;
    return p;
}

Json buttonLabelParams(qint64 id, const QString& lang, const QString& label)
{
    Json p = Json::object();
    p["button_id"] = id;
    p["tr_lang"] = utf8(lang);
    p["label"] = utf8(label);
    return p;
}

Json textsOf(const QString& name, const QString& description)
{
    Json p = Json::object();
    p["name"] = utf8(name);
    p["description"] = utf8(description);
    return p;
}

// The texts the service holds for one item. By value: the page may be gone
// before the answer comes, the session's Api is not.
QCoro::Task<TranslationsPageState::Texts> fetchTexts(Api& api, QString type, qint64 id)
{
    Cabinet cabinet(api);
    TranslationsPageState::Texts texts;
    // Two answer shapes end in the same Texts: buttons come as a list of entries with "lang" and
    // "label", other items as one object keyed by language. Buttons leave the descriptions empty.
    if (type == QLatin1String("button")) {
        const QString op = QStringLiteral("getButtonTranslations");
        Json params = buttonParams(id);
        const Json list = co_await cabinet.list(op, std::move(params));
        for (const Json& entry : list) {
            const Json item = models::asMap(entry);
            // If a language is listed twice, the later entry wins.
            texts.names[models::asStr(models::member(item, "lang")).value_or(QString())] =
                models::asStr(models::member(item, "label")).value_or(QString());
        }
    } else {
        const QString op = QStringLiteral("getTranslations");
        Json params = itemParams(type, id);
        const Json answer = co_await cabinet.run(op, std::move(params));
        // Held in a named variable because items() only refers to the object it walks; a temporary
        // could be gone before the loop ends.
        const Json translations = models::asMap(models::member(answer, "translations"));
        for (const auto& [code, value] : translations.items()) {
            const QString lang = QString::fromStdString(code);
            texts.names[lang] = models::asStr(models::member(value, "name")).value_or(QString());
            texts.descriptions[lang] = models::asStr(models::member(value, "description")).value_or(QString());
        }
    }
    co_return texts;
}

} // namespace

// The callbacks of m_load use this and its members. As the last member declared, m_load is built
// after the maps they fill and destroyed before them.
TranslationsPageState::TranslationsPageState(AppState& app, QString type, qint64 id, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_type(std::move(type)),
      m_id(id),
      m_load(
          this,
          {.request = [this] { return fetchTexts(m_app.api(), m_type, m_id); },
           .apply = [this](Texts&& texts) { takeTexts(std::move(texts)); },
           .changed = [this] { emit changed(); }},
          OneShotLoad<Texts>::Start::Afresh)
{
}

QStringList TranslationsPageState::languagesFor(const AppState& app)
{
    const models::Company* company = app.company();
    const QString own = company ? company->lang : QString();
    QStringList out;
    for (const QString& code : L10n::codes())
        if (code != own)
            out << code;
    return out;
}

bool TranslationsPageState::isRightToLeft(const QString& lang) { return L10n::isRightToLeft(lang); }

QString TranslationsPageState::baselineOf(const QString& name, const QString& description)
{
    // Trimming keeps stray spaces from counting as a change. The null character marks where the
    // name ends: without it, "ab" with no description would equal "a" with description "b".
    return name.trimmed() + QChar(u'\0') + description.trimmed();
}

void TranslationsPageState::setName(const QString& lang, const QString& text)
{
    // Only takeTexts() adds languages, so one it did not list is ignored. An equal text stops
    // here, so a field that writes back what it was just given causes no further signal.
    if (!m_load.answered() || m_saving || !m_names.contains(lang) || m_names.value(lang) == text)
        return;
    m_names[lang] = text;
    emit textChanged(lang);
}

void TranslationsPageState::setDescription(const QString& lang, const QString& text)
{
    if (!m_load.answered() || m_saving || !m_descriptions.contains(lang) || m_descriptions.value(lang) == text)
        return;
    m_descriptions[lang] = text;
    emit textChanged(lang);
}

QStringList TranslationsPageState::changedLanguages() const
{
    QStringList out;
    if (!m_load.answered())
        return out;
    for (const QString& lang : languages()) {
        // languages() is worked out anew at each call from the current company, so it may name a
        // language that the last load did not fill.
        if (!m_names.contains(lang))
            continue;
        // Compared with the loaded texts and not tracked as a flag, so an edit typed back to its
        // old value no longer counts.
        if (baselineOf(m_names.value(lang), m_descriptions.value(lang)) != m_baseline.value(lang))
            out << lang;
    }
    return out;
}

QCoro::Task<> TranslationsPageState::load() { return m_load.load(); }

// Typed texts are replaced as well, so a reload drops edits that were not saved.
void TranslationsPageState::takeTexts(Texts&& texts)
{
    // Languages the answer holds that are not listed are left out; listed
    // ones it lacks start empty.
    m_names.clear();
    m_descriptions.clear();
    m_baseline.clear();
    for (const QString& lang : languages()) {
        const QString name = texts.names.value(lang);
        const QString description = isButton() ? QString() : texts.descriptions.value(lang);
        m_names[lang] = name;
        m_descriptions[lang] = description;
        m_baseline[lang] = baselineOf(name, description);
    }
    // Sent once all three maps are complete, so a slot that reads any language gets the new texts.
    emit textsReset();
}

QCoro::Task<TranslationsPageState::SaveOutcome> TranslationsPageState::save()
{
    // m_saving stays set after a success, so a call made then ends here too, with nothing sent and
    // no signal.
    if (m_saving)
        co_return SaveOutcome::Failed;
    // Taken once: the fields are read-only until the save ends.
    const QStringList changedNow = changedLanguages();
    // Also the result before the first load, when changedLanguages() is empty.
    if (changedNow.isEmpty())
        co_return SaveOutcome::Nothing;
    QPointer<TranslationsPageState> self(this);
    m_saving = true;
    emit changed();
    Cabinet cabinet(m_app.api());
    std::exception_ptr failure;
    try {
        if (isButton()) {
            // One call per language, in order; the first failure stops the
            // rest (the languages before it stay saved).
            const QString op = QStringLiteral("saveButtonTranslation");
            // Baselines do not move on a failure. If the second of three languages fails, the
            // first is stored, the third is never sent, and the next save sends the first again.
            for (const QString& lang : changedNow) {
                Json params = buttonLabelParams(m_id, lang, m_names.value(lang).trimmed());
                co_await cabinet.run(op, std::move(params));
                // Checked within the loop because the next round reads m_id and m_names again.
                if (!self)
                    co_return SaveOutcome::Gone;
            }
        } else {
            Json translations = Json::object();
            for (const QString& lang : changedNow)
                translations[utf8(lang)] = textsOf(m_names.value(lang).trimmed(), m_descriptions.value(lang).trimmed());
            // All languages go in one call. Each carries both its name and its description, even
            // when only one of them was edited.
            Json params = itemParams(m_type, m_id);
            params["translations"] = std::move(translations);
            const QString op = QStringLiteral("saveTranslations");
            co_await cabinet.run(op, std::move(params));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return SaveOutcome::Gone;
    if (failure) {
        // Cleared before the signals, so the fields take edits again by the time the failure is
        // told.
        m_saving = false;
        emit changed();
        emit failed(failure);
        co_return SaveOutcome::Failed;
    }
    // Saved: the page closes, and saving stays on so nothing can be typed
    // into fields that are on their way out.
    for (const QString& lang : changedNow)
        m_baseline[lang] = baselineOf(m_names.value(lang), m_descriptions.value(lang));
    // The baselines now match the saved texts, so changedLanguages() no longer reports these
    // languages.
    co_return SaveOutcome::Saved;
}
