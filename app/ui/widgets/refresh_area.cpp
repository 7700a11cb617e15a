/*
 * Shows a round indicator over the top of a scroll area and runs the owner's refresh callback from
 * wheel, drag, key or code. RefreshArea watches the events of the scroller and its viewport;
 * upward wheel steps at the top and drags become a fraction from 0 to 1 in setPull, which fills
 * and lowers the indicator. At the full distance, or on the keys, refresh() takes over: it sets
 * m_refreshing, which blocks further starts and holds the indicator, then awaits the callback in a
 * coroutine that resets both.
 */
#include "ui/widgets/refresh_area.h"

#include "base/async.h"
#include "ui/theme.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace ui {
namespace {
constexpr double kWheelToTrigger = 360; // three notches past the top
constexpr int kDragToTrigger = 90;
constexpr int kIndicator = 38;
} // namespace

RefreshIndicator::RefreshIndicator(QWidget* parent) : QWidget(parent)
{
    // The 12 px beyond the card leave room for the shadow: its widest ring reaches 48 of the 50
    // px.
    setFixedSize(kIndicator + 12, kIndicator + 12);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_anim = new QVariantAnimation(this);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(1000);
    m_anim->setLoopCount(-1);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_phase = v.toDouble();
        update();
    });
    hide();
}

void RefreshIndicator::setProgress(double p)
{
    m_progress = std::clamp(p, 0.0, 1.0);
    update();
}

void RefreshIndicator::setSpinning(bool on)
{
    if (on && theme::animationsEnabled())
        m_anim->start();
    else
        m_anim->stop();
    update();
}

void RefreshIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ChatColors& cc = ThemeX::cc();
    const QRectF card(6, 4, kIndicator, kIndicator);
    for (int i = 4; i >= 1; --i) {
        QColor s(0, 0, 0);
        s.setAlphaF(0.03 * (5 - i));
        p.setPen(Qt::NoPen);
        p.setBrush(s);
        p.drawEllipse(card.adjusted(-i, -i + 2, i, i + 2));
    }
    p.setBrush(cc.cardBg);
    p.setPen(QPen(cc.hairline, 1));
    p.drawEllipse(card);
    QPen pen(ThemeX::cs().primary, 2.5);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF arc = card.adjusted(10, 10, -10, -10);
    if (m_anim->state() == QAbstractAnimation::Running || m_progress >= 1.0) {
        const double start = 90 - 360 * m_phase;
        p.drawArc(arc, int(start * 16), int(-270 * 16));
    } else {
        p.drawArc(arc, 90 * 16, int(-300 * m_progress * 16));
    }
}

// ---------------------------------------------------------------------------

RefreshArea::RefreshArea(QAbstractScrollArea* scroller, QWidget* parent) : QWidget(parent), m_scroller(scroller)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller);
    // The viewport gets the wheel and mouse events, the scroller itself the keys while it has the
    // focus, so both are watched.
    scroller->viewport()->installEventFilter(this);
    scroller->installEventFilter(this);
    m_indicator = new RefreshIndicator(this);
}

bool RefreshArea::atTop() const
{
    const QScrollBar* bar = m_scroller->verticalScrollBar();
    return !bar || bar->value() <= bar->minimum();
}

void RefreshArea::refresh()
{
    if (m_refreshing || !m_callback)
        return;
    m_refreshing = true;
    m_wheel = 0;
    m_pull = 1;
    m_indicator->setProgress(1);
    m_indicator->setSpinning(true);
    placeIndicator();
    m_indicator->show();
    m_indicator->raise();
    emit refreshStarted();
    QPointer<RefreshArea> self(this);
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine's frame: the lambda is gone by the time the callback finishes.
    auto run = [](QPointer<RefreshArea> self, Callback cb) -> QCoro::Task<> {
        try {
            co_await cb();
        } catch (...) {
            // The page's own refresh reports its failures; the indicator just stops.
        }
        // The area may have been destroyed during the await.
        if (!self)
            co_return;
        // Cleared before setPull(0), which returns early during a refresh and would leave the
        // indicator showing.
        self->m_refreshing = false;
        self->m_indicator->setSpinning(false);
        self->setPull(0);
        emit self->refreshFinished();
    };
    async::spawn(run(self, m_callback), QStringLiteral("refresh"));
}

void RefreshArea::setPull(double fraction)
{
    m_pull = std::clamp(fraction, 0.0, 1.0);
    if (m_refreshing)
        return;
    m_indicator->setProgress(m_pull);
    m_indicator->setVisible(m_pull > 0.02);
    placeIndicator();
    if (m_pull > 0.02)
        m_indicator->raise();
}

void RefreshArea::placeIndicator()
{
    // A running refresh counts as fully pulled, since the wheel timer may set m_pull to 0
    // meanwhile. With a height of 50, y goes from -50 (hidden above the edge) through -20 at half
    // to 10.
    const double travel = m_refreshing ? 1.0 : m_pull;
    const int y = int(-m_indicator->height() + travel * (m_indicator->height() + 10));
    m_indicator->move((width() - m_indicator->width()) / 2, y);
}

void RefreshArea::resizeEvent(QResizeEvent* event)
{
    placeIndicator();
    QWidget::resizeEvent(event);
}

bool RefreshArea::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int dy = wheel->angleDelta().y();
        if (dy > 0 && atTop() && !m_refreshing && m_callback) {
            m_wheel += dy;
            setPull(m_wheel / kWheelToTrigger);
            m_wheelIdle.start(500, [this] {
                m_wheel = 0;
                setPull(0);
            });
            if (m_wheel >= kWheelToTrigger)
                refresh();
            // Taken here, so the scroller does not handle a wheel step that counts as a pull.
            return true;
        }
        if (dy < 0 && m_wheel > 0) {
            m_wheel = 0;
            setPull(0);
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        // -1 means no drag: one that starts further down the list does not become a pull on
        // reaching the top.
        m_dragStartY = (me->button() == Qt::LeftButton && atTop()) ? int(me->position().y()) : -1;
        break;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (m_dragStartY >= 0 && (me->buttons() & Qt::LeftButton) && !m_refreshing && m_callback) {
            const int pulled = int(me->position().y()) - m_dragStartY;
            setPull(pulled > 0 ? double(pulled) / kDragToTrigger : 0);
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // A drag refreshes on release, not on reaching the distance: 45 px down is a pull of 0.5
        // and springs back, 90 px or more starts it.
        if (m_dragStartY >= 0 && m_pull >= 1.0 && !m_refreshing)
            refresh();
        else if (!m_refreshing)
            setPull(0);
        m_dragStartY = -1;
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F5 || (key->key() == Qt::Key_R && key->modifiers() == Qt::ControlModifier)) {
            refresh();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ui
