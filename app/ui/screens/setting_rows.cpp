/*
 * Keeps a choice field in step with options that can change, and finds a card's label by the text
 * it shows.
 */
#include "ui/screens/setting_rows.h"

#include "ui/widgets/card_layouts.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

ChoiceSlot::ChoiceSlot(QString label, std::function<void(QString)> onChanged, QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_onChanged(std::move(onChanged))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    set({}, std::nullopt);
}

void ChoiceSlot::set(ChoiceField::Items items, std::optional<QString> value)
{
    // The constructor calls this with empty items, equal to the empty m_items, so only the null
    // check makes the first field get built.
    if (m_field && items == m_items) {
        m_field->setValue(std::move(value));
        return;
    }
    m_items = items;
    if (m_field) {
        // Later: the old field may be the one whose choice brought this.
        m_field->hide();
        m_field->deleteLater();
    }
    m_field = new ChoiceField(m_label, std::nullopt, std::move(value), std::move(items), m_onChanged, this);
    m_field->combo()->setAccessibleName(m_label);
    layout()->addWidget(m_field);
}

QLabel* cardSubtitle(TitledCard* card, const QString& subtitle)
{
    // The match is on the current text, so look the label up before changing it and keep the
    // pointer.
    for (QLabel* label : card->findChildren<QLabel*>())
        if (label->text() == subtitle)
            return label;
    return nullptr;
}
