#pragma once
// What the live menu shows and does, without a widget: the room-service menu
// as guests see it, the dishes or the drinks, narrowed by a search and
// grouped by category; dishes, drinks and dish categories switched on and
// off and prices corrected, each shown at once and sent, a refusal putting
// back only what that change set.
//
// Changes go one at a time per target: a dish or drink's switch (a second
// tap while one is on its way is ignored; a dish and a drink of one id are
// two targets), a category's switch and an item's price (a newer one waits
// for the one on its way). The view redraws on changed(); refusals come as
// failed().
#include "models/work.h"
#include "state/menu/menu_changes.h"
#include "state/one_shot_load.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <optional>

class AppState;

class MenuScreenState final : public QObject {
    Q_OBJECT
public:
    // One run of rows under an optional category header.
    struct Section {
        bool header = false;
        qint64 categoryId = 0; // 0: dishes without a category
        QString name;          // empty: no category
        bool on = true;
        QList<int> items; // indexes into the list shown (dishes or drinks)

        bool operator==(const Section&) const = default;
    };

    explicit MenuScreenState(AppState& app, QObject* parent = nullptr);

    const std::optional<models::MenuData>& menu() const { return m_menu; }
    std::exception_ptr error() const { return m_load.error(); }
    bool drinks() const { return m_drinks; }
    // Trimmed and in lower case.
    const QString& search() const { return m_search; }
    // The user's role, 1 (the owner) while no user record is loaded.
    qint64 role() const;

    // The list shown (dishes or drinks) and its sections.
    const QList<models::MenuItem>& shownItems() const;
    const QList<Section>& sections() const { return m_sections; }
    // Rows of an off category are dimmed: only in the grouped dishes view.
    bool categoryDims(const models::MenuItem& item) const;

    bool showChips() const;
    int dishesOn() const;
    int drinksOn() const;
    bool showEditorButton() const { return role() >= 1 && role() <= 4; }
    bool showCategorySwitches() const { return role() == 1 || role() == 2; }
    // The editor opens on the drinks when they are shown or the user is the bar.
    bool editorOnDrinks() const { return m_drinks || role() == 4; }
    // An item's switch has its change on the way.
    bool switchBusy(const models::MenuItem& item) const { return m_switches.busy(keyOf(item)); }

    void setDrinks(bool drinks);
    void setSearch(const QString& text);

    // Replaces the menu with the server's; a failure is kept as error() and
    // leaves the menu held. Never raises.
    QCoro::Task<> load();
    QCoro::Task<> toggle(models::MenuItem item, bool on);
    QCoro::Task<> toggleCategory(qint64 categoryId, bool on);
    // A negative price or the price held sends nothing.
    QCoro::Task<> setPrice(models::MenuItem item, double price);

    // The price dialog's text: "," read as ".", then a plain decimal number
    // ("12", "12.5", ".5"); anything else gives none.
    static std::optional<double> parsePriceInput(const QString& text);
    // The sections of a list as the live menu shows it: one without header
    // on the drinks or while searching; else one per category of the list
    // that has dishes, in the list's order, then the dishes without one.
    // Dishes of a category the list does not hold are shown only by a search.
    static QList<Section> groupItems(const models::MenuData& menu, bool drinks, const QString& search);
    static bool matches(const models::MenuItem& item, const QString& search);
    // The key of an item's switch: its kind followed by its id.
    static QString keyOf(const models::MenuItem& item) { return item.kind + QString::number(item.id); }

signals:
    void changed();
    void failed(std::exception_ptr error);

private:
    void regroup();
    // The items of a switch's key: every one of its id in its kind's list.
    QList<models::MenuItem*> itemsOf(const QString& key);

    AppState& m_app;
    std::optional<models::MenuData> m_menu;
    OneShotLoad<models::MenuData> m_load;
    bool m_drinks = false;
    QString m_search;
    QList<Section> m_sections;
    MenuFieldChanges<QString, models::MenuItem, bool> m_switches;
    MenuFieldChanges<qint64, models::MenuCategory, bool> m_categories;
    MenuFieldChanges<QString, models::MenuItem, double> m_prices;
};
