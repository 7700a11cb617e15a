#include "ui/widgets/popup_button.h"

#include "ui/widgets/asking_button.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

namespace ui {
namespace {

// A pop-up as a part of the control that opens it.
class PopupFace : public QAccessibleWidget {
public:
    PopupFace(QWidget* popup, QWidget* opener, QAccessible::Role role)
        : QAccessibleWidget(popup, role), m_opener(opener)
    {
    }

    QWidget* opener() const { return m_opener; }

    QAccessibleInterface* parent() const override
    {
        if (m_opener)
            return QAccessible::queryAccessibleInterface(m_opener);
        return QAccessibleWidget::parent();
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !text.isEmpty())
            return text;
        if (const auto* menu = qobject_cast<const QMenu*>(widget()))
            text = withoutMnemonics(menu->title());
        if (text.isEmpty() && m_opener)
            if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(m_opener))
                text = face->text(QAccessible::Name);
        return text;
    }

private:
    QPointer<QWidget> m_opener;
};

// An item of a menu that has the kit's face.
class MenuItemFace final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemFace(QMenu* menu, QAction* action) : m_menu(menu), m_action(action) {}

    QMenu* menu() const { return m_menu; }

    bool isValid() const override { return m_menu && m_action; }
    QObject* object() const override { return m_action; }
    QWindow* window() const override { return m_menu ? m_menu->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_menu); }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return withoutMnemonics(m_action->text());
        if (t == QAccessible::Accelerator)
            return m_action->shortcut().toString(QKeySequence::NativeText);
        return {};
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        return m_menu->actionGeometry(m_action).translated(m_menu->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override
    {
        return m_action && m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.invisible = !m_menu->isVisible() || !m_action->isVisible();
        s.focused = m_menu->activeAction() == m_action;
        s.disabled = m_action->isSeparator() || !m_action->isEnabled();
        s.checkable = m_action->isCheckable();
        s.checked = m_action->isChecked();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!isValid() || m_action->isSeparator() || !m_action->isEnabled())
            return {};
        return {pressAction()};
    }

    void doAction(const QString& name) override
    {
        if (name != pressAction() || !isValid())
            return;
        const QPointer<QAction> action = m_action;
        const QPointer<QMenu> menu = m_menu;
        if (action->isSeparator() || !action->isEnabled() || !action->isVisible())
            return;
        // As a click: the menu closes, then the item triggers. Nothing of
        // this face is read after that: what the item does may delete it,
        // and its face with it.
        if (menu->isVisible())
            menu->close();
        if (action)
            action->trigger();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
};

// The face of an item of this menu, made the first time it is asked for.
QAccessibleInterface* itemFace(QMenu* menu, QAction* action)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(action);
    if (const auto* item = dynamic_cast<MenuItemFace*>(face); item && item->menu() == menu)
        return face;
    auto* made = new MenuItemFace(menu, action);
    putFace(made);
    return made;
}

// A menu: its items are its parts.
class MenuFace final : public PopupFace {
public:
    MenuFace(QMenu* menu, QWidget* opener) : PopupFace(menu, opener, QAccessible::PopupMenu) {}

    int childCount() const override { return int(menu()->actions().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QAction*> actions = menu()->actions();
        return index >= 0 && index < actions.size() ? itemFace(menu(), actions.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        auto* action = child ? qobject_cast<QAction*>(child->object()) : nullptr;
        return action ? int(menu()->actions().indexOf(action)) : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAction* action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return action && !action->isSeparator() ? itemFace(menu(), action) : nullptr;
    }

private:
    QMenu* menu() const { return static_cast<QMenu*>(widget()); }
};

// Tells assistive technology that a menu's items show and hide with it,
// and, as it shows, which of them is checked. A screen reader keeps what it
// read of an item, and the items are there to read while the menu is
// closed; Qt tells it only of the menu itself.
class ItemsFollowMenu final : public QObject {
public:
    explicit ItemsFollowMenu(QMenu* menu) : QObject(menu)
    {
        setObjectName(QStringLiteral("itemsFollowMenu"));
        menu->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Hide)
            return false;
        // A menu deleted while open hides when its menu part is gone
        // already: a plain widget by then, left alone.
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || !QAccessible::isActive())
            return false;
        const QList<QAction*> actions = menu->actions();
        for (QAction* action : actions) {
            QAccessibleInterface* item = itemFace(menu, action);
            QAccessibleEvent shown(item, type == QEvent::Show ? QAccessible::ObjectShow : QAccessible::ObjectHide);
            QAccessible::updateAccessibility(&shown);
            if (type == QEvent::Show && action->isCheckable()) {
                QAccessible::State checked;
                checked.checked = true;
                QAccessibleStateChangeEvent told(item, checked);
                QAccessible::updateAccessibility(&told);
            }
        }
        return false;
    }
};

