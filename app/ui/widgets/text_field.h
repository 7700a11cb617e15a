#pragma once
// A labelled one-line text field of an editing page: a placeholder inside
// it, a help line below it that the page may change as the text does, and
// a length limit, with a counter ("12/100") below it or without one.
#include "ui/widgets/form_field.h"

#include <optional>

class QLabel;
class QLineEdit;

struct TextFieldOptions {
    std::optional<QString> placeholder;
    int maxLength = 0; // 0: no limit
    bool counter = true; // shown while there is a limit
};

class TextField final : public FormField {
    Q_OBJECT
public:
    using Options = TextFieldOptions;

    TextField(const QString& label, const QString& text, Options options = {}, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QString text() const;
    // The line under the field; an empty text hides it.
    void setHelp(const QString& help);
    QString help() const;
    // "12/100", or empty when no counter shows.
    QString counterText() const;

signals:
    // Every change of the text, typed or set.
    void textChanged(const QString& text);

private:
    void updateCounter();

    QLineEdit* m_edit;
    QLabel* m_counter;
    int m_max;
};
