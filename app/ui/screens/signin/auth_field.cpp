/*
 * Stacks a caption, a line edit, a row for note and counter, and an error line in one column, with
 * everything below the edit hidden until a setter gives it content. The note and the counter share
 * one container, so their setters also decide whether that row takes up space. Edits reach the
 * counter through the textChanged signal, while the error changes only through setError.
 */
#include "ui/screens/signin/auth_field.h"

#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace screens {

AuthField::AuthField(QWidget* parent) : QWidget(parent)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("fieldLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(theme::font(13, 600));
    theme::setColorRole(m_label, "textStrong");
    col->addWidget(m_label);
    m_edit = new QLineEdit(this);
    m_edit->setMinimumHeight(46);
    m_label->setBuddy(m_edit);
    col->addWidget(m_edit);

    m_under = new QWidget(this);
    auto* row = new QHBoxLayout(m_under);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(8);
    m_note = new QLabel(m_under);
    m_note->setObjectName(QStringLiteral("fieldNote"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setFont(theme::font(12));
    theme::setColorRole(m_note, "textMuted");
    m_note->hide();
    row->addWidget(m_note, 1);
    m_counter = new QLabel(m_under);
    m_counter->setObjectName(QStringLiteral("fieldCounter"));
    m_counter->setTextFormat(Qt::PlainText);
    m_counter->setFont(theme::font(12));
    theme::setColorRole(m_counter, "textMuted");
    m_counter->hide();
    row->addWidget(m_counter, 0, Qt::AlignTop | Qt::AlignRight);
    // Hidden as a whole, so that an empty row adds neither height nor the column's spacing.
    m_under->hide();
    col->addWidget(m_under);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(theme::font(12.5, 500));
    theme::setColorRole(m_error, "danger");
    m_error->setContentsMargins(2, 0, 2, 0);
    m_error->hide();
    col->addWidget(m_error);
    connect(m_edit, &QLineEdit::textChanged, this, &AuthField::updateCounter);
}

void AuthField::setLabel(const QString& label)
{
    m_label->setText(label);
    m_edit->setAccessibleName(label);
}

void AuthField::setNote(const QString& note, int maxLines)
{
    m_note->setText(note);
    // Caps the height at maxLines lines plus 2 pixels; a longer note is cut off.
    m_note->setMaximumHeight(QFontMetrics(m_note->font()).lineSpacing() * maxLines + 2);
    m_note->setVisible(!note.isEmpty());
    m_edit->setAccessibleDescription(note);
    // isVisibleTo ignores that the row itself may still be hidden, so the note's new state counts
    // here. A positive m_max keeps the row for the counter when the note is empty.
    m_under->setVisible(m_note->isVisibleTo(m_under) || m_max > 0);
}

void AuthField::showCounter(int maxLength)
{
    m_max = maxLength;
    m_edit->setMaxLength(maxLength);
    m_counter->setVisible(maxLength > 0);
    m_under->setVisible(true);
    // Setting the limit emits textChanged only if it shortens the text, so the first count is
    // written here: 3 characters with a limit of 80 give "3/80".
    updateCounter();
}

void AuthField::updateCounter()
{
    if (m_max > 0)
        m_counter->setText(QStringLiteral("%1/%2").arg(m_edit->text().size()).arg(m_max));
}

void AuthField::setError(const QString& error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_edit->setProperty("tvError", !error.isEmpty());
    // Qt does not reapply style sheet rules when a dynamic property changes; polishing again makes
    // them see the new tvError.
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
}

QString AuthField::label() const { return m_label->text(); }
QString AuthField::error() const { return m_error->text(); }
// Asks about visibility relative to this field, so the text is returned even before the window is
// shown.
QString AuthField::counterText() const { return m_counter->isVisibleTo(this) ? m_counter->text() : QString(); }

} // namespace screens
