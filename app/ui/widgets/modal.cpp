#include "ui/widgets/modal.h"

#include "ui/theme.h"
#include "ui/widgets/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace ui {
namespace {

constexpr int kWindowMargin = 24;
constexpr int kRadius = 16;
constexpr int kHandleSpace = 20; // drag handle of a sheet: 4 px bar with space around it

// Marks a child of the window that the frames disabled, so that only those
// are enabled again, and not a widget its owner disabled.
constexpr const char* kInertProperty = "_tavio_inert_under_frame";

void setInert(QWidget* w, bool inert)
{
    if (inert && w->isEnabled() && !w->property(kInertProperty).toBool()) {
        w->setProperty(kInertProperty, true);
        w->setEnabled(false);
    } else if (!inert && w->property(kInertProperty).toBool()) {
        w->setProperty(kInertProperty, QVariant());
        w->setEnabled(true);
    }
}

bool takesTab(const QWidget* w) { return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus); }


void paintShadow(QPainter& p, const QRectF& card, double radius, bool dark, double strength)
{
    // A soft shadow from a few widening, fading outlines.
    p.setPen(Qt::NoPen);
    const int layers = 10;
    for (int i = layers; i >= 1; --i) {
        const double grow = i * 2.0;
        QColor c(0, 0, 0);
        c.setAlphaF(strength * (dark ? 0.09 : 0.035) * (1.0 - double(i) / (layers + 1)));
        p.setBrush(c);
        p.drawRoundedRect(card.adjusted(-grow, -grow + 4, grow, grow + 4), radius + grow, radius + grow);
    }
}

} // namespace

ModalCard::ModalCard(ModalFrame::Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void ModalCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath path;
    if (m_kind == ModalFrame::Kind::Sheet) {
        // Round top corners, square bottom ones.
        path.moveTo(r.left(), r.bottom() + 1);
        path.lineTo(r.left(), r.top() + kRadius);
        path.quadTo(r.topLeft(), QPointF(r.left() + kRadius, r.top()));
        path.lineTo(r.right() - kRadius, r.top());
        path.quadTo(r.topRight(), QPointF(r.right(), r.top() + kRadius));
        path.lineTo(r.right(), r.bottom() + 1);
        path.closeSubpath();
    } else {
        path.addRoundedRect(r, kRadius, kRadius);
    }
    const ChatColors& cc = ThemeX::cc();
    p.fillPath(path, cc.cardBg);
    if (theme::Manager::I().isDark()) {
        p.setPen(QPen(cc.hairline, 1));
        p.drawPath(path.translated(0.5, 0.5));
    }
    if (m_kind == ModalFrame::Kind::Sheet) {
        QColor handle = cc.textMuted;
        handle.setAlphaF(0.4);
        p.setPen(Qt::NoPen);
        p.setBrush(handle);
        p.drawRoundedRect(QRectF(r.center().x() - 16, 8, 32, 4), 2, 2);
    }
}

ModalFrame* ModalFrame::open(QWidget* context, QWidget* content, Kind kind, int maxWidth, bool dismissible)
{
    return open(context, content, kind, QSize(maxWidth, 0), dismissible);
}

ModalFrame* ModalFrame::open(QWidget* context, QWidget* content, Kind kind, QSize maxSize, bool dismissible)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        // Nowhere to show it: answer at once as dismissed, so no caller waits forever.
        auto* orphan = new ModalFrame(nullptr, content, kind, maxSize, dismissible);
        orphan->finish();
        return orphan;
    }
    auto* frame = new ModalFrame(window, content, kind, maxSize, dismissible);
    frame->watchPage(context);
    frame->show();
    frame->raise();
    // Shown first: a widget not yet on show takes no focus.
    frame->takeFocus();
    settle(window, nullptr);
    return frame;
}

ModalFrame* ModalFrame::of(const QWidget* inner)
{
    for (const QWidget* w = inner; w; w = w->parentWidget())
        if (auto* f = qobject_cast<ModalFrame*>(const_cast<QWidget*>(w)))
            return f;
    return nullptr;
}

std::vector<ModalFrame*> ModalFrame::openOn(const QWidget* window)
{
    std::vector<ModalFrame*> out;
    if (!window)
        return out;
    for (QObject* child : window->children())
        if (auto* f = qobject_cast<ModalFrame*>(child); f && !f->isFinished())
            out.push_back(f);
    return out;
}

