#pragma once
// What the menu editor shows and does, without a widget: the dishes, drinks
// and dish categories of "menu_editor" on three tabs (the server says which
// of the first two this user may edit), narrowed by a search kept across
// tabs; switches of items, categories and their bar flag, shown at once and
// sent one at a time per target (a tap while one is on its way is ignored; a
// refusal puts back the value from before); and the operations on
// categories and items, each followed by a load when it went through.
#include "core/cabinet.h"
#include "models/menu_editor.h"
#include "state/menu/menu_changes.h"
#include "state/one_shot_load.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <optional>

class AppState;

class MenuEditorState final : public QObject {
    Q_OBJECT
public:
    enum class Tab { Dishes, Drinks, Categories };

    struct Section {
        bool header = false;
        qint64 categoryId = 0;
        QString name; // empty: no category
        QList<int> items; // indexes into the tab's list

        bool operator==(const Section&) const = default;
    };

    MenuEditorState(AppState& app, bool drinks, QObject* parent = nullptr);

    const std::optional<models::MenuEditorData>& data() const { return m_data; }
    std::exception_ptr error() const { return m_load.error(); }
    Tab tab() const { return m_tab; }
    const QString& search() const { return m_search; }
    qint64 role() const;
    // The tabs offered, in order: dishes and drinks as the server allows, categories always.
    QList<Tab> tabs() const;
    // The list of the dishes or drinks tab (empty on categories).
    const QList<models::EditorItem>& shownItems() const;
    const QList<Section>& sections() const { return m_sections; }
    // How many dishes name a category.
    int dishCount(qint64 categoryId) const;
    // The bar flag of a category may be set here.
    bool showBarSwitch() const;

    void setTab(Tab tab);
    void setSearch(const QString& text);

    QCoro::Task<> load();
    // One operation; true when it went through. A refusal is told through failed().
    QCoro::Task<bool> run(QString op, models::Json params);
    QCoro::Task<> toggleItem(QString kind, qint64 id, bool on);
    QCoro::Task<> toggleCategory(qint64 id, bool on);
    QCoro::Task<> setBar(qint64 id, bool on);
    // The operation, then a load when it went through. A blank name sends nothing.
    QCoro::Task<> addCategory(QString name);
    QCoro::Task<> renameCategory(qint64 id, QString name);
    QCoro::Task<> deleteCategory(qint64 id);
    QCoro::Task<> deleteItem(QString kind, qint64 id);

    // The tab after a load: dishes or drinks only when the server lets this user edit them.
    static Tab correctedTab(Tab tab, bool canDishes, bool canDrinks);
    // The sections of a tab: one without header for drinks or a search; for
    // dishes one per category with dishes, in the list's order, then one for
    // the dishes without a category or of a category not in the list.
    static QList<Section> groupItems(const models::MenuEditorData& data, Tab tab, const QString& search);

signals:
    void changed();
    void failed(std::exception_ptr error);

private:
    void regroup();
    Cabinet& cabinet();
    // The item of a switch's key: the first of its kind and id.
    QList<models::EditorItem*> itemOf(const QString& key);

    AppState& m_app;
    std::optional<Cabinet> m_cabinet;
    std::optional<models::MenuEditorData> m_data;
    Tab m_tab;
    QString m_search;
    QList<Section> m_sections;
    OneShotLoad<models::MenuEditorData> m_load;
    MenuFieldChanges<QString, models::EditorItem, bool> m_items;
    MenuFieldChanges<qint64, models::EditorCategory, bool> m_categories;
    MenuFieldChanges<qint64, models::EditorCategory, bool> m_bars;
};
