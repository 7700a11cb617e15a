/*
 * Keeps the cards in one vector, oldest first, and moves them by a timer that re-arms itself.
 * Input and the countdown just flag a card as dismissed; tick then fades it, erases it once it is
 * invisible and lets the cards above slide down. Input that dismisses cards ends in afterInput,
 * which speeds up the timer and brings hover, pause and assistive technology up to date. Erasing
 * shifts the indices, so m_hovered is worked out again from the remembered pointer. When the last
 * card is gone, tick stops the timer and hides the window.
 */
#include "toast_stack.h"

#include "bell.h"
#include "toast_faces.h"
#include "toast_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace runner {
namespace {

using namespace toast_geometry;

constexpr std::int64_t kMaxTickMs = 1000;     // a long block counts at most this much display time
constexpr float kMaxStepMs = 100;             // ... and moves the animation by at most this much
constexpr float kFadeInMs = 180;
constexpr float kFadeOutMs = 160;
// A 16 ms step closes 1 - exp(-16/70), about 20 %, of the remaining distance, so a card slows down
// as it nears its slot. By this alone it would never quite arrive: within kSnapDistance it is put
// on its target, which lets the timer drop to its resting pace.
constexpr float kMoveTimeConstantMs = 70;
constexpr float kSnapDistance = 0.3f;

// Cuts a text to kMaxTextLength units, or to one fewer when the cut would split a surrogate pair:
// if the unit at index 999 is a high half, 999 units stay.
QString capped(QString text)
{
    if (text.size() <= ToastStack::kMaxTextLength)
        return text;
    qsizetype n = ToastStack::kMaxTextLength;
    if (text.at(n - 1).isHighSurrogate())
        --n; // never keep half of a pair
    text.truncate(n);
    return text;
}

} // namespace

ToastStack::ToastStack(QWidget* owner, ClickCallback onClick, std::unique_ptr<Bell> bell, QString logoPath,
                       platform::Clock& clock)
    : m_owner(owner)
    , m_onClick(std::move(onClick))
    , m_bell(std::move(bell))
    , m_clock(&clock)
    , m_painter(std::move(logoPath))
    , m_label(QStringLiteral("Hide all"))
    , m_timer(clock)
{
    m_labelWidth = ToastPainter::pillLabelWidth(m_label);
}

ToastStack::~ToastStack()
{
    // The window holds a reference to this stack, and the members declared after m_window would be
    // destroyed before it. Dropping it here lets its last events still find the cards.
    m_timer.stop();
    m_window.reset();
}

void ToastStack::ensureWindow()
{
    if (m_window)
        return;
    m_window = std::make_unique<ToastWindow>(*this);
    // Displays, work areas and scales change under a visible window: follow
    // them. While hidden, the next show places the window anew anyway.
    auto follow = [this](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, [this] {
            if (isWindowVisible()) {
                reposition();
                repaint();
            }
        });
    };
    for (QScreen* screen : QGuiApplication::screens())
        follow(screen);
    auto replace = [this] {
        if (isWindowVisible()) {
            reposition();
            repaint();
        }
    };
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, follow, replace](QScreen* screen) {
        follow(screen);
        replace();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, replace);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, replace);
}

void ToastStack::reposition()
{
    if (!m_window)
        return;
    QScreen* screen = nullptr;
    // A minimised main window lies on no screen in particular: use the primary one.
    if (m_owner && !m_owner->isMinimized())
        screen = m_owner->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return; // keep the last placement
    const QRect work = screen->availableGeometry();
    const int width = static_cast<int>(kWindowWidth);
    const int height = static_cast<int>(kWindowHeight);
    // x() + width(), not right(): QRect::right() is one pixel short.
    m_window->setGeometry(work.x() + work.width() - width, work.y() + work.height() - height, width, height);
}

