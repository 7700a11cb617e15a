#pragma once
// Rows of the settings cards whose shape follows the server's answer: a
// choice whose options come from the answer (cities, currencies, fonts),
// and the changing subtitle of a card.
#include "ui/widgets/choice_field.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class TitledCard;

// A choice whose options may change: the field is made anew when they do.
class ChoiceSlot final : public QWidget {
    Q_OBJECT
public:
    ChoiceSlot(QString label, std::function<void(QString)> onChanged, QWidget* parent = nullptr);
    void set(ChoiceField::Items items, std::optional<QString> value);
    ChoiceField* field() const { return m_field; }

private:
    QString m_label;
    std::function<void(QString)> m_onChanged;
    ChoiceField::Items m_items;
    ChoiceField* m_field = nullptr;
};

// The subtitle line of a card made with a subtitle, to change it later.
QLabel* cardSubtitle(TitledCard* card, const QString& subtitle);
