#include "ui/widgets/asking_button.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRegularExpression>

namespace ui {
namespace {

// The accessible face of an asking button. The button is one control to
// assistive technology: what it holds (an avatar, a label, the thumb of a
// switch drawn inside a row) is its picture, told by its name and state.
class AskingButtonFace final : public QAccessibleWidget {
public:
    explicit AskingButtonFace(AskingButton* button) : QAccessibleWidget(button) {}

    QAccessible::Role role() const override { return isSwitch() ? QAccessible::CheckBox : QAccessible::Button; }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const AskingButton* b = button();
        s.pressed = b->isDown();
        if (!b->isCheckable())
            return s;
        if (b->face() == AskingButton::Face::Switch) {
            s.checkable = true;
            s.checked = b->isChecked();
        } else {
            s.selectable = true;
            s.selected = b->isChecked();
        }
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        // As Qt names its own buttons: the accessible name, else the text
        // without its mnemonic marks.
        if (t == QAccessible::Name && button()->accessibleName().isEmpty()) {
            static const QRegularExpression mark(QStringLiteral("&(?!&)"));
            return QString(button()->text()).remove(mark);
        }
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QStringList actionNames() const override
    {
        QStringList names;
        if (button()->isEnabled())
            names << (isSwitch() ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        // Either word is the click: the platform's Toggle on a switch, its
        // Press (or Invoke) on an item.
        if (name == toggleAction() || name == pressAction()) {
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    AskingButton* button() const { return static_cast<AskingButton*>(widget()); }
    bool isSwitch() const { return button()->face() == AskingButton::Face::Switch && button()->isCheckable(); }
};

QAccessibleInterface* askingButtonFace(const QString&, QObject* object)
{
    if (auto* button = qobject_cast<AskingButton*>(object))
        return new AskingButtonFace(button);
    return nullptr;
}

} // namespace

AskingButton::AskingButton(Face face, QWidget* parent) : QAbstractButton(parent), m_face(face)
{
    // Installed with the first asking button, in the program and in every
    // test alike; later calls find it there. Before any event of this button
    // could ask for its face.
    QAccessible::installFactory(&askingButtonFace);
    if (m_face == Face::Selects) {
        // The selected state follows the checked one: tell assistive
        // technology as Qt tells it of a checked state.
        connect(this, &QAbstractButton::toggled, this, [this] {
            QAccessible::State changed;
            changed.selected = true;
            QAccessibleStateChangeEvent event(this, changed);
            QAccessible::updateAccessibility(&event);
        });
    }
}

} // namespace ui
