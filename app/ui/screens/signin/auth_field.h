#pragma once
// A labelled text field of the sign-in and password-reset pages: the label
// above, the line edit, an optional note and a length counter below it, and
// the field's own validation message. Every text can be rewritten, so the
// pages follow a change of language without being rebuilt.
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace screens {

class AuthField final : public QWidget {
    Q_OBJECT
public:
    explicit AuthField(QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    void setLabel(const QString& label);
    void setNote(const QString& note, int maxLines = 2);
    // Shows "<length>/<max>" under the field, following the text.
    void showCounter(int maxLength);
    // The field's validation message; empty hides it.
    void setError(const QString& error);

    QString label() const;
    QString error() const;
    QString counterText() const;
    QLabel* noteLabel() const { return m_note; }

private:
    void updateCounter();

    QLabel* m_label;
    QLineEdit* m_edit;
    QWidget* m_under;
    QLabel* m_note;
    QLabel* m_counter;
    QLabel* m_error;
    int m_max = 0;
};

} // namespace screens
