#pragma once
// What the translations page shows and does, without a widget: one item of
// the hotel's guest offer (a paid service, a menu category, a dish, a drink,
// a button of the guest page) with its name, and for most kinds its
// description, in every language of the application except the hotel's own.
// It loads what the service holds, tells which languages the user changed,
// and saves only those.
//
// The texts live here; the page's fields write into it and are refilled on
// textsReset(). changed() comes after each whole update.
#include "state/one_shot_load.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>

class AppState;

class TranslationsPageState final : public QObject {
    Q_OBJECT
public:
    // What one load read: names and descriptions by language.
    struct Texts {
        QHash<QString, QString> names;
        QHash<QString, QString> descriptions;
    };

    enum class SaveOutcome {
        Nothing, // nothing changed: the page closes at once, nothing was sent
        Saved,   // everything changed was saved: the page closes
        Failed,  // told through failed(); the page stays with the user's texts
        Gone,    // the state went away while saving
    };

    // type: "service", "category", "menu", "drink" or "button".
    TranslationsPageState(AppState& app, QString type, qint64 id, QObject* parent = nullptr);

    // The languages listed: every supported language in its order, without
    // the language of the signed-in user's hotel (all of them without one).
    static QStringList languagesFor(const AppState& app);
    QStringList languages() const { return languagesFor(m_app); }
    // Whether a language's fields are laid out right to left.
    static bool isRightToLeft(const QString& lang);

    const QString& type() const { return m_type; }
    qint64 id() const { return m_id; }
    // Buttons of the guest page have labels only, with operations of their own.
    bool isButton() const { return m_type == QLatin1String("button"); }

    bool loading() const { return m_load.loading(); }
    bool saving() const { return m_saving; }
    std::exception_ptr error() const { return m_load.error(); }
    // Whether the texts were loaded once (the fields exist from then on).
    bool hasTexts() const { return m_load.answered(); }

    QString name(const QString& lang) const { return m_names.value(lang); }
    QString description(const QString& lang) const { return m_descriptions.value(lang); }
    // What the user typed; nothing before the first load, or while saving
    // (the fields are read-only then: an edit made during a save would be
    // closed away with the page unsaved).
    void setName(const QString& lang, const QString& text);
    void setDescription(const QString& lang, const QString& text);

    // The listed languages, in order, whose trimmed name or description
    // differs from what was loaded.
    QStringList changedLanguages() const;

    // Loads the texts (at set-up and on retry). Never raises.
    QCoro::Task<> load();
    // Saves the changed languages. Never raises; a failure comes as failed().
    QCoro::Task<SaveOutcome> save();

signals:
    void changed();
    // The texts were (re)loaded: the fields take them.
    void textsReset();
    // A text of a language changed (typed, or loaded).
    void textChanged(const QString& lang);
    void failed(std::exception_ptr error);

private:
    static QString baselineOf(const QString& name, const QString& description);
    void takeTexts(Texts&& texts);

    AppState& m_app;
    QString m_type;
    qint64 m_id;
    bool m_saving = false;
    QHash<QString, QString> m_names;
    QHash<QString, QString> m_descriptions;
    QHash<QString, QString> m_baseline;
    // Shows the spinner at every load: the fields stay hidden until the
    // texts of the newest load are in.
    OneShotLoad<Texts> m_load;
};
