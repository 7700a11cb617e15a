/*
 * Counts the laid-out lines of the text and fixes the widget's height to that count, held between
 * the two limits. Changes of text, width, font and style all lead to updateHeight, the one place
 * that sets the height and decides on the scroll bar.
 */
#include "ui/widgets/growing_text_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

// The upper limit is raised to the lower one if need be, so the clamp in updateHeight has a valid
// range: limits of 3 and 1 become 3 and 3. m_minLines has to be declared before m_maxLines, which
// reads it.
GrowingTextEdit::GrowingTextEdit(int minLines, int maxLines, QWidget* parent)
    : QPlainTextEdit(parent), m_minLines(std::max(1, minLines)), m_maxLines(std::max(m_minLines, maxLines))
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document(), &QTextDocument::contentsChanged, this, &GrowingTextEdit::updateHeight);
    updateHeight();
}

void GrowingTextEdit::setText(const QString& text)
{
    // Setting the same text again would move the cursor to the start and clear the undo history.
    if (text != toPlainText())
        setPlainText(text);
}

int GrowingTextEdit::heightFor(int lines) const
{
    const QMargins m = contentsMargins();
    const double docMargin = document()->documentMargin();
    // Three lines of 20 with a document margin of 4 and no contents margins give 68.
    return lines * fontMetrics().lineSpacing() + int(std::ceil(2 * docMargin)) + m.top() + m.bottom();
}

void GrowingTextEdit::updateHeight()
{
    // The plain-text layout counts wrapped lines as its height.
    int lines = 0;
    // A block without a layout, or one not laid out yet, counts as one line.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    const int shown = std::clamp(lines, m_minLines, m_maxLines);
    setVerticalScrollBarPolicy(lines > m_maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int h = heightFor(shown);
    // setFixedHeight can bring a resize event, which calls back here. m_shownLines is stored
    // first, so that nested call finds nothing to change and the recursion ends.
    if (shown != m_shownLines || height() != h) {
        m_shownLines = shown;
        setFixedHeight(h);
        updateGeometry();
    }
}

QSize GrowingTextEdit::sizeHint() const { return {QPlainTextEdit::sizeHint().width(), heightFor(std::max(1, m_shownLines))}; }

QSize GrowingTextEdit::minimumSizeHint() const { return {60, heightFor(m_minLines)}; }

void GrowingTextEdit::resizeEvent(QResizeEvent* event)
{
    // The base class goes first, so that the lines are wrapped to the new width when they are
    // counted.
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the text anew.
    updateHeight();
}

void GrowingTextEdit::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateHeight();
}
