#pragma once
// The menu editor: the view of MenuEditorState (app/state). Dishes, drinks
// and dish categories on their tabs; items and categories switched on and
// off in place; a row's sheet edits, translates or deletes it; the floating
// button adds a dish, a drink or a category. The records it shows are in
// models/menu_editor.h; the dish and drink editor is MenuItemEditPage.
#include "models/menu_editor.h"
#include "ui/screens/section_frame.h"
#include "ui/widgets/navigator.h"

#include <QCoroTask>
#include <QList>

#include <optional>
#include <tuple>

class AppState;
class CardGrid;
class FloatingButton;
class MenuEditorState;
class QLineEdit;

class MenuEditorScreen final : public ui::Page {
    Q_OBJECT
public:
    MenuEditorScreen(AppState& app, bool drinks, QWidget* parent = nullptr);

    MenuEditorState* state() const { return m_state; }
    ScreenHeader* header() const { return m_frame.header(); }
    QLineEdit* searchField() const { return m_search; }
    CardGrid* grid() const { return m_grid; }
    QWidget* body() const { return m_frame.body(); }
    FloatingButton* addButton() const { return m_add; }

    QCoro::Task<> itemActions(models::EditorItem item);
    QCoro::Task<> categoryActions(models::EditorCategory category);
    // Opens the dish and drink editor (none: a new item); a save loads again.
    QCoro::Task<> editItem(bool drinks, std::optional<models::EditorItem> item);
    QCoro::Task<> addCategory();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void wire();
    void redraw();
    void renderHeader();
    void renderList();
    void placeAdd();
    QCoro::Task<std::optional<QString>> askName(QString title, QString initial);

    AppState& m_app;
    MenuEditorState* m_state;
    SectionFrame m_frame;
    QLineEdit* m_search = nullptr;
    CardGrid* m_grid = nullptr;
    FloatingButton* m_add = nullptr;
    // What the grid was last given, and on which tab.
    QList<std::tuple<bool, qint64, int>> m_shape;
    int m_shapeTab = -1;
    int m_addTab = -1;
};
