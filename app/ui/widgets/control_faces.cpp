#include "ui/widgets/control_faces.h"

#include "l10n/l10n.h"
#include "ui/widgets/faces.h"
#include "ui/widgets/kit_faces.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QWidget>

namespace ui {
namespace {

// A drop-down: one control named by its label, its choice its value and
// its text, read while it is closed; its list (and the line of an editable
// one) inside it as Qt has them. Its action opens or closes the list, as
// Qt's own does.
class DropDownFace final : public ControlFace, public QAccessibleTextInterface {
public:
    explicit DropDownFace(QComboBox* combo) : ControlFace(combo, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return ControlFace::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return choice();
        if (t == QAccessible::Accelerator)
            return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        // The accessible name, else the label whose buddy it is.
        if (t == QAccessible::Name)
            return QAccessibleWidget::text(t);
        return ControlFace::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = ControlFace::state();
        s.expandable = true;
        s.expanded = combo()->view()->isVisible();
        s.editable = combo()->isEditable();
        s.readOnly = !combo()->isEditable();
        return s;
    }

    int childCount() const override { return combo()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        if (combo()->isEditable() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (combo()->isEditable() && combo()->lineEdit()->rect().contains(x, y))
            return child(1);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        // An editable drop-down is its line's focus proxy: the line never
        // has the focus itself, but it is what is typed in.
        return combo()->isEditable() ? child(1) : nullptr;
    }

    QString localizedActionDescription(const QString& name) const override
    {
        if (name == QAccessibleActionInterface::showMenuAction() || name == QAccessibleActionInterface::pressAction())
            return QComboBox::tr("Open the combo box selection popup");
        return ControlFace::localizedActionDescription(name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // The choice as a text to read, not to write: what a screen reader
    // reads of a closed drop-down.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return choice().mid(start, end - start); }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        // Qt's reading of a word or sentence looks past the end forever:
        // at the end, the one the last character is in.
        const int count = characterCount();
        if ((type == QAccessible::WordBoundary || type == QAccessible::SentenceBoundary) && count > 0 &&
            (offset >= count || offset < 0))
            offset = count - 1;
        return QAccessibleTextInterface::textAtOffset(offset, type, start, end);
    }
    int characterCount() const override { return int(choice().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

protected:
    QStringList ownActions() const override
    {
        return {QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction()};
    }
    void act(const QString&) override
    {
        if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
    QString choice() const { return combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText(); }
};

// The name Qt gives the action of a text field's clear button, which has no
// text of its own.
constexpr char kClearAction[] = "_q_qlineeditclearaction";

// A button inside a text field: named by its action, pressed there and
// then; or, when its action has no text, a picture that only decorates.
class FieldButtonFace final : public ControlFace {
public:
    explicit FieldButtonFace(QToolButton* button) : ControlFace(button) {}

    QAccessible::Role role() const override { return isControl() ? QAccessible::Button : QAccessible::Graphic; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return ControlFace::text(t);
        return actionText();
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = ControlFace::state();
        s.pressed = isControl() && button()->isDown();
        return s;
    }

protected:
    QStringList ownActions() const override
    {
        if (!isControl())
            return {};
        return {QAccessibleActionInterface::pressAction()};
    }
    void act(const QString&) override { pressButton(button()); }

private:
    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }
    QString actionText() const
    {
        const QAction* action = button()->defaultAction();
        if (!action)
            return {};
        QString text = action->text();
        if (text.isEmpty() && action->objectName() == QLatin1String(kClearAction))
            text = L10n::of(widget()).t(QStringLiteral("clear"));
        return text;
    }
    bool isControl() const { return !widget()->accessibleName().isEmpty() || !actionText().isEmpty(); }
};

// A bar that says something runs (the program's bars show no amount): busy
// while it shows, named by what runs, with nothing to set.
class ProgressFace final : public ControlFace {
public:
    explicit ProgressFace(QProgressBar* bar) : ControlFace(bar, QAccessible::ProgressBar) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = ControlFace::state();
        s.readOnly = true;
        s.busy = widget()->isVisible();
        return s;
    }
};

} // namespace

QAccessibleInterface* controlFace(QWidget* widget)
{
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return new DropDownFace(combo);
    if (widget->inherits("QLineEditIconButton"))
        return new FieldButtonFace(static_cast<QToolButton*>(widget));
    if (auto* bar = qobject_cast<QProgressBar*>(widget))
        return new ProgressFace(bar);
    return nullptr;
}

QString nameOfWhich(const QString& what, const QString& which)
{
    return which.isEmpty() ? what : what + QStringLiteral(", ") + which;
}

void nameWhich(QWidget* control, const QString& what, const QString& which)
{
    control->setAccessibleName(nameOfWhich(what, which));
}

} // namespace ui
