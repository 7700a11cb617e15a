/*
 * Lets QToolTip show the text first, so that its window exists with a size, then finds that window
 * among the top-level widgets and moves it above the anchor.
 */
#include "ui/widgets/tooltips.h"

#include <QApplication>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

namespace ui {
namespace {
constexpr int kGap = 6;

// The toolkit's tooltip window: one for the whole application.
QWidget* toolTipWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            return w;
    return nullptr;
}
} // namespace

QWidget* showTipAbove(QWidget* anchor, const QString& text)
{
    if (!anchor || text.isEmpty()) {
        QToolTip::hideText();
        return nullptr;
    }
    const QPoint top = anchor->mapToGlobal(QPoint(anchor->width() / 2, 0));
    QToolTip::showText(top, text, anchor, anchor->rect());
    QWidget* tip = toolTipWindow();
    if (!tip)
        return nullptr;
    QPoint at(top.x() - tip->width() / 2, top.y() - kGap - tip->height());
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->geometry();
        if (at.y() < area.top())
            at.setY(anchor->mapToGlobal(QPoint(0, anchor->height())).y() + kGap);
        // On a screen 1920 wide from 0, right() is 1919, so a tip 200 wide starts at 1720 at most.
        // A tip wider than the screen would put the upper bound below the lower, which std::clamp
        // forbids; the inner max prevents that.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - tip->width())));
    }
    // move() places the window's frame, where a platform draws one.
    tip->move(at + (tip->pos() - tip->geometry().topLeft()));
    return tip;
}

} // namespace ui
