#pragma once
// A small dialog of text fields: a title, an optional muted hint, the fields
// and whatever else the caller adds, then "cancel" and a confirming button.
// It scrolls when the window is short. The plan page's promo code and
// individual plan, and the adding of a hotel, are built on it.
#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QVBoxLayout;
class QWidget;
class TextField;

class FormDialog final {
public:
    FormDialog(const QWidget* context, const QString& title, const QString& hint = {});
    ~FormDialog();
    FormDialog(const FormDialog&) = delete;
    FormDialog& operator=(const FormDialog&) = delete;

    QWidget* content() const { return m_content; }
    QVBoxLayout* column() const { return m_col; }
    TextField* addField(const QString& label, const QString& text = {}, int maxLength = 0);
    // A muted line of our own text.
    QLabel* addNote(const QString& text);

    // Opens over context's window; true only for the confirming button. The
    // content belongs to the dialog from then on and may be gone when this
    // returns: collect reads the fields, at the confirming click.
    QCoro::Task<bool> run(QWidget* context, const QString& okLabel, int width, std::function<void()> collect);
    // The content's object name, which the buttons' names derive from.
    void setObjectName(const QString& name);

private:
    QWidget* m_content;
    QVBoxLayout* m_col;
    bool m_opened = false;
};
