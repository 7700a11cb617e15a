/*
 * Holds editable strings as child objects and mirrors them into line edits, so a builder's fields
 * and later reads of the texts go through the same controllers.
 */
#include "ui/widgets/owned_controllers.h"

#include <QLineEdit>
#include <QVBoxLayout>

TextController::TextController(QString text, QObject* parent) : QObject(parent), m_text(std::move(text)) {}

void TextController::setText(const QString& text)
{
    // Equal text stops here, so an edit's change passed back by bind() ends after one round.
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(text);
}

void TextController::bind(QLineEdit* edit)
{
    edit->setText(m_text);
    connect(edit, &QLineEdit::textChanged, this, &TextController::setText);
    // The comparison spares the edit a second setText for its own typing, which would move the
    // cursor to the end.
    connect(this, &TextController::textChanged, edit, [edit](const QString& t) {
        if (edit->text() != t)
            edit->setText(t);
    });
}

OwnedControllers::OwnedControllers(const QStringList& initialTexts, Builder builder, QWidget* parent) : QWidget(parent)
{
    for (const QString& t : initialTexts)
        m_controllers.append(new TextController(t, this));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (builder)
        if (QWidget* content = builder(this, m_controllers))
            layout->addWidget(content);
}

QStringList OwnedControllers::texts() const
{
    QStringList out;
    for (const TextController* c : m_controllers)
        out << c->text();
    return out;
}
