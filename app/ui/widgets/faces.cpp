#include "ui/widgets/faces.h"

#include "ui/widgets/control_faces.h"
#include "ui/widgets/kit_faces.h"
#include "ui/widgets/modal.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>

// The web engine's browser builds its own objects without type
// information; events reach them through the application's filter, and Qt
// asks the factory for their faces once for each class they derive from.
// The undefined-behaviour sanitizer's check of a call's dynamic type cannot
// read theirs and calls it an error, so it is off where any object may come.
#if defined(__clang__) || defined(__GNUC__)
#define TAVIO_ANY_OBJECT __attribute__((no_sanitize("vptr")))
#else
#define TAVIO_ANY_OBJECT
#endif

namespace ui {
namespace {

// The role a widget reads as (readAs), for the factory.
constexpr const char* kRoleProperty = "_tavio_reads_as";

// A name made when asked (nameWhichWhenAsked), kept as a child of its control.
class AskedName final : public QObject {
public:
    // A literal: looked up for each face Qt makes, a name built each time
    // would cost an allocation.
    static QString name() { return QStringLiteral("_tavio_asked_name"); }

    explicit AskedName(QObject* control) : QObject(control) { setObjectName(name()); }
    static AskedName* of(const QObject* control)
    {
        return control->findChild<AskedName*>(name(), Qt::FindDirectChildrenOnly);
    }

    QString what;
    std::function<QString()> which;
};

// Set while Qt's own factory is asked for the face the kit wraps: the
// kit's factory, asked first, passes then.
bool g_askingQt = false;

QPointer<QWidget> g_pressedLast;

// A part that only tells what it is (readAs): a picture, a plain part.
class PartFace final : public ControlFace {
public:
    PartFace(QWidget* widget, QAccessible::Role role) : ControlFace(widget, role) {}

    QStringList actionNames() const override { return {}; }
    void doAction(const QString&) override {}
};

// Whether Qt's face of a widget offers something to act on, to write or
// to read by words: a control of Qt's own (a button, an input, a spin box or
// date edit, a slider or scroll bar, a tab bar, a menu, a list or table) or
// any widget that takes the focus. Only those are wrapped; a plain part (a
// container, a label, a picture drawn by hand) keeps the face Qt makes,
// with nothing on it to gate. Qt makes a face whenever a widget is named or
// shown, assistive technology running or not: a list that builds its rows
// as it scrolls makes hundreds a second.
bool hasSomethingToGate(const QWidget* widget)
{
    return widget->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTabBar*>(widget) ||
           qobject_cast<const QMenu*>(widget) || qobject_cast<const QAbstractItemView*>(widget);
}

bool isButtonToPress(QAbstractButton* button)
{
    // What reads as a button to press: a check box, a radio and a switch
    // take Space alone, as check boxes do, and a row that leads nowhere now
    // is no button at all.
    const QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    if (!face)
        return false;
    switch (face->role()) {
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
        return true;
    default:
        return false;
    }
}

// What a key or a shortcut is for: the widget it reaches.
TAVIO_ANY_OBJECT QWidget* targetOf(QObject* receiver)
{
    if (auto* w = qobject_cast<QWidget*>(receiver))
        return w;
    if (auto* shortcut = qobject_cast<QShortcut*>(receiver))
        return qobject_cast<QWidget*>(shortcut->parent());
    if (auto* action = qobject_cast<QAction*>(receiver)) {
        const QObjectList owners = action->associatedObjects();
        for (QObject* owner : owners)
            if (auto* w = qobject_cast<QWidget*>(owner))
                return w;
    }
    return nullptr;
}

// The keys go only where a pointer could: a key, a shortcut, a click or the
// focus meant for a control beneath an open dialog (or in one that is
// closing) goes nowhere; the pointer itself reaches them only through a
// window whose frame takes it. Return and Enter press a focused button, as
// Space does; presses are noted, for the focus to go back to what opened
// something.
class KeyGuard final : public QObject {
public:
    explicit KeyGuard(QObject* parent) : QObject(parent)
    {
        connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
            // Given the focus from code (a page that loaded, a field that
            // asks for it) while a frame covers it: the frame keeps it.
            if (now && ModalFrame::covers(now))
                if (ModalFrame* top = ModalFrame::topOn(now->window()))
                    top->takeFocus();
        });
    }

protected:
    TAVIO_ANY_OBJECT bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (!watched->isWidgetType())
                return false;
            if (ModalFrame::covers(static_cast<QWidget*>(watched)))
                return true;
            g_pressedLast = nullptr;
            return false;
        case QEvent::MouseButtonRelease:
            if (!watched->isWidgetType())
                return false;
            if (ModalFrame::covers(static_cast<QWidget*>(watched)))
                return true;
            if (auto* button = qobject_cast<QAbstractButton*>(watched); button && button->isDown())
                g_pressedLast = button;
            return false;
        case QEvent::Shortcut:
            return ModalFrame::covers(targetOf(watched));
        case QEvent::ShortcutOverride:
        case QEvent::KeyRelease:
            return watched->isWidgetType() && ModalFrame::covers(static_cast<QWidget*>(watched));
        case QEvent::KeyPress:
            return keyPress(watched, static_cast<QKeyEvent*>(event));
        default:
            return false;
        }
    }

