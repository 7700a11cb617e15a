#pragma once
// The button editor: the view of ButtonEditState (app/state). An own button
// of the guest page or any listed one: its label, its action, the form the
// guest fills in, an icon, a height and a picture. The page closes with
// true after a save; leaving it with unsaved edits asks first.
#include "models/room_button.h"
#include "ui/widgets/edit_page.h"

#include <QCoroTask>
#include <QList>

#include <optional>

class AppState;
class ButtonEditState;
class ChoiceField;
class ImagesField;
class QAbstractButton;
class TextField;

class ButtonEditPage final : public EditPage {
    Q_OBJECT
public:
    // No button: a new own button for row group with the row's layout.
    ButtonEditPage(AppState& app, std::optional<models::RoomButton> button, qint64 group, qint64 cols, bool full,
                   QWidget* parent = nullptr);

    ButtonEditState* state() const { return m_state; }
    TextField* labelField() const { return ui_.label; }
    // The read-only action box of the menu button, else the choice.
    TextField* fixedTypeField() const { return ui_.fixedType; }
    ChoiceField* typeField() const { return ui_.type; }
    ChoiceField* actionField() const { return ui_.action; }
    TextField* receiptTypeField() const { return ui_.rType; }
    TextField* receiptTextField() const { return ui_.rText; }
    ChoiceField* dateTimeField() const { return ui_.dt; }
    TextField* submitField() const { return ui_.submit; }
    TextField* heightField() const { return ui_.height; }
    ImagesField* photoField() const { return ui_.photo; }
    // The icon chips in the chooser's order (an "other" chip last, when shown).
    const QList<QAbstractButton*>& iconChips() const { return ui_.icons; }

    QCoro::Task<> save();

private:
    void buildUi();
    void wire();
    void redraw();

    ButtonEditState* m_state;
    struct {
        TextField* label = nullptr;
        TextField* fixedType = nullptr;
        ChoiceField* type = nullptr;
        ChoiceField* action = nullptr;
        TextField* rType = nullptr;
        TextField* rText = nullptr;
        ChoiceField* dt = nullptr;
        TextField* submit = nullptr;
        QList<QAbstractButton*> icons;
        TextField* height = nullptr;
        ImagesField* photo = nullptr;
    } ui_;
};
