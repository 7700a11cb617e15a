/*
 * Presents the cards and the button that the toast window paints itself as accessible children,
 * although none of them is a widget. Qt asks the factory for the window's face, the face asks the
 * window's ToastParts for the current parts, and a part looks its card up in the stack by serial
 * whenever it is queried, so it never keeps a pointer to a Toast. Parts are registered with Qt on
 * first ask and deleted through their ids, either by changed() once their card is no longer live
 * or by the destructor.
 */
#include "toast_faces.h"

#include "toast.h"
#include "toast_stack.h"
#include "toast_window.h"

#include <QAccessibleWidget>
#include <QPointer>

namespace runner {
namespace {

// A rectangle of the toast window's own, where the screen shows it.
QRect onScreen(const QWidget* window, const QRectF& rect)
{
    return QRect(window->mapToGlobal(rect.topLeft().toPoint()), rect.size().toSize());
}

// A part of the toast window drawn by the window itself: no widget of its own.
class DrawnPart : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit DrawnPart(ToastWindow& window) : m_window(&window) {}

    // The order matters: isLive() reaches the stack through the window pointer, so that pointer is
    // tested first.
    bool isValid() const override { return m_window && isLive(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_window ? m_window->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_window.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::State state() const override
    {
        QAccessible::State s;
        // isValid() comes first here too, because the window is dereferenced after it.
        s.invisible = !isValid() || !m_window->isVisible();
        return s;
    }
    // Qt reaches the action methods only through this cast; without it the part would offer no
    // Press.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        return isValid() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        // Only where a pointer could: on a card or button still on show.
        if (name == pressAction() && isValid())
            press();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    virtual bool isLive() const = 0;
    virtual void press() = 0;
    // Dereferences the window pointer unchecked: callers test isValid() first, and isLive() runs
    // only behind the window test there.
    ToastStack& stack() const { return m_window->stack(); }
    const QWidget* toastWindow() const { return m_window.data(); }

private:
    QPointer<ToastWindow> m_window;
};

// Tied to a serial rather than to the card's id, so when a card is shown again under the same id
// the old part turns invalid instead of speaking for the new card.
class CardPart final : public DrawnPart {
public:
    CardPart(ToastWindow& window, quint64 serial) : DrawnPart(window), m_serial(serial) {}

    QAccessible::Role role() const override { return QAccessible::Notification; }
    QString text(QAccessible::Text t) const override
    {
        const Toast* card = isValid() ? stack().liveCard(m_serial) : nullptr;
        if (t != QAccessible::Name || !card)
            return {};
        // What the card says, as it reads from top to bottom.
        return card->body.isEmpty() ? card->title : card->title + QStringLiteral(": ") + card->body;
    }
    QRect rect() const override
    {
        // Follows the animation, since cardRect() uses the card's present top and appear. A card
        // that is gone gives an empty rectangle, which no point can hit.
        const Toast* card = isValid() ? stack().liveCard(m_serial) : nullptr;
        return card ? onScreen(toastWindow(), toast_geometry::cardRect(*card)) : QRect();
    }

private:
    bool isLive() const override { return stack().liveCard(m_serial) != nullptr; }
    void press() override { stack().pressCard(m_serial); }

    const quint64 m_serial;
};

class HideAllPart final : public DrawnPart {
public:
    using DrawnPart::DrawnPart;

    QAccessible::Role role() const override { return QAccessible::Button; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? stack().hideAllLabel() : QString();
    }
    QRect rect() const override { return isValid() ? onScreen(toastWindow(), stack().hideAllPillRect()) : QRect(); }

private:
    // Drawn, and clickable, only while two or more cards are live.
    bool isLive() const override { return stack().liveCount() > 1; }
    void press() override { stack().pressHideAll(); }
};

// The part list is built anew on each call, so an index holds only until the cards change. With
// two live cards the button is 0 and the cards are 1 and 2; when one of them goes, so does the
// button, and the remaining card becomes 0.
class ToastWindowFace final : public QAccessibleWidget {
public:
    explicit ToastWindowFace(ToastWindow* window) : QAccessibleWidget(window, QAccessible::Window) {}

    int childCount() const override { return int(parts().size()); }
    // value() answers an index out of range with a null pointer, where at() would not allow it.
    QAccessibleInterface* child(int index) const override { return parts().value(index); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The cast only makes the pointer types match for the comparison; an interface that is not
        // among the parts gives -1.
        return int(parts().indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Both the point and the parts' rectangles are in screen coordinates.
        for (QAccessibleInterface* part : parts())
            if (part->rect().contains(x, y))
                return part;
        return nullptr;
    }

private:
    // The cast holds because the constructor accepts nothing but a ToastWindow.
    QList<QAccessibleInterface*> parts() const { return static_cast<ToastWindow*>(widget())->parts().parts(); }
};

QAccessibleInterface* toastFace(const QString&, QObject* object)
{
    if (auto* window = qobject_cast<ToastWindow*>(object))
        return new ToastWindowFace(window);
    // Qt offers objects of other classes here as well; null leaves them to the next factory.
    return nullptr;
}

} // namespace

ToastParts::ToastParts(ToastWindow& window) : m_window(window) {}

ToastParts::~ToastParts()
{
    // Deleting by id also takes the part out of Qt's registry, so no id is left pointing to a
    // freed object.
    for (const auto& [serial, id] : m_cards)
        QAccessible::deleteAccessibleInterface(id);
    if (m_hideAll)
        QAccessible::deleteAccessibleInterface(m_hideAll);
}

QList<QAccessibleInterface*> ToastParts::parts()
{
    QList<QAccessibleInterface*> out;
    // The button is drawn above the highest card.
    if (m_window.stack().liveCount() > 1)
        out << hideAll();
    // Dismissed cards stay in the list while they fade out, but are no longer parts.
    for (const Toast& toast : m_window.stack().toasts())
        if (!toast.dismissed)
            out << card(toast.serial);
    return out;
}

QAccessibleInterface* ToastParts::card(quint64 serial)
{
    // Tested before the map, so a card that has gone is refused even if changed() has not yet
    // dropped its part.
    if (!m_window.stack().liveCard(serial))
        return nullptr;
    const auto known = m_cards.find(serial);
    if (known != m_cards.end())
        return QAccessible::accessibleInterface(known->second);
    auto* part = new CardPart(m_window, serial);
    // Registering hands the part over to Qt; from here on the id is what finds and deletes it.
    m_cards[serial] = QAccessible::registerAccessibleInterface(part);
    return part;
}

QAccessibleInterface* ToastParts::hideAll()
{
    // Id 0 means not made yet. The part is kept when fewer than two cards are live: it is merely
    // invalid until there are two again.
    if (!m_hideAll)
        m_hideAll = QAccessible::registerAccessibleInterface(new HideAllPart(m_window));
    return QAccessible::accessibleInterface(m_hideAll);
}

void ToastParts::changed()
{
    // The stack must be up to date before this runs. Dead parts go before the event is sent, so a
    // reader that answers it by asking again meets only live ones.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (m_window.stack().liveCard(it->first)) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it->second);
        // erase() invalidates the iterator, so the loop continues from the one it returns.
        it = m_cards.erase(it);
    }
    QAccessibleEvent event(&m_window, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

// Makes the part if nobody has asked for it yet; a serial that is no longer live is passed over in
// silence.
void ToastParts::announce(quint64 serial)
{
    // Qt's bridge to AT-SPI passes this on as the part's "showing" state
    // turning on, which a screen reader speaks for a notification; it drops
    // QAccessible::Alert.
    if (QAccessibleInterface* part = card(serial)) {
        QAccessibleEvent event(part, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&event);
    }
}

void installToastFaces() { QAccessible::installFactory(&toastFace); }

} // namespace runner
