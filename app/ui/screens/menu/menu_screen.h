#pragma once
// The home shell's "menu" section: the view of MenuScreenState (app/state).
// The room-service menu as guests see it, dishes grouped by category or the
// drinks, in a card grid of one to three columns; each card switches its
// dish or drink on and off and opens the price dialog; category headers
// carry their own switch for the owner and the reception. The menu editor
// opens from the header; the menu is loaded again when it closes.
#include "ui/screens/section_frame.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <tuple>

class AppState;
class CardGrid;
class MenuScreenState;
class QLineEdit;
class FilterBox;

namespace models {
struct MenuItem;
}

class MenuScreen final : public QWidget {
    Q_OBJECT
public:
    explicit MenuScreen(AppState& state, QWidget* parent = nullptr);

    MenuScreenState* state() const { return m_state; }
    ScreenHeader* header() const { return m_frame.header(); }
    QLineEdit* searchField() const { return m_search; }
    // The grid while the menu is listed, else nullptr.
    CardGrid* grid() const { return m_grid; }
    // The body shown under the header (skeleton, empty or failure view, grid).
    QWidget* body() const { return m_frame.body(); }

    // Asks for a new price of an item and saves it.
    QCoro::Task<> editPrice(models::MenuItem item);
    // Opens the menu editor and loads the menu again when it closes.
    QCoro::Task<> openEditor();

private:
    void wire();
    void redraw();
    void renderHeader();
    void renderList();
    QWidget* buildHeader(int section);
    const models::MenuItem* findShown(const QString& kind, qint64 id) const;

    AppState& m_app;
    MenuScreenState* m_state;
    SectionFrame m_frame;
    FilterBox* m_editorButton = nullptr;
    QLineEdit* m_search = nullptr;
    CardGrid* m_grid = nullptr;
    // What the grid was last given: (header, category, items) per section.
    QList<std::tuple<bool, qint64, int>> m_shape;
    bool m_shapeDrinks = false;
};
