#include "ui/widgets/navigator.h"

#include "ui/theme.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QStackedLayout>

namespace ui {

Page::Page(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

Page::~Page() { m_result.complete(QVariant()); }

bool Page::canLeave() { return m_leaveGuard ? m_leaveGuard() : true; }

Navigator* Page::navigator() const
{
    return parentWidget() ? qobject_cast<Navigator*>(parentWidget()) : nullptr;
}

bool Page::isCurrent() const
{
    Navigator* nav = navigator();
    return nav ? nav->top() == this : !isFinished();
}

void Page::finish(QVariant result)
{
    if (m_result.isDone())
        return;
    m_result.complete(result);
    emit finishedWith(result);
    if (Navigator* nav = navigator())
        nav->remove(this);
    else
        deleteLater();
}

void Page::requestBack()
{
    if (!isFinished() && canLeave())
        finish();
}

// ---------------------------------------------------------------------------

Navigator::Navigator(QWidget* root, QWidget* parent) : QWidget(parent), m_root(root)
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    if (root)
        m_stack->addWidget(root);
}

Navigator* Navigator::of(const QWidget* context)
{
    for (const QWidget* w = context; w; w = w->parentWidget())
        if (auto* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(w)))
            return nav;
    return nullptr;
}

Completion<QVariant> Navigator::open(Page* page)
{
    Completion<QVariant> result = page->result();
    m_pages.append(page);
    m_stack->addWidget(page);
    showCurrent(true);
    return result;
}

QCoro::Task<QVariant> Navigator::push(Page* page)
{
    const Completion<QVariant> result = open(page);
    co_return co_await result;
}

bool Navigator::back()
{
    Page* page = top();
    if (!page)
        return false;
    if (!page->canLeave())
        return false;
    page->finish();
    return true;
}

void Navigator::popToRoot()
{
    // Top first, so each page below sees the ones above it gone.
    while (Page* page = top())
        page->finish();
}

Page* Navigator::top() const
{
    for (auto it = m_pages.crbegin(); it != m_pages.crend(); ++it)
        if (*it && !(*it)->isFinished())
            return *it;
    return nullptr;
}

QList<Page*> Navigator::pages() const
{
    QList<Page*> out;
    for (const auto& p : m_pages)
        if (p && !p->isFinished())
            out.append(p);
    return out;
}

void Navigator::remove(Page* page)
{
    m_pages.removeAll(page);
    m_stack->removeWidget(page);
    page->hide();
    page->deleteLater();
    showCurrent(false);
}

void Navigator::showCurrent(bool fadeIn)
{
    QWidget* current = top();
    if (!current)
        current = m_root;
    if (!current)
        return;
    m_stack->setCurrentWidget(current);
    if (fadeIn && theme::animationsEnabled()) {
        auto* effect = new QGraphicsOpacityEffect(current);
        current->setGraphicsEffect(effect);
        auto* anim = new QPropertyAnimation(effect, "opacity", current);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        anim->setDuration(180);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        QPointer<QWidget> target(current);
        connect(anim, &QPropertyAnimation::finished, current, [target] {
            if (target)
                target->setGraphicsEffect(nullptr);
        });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    emit currentChanged();
}

void Navigator::keyPressEvent(QKeyEvent* event)
{
    const bool backKey = event->key() == Qt::Key_Escape
        || (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier) || event->key() == Qt::Key_Back;
    if (backKey && top()) {
        back();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Navigator::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton && top()) {
        back();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace ui
