// Qt's own face of a widget, wrapped: see faces.h for what the wrapper
// mends. Everything else it asks Qt's face, so the widget reads as Qt
// reads it.
#include "ui/widgets/faces.h"
#include "ui/widgets/kit_faces.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTextEdit>
#include <QTimeEdit>
#include <QVariant>

#include <algorithm>

namespace ui {
namespace {

class WrappedFace : public QAccessibleInterface,
                    public QAccessibleActionInterface,
                    public QAccessibleTextInterface,
                    public QAccessibleEditableTextInterface,
                    public QAccessibleValueInterface {
public:
    WrappedFace(QWidget* widget, QAccessibleInterface* qts)
        : m_widget(widget), m_qts(qts), m_qtsId(QAccessible::uniqueId(qts))
    {
    }
    // Qt's face is in the cache of faces too, under an id of its own that
    // nobody else knows: it goes with this one.
    ~WrappedFace() override { QAccessible::deleteAccessibleInterface(m_qtsId); }

    bool isValid() const override { return m_widget && m_qts->isValid(); }
    QObject* object() const override { return m_qts->object(); }
    QWindow* window() const override { return m_qts->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        return m_qts->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return m_qts->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override { return m_qts->childAt(x, y); }
    QAccessibleInterface* parent() const override { return m_qts->parent(); }
    QAccessibleInterface* child(int index) const override { return m_qts->child(index); }
    int childCount() const override { return m_qts->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override { return m_qts->indexOfChild(child); }
    QRect rect() const override { return m_qts->rect(); }
    QAccessible::Role role() const override { return m_qts->role(); }
    QAccessible::State state() const override { return withActing(m_widget, m_qts->state()); }
    QColor foregroundColor() const override { return m_qts->foregroundColor(); }
    QColor backgroundColor() const override { return m_qts->backgroundColor(); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && m_widget && m_widget->accessibleName().isEmpty())
            if (QString asked = askedName(m_widget); !asked.isEmpty())
                return asked;
        QString text = m_qts->text(t);
        // An icon alone is named by its tooltip.
        if (t == QAccessible::Name && text.isEmpty() && qobject_cast<const QAbstractButton*>(m_widget))
            text = m_widget->toolTip();
        return text;
    }

    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t == QAccessible::Value && !takesInput())
            return;
        m_qts->setText(t, text);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        void* qts = m_qts->interface_cast(type);
        switch (type) {
        case QAccessible::ActionInterface:
            return qts || ownActions().size() ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
        case QAccessible::TextInterface:
            return qts ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
        case QAccessible::EditableTextInterface:
            return qts ? static_cast<QAccessibleEditableTextInterface*>(this) : nullptr;
        case QAccessible::ValueInterface:
            return qts || hasValue() ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
        default:
            return qts;
        }
    }

