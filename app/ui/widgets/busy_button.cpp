#include "ui/widgets/busy_button.h"

#include "ui/widgets/spinner.h"

#include <QHBoxLayout>

namespace ui {

BusyButton::BusyButton(int spinnerSize, double stroke, QWidget* parent)
    : QPushButton(parent), m_spinner(new Spinner(spinnerSize, stroke, this))
{
    m_spinner->hide();
    auto* place = new QHBoxLayout(this);
    place->setContentsMargins(0, 0, 0, 0);
    place->addWidget(m_spinner, 0, Qt::AlignCenter);
}

void BusyButton::setLabel(const QString& label)
{
    m_label = label;
    if (!m_busy)
        setText(label);
}

void BusyButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // The width the label gave it stays while the spinner stands in.
    setMinimumWidth(busy && isVisible() ? width() : 0);
    setText(busy ? QString() : m_label);
    setEnabled(!busy);
    m_spinner->setVisible(busy);
    // Assistive technology still hears what the button is for.
    setAccessibleName(m_label);
}

} // namespace ui
