#pragma once
// The owner's editor of the buttons on the hotel's guest page: the view of
// ButtonsScreenState (app/state). One card per row with the row's buttons
// as tiles; a tile's sheet shows, hides, edits, translates, moves and
// deletes its button; a row's sheet changes the layout, adds and deletes;
// the app bar's menu adds a row or puts the platform's default set back.
#include "models/room_button.h"
#include "state/hotel/buttons_screen_state.h"
#include "ui/widgets/navigator.h"

#include <QCoroTask>

#include <exception>
#include <optional>

class AppState;
class QMenu;
class SectionPage;

class ButtonsScreen final : public ui::Page {
    Q_OBJECT
public:
    using Layout = ButtonsScreenState::Layout;

    explicit ButtonsScreen(AppState& app, QWidget* parent = nullptr);

    ButtonsScreenState* state() const { return m_state; }
    SectionPage* page() const { return m_page; }
    // The app bar's menu: "row" and "reset".
    QMenu* appMenu() const { return m_menu; }

    // A tile's sheet and what is chosen in it.
    QCoro::Task<> actions(qint64 buttonId);
    // A row's sheet and what is chosen in it.
    QCoro::Task<> rowActions(qint64 row);
    // The add sheet for a row; cols and full are given for a new row.
    QCoro::Task<> addTo(qint64 row, std::optional<qint64> cols = std::nullopt, std::optional<bool> full = std::nullopt);
    // The layout dialog; none when cancelled.
    QCoro::Task<std::optional<Layout>> askLayout(bool full = false, qint64 cols = 2);
    QCoro::Task<> addRow();
    QCoro::Task<> reset();
    // The dialog that moves a button into another or a new row.
    QCoro::Task<> moveToRow(qint64 buttonId);
    // The button editor (no button: a new own button in row group); a save
    // reloads the list.
    QCoro::Task<> edit(std::optional<models::RoomButton> button, qint64 group = 0, bool full = false, qint64 cols = 2);

private:
    void buildUi();
    void wire();
    void redraw();

    AppState& m_app;
    ButtonsScreenState* m_state;
    SectionPage* m_page = nullptr;
    QMenu* m_menu = nullptr;
};