ModalFrame::ModalFrame(QWidget* window, QWidget* content, Kind kind, QSize maxSize, bool dismissible)
    : QWidget(window), m_kind(kind), m_maxWidth(maxSize.width()), m_maxHeight(maxSize.height()),
      m_dismissible(dismissible), m_content(content)
{
    setProperty(kOverlayProperty, true);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    m_card = new ModalCard(kind, this);
    auto* cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(0, kind == Kind::Sheet ? kHandleSpace : 0, 0, 0);
    m_scroll = new QScrollArea(m_card);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A holder, not a stop of its own: Tab and the focus on opening go to
    // the content's controls (keys the content leaves still scroll it).
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    cardLayout->addWidget(m_scroll);
    if (content) {
        content->setParent(nullptr);
        content->setAutoFillBackground(false);
        m_scroll->setWidget(content);
        content->show();
    }
    if (window) {
        // What the focus goes back to: what had it before any frame, when it
        // is in a frame now (one still open beneath, or one closing).
        m_previousFocus = QApplication::focusWidget();
        if (ModalFrame* holder = of(m_previousFocus))
            m_previousFocus = holder->m_previousFocus;
        setGeometry(window->rect());
        window->installEventFilter(this);
        if (content)
            content->installEventFilter(this);
        relayout();
        if (theme::animationsEnabled()) {
            m_progress = 0;
            animateTo(1.0, {});
        }
    }
}

ModalFrame::~ModalFrame() { m_result.complete(QVariant()); }

void ModalFrame::relayout()
{
    QWidget* window = parentWidget();
    if (!window || !m_content)
        return;
    setGeometry(window->rect());
    const int available = width() - (m_kind == Kind::Dialog ? 2 * kWindowMargin : 0);
    const int w = std::max(120, std::min(m_maxWidth, available));
    int contentH = m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : m_content->sizeHint().height();
    if (contentH <= 0)
        contentH = m_content->sizeHint().height();
    const int chrome = m_kind == Kind::Sheet ? kHandleSpace : 0;
    int maxH = height() - (m_kind == Kind::Dialog ? 2 * kWindowMargin : kWindowMargin * 2);
    if (m_maxHeight > 0)
        maxH = std::min(maxH, m_maxHeight);
    const int h = std::min(contentH + chrome, std::max(80, maxH));
    const double slide = (1.0 - m_progress) * (m_kind == Kind::Sheet ? h : 12);
    if (m_kind == Kind::Sheet)
        m_card->setGeometry((width() - w) / 2, height() - h + int(slide), w, h);
    else
        m_card->setGeometry((width() - w) / 2, (height() - h) / 2 + int(slide), w, h);
}

void ModalFrame::animateTo(double target, std::function<void()> done)
{
    if (m_anim)
        m_anim->stop();
    auto* anim = new QVariantAnimation(this);
    m_anim = anim;
    anim->setStartValue(m_progress);
    anim->setEndValue(target);
    anim->setDuration(target > m_progress ? 180 : 120);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toDouble();
        relayout();
        update();
    });
    connect(anim, &QVariantAnimation::finished, this, [done = std::move(done)] {
        if (done)
            done();
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void ModalFrame::finish(QVariant result)
{
    if (m_result.isDone())
        return;
    const QPointer<QWidget> window = parentWidget();
    const QPointer<QWidget> restore = m_previousFocus;
    conclude(result);
    // At once, not after the fade: the answer's caller runs on the next
    // turn and finds the page enabled again, or opens the next frame, which
    // then keeps the focus it takes.
    settle(window, restore);
}

void ModalFrame::leave()
{
    if (m_result.isDone())
        return;
    const QPointer<QWidget> window = parentWidget();
    const QPointer<QWidget> restore = m_previousFocus;
    conclude(QVariant());
    if (window)
        QMetaObject::invokeMethod(
            window, [window, restore] { settle(window, restore); }, Qt::QueuedConnection);
}

void ModalFrame::conclude(const QVariant& result)
{
    m_result.complete(result);
    emit finished(result);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (QWidget* w = parentWidget())
        w->removeEventFilter(this);
    if (m_opener)
        m_opener->removeEventFilter(this);
    auto close = [this] {
        hide();
        deleteLater();
    };
    if (theme::animationsEnabled() && isVisible())
        animateTo(0.0, close);
    else
        close();
}

void ModalFrame::watchPage(QWidget* context)
{
    // Opened from a frame (a sheet's row asking to confirm): it belongs
    // where that frame does, and outlives the frame, which may be closing.
    QWidget* opener = context;
    if (ModalFrame* frame = of(context))
        opener = frame->m_opener;
    m_opener = opener;
    // Opened on the window itself, it stays until it is answered.
    if (!opener || opener == parentWidget())
        return;
    connect(opener, &QObject::destroyed, this, &ModalFrame::leave);
    // A page that closes fades out first: the frame goes at once.
    for (QWidget* w = opener; w; w = w->parentWidget())
        if (auto* page = qobject_cast<Page*>(w)) {
            connect(page, &Page::finishedWith, this, &ModalFrame::leave);
            break;
        }
    opener->installEventFilter(this);
}

void ModalFrame::takeFocus()
{
    const QWidget* focus = QApplication::focusWidget();
    if (focus == this || isAncestorOf(focus))
        return;
    // Where the focus was in it last (a frame beneath another that closed),
    // else its first control, else the frame itself.
    QWidget* target = focusWidget();
    if (!target || target == this || !isAncestorOf(target) || !takesTab(target)) {
        target = this;
        QWidget* w = nextInFocusChain();
        for (int guard = 0; w && w != this && guard < 500; ++guard, w = w->nextInFocusChain())
            if (isAncestorOf(w) && takesTab(w)) {
                target = w;
                break;
            }
    }
    target->setFocus(Qt::OtherFocusReason);
}

void ModalFrame::settle(QWidget* window, QWidget* restore)
{
    if (!window)
        return;
    // Children come in the order they are stacked, the lowest first.
    ModalFrame* top = nullptr;
    for (QObject* child : window->children())
        if (auto* f = qobject_cast<ModalFrame*>(child); f && !f->isFinished())
            top = f;
    for (QObject* child : window->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow() || w == top)
            continue;
        // A frame that is closing goes; the snack bars and the like float
        // over everything and stay as they are.
        auto* frame = qobject_cast<ModalFrame*>(w);
        if (frame ? frame->isFinished() : w->property(kOverlayProperty).toBool())
            continue;
        setInert(w, top != nullptr);
    }
    if (top) {
        setInert(top, false);
        top->takeFocus();
        return;
    }
    // Back to what had the focus before, unless the focus went on meanwhile
    // to a widget that is on show and outside every frame.
    const QWidget* focus = QApplication::focusWidget();
    if (focus && focus->isVisible() && !of(focus))
        return;
    if (restore && restore->window() == window && restore->isVisible() && restore->isEnabled() && !of(restore))
        restore->setFocus(Qt::OtherFocusReason);
}

void ModalFrame::dismiss()
{
    if (m_dismissible)
        finish();
}

void ModalFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = theme::Manager::I().isDark();
    QColor scrim(0, 0, 0);
    scrim.setAlphaF((dark ? 0.62 : 0.42) * m_progress);
    p.fillRect(rect(), scrim);
    paintShadow(p, QRectF(m_card->geometry()), kRadius, dark, m_progress);
}