private:
    TAVIO_ANY_OBJECT bool keyPress(QObject* watched, QKeyEvent* key)
    {
        if (!watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (ModalFrame::covers(w))
            return true;
        // A key a child left goes on to its parent: Return left by a line
        // edit inside a row is not the row's.
        const bool passedOn = key == m_lastKey && m_lastKeyAt && w == m_lastKeyAt->parentWidget();
        m_lastKey = key;
        m_lastKeyAt = w;
        if (passedOn)
            return false;
        g_pressedLast = nullptr;
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button)
            return false;
        const int k = key->key();
        if (k == Qt::Key_Space || k == Qt::Key_Select) {
            g_pressedLast = button;
            return false;
        }
        if ((k != Qt::Key_Return && k != Qt::Key_Enter) || !isButtonToPress(button))
            return false;
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier)
            return false;
        if (!key->isAutoRepeat())
            pressButton(button);
        return true;
    }

    const QEvent* m_lastKey = nullptr;
    QPointer<QWidget> m_lastKeyAt;
};

bool g_installed = false;

void installNow()
{
    // Qt asks the factory installed last first, and installs each once:
    // taken out and put back, it comes after Qt's own.
    QAccessible::removeFactory(&programFace);
    QAccessible::installFactory(&programFace);
    if (!g_installed) {
        g_installed = true;
        qApp->installEventFilter(new KeyGuard(qApp));
    }
}

void installAtStart()
{
    // The faces of the kit's own classes are its own at once; Qt's factory,
    // installed after the application's start-up functions have run, would
    // be asked before this one for Qt's classes: the one turn later puts
    // this one first.
    QAccessible::installFactory(&programFace);
    if (QCoreApplication::startingUp())
        QMetaObject::invokeMethod(qApp, &installNow, Qt::QueuedConnection);
    else
        installNow();
}

} // namespace

QString withoutMnemonics(const QString& text)
{
    static const QRegularExpression mark(QStringLiteral("&(?!&)"));
    return QString(text).remove(mark);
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

bool acts(const QWidget* control)
{
    return control->isEnabled() && isOnShow(control) && !ModalFrame::covers(control);
}

QWidget* firstControlAfter(const QWidget* from, const std::function<bool(const QWidget*)>& within)
{
    const QWidget* window = from->window();
    for (QWidget* w = from->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (acts(w) && (w->focusPolicy() & Qt::TabFocus) && within(w))
            return w;
    return nullptr;
}

QAccessible::State withActing(const QWidget* control, QAccessible::State state)
{
    if (!isOnShow(control))
        state.offscreen = true;
    if (!acts(control))
        state.disabled = true;
    return state;
}

void pressButton(QAbstractButton* button)
{
    if (!button || !acts(button))
        return;
    g_pressedLast = button;
    // A tool button opens its own menu on the press of a pointer or a key,
    // in a loop of the menu's own; its click opens nothing. A button told
    // that it opens a pop-up opens it without that loop.
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        face && face->role() == QAccessible::ButtonMenu) {
        if (QAccessibleActionInterface* actions = face->actionInterface()) {
            actions->doAction(QAccessibleActionInterface::pressAction());
            return;
        }
    }
    button->click();
}

QWidget* pressedLast() { return g_pressedLast; }

void faceAgain(QObject* object)
{
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object)) {
        QAccessibleEvent gone(made, QAccessible::ObjectDestroyed);
        QAccessible::updateAccessibility(&gone);
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        QAccessibleEvent back(object, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&back);
    }
}

