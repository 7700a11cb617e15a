#pragma once
// The frame of every form field (a label above the control, a help text and
// an error below it) and the padded column editing pages stack them in.
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

// A label above a control and a help text below it: the frame of every form field.
class FormField : public QWidget {
    Q_OBJECT
public:
    FormField(const QString& label, std::optional<QString> hint, int hintLines, QWidget* parent = nullptr);
    void setControl(QWidget* control);
    void setError(const QString& error);
    QString label() const;
    QLabel* hintLabel() const { return m_hint; }

private:
    QVBoxLayout* m_column;
    QLabel* m_label;
    QLabel* m_hint;
    QLabel* m_error;
};

class FormColumn final : public QWidget {
    Q_OBJECT
public:
    explicit FormColumn(const QList<QWidget*>& rows = {}, int gap = 12, QWidget* parent = nullptr);
    void addRow(QWidget* row);

private:
    QVBoxLayout* m_column;
};