void ModalFrame::mousePressEvent(QMouseEvent* event)
{
    if (!m_card->geometry().contains(event->position().toPoint()))
        dismiss();
    event->accept();
}

void ModalFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        event->accept();
        return;
    }
    // Keys the content leaves alone stop here: the page underneath is inert.
    event->accept();
}

bool ModalFrame::focusNextPrevChild(bool next)
{
    // A closing frame lets the focus go on, as any widget that hides.
    if (isFinished())
        return QWidget::focusNextPrevChild(next);
    // Tab cycles within the dialog, never into the page underneath.
    QWidget* start = QApplication::focusWidget();
    QWidget* w = start;
    for (int guard = 0; guard < 500; ++guard) {
        w = next ? (w ? w->nextInFocusChain() : nextInFocusChain()) : (w ? w->previousInFocusChain() : previousInFocusChain());
        if (!w || w == start)
            break;
        if (w != this && isAncestorOf(w) && takesTab(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

bool ModalFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_opener && watched != parentWidget()) {
        // Hidden on its own or with what holds it (its page left or covered
        // by another, another section shown), not with the window
        // (minimised, in the tray).
        if (event->type() == QEvent::Hide && m_opener && !m_opener->isVisibleTo(parentWidget()))
            leave();
        return QWidget::eventFilter(watched, event);
    }
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        relayout();
    } else if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        relayout();
    } else if (watched == parentWidget() && event->type() == QEvent::ChildPolished) {
        // Keep the dialog above pages added later, but not above later overlays.
        auto* child = static_cast<QChildEvent*>(event)->child();
        if (child != this && !child->property(kOverlayProperty).toBool())
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

QVBoxLayout* dialogColumn(QWidget* content, int spacing)
{
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(24, 22, 20, 16);
    col->setSpacing(spacing);
    return col;
}

QLabel* dialogTitle(const QString& text, QWidget* parent)
{
    auto* title = new QLabel(text, parent);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(theme::font(19, 700, -0.3));
    theme::setColorRole(title, "textStrong");
    return title;
}

void finishOnClick(QAbstractButton* button, ModalFrame* frame, std::function<QVariant()> result)
{
    QPointer<ModalFrame> guard(frame);
    QObject::connect(button, &QAbstractButton::clicked, frame, [guard, result = std::move(result)] {
        if (guard)
            guard->finish(result ? result() : QVariant());
    });
}

} // namespace ui