void ToastStack::show(QByteArray id, QString title, QString body, bool sound)
{
    ensureWindow();
    const bool wasVisible = m_window->isVisible();

    Toast card;
    card.id = std::move(id);
    card.title = capped(std::move(title));
    card.body = capped(std::move(body));
    card.remainingMs = m_durationMs;
    card.appear = 0;
    card.top = kNewestTop;
    card.serial = ++m_lastSerial;
    // A dismissed card with the same id does not match: it goes on fading in its place while the
    // new card slides in.
    auto same = std::find_if(m_toasts.begin(), m_toasts.end(),
                             [&](const Toast& t) { return !t.dismissed && t.id == card.id; });
    if (same != m_toasts.end()) {
        // Replaced in place: no slide-in; it moves from the old card's place
        // to the newest slot.
        card.appear = 1;
        card.top = same->top;
        m_toasts.erase(same);
    }
    m_toasts.push_back(std::move(card));
    // The new card was appended last, so the first live entry is the oldest. Dismissing lowers
    // liveCount by one each round, though the card stays in the vector until it has faded.
    while (liveCount() > kMaxLive) {
        auto oldest = std::find_if(m_toasts.begin(), m_toasts.end(), [](const Toast& t) { return !t.dismissed; });
        dismiss(*oldest);
    }

    if (!wasVisible) {
        reposition();
        m_window->show();
    }
    m_window->raise();

    if (sound && m_bell)
        m_bell->ring();

    // The new card must not pay for time before it came: at the resting pace the last tick may lie
    // 200 ms back, and the next one would take that off its display time. The older cards are
    // spared it too.
    m_lastTick = m_clock->monotonicMs();
    setTimerInterval(kAnimatingIntervalMs);
    updateHover(m_pointer);
    cardsChanged();
    m_window->parts().announce(m_lastSerial);
    repaint();
}

void ToastStack::remove(const QByteArray& id)
{
    for (Toast& toast : m_toasts) {
        if (!toast.dismissed && toast.id == id)
            dismiss(toast);
    }
    // Before the first show there is neither window nor card. With a window but no cards left,
    // afterInput merely starts the timer, whose first tick finds the vector empty and stops it.
    if (m_window)
        afterInput();
}

void ToastStack::hideAll()
{
    dismissAllLive();
    if (m_window)
        afterInput();
}

void ToastStack::setTheme(const ToastTheme& theme)
{
    m_theme = theme;
    repaint();
}

void ToastStack::setHideAllLabel(const QString& label)
{
    if (label.isEmpty())
        return;
    m_label = capped(label);
    m_labelWidth = ToastPainter::pillLabelWidth(m_label);
    repaint();
}

void ToastStack::setDuration(quint32 ms)
{
    // 500 becomes 2000 and 90000 becomes 60000. Each card copies the value in show, so cards
    // already up keep their own countdown.
    m_durationMs = std::clamp(ms, kMinDurationMs, kMaxDurationMs);
}

const Toast* ToastStack::liveCard(quint64 serial) const
{
    for (const Toast& toast : m_toasts)
        if (!toast.dismissed && toast.serial == serial)
            return &toast;
    return nullptr;
}

int ToastStack::liveCount() const
{
    return static_cast<int>(std::count_if(m_toasts.begin(), m_toasts.end(), [](const Toast& t) { return !t.dismissed; }));
}

// Dismissed cards are not counted, so the cards above close the gap while one below still fades.
// With three live cards the targets are 50, 134 and 218; once the newest is dismissed, the other
// two head for 134 and 218.
float ToastStack::targetTop(int index) const
{
    int after = 0;
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < m_toasts.size(); ++i) {
        if (!m_toasts[i].dismissed)
            ++after;
    }
    return kNewestTop - kStride * static_cast<float>(after);
}

int ToastStack::hitTest(QPointF pos) const
{
    for (int i = static_cast<int>(m_toasts.size()) - 1; i >= 0; --i) {
        const Toast& toast = m_toasts[static_cast<std::size_t>(i)];
        if (!toast.dismissed && containsPoint(cardRect(toast), pos))
            return i;
    }
    return -1;
}

