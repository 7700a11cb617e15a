#include "ui/widgets/modal.h"

#include "ui/theme.h"
#include "ui/widgets/faces.h"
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

// What names a frame to assistive technology, and what takes the focus
// first when it opens: marks on widgets of its content.
constexpr const char* kNamesFrameProperty = "_tavio_names_frame";
constexpr const char* kFocusFirstProperty = "_tavio_focus_first";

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
    if (m_kind == ModalFrame::Kind::Whole)
        return;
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
    // A screen reader hears a dialog open, named by its title.
    QAccessibleEvent shown(frame, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    QAccessibleEvent started(frame, QAccessible::DialogStart);
    QAccessible::updateAccessibility(&started);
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

ModalFrame* ModalFrame::topOn(const QWidget* window)
{
    // Children come in the order they are stacked, the lowest first; a
    // window holds its pages, its frames and a few overlays.
    if (!window)
        return nullptr;
    const QObjectList& children = window->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (auto* f = qobject_cast<ModalFrame*>(*it); f && !f->isFinished())
            return f;
    return nullptr;
}

bool ModalFrame::covers(const QWidget* w)
{
    if (!w)
        return false;
    // The child of the window that holds w: a frame, an overlay or a page.
    const QWidget* window = w->window();
    const QWidget* holder = w;
    while (holder != window && holder->parentWidget() != window)
        holder = holder->parentWidget();
    if (holder == window)
        return false;
    if (auto* frame = qobject_cast<const ModalFrame*>(holder))
        return frame->isFinished() || frame != topOn(window);
    if (holder->property(kOverlayProperty).toBool())
        return false;
    return topOn(window) != nullptr;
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
    if (kind == Kind::Whole) {
        // The content is the whole window and handles its own keys and wheel.
        if (content) {
            content->setParent(m_card);
            cardLayout->addWidget(content);
            content->show();
        }
    } else {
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
    }
    if (window) {
        // What the focus goes back to: what opened the frame (the control
        // last pressed, else what had the focus); when that is in a frame,
        // then what that frame goes back to, for when it has closed by then.
        QWidget* opener = pressedLast();
        if (!opener || opener->window() != window)
            opener = QApplication::focusWidget();
        if (opener)
            m_back << opener;
        if (ModalFrame* holder = of(opener))
            m_back << holder->m_back;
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
    if (m_kind == Kind::Whole) {
        m_card->setGeometry(rect());
        return;
    }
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
    // Content that fits the card has no scroll bar. The scroll area would
    // decide that itself from the height at its viewport's width, which is
    // the card's less a scroll bar it turned on while the card was still
    // small: at that width the text wraps once more, and the bar stays.
    m_scroll->setVerticalScrollBarPolicy(contentH + chrome <= h ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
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
    const QList<QPointer<QWidget>> back = m_back;
    conclude(result);
    // At once, and before it hides (hiding it would pass the focus on to
    // the next control of the window): the focus leaves the frame before
    // any key could reach it, and the answer's caller, which runs on the
    // next turn, may open the next frame, which then keeps the focus it
    // takes.
    settle(window, back);
    goAway();
}

void ModalFrame::leave()
{
    if (m_result.isDone())
        return;
    const QPointer<QWidget> window = parentWidget();
    const QList<QPointer<QWidget>> back = m_back;
    conclude(QVariant());
    // The page it belonged to is leaving: the focus goes back once that is
    // done, not to whatever comes next in the window as the frame hides.
    if (QWidget* focus = QApplication::focusWidget(); focus && (focus == this || isAncestorOf(focus)))
        focus->clearFocus();
    goAway();
    if (window)
        QMetaObject::invokeMethod(
            window, [window, back] { settle(window, back); }, Qt::QueuedConnection);
}

void ModalFrame::conclude(const QVariant& result)
{
    m_result.complete(result);
    emit finished(result);
    // From now on it is covered (covers()): nothing in it acts from any
    // door, and the pointer goes through it to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (QWidget* w = parentWidget())
        w->removeEventFilter(this);
    if (m_opener)
        m_opener->removeEventFilter(this);
    QAccessibleEvent ended(this, QAccessible::DialogEnd);
    QAccessible::updateAccessibility(&ended);
}

void ModalFrame::goAway()
{
    auto close = [this] {
        hide();
        deleteLater();
    };
    if (theme::animationsEnabled() && isVisible() && m_kind != Kind::Whole)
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
    // else the control its content puts first, else its first control, else
    // the frame itself.
    QWidget* target = focusWidget();
    if (!target || target == this || !isAncestorOf(target) || !takesTab(target)) {
        target = this;
        QWidget* w = nextInFocusChain();
        for (int guard = 0; w && w != this && guard < 500; ++guard, w = w->nextInFocusChain())
            if (isAncestorOf(w) && takesTab(w)) {
                if (target == this)
                    target = w;
                if (w->property(kFocusFirstProperty).toBool()) {
                    target = w;
                    break;
                }
            }
    }
    target->setFocus(Qt::OtherFocusReason);
}

void ModalFrame::settle(QWidget* window, const QList<QPointer<QWidget>>& back)
{
    if (!window)
        return;
    ModalFrame* top = topOn(window);
    const auto canTake = [](const QWidget* w) { return w && acts(w) && w->focusPolicy() != Qt::NoFocus; };
    if (top) {
        for (const QPointer<QWidget>& w : back)
            if (canTake(w) && top->isAncestorOf(w)) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
        top->takeFocus();
        return;
    }
    // Back to what opened the frame, unless the focus went on meanwhile to
    // a widget that is on show and outside every frame.
    const QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == window && isOnShow(focus) && !of(focus))
        return;
    for (const QPointer<QWidget>& w : back)
        if (canTake(w) && w->window() == window) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    // What opened it is gone: the first control of the window that takes
    // the focus, never nothing.
    if (focus && focus->window() == window && !of(focus))
        return;
    if (QWidget* first = firstControlAfter(window, [](const QWidget* w) { return !of(w); }))
        first->setFocus(Qt::OtherFocusReason);
}

void ModalFrame::dismiss()
{
    if (m_dismissible)
        finish();
}

void ModalFrame::paintEvent(QPaintEvent*)
{
    if (m_kind == Kind::Whole)
        return;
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
    // Keys the content leaves alone stop here: the page underneath is covered.
    event->accept();
}

bool ModalFrame::focusNextPrevChild(bool next)
{
    // A closing frame lets the focus go on, as any widget that hides.
    if (isFinished())
        return QWidget::focusNextPrevChild(next);
    // Tab cycles within the dialog, never into the page underneath. A
    // widget whose focus goes to another (a spin box's to its line) is
    // passed over when that one has it already, or Shift+Tab would stay put.
    QWidget* start = QApplication::focusWidget();
    QWidget* w = start;
    for (int guard = 0; guard < 500; ++guard) {
        w = next ? (w ? w->nextInFocusChain() : nextInFocusChain()) : (w ? w->previousInFocusChain() : previousInFocusChain());
        if (!w || w == start)
            break;
        QWidget* takes = w;
        while (takes->focusProxy())
            takes = takes->focusProxy();
        if (w != this && isAncestorOf(w) && takesTab(w) && takes != start) {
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
    namesFrame(title);
    return title;
}

void namesFrame(QLabel* label) { label->setProperty(kNamesFrameProperty, true); }

void focusFirst(QWidget* control) { control->setProperty(kFocusFirstProperty, true); }

void finishOnClick(QAbstractButton* button, ModalFrame* frame, std::function<QVariant()> result)
{
    QPointer<ModalFrame> guard(frame);
    QObject::connect(button, &QAbstractButton::clicked, frame, [guard, result = std::move(result)] {
        // A closing frame has answered: what result reads may be gone with
        // the caller that awaited the answer.
        if (guard && !guard->isFinished())
            guard->finish(result ? result() : QVariant());
    });
}

namespace {

// A dialog or sheet to assistive technology: a dialog named by its title
// (or by its content's name), so that a screen reader announces it when it
// opens and the focus moves into it.
class FrameFace final : public ControlFace {
public:
    explicit FrameFace(ModalFrame* frame) : ControlFace(frame, QAccessible::Dialog) {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return ControlFace::text(t);
        const auto* frame = static_cast<const ModalFrame*>(widget());
        QWidget* content = frame->content();
        if (!content)
            return {};
        if (!content->accessibleName().isEmpty())
            return content->accessibleName();
        const QList<QLabel*> labels = content->findChildren<QLabel*>();
        for (const QLabel* label : labels)
            if (label->property(kNamesFrameProperty).toBool())
                return label->text();
        return {};
    }
};

} // namespace

QAccessibleInterface* frameFace(ModalFrame* frame) { return new FrameFace(frame); }

} // namespace ui
