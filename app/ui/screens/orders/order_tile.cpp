/*
 * Builds, fills and paints one reusable tile of the orders list. The constructor makes the child
 * widgets once; each bind() then stores a new order and rewrites their texts, visibility and
 * accessible name. Later repaints and the minute tick work from that stored order, so bind() must
 * replace it before it refreshes anything else. The outline is a fraction from 0 to 1 that bind()
 * sets or animates and paintEvent() turns into a colour. Clicks go to the callback given with the
 * latest bind().
 */
#include "ui/screens/orders/order_tile.h"

#include "l10n/format.h"
#include "ui/screens/request_vocabulary.h"
#include "ui/theme.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/text_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace orders_screen {

// Matching is exact and case-sensitive; whatever is neither "drink" nor "service" gets the
// restaurant glyph. bind() relies on this when it passes "menu" for an order without sources.
QString sourceIcon(const QString& source)
{
    if (source == QLatin1String("drink"))
        return QStringLiteral("local_bar");
    if (source == QLatin1String("service"))
        return QStringLiteral("room_service");
    return QStringLiteral("restaurant");
}

} // namespace orders_screen

namespace {

// Shared by the box, the hover ink and the focus ring, so that their corners coincide.
constexpr int kRadius = 12;

TextView* oneLine(const QString& role, QWidget* parent)
{
    auto* view = new TextView(QString(), parent);
    view->setWrap(false);
    view->setRole(role);
    return view;
}

} // namespace

OrderTile::OrderTile(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("orderTile"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the tile when the pointer enters or leaves, which the underMouse() test in
    // paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    buildUi();
    // The list rebinds tiles in place: a screen reader's Press opens the
    // order shown when it pressed.
    ui::pressesThroughClicks(this);
    // The callback is looked up at click time, so bind() can swap it without reconnecting. A tile
    // with no callback ignores the click.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
    // The "how long ago" text ages without any change to the order, so it is rewritten on the tick
    // and not only in bind().
    format::minuteTick().listen(this, [this] { refreshTime(); });
}

// Every part a tile can show is made once and shown or hidden by bind(), so
// that a tile scrolled out of sight can show another order without being
// built again.
void OrderTile::buildUi()
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(10);

    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    m_badge = new IconBadge(this);
    head->addWidget(m_badge, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    m_room = oneLine(QStringLiteral("textStrong"), this);
    m_room->setTextFont(theme::font(14, 700));
    names->addWidget(m_room);
    m_summary = oneLine(QStringLiteral("textBody"), this);
    names->addWidget(m_summary);
    head->addLayout(names, 1);
    m_pill = new Pill(QString(), std::nullopt, QString(), this);
    head->addWidget(m_pill, 0, Qt::AlignTop);
    col->addLayout(head);

    // Time row: how long ago, the time asked for, the guest's note taking
    // what is left.
    auto* time = new QHBoxLayout();
    time->setSpacing(4);
    time->addWidget(new IconView(QStringLiteral("schedule"), 14, QStringLiteral("textMuted"), this));
    m_ago = oneLine(QStringLiteral("textMuted"), this);
    time->addWidget(m_ago);
    m_forRow = new QWidget(this);
    auto* forLine = new QHBoxLayout(m_forRow);
    forLine->setContentsMargins(8, 0, 0, 0);
    forLine->setSpacing(4);
    forLine->addWidget(new IconView(QStringLiteral("calendar_month"), 14, QStringLiteral("primary"), m_forRow));
    m_for = oneLine(QStringLiteral("primary"), m_forRow);
    forLine->addWidget(m_for);
    time->addWidget(m_forRow);
    m_noteRow = new QWidget(this);
    auto* noteLine = new QHBoxLayout(m_noteRow);
    noteLine->setContentsMargins(8, 0, 0, 0);
    noteLine->setSpacing(4);
    noteLine->addWidget(new IconView(QStringLiteral("sticky_note_2"), 14, QStringLiteral("warning"), m_noteRow));
    m_note = oneLine(QStringLiteral("warning"), m_noteRow);
    m_note->setObjectName(QStringLiteral("orderNote"));
    noteLine->addWidget(m_note, 1);
    time->addWidget(m_noteRow, 1);
    // These two keep the width of their text, so in a narrow tile it is the note that gives way.
    m_ago->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_for->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Takes the spare width when the note row is hidden, which keeps the other parts together at
    // the left. While the note shows, its stretch of 1 wins over this 0.
    time->addStretch(0);
    col->addLayout(time);

    // The tile is one button: its parts take no clicks of their own.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OrderTile::bind(models::OrderSummary order, QString currency, OnTap onTap)
{
    const format::Context ctx = format::contextOf(this);
    // Both comparisons need the former order, so they must come before m_order is overwritten.
    const bool wasOutlined = outlined();
    const bool sameOrder = order.id == m_order.id;
    m_order = std::move(order);
    m_currency = std::move(currency);
    m_onTap = std::move(onTap);

    m_sourceGlyph = orders_screen::sourceIcon(m_order.sources.isEmpty() ? QStringLiteral("menu")
                                                                        : m_order.sources.first());
    m_badge->set(m_sourceGlyph, QColor::fromRgba(orders_screen::kAccent));
    m_room->setText(format::roomOf(ctx, m_order.title));
    m_summary->setText(ctx.t(QStringLiteral("order_items_n"), {{QStringLiteral("n"), m_order.itemCount}}) +
                       QStringLiteral(" \u00B7 ") + format::money(m_order.total, m_currency));
    m_pill->setText(ctx.t(request_vocabulary::statusKey(m_order.status)));
    m_pill->setColor(request_vocabulary::statusColor(this, m_order.status));
    // This also runs describe(), but with the time and note rows still as the former order left
    // them; hence the second describe() below, once they are set.
    refreshTime();
    m_forRow->setVisible(m_order.forTime.has_value());
    if (m_order.forTime)
        m_for->setText(format::fullDate(ctx, m_order.forTime));
    m_noteRow->setVisible(!m_order.note.isEmpty());
    m_note->setText(m_order.note);
    setAccessibleName(m_room->text() + QStringLiteral(", ") + m_summary->text() + QStringLiteral(", ") +
                      m_pill->text());
    describe();

    // A tile rebound to another order takes its outline at once; the same
    // order changing its status shows the change.
    const double target = outlined() ? 1.0 : 0.0;
    // Jumps to the end state for another order, for a zero animation time, or when the outline
    // does not change. An open order going from New to another status passes all three tests and
    // fades from 1 to 0.
    if (!sameOrder || theme::animMs(200) == 0 || wasOutlined == outlined()) {
        if (m_outlineAnim)
            m_outlineAnim->stop();
        m_outline = target;
    } else {
        // Made on the first fade and then reused, so a tile that never fades has no animation
        // object.
        if (!m_outlineAnim) {
            m_outlineAnim = new QVariantAnimation(this);
            connect(m_outlineAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
                m_outline = v.toDouble();
                update();
            });
        }
        m_outlineAnim->stop();
        m_outlineAnim->setDuration(theme::animMs(200));
        // Starting from the current fraction avoids a jump when a fade is reversed midway: stopped
        // at 0.4, it goes on from 0.4.
        m_outlineAnim->setStartValue(m_outline);
        m_outlineAnim->setEndValue(target);
        m_outlineAnim->start();
    }
    update();
}

bool OrderTile::outlined() const { return m_order.open && m_order.status == models::RequestStatus::New; }

// Gives the end colour even while a fade is running. The half alpha must match the one in
// paintEvent(), or the two would disagree.
QColor OrderTile::outlineColor() const
{
    if (!outlined())
        return ThemeX::cc().hairline;
    QColor c = ThemeX::cs().primary;
    c.setAlphaF(0.5);
    return c;
}

QString OrderTile::roomText() const { return m_room->text(); }
QString OrderTile::summaryText() const { return m_summary->text(); }
QString OrderTile::statusText() const { return m_pill->text(); }
// isHidden() tells what bind() chose for the row; isVisible() would also be false whenever the
// tile or a parent is not on screen.
bool OrderTile::showsForTime() const { return !m_forRow->isHidden(); }
bool OrderTile::showsNote() const { return !m_noteRow->isHidden(); }

void OrderTile::refreshTime()
{
    m_ago->setText(format::agoText(format::contextOf(this), m_order.at));
    describe();
}

void OrderTile::describe()
{
    // The tile is one control to assistive technology: the rest of what it
    // shows is told with its name.
    QStringList parts{m_ago->text()};
    // The row's visibility is tested, not its text: bind() leaves the old time in m_for when the
    // new order has none.
    if (!m_forRow->isHidden())
        parts << m_for->text();
    if (!m_noteRow->isHidden())
        parts << m_note->text();
    // An empty part would leave a stray ", " in the spoken text.
    parts.removeAll(QString());
    setAccessibleDescription(parts.join(QStringLiteral(", ")));
}

void OrderTile::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // The box colours are read from the theme at each paint, so a repaint is enough to take up the
    // new ones.
    if (event->type() == QEvent::PaletteChange)
        update();
}

