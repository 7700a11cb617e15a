/*
 * Paints a two-position switch and builds the form row that holds one. A click ends in
 * nextCheckState, which leaves the checked flag alone and emits asked with its opposite; setOn is
 * what changes the flag, and paintEvent reads it for the colours and the thumb's place. switchRow
 * closes the loop itself by answering asked with setOn.
 */
#include "ui/widgets/switch.h"

#include "ui/theme.h"
#include "ui/widgets/control_faces.h"
#include "ui/widgets/text_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>

namespace ui {

Switch::Switch(QWidget* parent) : AskingButton(Face::Switch, parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Switch::setOn(bool on)
{
    if (isChecked() == on)
        return;
    // Without the block, setChecked would emit toggled and a redraw from the data would look like
    // a change by the user.
    const QSignalBlocker block(this);
    setChecked(on);
    update();
}

// Replaces the flip QAbstractButton does here during a click, so isChecked() is still the old
// position while asked is handled.
void Switch::nextCheckState() { emit asked(!isChecked()); }

void Switch::setTip(const QString& tip, const QString& which)
{
    setToolTip(tip);
    ui::nameWhich(this, tip, which);
}

QSize Switch::sizeHint() const { return {44, 28}; }

void Switch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ChatColors& cc = ThemeX::cc();
    const QColor primary = ThemeX::cs().primary;
    // At the hinted 44 by 28 the track is 40 by 20 with r = 10, and the margin left over holds the
    // focus ring.
    const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
    const qreal r = track.height() / 2;
    const bool on = isChecked();
    QColor fill = on ? primary : cc.subtleFill;
    QColor edge = on ? primary : cc.fieldStroke;
    if (!isEnabled()) {
        fill.setAlphaF(0.4);
        edge.setAlphaF(0.4);
    }
    p.setPen(QPen(edge, 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(track, r, r);
    const qreal d = track.height() - (on ? 6 : 8);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // On sits at the trailing end: right in a left-to-right layout, left in a right-to-left one.
    // At the hinted size the centre is x = 32 or x = 12.
    const bool right = on != rtl;
    const qreal cx = right ? track.right() - r : track.left() + r;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? ThemeX::cs().onPrimary : cc.textMuted);
    p.drawEllipse(QPointF(cx, track.center().y()), d / 2, d / 2);
    if (hasFocus()) {
        p.setPen(QPen(primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 2.5, -0.5, -2.5), r + 2, r + 2);
    }
}

QWidget* switchRow(const QString& title, const QString& subtitle, bool on, std::function<void(bool)> changed,
                   Switch** out, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    auto* t = new TextView(title, w);
    t->setTextFont(theme::font(14, 500));
    texts->addWidget(t);
    if (!subtitle.isEmpty()) {
        auto* s = new TextView(subtitle, w);
        s->setTextFont(theme::font(12));
        s->setRole(QStringLiteral("textMuted"));
        texts->addWidget(s);
    }
    row->addLayout(texts, 1);
    auto* sw = new Switch(w);
    sw->setOn(on);
    sw->setTip(title);
    // The switch moves before changed runs, so the callback already reads the new value from
    // isOn(). setOn emits no asked, so this cannot loop.
    QObject::connect(sw, &Switch::asked, w, [sw, changed = std::move(changed)](bool asked) {
        sw->setOn(asked);
        if (changed)
            changed(asked);
    });
    row->addWidget(sw);
    if (out)
        *out = sw;
    return w;
}

} // namespace ui
