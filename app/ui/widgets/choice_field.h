#pragma once
// A labelled choice among fixed values, shown as a drop-down list.
#include "ui/widgets/form_field.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;

class ChoiceField final : public FormField {
    Q_OBJECT
public:
    using Items = std::vector<std::pair<QString, QString>>; // value -> text, in order

    ChoiceField(const QString& label, std::optional<QString> hint, std::optional<QString> value, Items items,
                std::function<void(QString)> onChanged, QWidget* parent = nullptr);

    // A value set from outside shows at once; one not among the items shows empty.
    void setValue(std::optional<QString> value);
    std::optional<QString> shownValue() const;
    QComboBox* combo() const { return m_combo; }

private:
    QComboBox* m_combo;
    Items m_items;
    std::function<void(QString)> m_onChanged;
    bool m_settingValue = false;
};
