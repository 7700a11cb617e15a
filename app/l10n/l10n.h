#pragma once
// Texts and languages: the one text catalogue, the 36 supported languages with
// their native names, how a system locale maps onto them, and the toolkit's own
// control texts following the chosen language.
//
// Everything here runs on the GUI thread.
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QObject;

// The texts of one language. Cheap to make and to copy: it holds only the
// language code, the catalogue itself is shared by all instances.
class L10n {
public:
    // Named parameters, applied to "{name}" placeholders. A null QVariant gives
    // the empty text; other values their text form (QVariant::toString).
    using Params = std::vector<std::pair<QString, QVariant>>;

    // The catalogue's place among the application's assets.
    static constexpr const char* catalogAsset = "assets/i18n/app.json";

    explicit L10n(QString lang = QStringLiteral("en")) : m_lang(std::move(lang)) {}

    const QString& lang() const { return m_lang; }

    // The key's text in this language, else in English, else the key itself,
    // with the parameters filled in. A value written the other way round from
    // the text (a Latin name in an Arabic text, a Hebrew one in an English
    // text) is set apart by Unicode isolates, so the characters around it
    // (numbers, brackets, colons) keep their places.
    QString t(const QString& key, const Params& params = {}) const;

    // A value to put into a text of this language by hand (a room number
    // after the word "Room"): set apart by Unicode isolates when it is
    // written the other way round, as t does with its parameters.
    QString isolated(const QString& value) const { return isolate(value, isRightToLeft(m_lang)); }
    // value between a first strong isolate and its end when it holds a letter
    // of the other direction than a text running rightToLeft (or not); else
    // value as it is.
    static QString isolate(const QString& value, bool rightToLeft);

    // Reads "<assetsDir>/assets/i18n/app.json" once at start. Never fails: on any
    // problem it logs "texts not loaded: <error>", keeps the catalogue as it was
    // and returns false. The new catalogue is taken only when every language in
    // the file was read, so a half-read file never mixes with the old one.
    static bool loadCatalog(const QString& assetsDir);
    // The same for a catalogue file at an explicit path.
    static bool loadCatalogFile(const QString& path);
    // The catalogue from JSON text already in memory (the loader's core).
    static bool loadCatalogJson(const QByteArray& json, QString* error = nullptr);

    // Fills "{name}" placeholders in one pass over the template: a value is
    // never searched for placeholders again, so a guest's name that happens to
    // contain "{room}" stays as typed. Placeholders without a parameter stay.
    static QString fill(const QString& text, const Params& params);
    // The same, with values of the other direction than rightToLeft set apart.
    static QString fill(const QString& text, const Params& params, bool rightToLeft);

    // The supported languages, in their fixed order (every language menu uses
    // this order), and each one's name in its own language.
    static const QStringList& codes();
    static const QHash<QString, QString>& names();
    static QString nameOf(const QString& code);
    // One locale per code of codes(), in the same order.
    static QList<QLocale> supportedLocales();
    static bool isSupported(const QString& code);
    // "ar", "fa", "he" and "ur" are laid out right to left.
    static bool isRightToLeft(const QString& code);

    // One of codes() for a locale: the language subtag of a BCP 47 tag or a
    // POSIX locale name ("pt-BR", "pt_BR.UTF-8", "iw"), deprecated codes
    // replaced by their current ones, else "en".
    static QString resolve(const QString& localeName);
    static QString resolve(const QLocale& locale);
    // The system's language resolved to one of codes().
    static QString systemLanguage();
    // The locale for dates and numbers: Tajik is formatted as Russian, as
    // locale data for Tajik is thin; every other code is its own.
    static QString formatLocale(const QString& code);

    // The deprecated language subtags of the IANA registry and their
    // preferred values (exposed for tests).
    static const QHash<QString, QString>& deprecatedCodes();

    // Makes the toolkit's own control texts (dialog buttons, context menus)
    // follow the language: Qt's translation for the language when Qt ships one,
    // Russian for Tajik, English otherwise. Does nothing when the language is
    // already in effect. Returns the locale name of the translation in effect.
    static QString applyToolkitTexts(const QString& code);

    // Localisation scopes: a QObject (the root view, a window) that carries the
    // language for everything built under it. An empty code removes the scope.
    static void setScope(QObject* scope, const QString& code);
    // The L10n of the nearest scope among the object and its parents; the
    // application object counts as the outermost scope; "en" when none is set.
    static L10n of(const QObject* context);

private:
    QString m_lang;
};

// Texts for a place in the view tree: screens write L10nContext(this).t("key").
class L10nContext {
public:
    explicit L10nContext(const QObject* context) : m_l10n(L10n::of(context)) {}

    QString t(const QString& key, const L10n::Params& params = {}) const { return m_l10n.t(key, params); }
    const QString& lang() const { return m_l10n.lang(); }
    // t as a function value, for helpers that take one.
    std::function<QString(const QString&, const L10n::Params&)> textFn() const
    {
        return [l = m_l10n](const QString& key, const L10n::Params& params) { return l.t(key, params); };
    }

private:
    L10n m_l10n;
};
