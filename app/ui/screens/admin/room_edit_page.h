#pragma once
// The room editor: the view of RoomEditState (app/state). In add mode the
// number field takes a list of numbers and ranges and counts the rooms it
// names as the user types; in edit mode it changes one room. The page closes
// with true after a save; leaving it with unsaved edits asks first.
#include "models/managed_room.h"
#include "ui/widgets/edit_page.h"

#include <QCoroTask>
#include <QHash>
#include <QList>

#include <optional>

class QAbstractButton;
class AppState;
class QPushButton;
class QVBoxLayout;
class RoomEditState;
class TextField;
class TimeField;

class RoomEditPage final : public EditPage {
    Q_OBJECT
public:
    // No room: add mode.
    RoomEditPage(AppState& app, std::optional<models::ManagedRoom> room, QWidget* parent = nullptr);

    RoomEditState* state() const { return m_state; }
    TextField* numberField() const { return ui_.number; }
    TextField* labelField() const { return ui_.label; }
    TextField* buildingField() const { return ui_.building; }
    TimeField* checkinField() const { return ui_.checkin; }
    TimeField* checkoutField() const { return ui_.checkout; }
    // meal: 0 breakfast, 1 lunch, 2 dinner; end: the end time.
    TimeField* mealField(int meal, bool end) const { return ui_.meals[meal * 2 + (end ? 1 : 0)]; }
    QPushButton* wifiAddButton() const { return ui_.wifiAdd; }

    // The fields of one Wi-Fi row, in order.
    struct WifiRowView {
        QWidget* row = nullptr;
        TextField* name = nullptr;
        TextField* pass = nullptr;
        QAbstractButton* remove = nullptr;
    };
    QList<WifiRowView> wifiRows() const;

    // What the save button does.
    QCoro::Task<> save();

private:
    void buildUi();
    void wire();
    void redraw();
    void syncWifiRows();
    WifiRowView makeWifiRow(int key, const QString& name, const QString& pass);

    RoomEditState* m_state;
    struct {
        TextField* number = nullptr;
        TextField* label = nullptr;
        TextField* building = nullptr;
        TimeField* checkin = nullptr;
        TimeField* checkout = nullptr;
        TimeField* meals[6] = {};
        QVBoxLayout* wifiColumn = nullptr;
        QPushButton* wifiAdd = nullptr;
    } ui_;
    QHash<int, WifiRowView> m_wifiViews; // by the row's key
};