// Hangs the pill above the topmost live card as it stands now, so it travels with moving cards; y
// grows downwards, so the topmost has the smallest top. The right edge is fixed and a longer label
// widens the pill to the left. A negative or non-finite label width falls back to
// kPillFallbackWidth.
QRectF ToastStack::hideAllPillRect() const
{
    float highest = static_cast<float>(kWindowHeight);
    for (const Toast& toast : m_toasts) {
        if (!toast.dismissed)
            highest = std::min(highest, toast.top);
    }
    const qreal bottom = highest - kPillGap;
    const qreal width = std::isfinite(m_labelWidth) && m_labelWidth >= 0 ? m_labelWidth + kPillPadding
                                                                          : kPillFallbackWidth;
    return QRectF(kPillRight - width, bottom - kPillHeight, width, kPillHeight);
}

bool ToastStack::isWindowVisible() const { return m_window && m_window->isVisible(); }

QWidget* ToastStack::window() const { return m_window.get(); }

ToastFrame ToastStack::frame() const
{
    ToastFrame f;
    // A view of m_toasts, not a copy: the frame must be used up before cards are added or erased.
    f.toasts = m_toasts;
    f.theme = m_theme;
    f.hovered = m_hovered;
    f.closeHovered = m_closeHovered;
    f.pillHovered = m_pillHovered;
    f.showPill = liveCount() >= 2;
    f.pillRect = hideAllPillRect();
    f.pillLabel = m_label;
    return f;
}

// Sets the flag and erases nothing, so callers may use it while looping over m_toasts or holding
// an index.
void ToastStack::dismiss(Toast& toast) { toast.dismissed = true; }

void ToastStack::setTimerInterval(int ms)
{
    // An unchanged interval leaves the running timer alone; restarting it at each call would push
    // the next tick back.
    if (!m_window || m_interval == ms)
        return;
    if (m_interval == 0)
        m_lastTick = m_clock->monotonicMs();
    m_interval = ms;
    m_timer.start(ms, [this] { onTimer(); });
}

void ToastStack::stopTimer()
{
    m_timer.stop();
    m_interval = 0;
}

void ToastStack::onTimer()
{
    tick();
    // A periodic timer: re-arm unless the step stopped it or set a new interval.
    if (m_interval != 0 && !m_timer.isActive())
        m_timer.start(m_interval, [this] { onTimer(); });
}

// One step in a fixed order: countdown, movement, erasing, then hover. Cards that run out are
// flagged before the movement, so they begin to fade and the others get their new targets in the
// same step. While paused the countdown stands still, but fades and slides go on.
void ToastStack::tick()
{
    const std::int64_t now = m_clock->monotonicMs();
    const std::int64_t dt = std::clamp<std::int64_t>(now - m_lastTick, 0, kMaxTickMs);
    m_lastTick = now;
    const float step = std::min(static_cast<float>(dt), kMaxStepMs);

    bool countdownEnded = false;
    if (!m_paused) {
        for (Toast& toast : m_toasts) {
            if (toast.dismissed)
                continue;
            // A card with exactly dt left is dismissed too, and the unsigned subtraction cannot go
            // below zero.
            if (toast.remainingMs > static_cast<quint64>(dt)) {
                toast.remainingMs -= static_cast<quint64>(dt);
            } else {
                dismiss(toast);
                countdownEnded = true;
            }
        }
    }

    const float k = std::exp(-step / kMoveTimeConstantMs);
    bool animating = false;
    for (std::size_t i = 0; i < m_toasts.size(); ++i) {
        Toast& toast = m_toasts[i];
        if (toast.dismissed) {
            // A fading card keeps its place.
            toast.appear = std::max(0.0f, toast.appear - step / kFadeOutMs);
            animating = true;
            continue;
        }
        if (toast.appear < 1) {
            toast.appear = std::min(1.0f, toast.appear + step / kFadeInMs);
            animating = true;
        }
        const float target = targetTop(static_cast<int>(i));
        if (std::abs(target - toast.top) > kSnapDistance) {
            toast.top += (target - toast.top) * (1 - k);
            animating = true;
        } else {
            toast.top = target;
        }
    }
    // An erased card has set animating in the loop above, so the hover, whose index may have
    // shifted, is worked out again below.
    std::erase_if(m_toasts, [](const Toast& t) { return t.dismissed && t.appear <= 0; });

    if (m_toasts.empty()) {
        stopTimer();
        if (m_window)
            m_window->hide();
        // A position kept while the window is hidden could make the next card start out hovered
        // and paused.
        m_pointer.reset();
        m_paused = false;
        m_hovered = -1;
        m_closeHovered = false;
        m_pillHovered = false;
        cardsChanged();
        return;
    }
    if (animating || countdownEnded)
        updateHover(m_pointer);
    if (countdownEnded)
        cardsChanged();
    if (animating)
        repaint();
    setTimerInterval(animating ? kAnimatingIntervalMs : kRestingIntervalMs);
}

