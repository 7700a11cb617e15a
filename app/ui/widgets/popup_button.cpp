#include "ui/widgets/popup_button.h"

#include "ui/widgets/faces.h"
#include "ui/widgets/kit_faces.h"
#include "ui/widgets/modal.h"

#include <QAbstractButton>
#include <QApplication>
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

// Who opens a pop-up, and which pop-up a button opens: a link kept as a
// child of the one that is told, so that it goes with it and never points
// at what is gone.
class PopupLink final : public QObject {
public:
    // A literal: looked up for each face Qt makes, a name built each time
    // would cost an allocation.
    static QString name() { return QStringLiteral("_tavio_popup_link"); }

    static PopupLink* of(const QObject* object)
    {
        return object ? object->findChild<PopupLink*>(name(), Qt::FindDirectChildrenOnly) : nullptr;
    }
    static PopupLink* on(QObject* object)
    {
        PopupLink* link = of(object);
        if (!link) {
            link = new PopupLink(object);
            link->setObjectName(name());
        }
        return link;
    }
    static QWidget* other(const QObject* object)
    {
        const PopupLink* link = of(object);
        return link ? link->m_other.data() : nullptr;
    }

    QPointer<QWidget> m_other;

private:
    using QObject::QObject;
};

QWidget* openerOf(const QWidget* popup) { return PopupLink::other(popup); }

// Whether what a pop-up holds acts: the pop-up is open, and what opened
// it is not covered by a dialog opened since.
bool popupActs(const QWidget* popup)
{
    if (!popup || !popup->isVisible())
        return false;
    const QWidget* opener = openerOf(popup);
    return !opener || !ModalFrame::covers(opener);
}

// A pop-up as a part of the control that opens it.
class PopupFace : public QAccessibleWidget {
public:
    PopupFace(QWidget* popup, QAccessible::Role role) : QAccessibleWidget(popup, role) {}

    QAccessibleInterface* parent() const override
    {
        if (QWidget* opener = openerOf(widget()))
            return QAccessible::queryAccessibleInterface(opener);
        return QAccessibleWidget::parent();
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !text.isEmpty())
            return text;
        if (const auto* menu = qobject_cast<const QMenu*>(widget()))
            text = withoutMnemonics(menu->title());
        if (text.isEmpty())
            if (QWidget* opener = openerOf(widget()))
                if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(opener))
                    text = face->text(QAccessible::Name);
        return text;
    }
};

// An item of a menu: named, checked where the menu checks it, focused and
// selected while the keys or the pointer highlight it. Its Press picks it
// as a click does, and only while its menu is open.
class MenuItemFace final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemFace(QMenu* menu, QAction* action) : m_menu(menu), m_action(action) {}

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
        s.offscreen = s.invisible;
        s.disabled = !acts();
        s.checkable = m_action->isCheckable();
        s.checked = m_action->isChecked();
        if (!s.disabled) {
            s.focusable = true;
            s.selectable = true;
            s.focused = s.selected = m_menu->activeAction() == m_action;
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!acts())
            return {};
        return {pressAction()};
    }

    void doAction(const QString& name) override
    {
        if (name != pressAction() || !acts())
            return;
        const QPointer<QAction> action = m_action;
        const QPointer<QMenu> menu = m_menu;
        // As a click: the menu closes, then the item triggers. Nothing of
        // this face is read after that: what the item does may delete it,
        // and its face with it.
        menu->close();
        if (action)
            action->trigger();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Where a pointer could pick it: an item that is on show and enabled,
    // in a menu that is open over what opened it.
    bool acts() const
    {
        return isValid() && !m_action->isSeparator() && m_action->isEnabled() && m_action->isVisible() &&
               popupActs(m_menu);
    }

    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
};

// A menu: its items are its parts.
class MenuFace final : public PopupFace {
public:
    explicit MenuFace(QMenu* menu) : PopupFace(menu, QAccessible::PopupMenu) {}

