/*
 * Stacks a caption, the control, a help text and an error in one column, with the control put in
 * later by setControl. The help and error labels exist from the start and are only shown or
 * hidden, so the column keeps its order. FormColumn stacks such rows, or other widgets, inside a
 * padding of 16.
 */
#include "ui/widgets/form_field.h"

#include "ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>

FormField::FormField(const QString& label, std::optional<QString> hint, int hintLines, QWidget* parent) : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(theme::font(12.5, 600));
    theme::setColorRole(m_label, "textBody");
    m_column->addWidget(m_label);
    m_hint = new QLabel(hint.value_or(QString()), this);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setFont(theme::font(12));
    theme::setColorRole(m_hint, "textMuted");
    // Room for hintLines lines and 2 pixels over; a longer hint is cut off. With a line spacing of
    // 15, two lines give 32.
    m_hint->setMaximumHeight(QFontMetrics(m_hint->font()).lineSpacing() * hintLines + 2);
    m_hint->setVisible(hint.has_value() && !hint->isEmpty());
    m_column->addWidget(m_hint);
    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(theme::font(12));
    theme::setColorRole(m_error, "danger");
    m_error->hide();
    m_column->addWidget(m_error);
}

void FormField::setControl(QWidget* control)
{
    // Index 1 is the place between the label and the hint. The control's accessible name and
    // description are copied from the texts as they are now, and the buddy link ties the label to
    // the control.
    m_column->insertWidget(1, control);
    control->setAccessibleName(m_label->text());
    if (!m_hint->text().isEmpty())
        control->setAccessibleDescription(m_hint->text());
    m_label->setBuddy(control);
}

void FormField::setError(const QString& error)
{
    m_error->setText(error);
    // An empty error hides the label, so it takes no room in the column.
    m_error->setVisible(!error.isEmpty());
}

QString FormField::label() const { return m_label->text(); }

FormColumn::FormColumn(const QList<QWidget*>& rows, int gap, QWidget* parent) : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(gap);
    for (QWidget* r : rows)
        addRow(r);
}

void FormColumn::addRow(QWidget* row) { m_column->addWidget(row); }