void OrderTile::paintEvent(QPaintEvent*)
{
    const ChatColors& cc = ThemeX::cc();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor primary = ThemeX::cs().primary;
    primary.setAlphaF(0.5);
    const QColor hairline = cc.hairline;
    // Between the hairline and the half-strength primary while it moves.
    const double t = m_outline;
    // Alpha is blended along with the colour: at 0 this is exactly the hairline, at 1 the primary
    // at half alpha.
    const QColor border = QColor::fromRgbF(hairline.redF() + (primary.redF() - hairline.redF()) * t,
                                           hairline.greenF() + (primary.greenF() - hairline.greenF()) * t,
                                           hairline.blueF() + (primary.blueF() - hairline.blueF()) * t,
                                           hairline.alphaF() + (primary.alphaF() - hairline.alphaF()) * t);
    // Half a pixel in on each side keeps a one-pixel line inside the widget: at a width of 300 it
    // runs from 0.5 to 299.5.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    ui::paintRoundedBox(p, outline, kRadius, cc.cardBg, border);
    // The ink of a pointer over it or a press.
    if (isDown() || underMouse()) {
        QColor ink = cc.textStrong;
        // A press counts before hovering, so a tile held down under the pointer gets 0.08, not
        // 0.04.
        ink.setAlphaF(isDown() ? 0.08 : 0.04);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRoundedRect(outline, kRadius, kRadius);
    }
    // Painted last so that the ink does not tint the ring.
    if (hasFocus())
        ui::paintFocusRing(p, outline, kRadius);
}