void nameWhichWhenAsked(QWidget* control, const QString& what, std::function<QString()> which)
{
    AskedName* name = AskedName::of(control);
    if (!name) {
        name = new AskedName(control);
        // A face that reads it: a plain part's would not.
        faceAgain(control);
    }
    name->what = what;
    name->which = std::move(which);
    if (!control->accessibleName().isEmpty())
        control->setAccessibleName(QString());
    // Only a screen reader that runs has read the name before; making the
    // face to tell it costs nothing then.
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(control, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QString askedName(const QWidget* control)
{
    const AskedName* name = AskedName::of(control);
    if (!name)
        return {};
    return nameOfWhich(name->what, name->which ? name->which() : QString());
}

QVariant markOn(const QObject* object, const char* name)
{
    if (!object->dynamicPropertyNames().contains(name))
        return {};
    return object->property(name);
}

void readAs(QWidget* widget, QAccessible::Role role)
{
    widget->setProperty(kRoleProperty, int(role));
    faceAgain(widget);
}

ControlFace::ControlFace(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

QAccessible::State ControlFace::state() const { return withActing(widget(), QAccessibleWidget::state()); }

QString ControlFace::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
        return QAccessibleWidget::text(t);
    QString name = askedName(widget());
    if (!name.isEmpty())
        return name;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget()))
        name = withoutMnemonics(button->text());
    if (name.isEmpty())
        name = QAccessibleWidget::text(t);
    if (name.isEmpty())
        name = widget()->toolTip();
    return name;
}

QStringList ControlFace::actionNames() const
{
    if (!acts(widget()))
        return {};
    return ownActions() + QAccessibleWidget::actionNames();
}

void ControlFace::doAction(const QString& name)
{
    if (!acts(widget()))
        return;
    if (ownActions().contains(name))
        act(name);
    else
        QAccessibleWidget::doAction(name);
}

TAVIO_ANY_OBJECT QAccessibleInterface* programFace(const QString& className, QObject* object)
{
    // Asked for each class of the object, its own first. The web engine's
    // own parts are left to Qt: those of its browser are built without type
    // information, on which no cast may be tried.
    if (g_askingQt || !object || className.startsWith(QLatin1String("QtWebEngineCore::")))
        return nullptr;
    // Decided once, at the object's own class; asked again for a class it
    // derives from, it has been passed to Qt's own.
    if (className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (QAccessibleInterface* face = popupFace(object))
        return face;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (auto* frame = qobject_cast<ModalFrame*>(widget))
        return frameFace(frame);
    if (QAccessibleInterface* face = askingFace(widget))
        return face;
    if (const QVariant role = markOn(widget, kRoleProperty); role.isValid())
        return new PartFace(widget, QAccessible::Role(role.toInt()));
    if (QAccessibleInterface* face = controlFace(widget))
        return face;
    if (!hasSomethingToGate(widget) && !AskedName::of(widget))
        return nullptr;
    // Qt's own face, made by Qt's factory now and put in the cache of faces
    // as the widget's; the face returned here takes that place, and holds
    // Qt's until it goes.
    g_askingQt = true;
    QAccessibleInterface* qts = QAccessible::queryAccessibleInterface(widget);
    g_askingQt = false;
    return qts ? wrappedFace(widget, qts) : nullptr;
}

void installDoors()
{
    if (qApp)
        installNow();
}

// With the application: see installDoors.
Q_COREAPP_STARTUP_FUNCTION(installAtStart)

} // namespace ui