    // Actions: only while the widget acts; a button's Press or Toggle is its
    // click, there and then.
    QStringList actionNames() const override
    {
        if (!acts(m_widget))
            return {};
        QStringList names = ownActions();
        if (QAccessibleActionInterface* qts = m_qts->actionInterface())
            for (const QString& name : qts->actionNames())
                if (!names.contains(name))
                    names << name;
        return names;
    }
    QString localizedActionName(const QString& name) const override
    {
        QAccessibleActionInterface* qts = m_qts->actionInterface();
        return qts ? qts->localizedActionName(name) : QAccessibleActionInterface::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override
    {
        QAccessibleActionInterface* qts = m_qts->actionInterface();
        return qts ? qts->localizedActionDescription(name) : QAccessibleActionInterface::localizedActionDescription(name);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        QAccessibleActionInterface* qts = m_qts->actionInterface();
        return qts ? qts->keyBindingsForAction(name) : QStringList();
    }
    void doAction(const QString& name) override
    {
        if (!acts(m_widget))
            return;
        if (ownActions().contains(name)) {
            act(name);
            return;
        }
        auto* button = qobject_cast<QAbstractButton*>(m_widget.data());
        if (button && role() != QAccessible::ButtonMenu && (name == pressAction() || name == toggleAction())) {
            pressButton(button);
            return;
        }
        if (QAccessibleActionInterface* qts = m_qts->actionInterface())
            qts->doAction(name);
    }

    // Text: read as Qt reads it, written only while the widget takes keys.
    void selection(int index, int* start, int* end) const override { qtsText()->selection(index, start, end); }
    int selectionCount() const override { return qtsText()->selectionCount(); }
    void addSelection(int start, int end) override
    {
        if (acts(m_widget))
            qtsText()->addSelection(start, end);
    }
    void removeSelection(int index) override
    {
        if (acts(m_widget))
            qtsText()->removeSelection(index);
    }
    void setSelection(int index, int start, int end) override
    {
        if (acts(m_widget))
            qtsText()->setSelection(index, start, end);
    }
    int cursorPosition() const override { return qtsText()->cursorPosition(); }
    void setCursorPosition(int position) override
    {
        if (acts(m_widget))
            qtsText()->setCursorPosition(position);
    }
    QString text(int start, int end) const override { return qtsText()->text(start, end); }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return qtsText()->textBeforeOffset(offset, type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return qtsText()->textAfterOffset(offset, type, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        QAccessibleTextInterface* qts = qtsText();
        if ((type == QAccessible::WordBoundary || type == QAccessible::SentenceBoundary) && walksItsOwnText())
            return itemAt(qts, offset, type, start, end);
        return qts->textAtOffset(offset, type, start, end);
    }
    int characterCount() const override { return qtsText()->characterCount(); }
    QRect characterRect(int offset) const override { return qtsText()->characterRect(offset); }
    int offsetAtPoint(const QPoint& point) const override { return qtsText()->offsetAtPoint(point); }
    void scrollToSubstring(int start, int end) override { qtsText()->scrollToSubstring(start, end); }
    QString attributes(int offset, int* start, int* end) const override
    {
        return qtsText()->attributes(offset, start, end);
    }

    void deleteText(int start, int end) override
    {
        if (takesInput())
            qtsEdit()->deleteText(start, end);
    }
    void insertText(int offset, const QString& text) override
    {
        if (takesInput())
            qtsEdit()->insertText(offset, text);
    }
    void replaceText(int start, int end, const QString& text) override
    {
        if (takesInput())
            qtsEdit()->replaceText(start, end, text);
    }

    // A value: read as Qt reads it, set only while the widget takes keys.
    QVariant currentValue() const override { return qtsValue()->currentValue(); }
    void setCurrentValue(const QVariant& value) override
    {
        if (takesInput())
            qtsValue()->setCurrentValue(value);
    }
    QVariant maximumValue() const override { return qtsValue()->maximumValue(); }
    QVariant minimumValue() const override { return qtsValue()->minimumValue(); }
    QVariant minimumStepSize() const override { return qtsValue()->minimumStepSize(); }

protected:
    QWidget* widget() const { return m_widget; }
    // A kind's own actions, taken before Qt's of the same name.
    virtual QStringList ownActions() const { return {}; }
    virtual void act(const QString&) {}
    virtual bool hasValue() const { return false; }
    // Takes text or a value as it takes keys: acting, and not read-only.
    bool takesInput() const { return acts(m_widget) && !m_widget->property("readOnly").toBool(); }

private:
    // Whether Qt's face finds a word or sentence with Qt 6.4's walk over the
    // plain text (line edits, and the spin boxes and date and time edits
    // built on one), which looks past the end of the text forever when no
    // word or sentence ends after the place asked (at the end of the text,
    // or in one of spaces and marks alone). A text edit's face walks its
    // document instead, and an echoed password answers nothing.
    bool walksItsOwnText() const
    {
        if (qobject_cast<const QTextEdit*>(m_widget) || qobject_cast<const QPlainTextEdit*>(m_widget))
            return false;
        const auto* line = qobject_cast<const QLineEdit*>(m_widget);
        return !line || line->echoMode() == QLineEdit::Normal;
    }
    // That walk, ending where the text does: the word or sentence the place
    // is in, else the stretch between two; at the end of the text, the one
    // the last character is in, as a text edit tells it.
    static QString itemAt(QAccessibleTextInterface* qts, int offset, QAccessible::TextBoundaryType type, int* start,
                          int* end)
    {
        const QString text = qts->text(0, qts->characterCount());
        const int length = int(text.size());
        if (offset == -2)
            offset = qts->cursorPosition();
        if (offset == -1 || offset >= length)
            offset = length - 1;
        if (text.isEmpty() || offset < 0) {
            *start = *end = -1;
            return {};
        }
        QTextBoundaryFinder finder(type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                      : QTextBoundaryFinder::Sentence,
                                   text);
        const auto bounds = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
        finder.setPosition(offset);
        while (!(finder.boundaryReasons() & bounds) && finder.toPreviousBoundary() > 0) {
        }
        *start = std::max(0, int(finder.position()));
        int at = finder.position();
        while ((at = int(finder.toNextBoundary())) >= 0 && at < length && !(finder.boundaryReasons() & bounds)) {
        }
        *end = at < 0 || at > length ? length : at;
        return text.mid(*start, *end - *start);
    }

    QAccessibleTextInterface* qtsText() const { return m_qts->textInterface(); }
    QAccessibleEditableTextInterface* qtsEdit() const { return m_qts->editableTextInterface(); }
    QAccessibleValueInterface* qtsValue() const { return m_qts->valueInterface(); }

    QPointer<QWidget> m_widget;
    QAccessibleInterface* m_qts;
    QAccessible::Id m_qtsId;
};

// A time edit tells its time: Qt's face reads a "value" property that a
// time edit lacks, so its value reads 0, from 0 to 0, and stepping it from
// there does nothing. Its value here is the time it shows in minutes since
// midnight (in whole units of the finest section it shows, so that the
// latest time of "HH:mm" reads 1439, not 23:59:59.999), from its earliest to
// its latest time, stepped as the section the Up key steps; Increase and
// Decrease are the Up and Down keys.
class TimeEditFace final : public WrappedFace {
public:
    TimeEditFace(QTimeEdit* edit, QAccessibleInterface* qts) : WrappedFace(edit, qts) {}

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return edit()->text();
        return WrappedFace::text(type);
    }

    QVariant currentValue() const override { return minutes(edit()->time()); }
    QVariant maximumValue() const override { return minutes(edit()->maximumTime()); }
    QVariant minimumValue() const override { return minutes(edit()->minimumTime()); }
    QVariant minimumStepSize() const override
    {
        switch (edit()->currentSection()) {
        case QDateTimeEdit::HourSection:
            return 60.0;
        case QDateTimeEdit::SecondSection:
            return 1.0 / 60;
        case QDateTimeEdit::MSecSection:
            return 1.0 / 60000;
        default:
            return 1.0;
        }
    }
    void setCurrentValue(const QVariant& value) override
    {
        bool ok = false;
        const double m = value.toDouble(&ok);
        if (!ok || !takesInput())
            return;
        const int least = edit()->minimumTime().msecsSinceStartOfDay();
        const int most = edit()->maximumTime().msecsSinceStartOfDay();
        edit()->setTime(QTime::fromMSecsSinceStartOfDay(int(qBound(double(least), m * 60000.0 + 0.5, double(most)))));
    }

protected:
    bool hasValue() const override { return true; }
    QStringList ownActions() const override
    {
        if (!takesInput())
            return {};
        return {increaseAction(), decreaseAction()};
    }
    void act(const QString& name) override
    {
        // The key itself, so that the step is the key's in every respect:
        // its section, its bounds.
        const int key = name == increaseAction() ? Qt::Key_Up : Qt::Key_Down;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(edit(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(edit(), &release);
    }

private:
    QTimeEdit* edit() const { return static_cast<QTimeEdit*>(widget()); }
    QVariant minutes(QTime time) const
    {
        const QDateTimeEdit::Sections shown = edit()->displayedSections();
        const int unit = shown & QDateTimeEdit::MSecSection     ? 1
                         : shown & QDateTimeEdit::SecondSection ? 1000
                         : shown & QDateTimeEdit::MinuteSection ? 60000
                                                                : 3600000;
        return double(time.msecsSinceStartOfDay() / unit) * unit / 60000.0;
    }
};

} // namespace

QAccessibleInterface* wrappedFace(QWidget* widget, QAccessibleInterface* qts)
{
    if (auto* edit = qobject_cast<QTimeEdit*>(widget))
        return new TimeEditFace(edit, qts);
    return new WrappedFace(widget, qts);
}

} // namespace ui
