#pragma once
// The paid service editor: the view of ServiceEditState (app/state). A form
// of the service's name, description, price, photos, the date switch, the
// quantity limit with its number and rooms (shown while the limit is on)
// and the rooms that do not offer it. Closes with true after a save;
// leaving with edits asks first.
#include "models/hotel_service.h"
#include "ui/widgets/edit_page.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

class AppState;
class GrowingTextEdit;
class ImagesField;
class QLineEdit;
class RoomChipsField;
class ServiceEditState;
class TextField;
namespace ui {
class Switch;
}

class ServiceEditPage final : public EditPage {
    Q_OBJECT
public:
    // service: none for a new one; rooms and currency: the list's.
    ServiceEditPage(AppState& app, std::optional<models::HotelService> service, QStringList rooms, QString currency,
                    QWidget* parent = nullptr);

    ServiceEditState* state() const { return m_state; }
    QLineEdit* nameField() const;
    GrowingTextEdit* descriptionField() const { return ui_.description; }
    QLineEdit* priceField() const;
    QLineEdit* maxField() const;
    ImagesField* photosField() const { return ui_.photos; }
    ui::Switch* dateSwitch() const { return ui_.withDate; }
    ui::Switch* limitSwitch() const { return ui_.limit; }
    // The number and rooms of the limit, shown while it is on.
    QWidget* limitBox() const { return ui_.limitBox; }
    RoomChipsField* limitRooms() const { return ui_.limitRooms; }
    RoomChipsField* excludedRooms() const { return ui_.exclude; }

    QCoro::Task<> save();

private:
    void buildUi();
    void wire();
    void redraw();

    ServiceEditState* m_state;
    struct {
        TextField* name = nullptr;
        GrowingTextEdit* description = nullptr;
        TextField* price = nullptr;
        ImagesField* photos = nullptr;
        ui::Switch* withDate = nullptr;
        ui::Switch* limit = nullptr;
        QWidget* limitBox = nullptr;
        TextField* max = nullptr;
        RoomChipsField* limitRooms = nullptr;
        RoomChipsField* exclude = nullptr;
    } ui_;
};
