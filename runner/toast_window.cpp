/*
 * Acts as a thin shell round the stack: each paint asks it for a fresh frame and hands that to its
 * painter, and pointer events go to it in the window's logical pixels. When such a call changes
 * what is seen, the stack asks for the next paint.
 */
#include "toast_window.h"

#include "toast.h"
#include "toast_stack.h"

#include <QMouseEvent>
#include <QPainter>

namespace runner {

ToastWindow::ToastWindow(ToastStack& stack)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_stack(stack)
{
    setObjectName(QString::fromLatin1(kToastWindowObjectName));
    setWindowTitle(QStringLiteral("Tavio"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, Qt sends moves only while a button is held, and hovering would not pause
    // the countdown.
    setMouseTracking(true);
    setFixedSize(static_cast<int>(toast_geometry::kWindowWidth), static_cast<int>(toast_geometry::kWindowHeight));
    // Before anything could ask for the window's face.
    installToastFaces();
}

void ToastWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode writes the transparent pixels instead of blending them, which would change
    // nothing. The cards then need SourceOver for their soft edges.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_stack.painter().paint(painter, m_stack.frame());
}

void ToastWindow::mouseMoveEvent(QMouseEvent* event)
{
    m_stack.pointerMoved(event->position());
    event->accept();
}

void ToastWindow::mousePressEvent(QMouseEvent* event)
{
    // The click acts on release; the press is only taken so that nothing
    // beneath reacts to it.
    event->accept();
}

void ToastWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_stack.pointerReleased(event->position());
    event->accept();
}

void ToastWindow::leaveEvent(QEvent* event)
{
    m_stack.pointerLeft();
    QWidget::leaveEvent(event);
}

} // namespace runner
