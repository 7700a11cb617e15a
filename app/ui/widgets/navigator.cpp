#include "ui/widgets/navigator.h"

#include "ui/theme.h"
#include "ui/widgets/faces.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QStackedLayout>

#include <functional>

namespace ui {

Page::Page(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

Page::~Page() { m_result.complete(QVariant()); }

void Page::setOpaque(bool opaque)
{
    m_opaque = opaque;
    setAutoFillBackground(opaque);
}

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
    if (root) {
        m_stack->addWidget(root);
    }
}

Navigator* Navigator::of(const QWidget* context)
{
    for (const QWidget* w = context; w; w = w->parentWidget())
        if (auto* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(w)))
            return nav;
    return nullptr;
}

Navigator* Navigator::rootOf(const QWidget* context)
{
    Navigator* root = nullptr;
    for (const QWidget* w = context; w; w = w->parentWidget())
        if (auto* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(w)))
            root = nav;
    return root;
}

Completion<QVariant> Navigator::open(Page* page)
{
    Completion<QVariant> result = page->result();
    // What opened it: the control last pressed, else what had the focus.
    page->m_opener = pressedLast() ? pressedLast() : QApplication::focusWidget();
    m_pages.append(page);
    if (page->isOpaque())
        m_stack->addWidget(page);
    else
        page->setParent(this);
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

namespace {

constexpr int kFadeMs = 180;

// Fades a page's opacity from one end to the other, then runs done (after
// a fade in: the effect goes; after a fade out: the page goes).
void fade(QWidget* page, double from, double to, std::function<void()> done)
{
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(from);
    page->setGraphicsEffect(effect);
    auto* anim = new QPropertyAnimation(effect, "opacity", page);
    anim->setStartValue(from);
    anim->setEndValue(to);
    anim->setDuration(kFadeMs);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(anim, &QPropertyAnimation::finished, page, std::move(done));
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

void Navigator::remove(Page* page)
{
    m_pages.removeAll(page);
    // Not passed on to whatever comes next in the window as the page hides:
    // it goes back to what opened the page, once the page beneath shows.
    const QWidget* focus = QApplication::focusWidget();
    const bool hadFocus = focus && (focus == page || page->isAncestorOf(focus));
    if (hadFocus)
        page->clearFocus();
    if (!page->isOpaque() && theme::animationsEnabled() && page->isVisible()) {
        // It fades out over what is beneath, which takes the keys and clicks at once.
        page->setAttribute(Qt::WA_TransparentForMouseEvents);
        page->clearFocus();
        QPointer<Page> gone(page);
        fade(page, 1.0, 0.0, [gone] {
            if (gone) {
                gone->hide();
                gone->deleteLater();
            }
        });
    } else {
        if (page->isOpaque())
            m_stack->removeWidget(page);
        page->hide();
        page->deleteLater();
    }
    showCurrent(false);
    if (hadFocus || !QApplication::focusWidget())
        giveFocusBack(page->m_opener);
}

void Navigator::giveFocusBack(QWidget* opener)
{
    const auto takes = [](const QWidget* w) { return w && acts(w) && (w->focusPolicy() & Qt::TabFocus); };
    if (takes(opener) && isAncestorOf(opener)) {
        opener->setFocus(Qt::OtherFocusReason);
        return;
    }
    // What opened it has gone: the first control of what shows now.
    QWidget* shown = top();
    if (!shown)
        shown = m_root;
    if (!shown)
        return;
    if (QWidget* first = firstControlAfter(shown, [shown](const QWidget* w) { return shown->isAncestorOf(w); }))
        first->setFocus(Qt::OtherFocusReason);
}

void Navigator::showCurrent(bool fadeIn)
{
    // The stack shows the newest opaque page (or the root); the pages that
    // are not opaque lie over it.
    QWidget* base = m_root;
    for (auto it = m_pages.crbegin(); it != m_pages.crend(); ++it)
        if (*it && !(*it)->isFinished() && (*it)->isOpaque()) {
            base = *it;
            break;
        }
    if (base)
        m_stack->setCurrentWidget(base);
    placeOverlays();
    QWidget* current = top();
    if (!current)
        current = m_root;
    if (!current)
        return;
    if (fadeIn && theme::animationsEnabled()) {
        QPointer<QWidget> target(current);
        fade(current, 0.0, 1.0, [target] {
            if (target)
                target->setGraphicsEffect(nullptr);
        });
    }
    emit currentChanged();
}

void Navigator::placeOverlays()
{
    bool covered = false; // by an opaque page pushed later
    for (auto it = m_pages.crbegin(); it != m_pages.crend(); ++it) {
        Page* page = *it;
        if (!page || page->isFinished())
            continue;
        if (page->isOpaque()) {
            covered = true;
            continue;
        }
        page->setVisible(!covered);
    }
    // Raised oldest first, so that the newest lies on top.
    for (const QPointer<Page>& page : m_pages)
        if (page && !page->isFinished() && !page->isOpaque() && page->isVisibleTo(this)) {
            page->setGeometry(rect());
            page->raise();
        }
}

void Navigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (const QPointer<Page>& page : m_pages)
        if (page && !page->isOpaque())
            page->setGeometry(rect());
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
