#include "ui/widgets/control_faces.h"

#include "l10n/l10n.h"
#include "ui/widgets/asking_button.h"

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

// A drop-down: one control named by its label, its choice its value, its
// list (and the line of an editable one) inside it as Qt has them. Its
// action opens or closes the list, as Qt's own does.
class DropDownFace final : public QAccessibleWidget {
public:
    explicit DropDownFace(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText();
        if (t == QAccessible::Accelerator)
            return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        // The accessible name, else the label whose buddy it is.
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo()->view()->isVisible();
        s.offscreen = s.offscreen || !isOnShow(combo());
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

    QStringList actionNames() const override
    {
        if (!acts(combo()))
            return {};
        return {QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction()};
    }
    QString localizedActionDescription(const QString& name) const override
    {
        if (name == QAccessibleActionInterface::showMenuAction() || name == QAccessibleActionInterface::pressAction())
            return QComboBox::tr("Open the combo box selection popup");
        return {};
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override
    {
        if (name != QAccessibleActionInterface::showMenuAction() && name != QAccessibleActionInterface::pressAction())
            return;
        if (!acts(combo()))
            return;
        if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

// The name Qt gives the action of a text field's clear button, which has no
// text of its own.
constexpr char kClearAction[] = "_q_qlineeditclearaction";

// A button inside a text field: named by its action, pressed there and
// then; or, when its action has no text, a picture that only decorates.
class FieldButtonFace final : public QAccessibleWidget {
public:
    explicit FieldButtonFace(QToolButton* button) : QAccessibleWidget(button) {}

    QAccessible::Role role() const override { return isControl() ? QAccessible::Button : QAccessible::Graphic; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(t);
        return actionText();
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = isControl() && button()->isDown();
        s.offscreen = s.offscreen || !isOnShow(button());
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (isControl() && acts(button()))
            names << QAccessibleActionInterface::pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == QAccessibleActionInterface::pressAction()) {
            if (isControl() && acts(button()))
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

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
class ProgressFace final : public QAccessibleWidget {
public:
    explicit ProgressFace(QProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.busy = widget()->isVisible();
        return s;
    }
};

// A push or tool button, a check box or a radio of Qt's own: read as Qt
// reads it, acting only while it acts. Qt's face takes a Press or Toggle on
// a button that is hidden (the update banner's "Later" while it installs),
// clicks a push button 100 ms after the Press, and answers Toggle with
// toggle(), past clicked. Here either action is the click, there and then,
// as a pointer's is. A button that opens a menu keeps Qt's face, or the
// kit's (popup_button.h).
class QtButtonFace final : public QAccessibleWidget {
public:
    explicit QtButtonFace(QAbstractButton* button) : QAccessibleWidget(button) {}

    QAccessible::Role role() const override
    {
        if (button()->isCheckable() && !qobject_cast<QToolButton*>(button()))
            return button()->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
        if (button()->isCheckable())
            return QAccessible::CheckBox;
        return QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const QAbstractButton* b = button();
        s.checkable = b->isCheckable();
        s.checked = b->isChecked();
        if (const auto* box = qobject_cast<const QCheckBox*>(b))
            s.checkStateMixed = box->checkState() == Qt::PartiallyChecked;
        s.pressed = b->isDown();
        if (const auto* push = qobject_cast<const QPushButton*>(b))
            s.defaultButton = push->isDefault();
        if (const auto* tool = qobject_cast<const QToolButton*>(b))
            s.hotTracked = tool->autoRaise();
        s.offscreen = s.offscreen || !isOnShow(b);
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && button()->accessibleName().isEmpty() && !button()->text().isEmpty())
            return withoutMnemonics(button()->text());
        if (t == QAccessible::Accelerator) {
            const auto* push = qobject_cast<const QPushButton*>(button());
            if (push && push->isDefault())
                return QKeySequence(Qt::Key_Enter).toString(QKeySequence::NativeText);
            return QKeySequence::mnemonic(button()->text()).toString(QKeySequence::NativeText);
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (acts(button()))
            names << (role() == QAccessible::Button ? pressAction() : toggleAction());
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        if (!clickOnAction(button(), name))
            QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

bool opensMenu(QObject* object)
{
    if (const auto* push = qobject_cast<QPushButton*>(object))
        return push->menu();
    if (const auto* tool = qobject_cast<QToolButton*>(object))
        return tool->menu();
    return false;
}

QAccessibleInterface* controlFace(const QString& className, QObject* object)
{
    if (className == QLatin1String("QComboBox"))
        return new DropDownFace(static_cast<QComboBox*>(object));
    if (className == QLatin1String("QLineEditIconButton"))
        return new FieldButtonFace(static_cast<QToolButton*>(object));
    if (className == QLatin1String("QProgressBar"))
        return new ProgressFace(static_cast<QProgressBar*>(object));
    static const QStringList buttons{QStringLiteral("QPushButton"), QStringLiteral("QToolButton"),
                                     QStringLiteral("QCheckBox"), QStringLiteral("QRadioButton")};
    if (buttons.contains(className) && !opensMenu(object))
        return new QtButtonFace(static_cast<QAbstractButton*>(object));
    return nullptr;
}

} // namespace

void installControlFaces() { QAccessible::installFactory(&controlFace); }

QString nameOfWhich(const QString& what, const QString& which)
{
    return which.isEmpty() ? what : what + QStringLiteral(", ") + which;
}

void nameWhich(QWidget* control, const QString& what, const QString& which)
{
    control->setAccessibleName(nameOfWhich(what, which));
}

} // namespace ui
