#include "ui/widgets/tappable_row.h"

#include "ui/widgets/asking_button.h"

#include <QAccessible>
#include <QKeyEvent>

namespace ui {

TappableRow::TappableRow(QWidget* parent) : QAbstractButton(parent)
{
    announceSelection(this);
    // A button is laid out as a push button, never narrower than its
    // contents nor taller than its hint, and takes the button's colours for
    // what it holds; a row is laid out and coloured as the widget it was.
    setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    setBackgroundRole(QPalette::NoRole);
    setForegroundRole(QPalette::NoRole);
    setAttribute(Qt::WA_Hover);
    setTappable(true);
}

void TappableRow::setTappable(bool on)
{
    const bool changed = on != m_tappable;
    m_tappable = on;
    if (on) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    } else {
        setDown(false);
        unsetCursor();
        setFocusPolicy(Qt::NoFocus);
        if (hasFocus())
            clearFocus();
    }
    if (changed) {
        // A control became a plain part, or the other way round. Qt's bridge
        // to AT-SPI passes on no change of role (nor of a state other than
        // checked, enabled and shown), and a screen reader keeps the role it
        // read once: the row leaves the tree and comes back as a node of its
        // own, read afresh.
        faceAgain(this);
    }
    update();
}

void TappableRow::paintEvent(QPaintEvent*) {}

void TappableRow::keyPressEvent(QKeyEvent* event)
{
    if (m_tappable) {
        switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Select:
            // Down while the key is, clicked when it comes up, as any
            // button; Return and Enter press it at once (faces.h).
            QAbstractButton::keyPressEvent(event);
            return;
        default:
            break;
        }
    }
    // The arrows and the rest go on to the list the row is in, as a plain
    // widget's do: a button would move the focus along by itself.
    QWidget::keyPressEvent(event);
}

void TappableRow::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TappableRow::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool TappableRow::hitButton(const QPoint& pos) const { return m_tappable && QAbstractButton::hitButton(pos); }

} // namespace ui
