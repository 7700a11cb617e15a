#pragma once
// The dish and drink editor: the view of MenuItemEditState (app/state). A
// form of the item's name, description, price, photos and option groups,
// and for a dish its category (a new one can be added beside it), volume and
// unit, the for-bar flag and the rooms where it is not offered. Closes with
// true after a save; leaving with edits asks first.
#include "models/menu_editor.h"
#include "ui/widgets/navigator.h"

#include <QCoroTask>

#include <optional>

class AppState;
class ChoiceField;
class DiscardGuard;
class GrowingTextEdit;
class ImagesField;
class LinearProgress;
class MenuItemEditState;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class RoomChipsField;
class TextView;
namespace ui {
class Switch;
}

class MenuItemEditPage final : public ui::Page {
    Q_OBJECT
public:
    MenuItemEditPage(AppState& app, std::optional<models::EditorItem> item, bool drinks, models::MenuEditorData data,
                     QWidget* parent = nullptr);

    MenuItemEditState* state() const { return m_state; }
    DiscardGuard* guard() const { return m_guard; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* priceField() const { return m_price; }
    QLineEdit* volumeField() const { return m_volume; }
    QPushButton* saveButton() const { return m_save; }
    QWidget* optionsBox() const { return m_options; }

    QCoro::Task<> save();
    QCoro::Task<> newCategory();

private:
    void buildUi();
    void redraw();
    void rebuildOptions();
    void structureChanged();

    AppState& m_app;
    MenuItemEditState* m_state;
    DiscardGuard* m_guard = nullptr;
    QPushButton* m_save = nullptr;
    QLineEdit* m_name = nullptr;
    GrowingTextEdit* m_description = nullptr;
    QLineEdit* m_price = nullptr;
    QLineEdit* m_volume = nullptr;
    ChoiceField* m_category = nullptr;
    QWidget* m_categoryNeeded = nullptr;
    ChoiceField* m_unit = nullptr;
    ImagesField* m_photos = nullptr;
    ui::Switch* m_forBar = nullptr;
    RoomChipsField* m_rooms = nullptr;
    QWidget* m_options = nullptr;
    QVBoxLayout* m_optionsColumn = nullptr;
    LinearProgress* m_progress = nullptr;
};
