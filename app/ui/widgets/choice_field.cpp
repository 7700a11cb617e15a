/*
 * Keeps a combo box and m_items in step: entries are added in the order of m_items, so a combo
 * index is also an index into m_items, and setValue and shownValue both rely on that. A pick by
 * the user goes out through m_onChanged.
 */
#include "ui/widgets/choice_field.h"


#include <QAbstractItemView>
#include <QComboBox>

ChoiceField::ChoiceField(const QString& label, std::optional<QString> hint, std::optional<QString> value, Items items,
                         std::function<void(QString)> onChanged, QWidget* parent)
    : FormField(label, std::move(hint), 4, parent), m_items(std::move(items)), m_onChanged(std::move(onChanged))
{
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("choiceCombo"));
    // The width follows the minimum length below, not the longest entry; longer texts in the list
    // are elided.
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(8);
    m_combo->view()->setTextElideMode(Qt::ElideRight);
    for (const auto& [v, text] : m_items)
        m_combo->addItem(text, v);
    setControl(m_combo);
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (m_settingValue || index < 0 || index >= int(m_items.size()))
            return;
        if (m_onChanged)
            m_onChanged(m_items[index].first);
    });
    setValue(std::move(value));
}

void ChoiceField::setValue(std::optional<QString> value)
{
    m_settingValue = true;
    // -1 selects nothing. The loop runs on after a match, so the last duplicate wins: values a, b,
    // a give index 2 for a.
    int index = -1;
    if (value)
        for (int i = 0; i < int(m_items.size()); ++i)
            if (m_items[i].first == *value)
                index = i;
    m_combo->setCurrentIndex(index);
    m_settingValue = false;
}

std::optional<QString> ChoiceField::shownValue() const
{
    const int i = m_combo->currentIndex();
    if (i < 0 || i >= int(m_items.size()))
        return std::nullopt;
    return m_items[i].first;
}
