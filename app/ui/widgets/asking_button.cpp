#include "ui/widgets/asking_button.h"

#include "ui/widgets/faces.h"
#include "ui/widgets/kit_faces.h"
#include "ui/widgets/tappable_row.h"

#include <QAccessible>
#include <QKeyEvent>

namespace ui {
namespace {

// What a button told to press through its clicks keeps inside, for the
// factory of faces.
constexpr const char* kInsideProperty = "_tavio_inside";

// The accessible face of an asking button (or of one that selects or
// presses through its clicks), and of a tappable row. The button is one
// control to assistive technology: what it holds (an avatar, a label, the
// thumb of a switch drawn inside a row) is its picture, told by its name and
// state. A row told to keep the controls it holds keeps those: its switch is
// a second control a screen reader must reach, not a part of its picture. A
// row that leads nowhere for now is a plain part, read as Qt reads any
// widget.
class AskingButtonFace final : public ControlFace {
public:
    AskingButtonFace(QAbstractButton* button, Inside inside) : ControlFace(button), m_inside(inside) {}

    QAccessible::Role role() const override
    {
        if (isPlain())
            return QAccessibleWidget::role();
        return isSwitch() ? QAccessible::CheckBox : QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = ControlFace::state();
        if (isPlain())
            return s;
        const QAbstractButton* b = button();
        s.pressed = b->isDown();
        if (!b->isCheckable())
            return s;
        if (face() == AskingButton::Face::Switch) {
            s.checkable = true;
            s.checked = b->isChecked();
        } else {
            s.selectable = true;
            s.selected = b->isChecked();
        }
        return s;
    }

    int childCount() const override { return isPlain() ? QAccessibleWidget::childCount() : int(parts().size()); }
    QAccessibleInterface* child(int index) const override
    {
        return isPlain() ? QAccessibleWidget::child(index) : parts().value(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return isPlain() ? QAccessibleWidget::indexOfChild(child)
                         : int(parts().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

    // Either word is the click, whichever the platform sends: Toggle on a
    // switch, Press (or Invoke) on an item.
    void doAction(const QString& name) override
    {
        if (!isPlain() && (name == pressAction() || name == toggleAction()))
            pressButton(button());
        else
            ControlFace::doAction(name);
    }

protected:
    QStringList ownActions() const override
    {
        if (isPlain())
            return {};
        return {isSwitch() ? toggleAction() : pressAction()};
    }
    void act(const QString&) override { pressButton(button()); }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    AskingButton::Face face() const
    {
        const auto* asking = qobject_cast<const AskingButton*>(button());
        return asking ? asking->face() : AskingButton::Face::Selects;
    }
    bool isSwitch() const { return face() == AskingButton::Face::Switch && button()->isCheckable(); }
    bool isPlain() const
    {
        const auto* row = qobject_cast<const TappableRow*>(button());
        return row && !row->isTappable();
    }
    // What a screen reader finds inside: the controls among the button's
    // own children (those the Tab key reaches) when it keeps them, else
    // nothing.
    QList<QAccessibleInterface*> parts() const
    {
        QList<QAccessibleInterface*> kept;
        if (m_inside != Inside::Controls)
            return kept;
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* part = QAccessibleWidget::child(i);
            const auto* w = part ? qobject_cast<const QWidget*>(part->object()) : nullptr;
            if (w && (w->focusPolicy() & Qt::TabFocus))
                kept << part;
        }
        return kept;
    }

    const Inside m_inside;
};

} // namespace

QAccessibleInterface* askingFace(QWidget* widget)
{
    // A button being destroyed is a plain widget by the time its last
    // events ask for its face.
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!button)
        return nullptr;
    const QVariant inside = button->property(kInsideProperty);
    if (inside.isValid() || qobject_cast<AskingButton*>(button) || qobject_cast<TappableRow*>(button))
        return new AskingButtonFace(button, Inside(inside.toInt()));
    return nullptr;
}

void announceSelection(QAbstractButton* button)
{
    QObject::connect(button, &QAbstractButton::toggled, button, [button] {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
        // Qt's bridge to AT-SPI drops a change of the selected state, but
        // passes this event on as one.
        QAccessibleEvent selection(button, QAccessible::Selection);
        QAccessible::updateAccessibility(&selection);
    });
}

void pressesThroughClicks(QAbstractButton* button, Inside inside)
{
    button->setProperty(kInsideProperty, int(inside));
    faceAgain(button);
}

void selectsThroughClicks(QAbstractButton* button)
{
    pressesThroughClicks(button);
    announceSelection(button);
}

AskingButton::AskingButton(Face face, QWidget* parent) : QAbstractButton(parent), m_face(face)
{
    if (m_face == Face::Selects)
        announceSelection(this);
}

} // namespace ui
