/*
 * Shows short messages at the bottom of a window, one at a time. SnackHost is a child of the
 * window and owns the flow: show() deletes the bar on view, creates a SnackBar, places it, fades
 * it in and starts the timer that ends in dismiss(). As an event filter on the window it also
 * places the bar again after a resize. SnackBar only paints its surface, holds the text and tells
 * the height it needs.
 */
#include "ui/widgets/snack_host.h"

#include "ui/theme.h"
#include "ui/widgets/modal.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>

namespace ui {
namespace {

constexpr int kMaxWidth = 560;
constexpr int kMargin = 16;
constexpr int kPadH = 16;
constexpr int kPadV = 13;

struct SnackColors {
    QColor bg;
    QColor fg;
};

SnackColors colorsFor(bool error)
{
    const ChatColors& cc = ThemeX::cc();
    if (error)
        return {cc.danger, cc.onDanger};
    // The default surface is the inverse of the page, so it stands out in both themes.
    if (theme::Manager::I().isDark())
        return {QColor(0xE9, 0xEA, 0xEE), QColor(0x0C, 0x0C, 0x0C)};
    return {QColor(0x1D, 0x24, 0x33), QColor(Qt::white)};
}

} // namespace

// ---------------------------------------------------------------------------

SnackBar::SnackBar(const QString& text, bool error, QWidget* parent) : QWidget(parent), m_error(error)
{
    setProperty(kOverlayProperty, true);
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_NoSystemBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kPadH, kPadV, kPadH, kPadV);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText); // texts may carry the server's words
    m_label->setWordWrap(true);
    m_label->setText(text);
    m_label->setFont(theme::font(14, 500));
    layout->addWidget(m_label);
    setAccessibleName(text);
    restyle();
}

QString SnackBar::text() const { return m_label->text(); }

// The label wraps within what the side padding leaves: at width 560 the text gets 528, and 26 is
// added to its height for the padding above and below.
int SnackBar::heightFor(int width) const
{
    return m_label->heightForWidth(width - 2 * kPadH) + 2 * kPadV;
}

// The text colour is stored in the label's palette, so it must be set again after a style change;
// the background is looked up at every paint.
void SnackBar::restyle()
{
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, colorsFor(m_error).fg);
    m_label->setPalette(p);
}

void SnackBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange)
        restyle();
    QWidget::changeEvent(event);
}

void SnackBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colorsFor(m_error).bg);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

// ---------------------------------------------------------------------------

SnackHost* SnackHost::install(QWidget* window)
{
    if (!window)
        return nullptr;
    if (auto* existing = window->findChild<SnackHost*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new SnackHost(window);
}

// The walk starts at context itself and goes on through parentWidget(), which also leads from a
// dialog to the widget it was opened over, so a dialog without a host uses the one behind it.
SnackHost* SnackHost::of(const QWidget* context)
{
    for (const QWidget* w = context; w; w = w->parentWidget())
        if (auto* host = w->findChild<SnackHost*>(QString(), Qt::FindDirectChildrenOnly))
            return host;
    return nullptr;
}

SnackHost::SnackHost(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
    connect(&theme::Manager::I(), &theme::Manager::changed, this, [this] {
        if (m_bar)
            m_bar->update();
    });
}

// A replaced bar goes without dismissed(); listeners just get shown() for the new one.
void SnackHost::show(const QString& text, bool error)
{
    // The new bar replaces the one on show at once instead of queueing behind it.
    if (m_bar)
        delete m_bar.data();
    m_error = error;
    auto* bar = new SnackBar(text, error, m_window);
    m_bar = bar;
    // Needs m_bar already set, and comes before show() so that the bar first appears at its final
    // size and place.
    place();
    bar->show();
    bar->raise();
    if (theme::animationsEnabled()) {
        auto* fade = new QGraphicsOpacityEffect(bar);
        bar->setGraphicsEffect(fade);
        auto* anim = new QPropertyAnimation(fade, "opacity", bar);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        anim->setDuration(150);
        // Clearing the effect deletes it, and the bar is then painted directly again. The
        // animation is a child of the bar, so a bar replaced in mid-fade takes its fade along.
        connect(anim, &QPropertyAnimation::finished, bar, [bar] { bar->setGraphicsEffect(nullptr); });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    m_timer.start(error ? kErrorMs : kShortMs, [this] { dismiss(); });
    emit shown(text, error);
}

// Emits dismissed() only if a bar was there. m_error is left as it is, so currentIsError() goes on
// telling about the last bar.
void SnackHost::dismiss()
{
    m_timer.stop();
    if (!m_bar)
        return;
    delete m_bar.data();
    emit dismissed();
}

QString SnackHost::currentText() const { return m_bar ? m_bar->text() : QString(); }

QWidget* SnackHost::currentBar() const { return m_bar; }

void SnackHost::place()
{
    if (!m_bar)
        return;
    const int available = m_window->width() - 2 * kMargin;
    const int natural = m_bar->sizeHint().width();
    // In a window 400 wide a text of 200 gives a bar of 280 at x = 60; in one 1000 wide a text of
    // 900 is held to 560 at x = 220. The floor of 120 is applied last and wins even over the
    // available width.
    const int w = std::max(std::min({kMaxWidth, available, std::max(natural, 280)}), 120);
    // The height depends on the wrapping, so the width has to be settled first; the bar then grows
    // upwards from 16 above the window's bottom edge.
    const int h = m_bar->heightFor(w);
    m_bar->setGeometry((m_window->width() - w) / 2, m_window->height() - kMargin - h, w, h);
}

bool SnackHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Resize)
            place();
        else if (event->type() == QEvent::ChildPolished && m_bar)
            m_bar->raise(); // above pages and dialogs opened after it
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ui
