#include "ui/widgets/animated_height.h"

#include "ui/theme.h"

#include <QEvent>
#include <QEasingCurve>
#include <QVariantAnimation>

#include <algorithm>

namespace ui {

AnimatedHeight::AnimatedHeight(QWidget* parent) : QWidget(parent), m_anim(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_anim->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setHeight(v.toInt()); });
    connect(m_anim, &QVariantAnimation::finished, this, [this] {
        setHeight(m_target);
        if (!m_open)
            hide();
    });
    hide();
}

void AnimatedHeight::setContent(QWidget* content)
{
    if (content == m_content)
        return;
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content) {
        content->setParent(this);
        content->show();
    }
    retarget();
}

void AnimatedHeight::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    retarget();
}

int AnimatedHeight::contentHeight() const
{
    if (!m_content)
        return 0;
    const int w = width() > 0 ? width() : m_content->sizeHint().width();
    const int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : m_content->sizeHint().height();
    return std::max(0, std::clamp(h, m_content->minimumHeight(), m_content->maximumHeight()));
}

int AnimatedHeight::targetHeight() const { return m_open ? contentHeight() : 0; }

void AnimatedHeight::retarget()
{
    const int target = targetHeight();
    const bool running = m_anim->state() == QAbstractAnimation::Running;
    if (target == m_target && (running || target == m_height)) {
        setVisible(m_open || running);
        return;
    }
    m_target = target;
    m_anim->stop();
    const int ms = theme::animMs(kDurationMs);
    // Before its page is on show the strip starts at its height, as it
    // would look once built; only later changes are seen to move.
    const QWidget* page = parentWidget();
    if (ms <= 0 || !page || !page->isVisible()) {
        setHeight(target);
        setVisible(m_open);
        return;
    }
    m_anim->setDuration(ms);
    m_anim->setStartValue(m_height);
    m_anim->setEndValue(target);
    // Running before it shows, so that showing lays the strip out at the
    // height it starts from.
    m_anim->start();
    show();
}

void AnimatedHeight::setHeight(int height)
{
    if (height == m_height)
        return;
    m_height = height;
    updateGeometry();
}

QSize AnimatedHeight::sizeHint() const
{
    return {m_content ? m_content->sizeHint().width() : 0, m_height};
}

QSize AnimatedHeight::minimumSizeHint() const
{
    return {m_content ? m_content->minimumSizeHint().width() : 0, m_height};
}

void AnimatedHeight::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_content)
        return;
    const int h = contentHeight();
    // The content keeps its own height and is cut while the strip is lower.
    m_content->setGeometry(0, 0, width(), h);
    // A new width that changes the content's height is followed at once:
    // only opening, closing and the content's own changes animate.
    if (m_open && m_anim->state() != QAbstractAnimation::Running && h != m_height) {
        m_target = h;
        setHeight(h);
    }
}

bool AnimatedHeight::event(QEvent* event)
{
    // The content's size hints changed (what it shows, or its own layout):
    // the strip heads for the content's new height.
    if (event->type() == QEvent::LayoutRequest && m_content) {
        m_content->setGeometry(0, 0, width(), contentHeight());
        retarget();
    }
    return QWidget::event(event);
}

} // namespace ui
