#pragma once
// The texts a small dialog edits (names, prices, codes, passwords), owned by
// the dialog's content so they live exactly as long as it: one TextController
// per initial text, handed to a builder that lays out the fields.
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;

class TextController final : public QObject {
    Q_OBJECT
public:
    explicit TextController(QString text, QObject* parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString& text);
    // Keeps an input and the controller the same both ways.
    void bind(QLineEdit* edit);

signals:
    void textChanged(const QString& text);

private:
    QString m_text;
};

class OwnedControllers final : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(QWidget* context, const QList<TextController*>& controllers)>;

    OwnedControllers(const QStringList& initialTexts, Builder builder, QWidget* parent = nullptr);
    const QList<TextController*>& controllers() const { return m_controllers; }
    QStringList texts() const;

private:
    QList<TextController*> m_controllers;
};
