#pragma once
// What the guest design card of the hotel settings shows and does, without
// a widget: the server's themes, the applied theme and the owner's
// overrides of it ("variables"), saved together 500 ms after the last
// change.
//
// The applied theme and the variables are taken from the answer once, when
// the card is made; later loads only bring a new list of themes. The card's
// saves go out through the functions the page gives (applyTheme,
// saveVars); flush() sends a pending save at once, and the card calls it
// before its widgets go.
#include "models/json.h"
#include "platform/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

class GuestDesignState final : public QObject {
    Q_OBJECT
public:
    using Json = models::Json;
    using ApplyFn = std::function<QCoro::Task<bool>(QString id)>;
    using VarsFn = std::function<void(Json vars)>;

    static constexpr int kSaveDelayMs = 500;

    GuestDesignState(const Json& data, ApplyFn applyTheme, VarsFn saveVars, QObject* parent = nullptr);
    // A pending save is sent (flush) before the state goes.
    ~GuestDesignState() override;

    // The page's newest answer: the themes, groups and fonts follow it.
    void setData(const Json& data);
    const Json& data() const { return m_data; }

    // The answer's themes in its order, each an object (empty for an entry
    // that is not one).
    std::vector<Json> themes() const;
    // The applied theme: the first with the current id, else the first of
    // the list, else an empty object.
    Json theme() const;
    // The variable when one is set, else the theme's own value (null when
    // neither has one).
    Json eff(const QString& key) const;
    // eff as text (none: empty), eff("radius") as the slider's integer.
    QString effText(const QString& key) const;
    int effRadius() const;

    const QString& current() const { return m_current; }
    const Json& vars() const { return m_vars; }
    const QString& group() const { return m_group; }
    bool savePending() const { return m_debounce.isActive(); }

    // The (key, label) pairs of an object of the answer, in its order
    // ("theme_groups", "fonts").
    std::vector<std::pair<QString, QString>> pairsOf(const char* key) const;
    // The themes of the group shown (all for the empty group).
    std::vector<Json> shownThemes() const;
    // The font the choice shows: eff("font") when it is a key of "fonts",
    // else the first key; empty without fonts.
    QString fontShown() const;

    void setGroup(const QString& group);
    // Changes one variable and starts the save delay anew.
    void setVar(const QString& key, const Json& value);
    // Empties the variables and saves "{}" at once; a pending save still
    // fires at its time.
    void reset();
    // Applies a theme: shows it with no variables at once, saves the empty
    // variables once the server has taken the theme, and goes back to the
    // theme and variables from before when the server refuses it.
    QCoro::Task<> apply(QString id);
    // Sends a pending save now.
    void flush();

    // The preview page of a theme on the service origin: the answer's
    // "theme_shot" as a path (only one beginning with a single "/"; else
    // the default), the theme and the language as query values. Empty when
    // the result would leave the origin.
    static QUrl previewAddress(const QString& origin, const Json& data, const QString& id, const QString& lang);
    // The preview's title: the theme's name, else the id.
    QString previewTitle(const QString& id) const;

    // A theme's colour and radius for its tile.
    static QString themeText(const Json& theme, const char* key, const QString& fallback);
    static int tileRadius(const Json& theme);

signals:
    void changed();

private:
    void fire();

    Json m_data;
    ApplyFn m_applyTheme;
    VarsFn m_saveVars;
    QString m_current;
    Json m_vars;
    QString m_group;
    platform::SingleTimer m_debounce;
};
