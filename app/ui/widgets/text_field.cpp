/*
 * Stacks a line edit over its counter in one box and gives that box to FormField as its control.
 * Each change of the text refreshes the counter first and then goes out as textChanged, so a
 * listener that reads counterText() gets the new count.
 */
#include "ui/widgets/text_field.h"

#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TextField::TextField(const QString& label, const QString& text, Options options, QWidget* parent)
    : FormField(label, std::nullopt, 3, parent), m_max(options.maxLength)
{
    auto* box = new QWidget(this);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    m_edit = new QLineEdit(box);
    m_edit->setMinimumHeight(44);
    // Set before the text, so a longer starting text is cut too: with a limit of 5, "abcdefg"
    // becomes "abcde" and counts 5/5.
    if (m_max > 0)
        m_edit->setMaxLength(m_max);
    m_edit->setText(text);
    if (options.placeholder)
        m_edit->setPlaceholderText(*options.placeholder);
    col->addWidget(m_edit);
    m_counter = new QLabel(box);
    m_counter->setObjectName(QStringLiteral("fieldCounter"));
    m_counter->setTextFormat(Qt::PlainText);
    m_counter->setFont(theme::font(12));
    theme::setColorRole(m_counter, "textMuted");
    m_counter->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    m_counter->setVisible(m_max > 0 && options.counter);
    col->addWidget(m_counter);
    // The label's buddy is the frame: it hands the focus to the input.
    box->setFocusProxy(m_edit);
    setControl(box);
    m_edit->setAccessibleName(label);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& t) {
        updateCounter();
        emit textChanged(t);
    });
    // The starting text went in before the connection, so it emitted no textChanged and the first
    // count is made by hand.
    updateCounter();
}

QString TextField::text() const { return m_edit->text(); }

void TextField::setHelp(const QString& help)
{
    hintLabel()->setText(help);
    hintLabel()->setVisible(!help.isEmpty());
    m_edit->setAccessibleDescription(help);
}

// isVisibleTo ignores whether the page itself is on screen, so the help can be read before the
// field is first shown.
QString TextField::help() const { return hintLabel()->isVisibleTo(this) ? hintLabel()->text() : QString(); }

QString TextField::counterText() const { return m_counter->isVisibleTo(this) ? m_counter->text() : QString(); }

void TextField::updateCounter()
{
    if (m_max > 0)
        m_counter->setText(QStringLiteral("%1/%2").arg(m_edit->text().size()).arg(m_max));
}
