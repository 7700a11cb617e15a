#include "ui/widgets/input_faces.h"

#include "ui/widgets/asking_button.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimeEdit>
#include <QValidator>

namespace ui {
namespace {

// What every text input is to assistive technology: an editable text that
// takes text only while it takes keys. Each kind says how it reads and
// writes its text.
class TextInputFace : public QAccessibleWidget,
                      public QAccessibleTextInterface,
                      public QAccessibleEditableTextInterface {
public:
    explicit TextInputFace(QWidget* input) : QAccessibleWidget(input, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    void setText(QAccessible::Text type, const QString& text) override
    {
        if (type != QAccessible::Value) {
            QAccessibleWidget::setText(type, text);
            return;
        }
        if (takesText())
            setWholeText(text);
    }

    void deleteText(int startOffset, int endOffset) override
    {
        if (takesText())
            replace(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString& text) override
    {
        if (takesText())
            replace(offset, offset, text);
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        if (takesText())
            replace(startOffset, endOffset, text);
    }

protected:
    virtual bool isReadOnly() const = 0;
    // The text as a whole, as Qt's face of the kind sets it.
    virtual void setWholeText(const QString& text) = 0;
    virtual void replace(int startOffset, int endOffset, const QString& text) = 0;

private:
    // A disabled input (one behind an open dialog among them) takes no keys,
    // nor does a read-only one or one not on show.
    bool takesText() const { return acts(widget()) && !isReadOnly(); }
};

// A line edit, read as Qt's own face reads it: its text as its value (stars
// for a password), its placeholder as its description when it has none.
class LineFace final : public TextInputFace {
public:
    explicit LineFace(QLineEdit* edit) : TextInputFace(edit)
    {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    QString text(QAccessible::Text type) const override
    {
        QString str;
        if (type == QAccessible::Value) {
            if (edit()->echoMode() == QLineEdit::Normal)
                str = edit()->text();
            else if (edit()->echoMode() != QLineEdit::NoEcho)
                str = QString(edit()->text().size(), QLatin1Char('*'));
        }
        if (str.isEmpty())
            str = QAccessibleWidget::text(type);
        if (str.isEmpty() && type == QAccessible::Description)
            str = edit()->placeholderText();
        return str;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        if (edit()->isReadOnly())
            s.readOnly = true;
        if (edit()->echoMode() != QLineEdit::Normal)
            s.passwordEdit = true;
        s.selectableText = true;
        return s;
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0)
            return;
        *startOffset = edit()->selectionStart();
        *endOffset = *startOffset + int(edit()->selectedText().size());
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }

    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset || edit()->echoMode() != QLineEdit::Normal)
            return QString();
        return edit()->text().mid(startOffset, endOffset - startOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override
    {
        if (hidden(startOffset, endOffset))
            return QString();
        return QAccessibleTextInterface::textBeforeOffset(cursorOr(offset), boundary, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override
    {
        if (hidden(startOffset, endOffset))
            return QString();
        return QAccessibleTextInterface::textAfterOffset(cursorOr(offset), boundary, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override
    {
        if (hidden(startOffset, endOffset))
            return QString();
        offset = cursorOr(offset);
        // Qt's search for the word or sentence at the very end of a text
        // never returns (a screen reader asks there with the caret after the
        // last character): it is the last one, as in a text edit.
        const int count = characterCount();
        if (offset == count && count > 0
            && (boundary == QAccessible::WordBoundary || boundary == QAccessible::SentenceBoundary))
            offset = count - 1;
        return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
    }
    int characterCount() const override { return int(edit()->text().size()); }

    QRect characterRect(int offset) const override
    {
        const QString ch = text(offset, offset + 1);
        if (ch.isEmpty())
            return QRect();
        // Where the line edit's own layout puts the character: its text laid
        // out in its font from the start of the line, as Qt's face measures.
        QTextLayout layout(edit()->displayText(), edit()->font());
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const int x = int(line.cursorToX(offset));
        const QFontMetrics fm(edit()->font());
        QRect r(x, edit()->textMargins().top(), fm.horizontalAdvance(ch), fm.height());
        r.moveTo(edit()->mapToGlobal(r.topLeft()));
        return r;
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        edit()->setCursorPosition(endIndex);
        edit()->setCursorPosition(startIndex);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        // A line edit's text has no formats.
        *startOffset = *endOffset = offset;
        return QString();
    }

protected:
    bool isReadOnly() const override { return edit()->isReadOnly(); }
    void setWholeText(const QString& text) override
    {
        // As Qt's face: a text the validator does not accept is not set.
        QString checked = text;
        int pos = 0;
        if (edit()->validator() && edit()->validator()->validate(checked, pos) != QValidator::Acceptable)
            return;
        edit()->setText(checked);
    }
    void replace(int startOffset, int endOffset, const QString& text) override
    {
        edit()->setText(edit()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
    // A password's characters are not told one by one.
    bool hidden(int* startOffset, int* endOffset) const
    {
        if (edit()->echoMode() == QLineEdit::Normal)
            return false;
        *startOffset = *endOffset = -1;
        return true;
    }
    // -2 asks at the cursor.
    int cursorOr(int offset) const { return offset == -2 ? cursorPosition() : offset; }
};

// A plain or rich text edit (the Edit is QPlainTextEdit or QTextEdit, which
// share these members), read through its document as Qt's own face reads
// it: its plain text as its value, several lines, text attributes from the
// character formats.
template <class Edit>
class DocumentFace final : public TextInputFace {
public:
    explicit DocumentFace(Edit* edit) : TextInputFace(edit) {}

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return edit()->toPlainText();
        return QAccessibleWidget::text(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectableText = true;
        s.multiLine = true;
        if (edit()->isReadOnly())
            s.readOnly = true;
        else
            s.editable = true;
        return s;
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = edit()->textCursor();
        if (selectionIndex != 0 || !cursor.hasSelection())
            return;
        *startOffset = cursor.selectionStart();
        *endOffset = cursor.selectionEnd();
    }
    int selectionCount() const override { return edit()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = edit()->textCursor();
        cursor.clearSelection();
        edit()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = edit()->textCursor();
        cursor.setPosition(startOffset, QTextCursor::MoveAnchor);
        cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
        edit()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return edit()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = edit()->textCursor();
        cursor.setPosition(position);
        edit()->setTextCursor(cursor);
    }

    QString text(int startOffset, int endOffset) const override
    {
        QTextCursor cursor(edit()->textCursor());
        cursor.setPosition(startOffset, QTextCursor::MoveAnchor);
        cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
        return cursor.selectedText().replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override
    {
        QTextCursor cursor = edit()->textCursor();
        cursor.setPosition(offset);
        QPair<int, int> found = QAccessible::qAccessibleTextBoundaryHelper(cursor, boundary);
        // Before the first, the cursor stays where it is (Qt's face asks for
        // position -1 there, with a warning, to the same end).
        if (found.first > 0)
            cursor.setPosition(found.first - 1);
        found = QAccessible::qAccessibleTextBoundaryHelper(cursor, boundary);
        return told(found, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override
    {
        QTextCursor cursor = edit()->textCursor();
        cursor.setPosition(offset);
        QPair<int, int> found = QAccessible::qAccessibleTextBoundaryHelper(cursor, boundary);
        if (found.second <= characterCount())
            cursor.setPosition(found.second);
        found = QAccessible::qAccessibleTextBoundaryHelper(cursor, boundary);
        return told(found, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override
    {
        QTextCursor cursor = edit()->textCursor();
        cursor.setPosition(offset);
        return told(QAccessible::qAccessibleTextBoundaryHelper(cursor, boundary), startOffset, endOffset);
    }
    int characterCount() const override
    {
        QTextCursor cursor = edit()->textCursor();
        cursor.movePosition(QTextCursor::End);
        return cursor.position();
    }

    QRect characterRect(int offset) const override
    {
        const QTextBlock block = edit()->document()->findBlock(offset);
        if (!block.isValid())
            return QRect();
        const QTextLayout* layout = block.layout();
        const int inBlock = offset - block.position();
        const QTextLine line = layout->lineForTextPosition(inBlock);
        const QString ch = text(offset, offset + 1);
        if (!line.isValid() || ch.isEmpty())
            return QRect();
        // Measured as Qt's face measures: from the block's layout, the
        // character's height standing on the line's baseline.
        const QFontMetrics fm(formatAt(block, offset).font());
        const QPointF at = layout->position();
        QRect r(int(at.x() + line.cursorToX(inBlock)), int(at.y() + line.y() + line.ascent() + fm.descent() - fm.height()),
                fm.horizontalAdvance(ch), fm.height());
        r.moveTo(edit()->viewport()->mapToGlobal(r.topLeft()));
        return r.translated(-scrolled().toPoint());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        QPointF p = edit()->viewport()->mapFromGlobal(point);
        p += scrolled();
        return edit()->document()->documentLayout()->hitTest(p, Qt::ExactHit);
    }
    void scrollToSubstring(int, int) override
    {
        // Not done: moving the view there would take the caret there too.
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

protected:
    bool isReadOnly() const override { return edit()->isReadOnly(); }
    void setWholeText(const QString& text) override;
    void replace(int startOffset, int endOffset, const QString& text) override
    {
        QTextCursor cursor = edit()->textCursor();
        cursor.setPosition(startOffset);
        cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
        cursor.insertText(text);
    }

private:
    Edit* edit() const { return static_cast<Edit*>(widget()); }
    QString told(QPair<int, int> found, int* startOffset, int* endOffset) const
    {
        *startOffset = found.first;
        *endOffset = found.second;
        return text(found.first, found.second);
    }
    QPointF scrolled() const
    {
        return QPointF(edit()->horizontalScrollBar() ? edit()->horizontalScrollBar()->sliderPosition() : 0,
                       edit()->verticalScrollBar() ? edit()->verticalScrollBar()->sliderPosition() : 0);
    }
    // The format of the character at offset; a line's end takes the format
    // of the character before it.
    static QTextCharFormat formatAt(const QTextBlock& block, int offset)
    {
        QTextBlock::iterator it = block.begin();
        if (it.atEnd())
            return block.charFormat();
        QTextBlock::iterator last = it;
        for (; !it.atEnd(); ++it) {
            if (it.fragment().contains(offset))
                return it.fragment().charFormat();
            last = it;
        }
        return last.fragment().charFormat();
    }
};

template <>
void DocumentFace<QPlainTextEdit>::setWholeText(const QString& text)
{
    edit()->setPlainText(text);
}

template <>
void DocumentFace<QTextEdit>::setWholeText(const QString& text)
{
    // As Qt's face: plain or rich, as the text looks.
    edit()->setText(text);
}

template <class Edit>
QString DocumentFace<Edit>::attributes(int offset, int* startOffset, int* endOffset) const
{
    // -2 asks at the cursor; a screen reader may ask at the end of the text.
    if (offset == -2)
        offset = cursorPosition();
    const int count = characterCount();
    if (offset == -1 || offset == count)
        offset = count - 1;
    if (offset < 0 || offset > count) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    QTextCursor cursor = edit()->textCursor();
    cursor.setPosition(offset);
    const QTextBlock block = cursor.block();
    const int blockStart = block.position();
    const int blockEnd = blockStart + block.length();
    QTextCharFormat format = block.charFormat();
    *startOffset = blockStart;
    *endOffset = blockEnd;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(offset)) {
            format = fragment.charFormat();
            *startOffset = qMax(fragment.position(), blockStart);
            *endOffset = qMin(fragment.position() + fragment.length(), blockEnd);
            break;
        }
        *startOffset = fragment.position() + fragment.length();
    }

    // The text attributes assistive technology knows, in its own notation.
    QStringList attrs;
    const auto add = [&attrs](const char* name, const QString& value) {
        attrs << QString::fromLatin1(name) + QLatin1Char(':') + value;
    };
    const QFont font = format.font();
    QString family = font.family();
    if (!family.isEmpty()) {
        for (const QChar special : {QLatin1Char('\\'), QLatin1Char(':'), QLatin1Char(','), QLatin1Char('='),
                                    QLatin1Char(';'), QLatin1Char('"')})
            family.replace(special, QString(QLatin1Char('\\')) + special);
        add("font-family", QLatin1Char('"') + family + QLatin1Char('"'));
    }
    if (const int size = int(font.pointSize()))
        add("font-size", QStringLiteral("%1pt").arg(size));
    add("font-weight", QLatin1String(font.weight() > QFont::Normal ? "bold" : "normal"));
    add("font-style", QLatin1String(font.style() == QFont::StyleItalic    ? "italic"
                                    : font.style() == QFont::StyleOblique ? "oblique"
                                                                          : "normal"));
    QTextCharFormat::UnderlineStyle underline = format.underlineStyle();
    if (underline == QTextCharFormat::NoUnderline && font.underline())
        underline = QTextCharFormat::SingleUnderline;
    const char* underlineStyle = nullptr;
    switch (underline) {
    case QTextCharFormat::SingleUnderline:
        underlineStyle = "solid";
        break;
    case QTextCharFormat::DashUnderline:
    case QTextCharFormat::DotLine: // as Qt's face tells it
        underlineStyle = "dash";
        break;
    case QTextCharFormat::DashDotLine:
        underlineStyle = "dot-dash";
        break;
    case QTextCharFormat::DashDotDotLine:
        underlineStyle = "dot-dot-dash";
        break;
    case QTextCharFormat::WaveUnderline:
    case QTextCharFormat::SpellCheckUnderline:
        underlineStyle = "wave";
        break;
    default:
        break;
    }
    if (underlineStyle) {
        add("text-underline-style", QLatin1String(underlineStyle));
        add("text-underline-type", QStringLiteral("single"));
    }
    if (block.textDirection() == Qt::RightToLeft)
        add("writing-mode", QStringLiteral("rl"));
    const QTextCharFormat::VerticalAlignment vertical = format.verticalAlignment();
    add("text-position", QLatin1String(vertical == QTextCharFormat::AlignSubScript     ? "sub"
                                       : vertical == QTextCharFormat::AlignSuperScript ? "super"
                                                                                        : "baseline"));
    const auto rgb = [](const QColor& c) { return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); };
    if (format.background().style() == Qt::SolidPattern)
        add("background-color", rgb(format.background().color()));
    if (format.foreground().style() == Qt::SolidPattern)
        add("color", rgb(format.foreground().color()));
    switch (cursor.blockFormat().alignment() & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) {
    case Qt::AlignLeft:
        add("text-align", QStringLiteral("left"));
        break;
    case Qt::AlignRight:
        add("text-align", QStringLiteral("right"));
        break;
    case Qt::AlignHCenter:
        add("text-align", QStringLiteral("center"));
        break;
    case Qt::AlignJustify:
        add("text-align", QStringLiteral("justify"));
        break;
    default:
        break;
    }
    return attrs.join(QLatin1Char(';')) + (attrs.isEmpty() ? QString() : QStringLiteral(";"));
}

// A time edit: a spin box whose value is its time in minutes since
// midnight, in whole units of the finest section it shows (whole minutes
// for "HH:mm", so that its latest time reads 1439, not 23:59:59.999). Its
// text is read and written through its line edit's face.
class TimeEditFace final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TimeEditFace(QTimeEdit* edit) : QAccessibleWidget(edit, QAccessible::SpinBox)
    {
        addControllingSignal(QStringLiteral("timeChanged(QTime)"));
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        if (type == QAccessible::TextInterface || type == QAccessible::EditableTextInterface) {
            QAccessibleInterface* line = lineFace();
            return line ? line->interface_cast(type) : nullptr;
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return edit()->text();
        return QAccessibleWidget::text(type);
    }

    QVariant currentValue() const override { return minutes(edit()->time()); }
    QVariant maximumValue() const override { return minutes(edit()->maximumTime()); }
    QVariant minimumValue() const override { return minutes(edit()->minimumTime()); }
    QVariant minimumStepSize() const override
    {
        // What the Up key steps: the section the cursor is in.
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
        const int ms = edit()->minimumTime().msecsSinceStartOfDay();
        const int most = edit()->maximumTime().msecsSinceStartOfDay();
        edit()->setTime(QTime::fromMSecsSinceStartOfDay(int(qBound(double(ms), m * 60000.0 + 0.5, double(most)))));
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (takesInput())
            names << increaseAction() << decreaseAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == increaseAction() || name == decreaseAction()) {
            // The key itself, so that the step is the key's in every respect:
            // its section, its bounds, an edit that takes no keys.
            const int key = name == increaseAction() ? Qt::Key_Up : Qt::Key_Down;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(edit(), &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QCoreApplication::sendEvent(edit(), &release);
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QTimeEdit* edit() const { return static_cast<QTimeEdit*>(widget()); }
    bool takesInput() const { return acts(edit()) && !edit()->isReadOnly(); }
    QVariant minutes(QTime time) const
    {
        const QDateTimeEdit::Sections shown = edit()->displayedSections();
        const int unit = shown & QDateTimeEdit::MSecSection     ? 1
                         : shown & QDateTimeEdit::SecondSection ? 1000
                         : shown & QDateTimeEdit::MinuteSection ? 60000
                                                                : 3600000;
        return double(time.msecsSinceStartOfDay() / unit) * unit / 60000.0;
    }
    QAccessibleInterface* lineFace() const
    {
        return QAccessible::queryAccessibleInterface(edit()->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly));
    }
};

} // namespace

QAccessibleInterface* inputFace(const QString& className, QObject* object)
{
    // Asked for each class of the object, its own first, before Qt's own
    // factory: the names here are Qt's, which the kit's and the screens'
    // inputs derive from. A class Qt tells apart itself (a text browser)
    // gets Qt's face at its own name, before its base's is asked.
    if (className == QLatin1String("QLineEdit"))
        return new LineFace(static_cast<QLineEdit*>(object));
    if (className == QLatin1String("QPlainTextEdit"))
        return new DocumentFace<QPlainTextEdit>(static_cast<QPlainTextEdit*>(object));
    if (className == QLatin1String("QTextEdit"))
        return new DocumentFace<QTextEdit>(static_cast<QTextEdit*>(object));
    if (className == QLatin1String("QTimeEdit"))
        return new TimeEditFace(static_cast<QTimeEdit*>(object));
    return nullptr;
}

void installInputFaces()
{
    // Qt asks the factory installed last first (after its own, installed
    // with the application), and installs each factory once.
    QAccessible::installFactory(&inputFace);
}

} // namespace ui