// Shows a tool button's own menu where the button would, below it (above
// when the screen has no room below), from its leading edge; without the
// event loop of the menu's own that the button runs.
void showBelow(QWidget* opener, QMenu* menu)
{
    if (menu->isVisible())
        return;
    menu->ensurePolished();
    const QSize size = menu->sizeHint();
    const QRect at(opener->mapToGlobal(QPoint(0, 0)), opener->size());
    const bool rtl = opener->layoutDirection() == Qt::RightToLeft;
    QPoint pos(rtl ? at.right() + 1 - size.width() : at.left(), at.bottom() + 1);
    if (const QScreen* screen = opener->screen()) {
        const QRect area = screen->availableGeometry();
        if (pos.y() + size.height() > area.bottom() + 1)
            pos.setY(at.top() - size.height());
        pos.setX(std::clamp(pos.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    }
    menu->popup(pos);
}

// A button that opens a pop-up, which it holds as its part.
class PopupButtonFace final : public QAccessibleWidget {
public:
    PopupButtonFace(QAbstractButton* button, QWidget* popup)
        : QAccessibleWidget(button, QAccessible::ButtonMenu), m_popup(popup)
    {
    }

    void setPopup(QWidget* popup) { m_popup = popup; }

    QString text(QAccessible::Text t) const override
    {
        // An icon alone is named by its tooltip.
        if (t == QAccessible::Name && button()->accessibleName().isEmpty()) {
            const QString text = withoutMnemonics(button()->text());
            return text.isEmpty() ? button()->toolTip() : text;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.pressed = button()->isDown();
        s.offscreen = s.offscreen || !isOnShow(button());
        return s;
    }

    int childCount() const override { return m_popup ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && m_popup ? QAccessible::queryAccessibleInterface(m_popup) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && m_popup && child->object() == m_popup ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (acts(button()))
            names << pressAction() << showMenuAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        if (name != pressAction() && name != showMenuAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        QAbstractButton* b = button();
        if (!acts(b))
            return;
        // A tool button opens its own menu on the press of a pointer or a
        // key, in a loop of the menu's own; its click opens nothing.
        auto* tool = qobject_cast<QToolButton*>(b);
        if (tool && tool->menu() && (name == showMenuAction() || tool->popupMode() == QToolButton::InstantPopup))
            showBelow(tool, tool->menu());
        else
            b->click();
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

    QPointer<QWidget> m_popup;
};

} // namespace

void opensPopup(QWidget* opener, QWidget* popup)
{
    auto* button = qobject_cast<QAbstractButton*>(opener);
    if (button) {
        if (auto* face = dynamic_cast<PopupButtonFace*>(QAccessible::queryAccessibleInterface(button)))
            face->setPopup(popup);
        else
            putFace(new PopupButtonFace(button, popup));
    }
    if (!popup)
        return;
    const auto* face = dynamic_cast<PopupFace*>(QAccessible::queryAccessibleInterface(popup));
    if (face && face->opener() == opener)
        return;
    if (auto* menu = qobject_cast<QMenu*>(popup)) {
        putFace(new MenuFace(menu, opener));
        if (!menu->findChild<QObject*>(QStringLiteral("itemsFollowMenu"), Qt::FindDirectChildrenOnly))
            new ItemsFollowMenu(menu);
    } else
        putFace(new PopupFace(popup, opener, QAccessible::Window));
    if (button) {
        // A part the button did not hold before.
        QAccessibleEvent made(popup, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&made);
    }
}

} // namespace ui