void ToastStack::pointerMoved(QPointF pos)
{
    m_pointer = pos;
    updateHover(pos);
}

void ToastStack::pointerLeft()
{
    m_pointer.reset();
    updateHover(std::nullopt);
    repaint();
}

// The place of the release decides: on a card's body the card is opened, on its close mark it is
// dismissed without the callback, on the pill all cards go. open calls afterInput itself, so that
// path returns early.
void ToastStack::pointerReleased(QPointF pos)
{
    m_pointer = pos;
    const int index = hitTest(pos);
    if (index >= 0) {
        Toast& toast = m_toasts[static_cast<std::size_t>(index)];
        if (!containsPoint(closeButtonRect(toast), pos)) {
            open(static_cast<std::size_t>(index));
            return;
        }
        dismiss(toast);
    } else if (liveCount() > 1 && containsPoint(hideAllPillRect(), pos)) {
        dismissAllLive();
    }
    afterInput();
}

void ToastStack::pressCard(quint64 serial)
{
    for (std::size_t i = 0; i < m_toasts.size(); ++i)
        if (!m_toasts[i].dismissed && m_toasts[i].serial == serial) {
            open(i);
            return;
        }
}

void ToastStack::pressHideAll()
{
    if (liveCount() < 2)
        return;
    dismissAllLive();
    afterInput();
}

void ToastStack::open(std::size_t index)
{
    Toast& toast = m_toasts[index];
    // Copied, because toast refers into m_toasts and the callback may add or erase cards.
    const QByteArray id = toast.id;
    dismiss(toast);
    afterInput();
    if (m_onClick)
        m_onClick(id); // last: the callback may act on the stack
}

void ToastStack::dismissAllLive()
{
    // The program's own button: the application is not told.
    for (Toast& toast : m_toasts) {
        if (!toast.dismissed)
            dismiss(toast);
    }
}

void ToastStack::afterInput()
{
    setTimerInterval(kAnimatingIntervalMs);
    updateHover(m_pointer);
    cardsChanged();
}

// Without a position nothing is hovered and the countdown resumes. The pill counts from two live
// cards on, the same condition under which frame shows it. Repainting is limited to real changes,
// since this runs at each animated tick and pointer move.
void ToastStack::updateHover(std::optional<QPointF> pos)
{
    int index = -1;
    bool overClose = false;
    bool overPill = false;
    if (pos) {
        index = hitTest(*pos);
        overClose = index >= 0 && containsPoint(closeButtonRect(m_toasts[static_cast<std::size_t>(index)]), *pos);
        overPill = !overClose && index < 0 && liveCount() > 1 && containsPoint(hideAllPillRect(), *pos);
    }
    if (index != m_hovered || overClose != m_closeHovered || overPill != m_pillHovered) {
        m_hovered = index;
        m_closeHovered = overClose;
        m_pillHovered = overPill;
        repaint();
    }
    m_paused = index >= 0 || overPill;
    if (m_window)
        m_window->setCursor(index >= 0 || overPill ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ToastStack::repaint()
{
    if (isWindowVisible())
        m_window->update();
}

void ToastStack::cardsChanged()
{
    if (m_window)
        m_window->parts().changed();
}

} // namespace runner