    int childCount() const override { return int(menu()->actions().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QAction*> actions = menu()->actions();
        return index >= 0 && index < actions.size() ? QAccessible::queryAccessibleInterface(actions.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        auto* action = child ? qobject_cast<QAction*>(child->object()) : nullptr;
        return action ? int(menu()->actions().indexOf(action)) : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAction* action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return action && !action->isSeparator() ? QAccessible::queryAccessibleInterface(action) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        QAction* active = menu()->activeAction();
        return active ? QAccessible::queryAccessibleInterface(active) : nullptr;
    }

private:
    QMenu* menu() const { return static_cast<QMenu*>(widget()); }
};

// Tells assistive technology that a menu's items show and hide with it,
// and, as it shows, which of them is checked; and which one the keys or
// the pointer highlight. A screen reader keeps what it read of an item;
// Qt tells it only of the menu itself. When the menu closes, the focus goes
// back to what opened it, unless what was picked took it elsewhere.
class ItemsFollowMenu final : public QObject {
public:
    explicit ItemsFollowMenu(QMenu* menu) : QObject(menu)
    {
        setObjectName(QStringLiteral("itemsFollowMenu"));
        menu->installEventFilter(this);
        connect(menu, &QMenu::hovered, this, [menu](QAction* action) {
            if (!QAccessible::isActive() || !menu->isVisible())
                return;
            QAccessibleEvent focus(action, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        });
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
        if (!menu)
            return false;
        if (type == QEvent::Show)
            m_focusBefore = QApplication::focusWidget();
        else
            giveFocusBack(menu);
        if (!QAccessible::isActive())
            return false;
        const QList<QAction*> actions = menu->actions();
        for (QAction* action : actions) {
            QAccessibleInterface* item = QAccessible::queryAccessibleInterface(action);
            if (!item)
                continue;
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

private:
    // After the item picked has run (it triggers once the menu is shut):
    // unless it took the focus somewhere of its own (a dialog, a page), the
    // focus goes to what opened the menu, not back to where it was before
    // nor to nothing.
    void giveFocusBack(QMenu* menu)
    {
        const QPointer<QWidget> opener = openerOf(menu);
        if (!opener)
            return;
        QMetaObject::invokeMethod(
            opener,
            [opener, before = m_focusBefore] {
                const QWidget* focus = QApplication::focusWidget();
                if (focus && focus != before && !qobject_cast<const QMenu*>(focus) && isOnShow(focus))
                    return;
                if (acts(opener) && opener->focusPolicy() != Qt::NoFocus)
                    opener->setFocus(Qt::PopupFocusReason);
            },
            Qt::QueuedConnection);
    }

    QPointer<QWidget> m_focusBefore;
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

// A button that opens a pop-up, which it holds as its part (hidden while
// it is closed). Its Press and ShowMenu open it at once and return.
class PopupButtonFace final : public ControlFace {
public:
    explicit PopupButtonFace(QAbstractButton* button) : ControlFace(button, QAccessible::ButtonMenu) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = ControlFace::state();
        s.hasPopup = true;
        s.pressed = button()->isDown();
        s.expandable = true;
        s.expanded = popup() && popup()->isVisible();
        return s;
    }

    int childCount() const override { return popup() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && popup() ? QAccessible::queryAccessibleInterface(popup()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && popup() && child->object() == popup() ? 0 : -1;
    }

protected:
    QStringList ownActions() const override { return {pressAction(), showMenuAction()}; }
    void act(const QString& name) override
    {
        QAbstractButton* b = button();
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
    QWidget* popup() const { return PopupLink::other(widget()); }
};

constexpr const char* kOpensPopupProperty = "_tavio_opens_popup";

} // namespace

QAccessibleInterface* popupFace(QObject* object)
{
    if (auto* action = qobject_cast<QAction*>(object)) {
        // Every menu's items, the kit's and Qt's own alike.
        const QObjectList owners = action->associatedObjects();
        for (QObject* owner : owners)
            if (auto* menu = qobject_cast<QMenu*>(owner))
                return new MenuItemFace(menu, action);
        return nullptr;
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && markOn(button, kOpensPopupProperty).toBool())
        return new PopupButtonFace(button);
    if (openerOf(widget)) {
        if (auto* menu = qobject_cast<QMenu*>(widget))
            return new MenuFace(menu);
        return new PopupFace(widget, QAccessible::Window);
    }
    return nullptr;
}

void opensPopup(QWidget* opener, QWidget* popup)
{
    if (auto* button = qobject_cast<QAbstractButton*>(opener)) {
        const bool told = button->property(kOpensPopupProperty).toBool();
        const bool same = told && PopupLink::other(button) == popup;
        PopupLink::on(button)->m_other = popup;
        if (!told) {
            button->setProperty(kOpensPopupProperty, true);
            faceAgain(button);
        } else if (!same && popup) {
            // A part the button did not hold before.
            QAccessibleEvent made(popup, QAccessible::ObjectCreated);
            QAccessible::updateAccessibility(&made);
        }
    }
    if (!popup || openerOf(popup) == opener)
        return;
    PopupLink::on(popup)->m_other = opener;
    faceAgain(popup);
    if (auto* menu = qobject_cast<QMenu*>(popup))
        if (!menu->findChild<QObject*>(QStringLiteral("itemsFollowMenu"), Qt::FindDirectChildrenOnly))
            new ItemsFollowMenu(menu);
}

} // namespace ui
