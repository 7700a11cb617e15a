#include "ui/widgets/asking_button.h"

#include "ui/widgets/tappable_row.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QRegularExpression>

namespace ui {
namespace {

// The accessible face of an asking button (or of one that selects through
// its clicks), and of a tappable row. The button is one control to
// assistive technology: what it holds (an avatar, a label, the thumb of a
// switch drawn inside a row) is its picture, told by its name and state.
// A row told to keep the controls it holds keeps those: its switch is a
// second control a screen reader must reach, not a part of its picture. A
// row that leads nowhere for now is a plain part, read as Qt reads any
// widget.
class AskingButtonFace final : public QAccessibleWidget {
public:
    explicit AskingButtonFace(QAbstractButton* button, Inside inside = Inside::Picture)
        : QAccessibleWidget(button), m_inside(inside)
    {
    }

    QAccessible::Role role() const override
    {
        if (isPlain())
            return QAccessibleWidget::role();
        return isSwitch() ? QAccessible::CheckBox : QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (!isOnShow(button()))
            s.offscreen = true;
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

    QString text(QAccessible::Text t) const override
    {
        // As Qt names its own buttons: the accessible name, else the text
        // without its mnemonic marks.
        if (t == QAccessible::Name && button()->accessibleName().isEmpty())
            return withoutMnemonics(button()->text());
        return QAccessibleWidget::text(t);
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

    QStringList actionNames() const override
    {
        QStringList names;
        if (acts(button()) && !isPlain())
            names << (isSwitch() ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        // Either word is the click: the platform's Toggle on a switch, its
        // Press (or Invoke) on an item.
        if (!isPlain() && clickOnAction(button(), name))
            return;
        QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    AskingButton::Face face() const
    {
        const auto* asking = qobject_cast<const AskingButton*>(button());
        return asking ? asking->face() : AskingButton::Face::Selects;
    }
    bool isSwitch() const { return face() == AskingButton::Face::Switch && button()->isCheckable(); }
    // On show, with an area: a button that is hidden (a row a list put
    // away, still in the tree), or has no area on screen, or is held by
    // something without one, is not shown, and acts on no door, as a
    // pointer cannot reach it either.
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

// What a button told to press through its clicks keeps inside, for a face
// made again later (a row that turns plain and back is given a new one).
constexpr const char* kInsideProperty = "_tavio_inside";

QAccessibleInterface* askingButtonFace(const QString&, QObject* object)
{
    if (qobject_cast<AskingButton*>(object) || qobject_cast<TappableRow*>(object)) {
        const auto inside = Inside(object->property(kInsideProperty).toInt());
        return new AskingButtonFace(static_cast<QAbstractButton*>(object), inside);
    }
    return nullptr;
}

} // namespace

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

bool isOnShow(const QWidget* control)
{
    if (!control->isVisible())
        return false;
    for (const QWidget* w = control; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->width() <= 0 || w->height() <= 0)
            return false;
    return true;
}

bool acts(const QWidget* control) { return control->isEnabled() && isOnShow(control); }

bool clickOnAction(QAbstractButton* button, const QString& action)
{
    if (action != QAccessibleActionInterface::pressAction() && action != QAccessibleActionInterface::toggleAction())
        return false;
    if (acts(button))
        button->click();
    return true;
}

QString withoutMnemonics(const QString& text)
{
    static const QRegularExpression mark(QStringLiteral("&(?!&)"));
    return QString(text).remove(mark);
}

void putFace(QAccessibleInterface* face)
{
    // Qt asks the factory installed last first, but only for an object that
    // has no face yet: it keeps the face it made for each. An object of a
    // class the kit's factory does not answer for may have been asked for
    // its face already; so the face goes straight into the cache of faces,
    // in place of any made before.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(face->object()))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    QAccessible::registerAccessibleInterface(face);
}

void pressesThroughClicks(QAbstractButton* button, Inside inside)
{
    button->setProperty(kInsideProperty, int(inside));
    putFace(new AskingButtonFace(button, inside));
}

void selectsThroughClicks(QAbstractButton* button)
{
    pressesThroughClicks(button);
    announceSelection(button);
}

void installButtonFaces()
{
    // Installed with the first button of the kit's own, in the program and
    // in every test alike; later calls find it there.
    QAccessible::installFactory(&askingButtonFace);
}

AskingButton::AskingButton(Face face, QWidget* parent) : QAbstractButton(parent), m_face(face)
{
    // Before any event of this button could ask for its face.
    installButtonFaces();
    if (m_face == Face::Selects)
        announceSelection(this);
}

void AskingButton::keyPressEvent(QKeyEvent* event)
{
    if (m_face == Face::Selects && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace ui
