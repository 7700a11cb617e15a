#pragma once
// A choice of rooms: the chosen ones as chips in the field, all of them in a
// dialog to pick from. The field is a button that opens the dialog, named by
// its label, the chosen rooms its description.
#include "ui/widgets/form_field.h"

#include <QStringList>

#include <functional>

class FlowLayout;
namespace ui {
class TappableRow;
}

class RoomChipsField final : public FormField {
    Q_OBJECT
public:
    RoomChipsField(const QString& label, const QString& hint, QStringList allRooms, QStringList selected,
                   std::function<void(QStringList)> onChanged, QWidget* parent = nullptr);

    void setSelected(QStringList selected);
    QStringList selected() const { return m_selected; }
    // The dialog's answer: the rooms of all in the working selection in the
    // order of all, then the previous choices that are not rooms any more.
    static QStringList result(const QStringList& all, const QStringList& working, const QStringList& previous);
    // select_all: clears when everything is chosen, else chooses everything.
    static QStringList toggleAll(const QStringList& all, const QStringList& working);
    void openDialog();

private:
    void refreshChips();
    QStringList m_all;
    QStringList m_selected;
    std::function<void(QStringList)> m_onChanged;
    ui::TappableRow* m_box;
    FlowLayout* m_chips;
};
