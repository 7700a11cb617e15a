#pragma once
// The program's own pop-up notifications: up to three toast cards at the
// bottom right of the work area of the main window's screen, newest at the
// bottom. Cards slide and fade in and out, count down their display time
// (paused while the pointer rests on a card or on the "Hide all" pill), can
// be closed one by one, and a click on one raises the main window and reports
// its identifier.
//
// The stack keeps the whole state and timing; its window (ToastWindow) only
// forwards pointer input and paints through ToastPainter. All time comes from
// platform::Clock, so tests drive the animations and countdowns with a
// virtual clock.
#include "platform/clock.h"
#include "toast.h"
#include "toast_painter.h"
#include "toast_theme.h"

#include <QByteArray>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace runner {

class Bell;
class ToastWindow;

class ToastStack final : public QObject {
    Q_OBJECT
public:
    using ClickCallback = std::function<void(QByteArray id)>;

    inline static constexpr quint32 kDefaultDurationMs = 6000;
    inline static constexpr quint32 kMinDurationMs = 2000;
    inline static constexpr quint32 kMaxDurationMs = 60000;
    inline static constexpr int kAnimatingIntervalMs = 16;
    inline static constexpr int kRestingIntervalMs = 250;
    // Titles and bodies come from guests; at most this many UTF-16 units are
    // kept, far more than two lines can show, so a huge text cannot stall
    // every frame's layout.
    inline static constexpr int kMaxTextLength = 1000;

    // owner: the main window, whose screen decides the placement (it is not
    // the toast window's parent: hiding or minimising it leaves the cards).
    // onClick runs after the clicked card was dismissed. bell may be null
    // (silent). logoPath: see ToastPainter.
    ToastStack(QWidget* owner, ClickCallback onClick, std::unique_ptr<Bell> bell, QString logoPath,
               platform::Clock& clock = platform::Clock::current());
    ~ToastStack() override;

    // Shows a card; a live card with the same id is replaced in place.
    void show(QByteArray id, QString title, QString body, bool sound);
    // Dismisses the live cards with this id.
    void remove(const QByteArray& id);
    void hideAll();
    void setTheme(const ToastTheme& theme);
    // An empty label is ignored.
    void setHideAllLabel(const QString& label);
    // The display time of new cards, limited to 2000..60000 ms.
    void setDuration(quint32 ms);

    // Pointer input in the window's logical pixels.
    void pointerMoved(QPointF pos);
    void pointerLeft();
    void pointerReleased(QPointF pos);
    // A screen reader's Press: on the live card with this serial, what a
    // click on its body does; on "Hide all", what a click on the pill does
    // (only while it is drawn, with two or more live cards).
    void pressCard(quint64 serial);
    void pressHideAll();

    // State, for the window, the painter and tests.
    const std::vector<Toast>& toasts() const { return m_toasts; }
    const ToastTheme& theme() const { return m_theme; }
    const QString& hideAllLabel() const { return m_label; }
    quint32 duration() const { return m_durationMs; }
    int liveCount() const;
    // The live card with this serial, or null.
    const Toast* liveCard(quint64 serial) const;
    // Where a live card rests: 218 for the newest, 84 higher per live card after it.
    float targetTop(int index) const;
    // The newest live card under the point, or -1.
    int hitTest(QPointF pos) const;
    QRectF hideAllPillRect() const;
    int timerInterval() const { return m_interval; }
    bool isPaused() const { return m_paused; }
    int hovered() const { return m_hovered; }
    bool closeHovered() const { return m_closeHovered; }
    bool pillHovered() const { return m_pillHovered; }
    bool isWindowVisible() const;
    // The toast window; none until the first show.
    QWidget* window() const;
    ToastFrame frame() const;
    ToastPainter& painter() { return m_painter; }
    // The bell of sounding cards; null when silent.
    Bell* bell() const { return m_bell.get(); }

private:
    void ensureWindow();
    void reposition();
    void tick();
    void onTimer();
    void setTimerInterval(int ms);
    void stopTimer();
    void dismiss(Toast& toast);
    void updateHover(std::optional<QPointF> pos);
    void repaint();
    // A card is opened: dismissed, then the owner told its id.
    void open(std::size_t index);
    void dismissAllLive();
    // After input changed the cards: the timer, the hover and assistive
    // technology follow.
    void afterInput();
    void cardsChanged();

    QPointer<QWidget> m_owner;
    ClickCallback m_onClick;
    std::unique_ptr<Bell> m_bell;
    platform::Clock* m_clock;
    ToastPainter m_painter;
    std::unique_ptr<ToastWindow> m_window;

    std::vector<Toast> m_toasts; // oldest first; live and dismissed together
    quint64 m_lastSerial = 0;
    ToastTheme m_theme;
    QString m_label;
    qreal m_labelWidth = 0;
    quint32 m_durationMs = kDefaultDurationMs;

    platform::SingleTimer m_timer;
    int m_interval = 0; // 0 stopped, else 16 or 250
    std::int64_t m_lastTick = 0;

    // The pointer's last position while it is over the window, so the hover
    // state follows cards that move, arrive or leave under a still pointer.
    std::optional<QPointF> m_pointer;
    bool m_paused = false;
    int m_hovered = -1;
    bool m_closeHovered = false;
    bool m_pillHovered = false;
};

} // namespace runner
