#pragma once
// The orders section: the view of OrdersScreenState (app/state), which holds
// what is listed and does the work. This file builds the widgets, redraws
// them from the state on its changed(), turns its failures into snack bars,
// tells it whether the section is on show, lays the tiles out in one to
// three columns, and opens an order when its tile is tapped.
#include "models/work.h"
#include "ui/screens/section_frame.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class AppState;
class OrderTile;
class OrdersScreenState;
namespace ui {
class LazyList;
class RefreshArea;
}

class OrdersScreen final : public QWidget {
    Q_OBJECT
public:
    explicit OrdersScreen(AppState& app, QWidget* parent = nullptr);

    OrdersScreenState* state() const { return m_state; }
    // The tile on show for an order, nullptr when it is not built.
    OrderTile* tileOf(const QString& id) const;
    // The list while orders are listed, else nullptr.
    ui::LazyList* list() const { return m_list; }
    ui::RefreshArea* refreshArea() const { return m_area; }
    ScreenHeader* header() const { return m_frame.header(); }
    int columns() const { return m_columns; }

    // Opens an order over the screen; once it is closed the list reloads
    // quietly, whether or not anything changed.
    QCoro::Task<> openOrder(QString id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void wire();
    void redraw();
    void renderHeader();
    void renderList();
    void bindRow(QWidget* row, int index);
    void rebindChangedRows();

    AppState& m_app;
    OrdersScreenState* m_state;
    SectionFrame m_frame;
    int m_columns = 1;

    QWidget* m_refresh = nullptr;
    ui::LazyList* m_list = nullptr;
    ui::RefreshArea* m_area = nullptr;
    int m_listedColumns = 0;
    // The orders and currency the built rows show (the state's as of the
    // last redraw).
    QList<models::OrderSummary> m_bound;
    QString m_boundCurrency;
};
