/*
 * Draws the shell's navigation in two forms, a side rail and a bottom bar, and reports the chosen
 * section's key through a callback. Both take the same list of items, keep their buttons while the
 * keys stay the same, and then apply the selection and the counts. The buttons share one fade from
 * 0 to 1, which painting uses to mix the colours of two states. The bar folds surplus sections
 * into a "more" item, whose sheet returns a key that goes through the same callback. Counts come
 * from the session's signal and are applied again after each new list.
 */
#include "ui/screens/shell/shell_nav.h"

#include "base/assets.h"
#include "l10n/l10n.h"
#include "models/saturating.h"
#include "state/app_state.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/bottom_sheet.h"
#include "ui/widgets/control_faces.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/png_file.h"
#include "ui/widgets/shaped_text.h"
#include "ui/widgets/tooltips.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace shell {
namespace {

// Length of the colour fade in milliseconds, before theme::animMs() adapts it.
constexpr int kColorMs = 160;
// Also the least width of a badge, so a single digit sits in a circle.
constexpr int kBadgeHeight = 16;

enum ButtonState { Normal = 0, Hovered = 1, Selected = 2 };

struct StateColors {
    QColor bg;
    QColor edge;
    QColor icon;
};

// A transparent edge means no outline: the buttons draw one only when its alpha is above 0. A
// state without a case of its own gets the normal colours.
StateColors colorsFor(int state)
{
    const ChatColors& cc = ThemeX::cc();
    switch (state) {
    case Selected: return {cc.chipSelectedBg, cc.chipSelectedEdge, cc.chipSelectedText};
    case Hovered: return {cc.navHover, QColor(Qt::transparent), cc.textStrong};
    default: return {QColor(Qt::transparent), QColor(Qt::transparent), cc.navIcon};
    }
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    // Transparent ends keep the other end's hue, so a fade does not pass through black.
    QColor from = a.alpha() == 0 ? QColor(b.red(), b.green(), b.blue(), 0) : a;
    QColor to = b.alpha() == 0 ? QColor(a.red(), a.green(), a.blue(), 0) : b;
    // The 0.5 turns the cut to int into rounding: from 0 to 255 at t = 0.5 gives 127.5 + 0.5 =
    // 128. It holds for t from 0 to 1, where the value cannot go below 0.
    auto ch = [t](int x, int y) { return int(x + (y - x) * t + 0.5); };
    return QColor(ch(from.red(), to.red()), ch(from.green(), to.green()), ch(from.blue(), to.blue()),
                  ch(from.alpha(), to.alpha()));
}

// Both ends are looked up in the theme at each call, so a repaint after a theme change is enough,
// even in the middle of a fade.
StateColors blend(int from, int to, double t)
{
    const StateColors a = colorsFor(from);
    const StateColors b = colorsFor(to);
    return {mix(a.bg, b.bg, t), mix(a.edge, b.edge, t), mix(a.icon, b.icon, t)};
}

QFont badgeFont() { return theme::font(10.5, 700); }

QSizeF badgeSize(const QString& text)
{
    const QFontMetricsF fm(badgeFont());
    // The text gets 9 pixels of room in width. A text 6 wide would give 15 and is raised to 16;
    // one 20 wide gives 29.
    return {std::max<double>(kBadgeHeight, fm.horizontalAdvance(text) + 9), kBadgeHeight};
}

// The badge sits at the glyph's top corner on the reading direction's end,
// 8 pixels further out and 6 up.
QRectF badgeRectFor(const QRectF& icon, const QString& text, bool rtl)
{
    // No text gives an empty rectangle, which paintBadge() skips, so callers need no check for a
    // zero count.
    if (text.isEmpty())
        return {};
    const QSizeF s = badgeSize(text);
    const double top = icon.top() - 6;
    // The outer edge stays fixed, so a longer text grows inwards over the glyph and not out of the
    // button.
    const double x = rtl ? icon.left() - 8 : icon.right() + 8 - s.width();
    return {QPointF(x, top), s};
}

void paintBadge(QPainter& p, const QRectF& r, const QString& text, const QColor& ring)
{
    if (r.isEmpty())
        return;
    const ChatColors& cc = ThemeX::cc();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A ring in the surface colour keeps the badge apart from the glyph under it.
    p.setPen(QPen(ring, 2));
    p.setBrush(cc.danger);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(cc.onDanger);
    p.setFont(badgeFont());
    // "99+" reads the same in every language: marks on both sides keep the
    // "+" after the digits inside right-to-left text too.
    const QChar lrm(0x200E);
    p.drawText(r, Qt::AlignCenter, lrm + text + lrm);
    p.restore();
}

// The logo at the top of the rail: a click goes to the first section.
class RailLogo final : public QAbstractButton {
public:
    explicit RailLogo(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("railLogo"));
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // Read once here, as painting happens often.
        m_logo = ui::readPng(assets::path(QStringLiteral("assets/icon/logo.png")));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // When the image could not be read, the primary colour is passed in its place, so the spot
        // is not left blank.
        ui::paintRoundedImage(p, QRectF(rect()), 12, m_logo, ui::ImageFit::Stretch,
                              m_logo.isNull() ? ThemeX::cs().primary : QColor());
    }

private:
    QImage m_logo;
};

} // namespace

// ---------------------------------------------------------------------------

qint64 badge(const QString& key, const models::Counts& counts)
{
    if (key == QLatin1String("chats"))
        return counts.chats;
    if (key == QLatin1String("requests"))
        return counts.requests;
    if (key == QLatin1String("orders"))
        return counts.orders;
    // Other sections have no counter; their 0 becomes an empty text and so no badge.
    return 0;
}

// Zero and negative counts give an empty text. Capped, 99 stays "99" and 100 becomes "99+";
// uncapped, 250 stays "250".
QString badgeText(qint64 count, bool capped)
{
    if (count < 1)
        return {};
    if (capped && count >= 100)
        return QStringLiteral("99+");
    return QString::number(count);
}

// ---------------------------------------------------------------------------

NavButton::NavButton(QWidget* parent) : ui::AskingButton(Face::Selects, parent), m_anim(new QVariantAnimation(this))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The animation carries only the progress, which painting reads from m_t; which states it lies
    // between is up to the button.
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_t = v.toDouble();
        update();
    });
    // Colours are fetched while painting, so a new theme needs a repaint and nothing else.
    connect(&theme::Manager::I(), &theme::Manager::changed, this, qOverload<>(&QWidget::update));
}

void NavButton::setCount(qint64 count)
{
    if (count == m_count)
        return;
    m_count = count;
    // The badge is painted by hand and unknown to assistive tools, so its text is given to them as
    // the description.
    setAccessibleDescription(badgeLabel());
    update();
}

bool NavButton::event(QEvent* event)
{
    // Tips stand above: below a rail button the tip would cover the next
    // section's button, and the bottom bar stands at the window's lower edge.
    if (event->type() == QEvent::ToolTip) {
        ui::showTipAbove(this, toolTip());
        // Taken as handled, so that Qt does not show its standard tip as well.
        return true;
    }
    return ui::AskingButton::event(event);
}

// Starts the fade over from 0, dropping one under way. Callers set the new states or the check
// state first, since the next repaint already uses them.
void NavButton::restartFade()
{
    m_anim->stop();
    const int ms = theme::animMs(kColorMs);
    // A button not on screen yet (the shell being built) shows its state at
    // once: only a change the user can see is faded.
    if (ms <= 0 || !isVisible()) {
        m_t = 1.0;
        update();
        return;
    }
    m_t = 0.0;
    m_anim->setDuration(ms);
    m_anim->start();
}

RailButton::RailButton(NavItem item, QWidget* parent) : NavButton(parent)
{
    setFixedSize(sizeHint());
    setItem(item);
}

// Also called for buttons that are kept, so a new label or icon arrives without a new button.
void RailButton::setItem(const NavItem& item)
{
    m_item = item;
    setObjectName(QStringLiteral("railButton_") + item.key);
    setToolTip(item.label);
    setAccessibleName(item.label);
    update();
}

void RailButton::setSelected(bool selected)
{
    if (selected == isChecked())
        return;
    setChecked(selected);
    // A button that loses the selection under the pointer goes to the hover look, not to the
    // normal one.
    animateTo(selected ? Selected : m_hovered ? Hovered : Normal);
}

// Asking for the state already aimed at does nothing, so a fade under way to it is not started
// again.
void RailButton::animateTo(int state)
{
    if (state == m_to)
        return;
    // Start from the colour on show, even in the middle of another change.
    m_from = m_t >= 1.0 ? m_to : m_from;
    m_to = state;
    restartFade();
}

void RailButton::enterEvent(QEnterEvent* event)
{
    // Noted even while the button is selected, when hovering changes no colour: setSelected()
    // needs it once the selection moves on.
    m_hovered = true;
    if (!isChecked())
        animateTo(Hovered);
    QAbstractButton::enterEvent(event);
}

void RailButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    if (!isChecked())
        animateTo(Normal);
    QAbstractButton::leaveEvent(event);
}

// The icon is centred in the 44 pixel square and spans 11.5 to 32.5 across, with its top at 14.5.
// A badge 16 wide then starts at x = 24.5 and y = 8.5, or at x = 3.5 from right to left. The same
// icon rectangle is computed in paintEvent(); the two must agree or the badge drifts off the
// glyph.
QRectF RailButton::badgeRect() const
{
    const QRectF square(0, 3, 44, 44);
    const QRectF icon(square.center() - QPointF(10.5, 10.5), QSizeF(21, 21));
    return badgeRectFor(icon, badgeLabel(), layoutDirection() == Qt::RightToLeft);
}

void RailButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const StateColors c = blend(m_from, m_to, m_t);
    // Half a pixel in from the 44 pixel square, so that the outline, 1 wide, covers whole pixels
    // and is not smeared over two.
    const QRectF square(0.5, 3.5, 43, 43);
    p.setPen(c.edge.alpha() > 0 ? QPen(c.edge, 1) : Qt::NoPen);
    p.setBrush(c.bg);
    p.drawRoundedRect(square, 12, 12);
    if (hasFocus())
        ui::paintFocusRing(p, square, 12);
    const QRectF icon(QRectF(0, 3, 44, 44).center() - QPointF(10.5, 10.5), QSizeF(21, 21));
    // The picture changes with the check state at once; only its colour fades.
    icons::paint(p, isChecked() ? m_item.selectedIcon : m_item.icon, c.icon, icon);
    paintBadge(p, badgeRect(), badgeLabel(), ThemeX::cc().navBg);
}

// ---------------------------------------------------------------------------

NavRail::NavRail(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("navRail"));
    setFixedWidth(kWidth);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 16);
    col->setSpacing(0);

    m_logo = new RailLogo(this);
    col->addWidget(m_logo, 0, Qt::AlignHCenter);
    col->addSpacing(18);
    connect(m_logo, &QAbstractButton::clicked, this, [this] {
        // The list is read at the click, so the logo follows later calls of setItems(). Before the
        // first one there is neither an item nor a callback, and the click does nothing.
        if (!m_items.isEmpty() && m_select)
            m_select(m_items.first().key);
    });

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("railScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No stop of its own: Tab on its buttons scrolls them into view.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_list = new QWidget();
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    // The stretch stays last in the list and holds the buttons at the top. setItems() counts on it
    // when it inserts.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    col->addWidget(m_scroll, 1);

    // The settings and the account stand outside the scroll area, so they stay in place at the
    // foot while the sections scroll in a low window.
    m_settingsSlot = new QVBoxLayout();
    m_settingsSlot->setContentsMargins(0, 0, 0, 0);
    col->addLayout(m_settingsSlot);
    col->addSpacing(8);
    m_accountSlot = new QVBoxLayout();
    m_accountSlot->setContentsMargins(0, 0, 0, 0);
    col->addLayout(m_accountSlot);

    connect(&m_state, &AppState::countsChanged, this, &NavRail::applyCounts);
    connect(&theme::Manager::I(), &theme::Manager::changed, this, qOverload<>(&QWidget::update));
}

// Brings the rail to a new list. It may be called again with the same sections, to move the
// selection or to change the language.
void NavRail::setItems(const QList<NavItem>& items, const QString& current, SelectFn select)
{
    m_select = std::move(select);
    if (!items.isEmpty())
        m_logo->setToolTip(items.first().label);
    // It goes where the first section's button goes: named so, it is told
    // apart from that button by what it is.
    ui::nameWhich(m_logo, items.isEmpty() ? QString() : items.first().label,
                  L10n::of(this).t(QStringLiteral("company_logo")));

    QStringList keys;
    // The order of the keys counts too: the same sections in another order get new buttons, which
    // puts them in the right places.
    for (const NavItem& item : items)
        keys << item.key;
    QStringList had;
    for (RailButton* b : m_buttons)
        had << b->item().key;

    // The same sections keep their buttons (and their hover and animation);
    // another set of sections gets new ones.
    if (keys != had) {
        // A deleted widget leaves its layout by itself, so only the list of pointers has to be
        // emptied.
        qDeleteAll(m_buttons);
        m_buttons.clear();
        for (const NavItem& item : items) {
            auto* button = new RailButton(item);
            // The handler keeps its own copy of the key, since the list passed in may be gone by
            // the time of a click.
            const QString key = item.key;
            connect(button, &QAbstractButton::clicked, this, [this, key] {
                if (m_select)
                    m_select(key);
            });
            // Sections go in just before the closing stretch: with two buttons and the stretch the
            // count is 3, and the next one is inserted at 2.
            if (key == QLatin1String("settings"))
                m_settingsSlot->addWidget(button, 0, Qt::AlignHCenter);
            else
                m_listLayout->insertWidget(m_listLayout->count() - 1, button, 0, Qt::AlignHCenter);
            m_buttons.append(button);
        }
    }
    // By now the buttons match the items in number and order, whether kept or made anew, so one
    // index serves both.
    for (int i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setItem(items[i]);
        m_buttons[i]->setSelected(items[i].key == current);
    }
    m_items = items;
    // New buttons have no count yet, and the next countsChanged may be long in coming.
    applyCounts(m_state.counts());
    orderTabs();
}

// The button given before is deleted, so each call needs a different one; null just takes the old
// one away. Deletion waits for the event loop, which lets a handler of the old button that is
// still running finish.
void NavRail::setAccountButton(QWidget* button)
{
    if (m_account)
        m_account->deleteLater();
    m_account = button;
    if (button)
        m_accountSlot->addWidget(button, 0, Qt::AlignHCenter);
    orderTabs();
}

// Chains the logo, the sections in list order and the account button. Qt's own order follows the
// time of creation, so sections made anew would otherwise come after an account button that was
// there before them. It therefore runs after either of them changes.
void NavRail::orderTabs()
{
    QWidget* before = m_logo;
    const auto follow = [&before](QWidget* w) {
        QWidget::setTabOrder(before, w);
        before = w;
    };
    for (RailButton* b : m_buttons)
        follow(b);
    if (m_account)
        follow(m_account);
}

QList<RailButton*> NavRail::buttons() const { return m_buttons; }

RailButton* NavRail::button(const QString& key) const
{
    for (RailButton* b : m_buttons)
        if (b->item().key == key)
            return b;
    return nullptr;
}

void NavRail::applyCounts(const models::Counts& counts)
{
    for (RailButton* b : m_buttons)
        b->setCount(badge(b->item().key, counts));
}

void NavRail::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const ChatColors& cc = ThemeX::cc();
    p.fillRect(rect(), cc.navBg);
    // The line stands on the side towards the page: the right edge, or the left one when reading
    // from right to left.
    const int x = layoutDirection() == Qt::RightToLeft ? 0 : width() - 1;
    p.fillRect(QRect(x, 0, 1, height()), cc.navEdge);
}

// ---------------------------------------------------------------------------

BottomItem::BottomItem(NavItem item, QWidget* parent) : NavButton(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setItem(item);
}

void BottomItem::setItem(const NavItem& item)
{
    m_item = item;
    setObjectName(QStringLiteral("bottomItem_") + item.key);
    setAccessibleName(item.label);
    updateTip();
    update();
}

// Measures at 8, the smallest size labelFont() falls back to, against the full width that
// paintEvent() shortens to. In an item 60 wide, a label of 57 at that size is drawn whole, while
// one of 63 is cut.
bool BottomItem::labelCut() const
{
    return QFontMetricsF(theme::font(8, isChecked() ? 700 : 600)).horizontalAdvance(m_item.label) > width();
}

// The full label is offered as a tip only when it cannot be read in place. The answer depends on
// the label, the width and the weight, so setItem(), resizeEvent() and setSelected() each call
// this.
void BottomItem::updateTip() { setToolTip(labelCut() ? m_item.label : QString()); }

void BottomItem::resizeEvent(QResizeEvent* event)
{
    NavButton::resizeEvent(event);
    updateTip();
}

void BottomItem::setSelected(bool selected)
{
    if (selected == isChecked())
        return;
    // Checked first, because the weight used to measure the label and the ends of the fade both
    // follow from the check state.
    setChecked(selected);
    updateTip();
    restartFade();
}

QFont BottomItem::labelFont() const
{
    // One line: the label shrinks until it fits the item's width.
    const int weight = isChecked() ? 700 : 600;
    const double room = std::max(8, width() - 6);
    // Tries 12, 11.5 and so on down to 8.5; if none fits, 8 is used and painting shortens the
    // label. An item 70 wide leaves 64 for the text.
    for (double px = 12; px > 8; px -= 0.5) {
        const QFont f = theme::font(px, weight);
        if (QFontMetricsF(f).horizontalAdvance(m_item.label) <= room)
            return f;
    }
    return theme::font(8, weight);
}

double BottomItem::labelHeight(const QFont& font) const
{
    // Arabic or Thai letters come from a fallback font whose line stands
    // taller than the base font's: the label is as tall as its own text.
    const auto shaped = ui::shapedText(m_item.label, font, width(), 1, layoutDirection());
    // A label that yields no line falls back to the font's own height.
    const double own = shaped->lineCount() > 0 ? shaped->lineAt(0).height() : 0.0;
    return std::max(QFontMetricsF(font).height(), own);
}

void BottomItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ChatColors& cc = ThemeX::cc();
    const bool sel = isChecked();
    // The check state is already the new one when the fade starts, so the opposite state is where
    // it comes from and none has to be stored. There is no hover look here.
    const StateColors c = blend(sel ? Normal : Selected, sel ? Selected : Normal, m_t);

    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    const double lineHeight = labelHeight(font);
    // The pill of 30, a gap of 3 and the label are centred as one block. With a label 14 high the
    // block is 47, which leaves 7 above and below in an item 61 high.
    const double block = 30 + 3 + lineHeight;
    const double top = (height() - block) / 2;
    const QRectF pill(width() / 2.0 - 26, top, 52, 30);
    p.setPen(c.edge.alpha() > 0 ? QPen(c.edge, 1) : Qt::NoPen);
    p.setBrush(c.bg);
    p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
    if (hasFocus())
        ui::paintFocusRing(p, pill, 15);
    const QRectF icon(pill.center() - QPointF(11, 11), QSizeF(22, 22));
    icons::paint(p, sel ? m_item.selectedIcon : m_item.icon, c.icon, icon);

    p.setFont(font);
    p.setPen(sel ? cc.textStrong : cc.navIcon);
    const QRectF labelRect(0, pill.bottom() + 3, width(), lineHeight);
    p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
               fm.elidedText(m_item.label, Qt::ElideRight, width()));
    paintBadge(p, badgeRectFor(icon, badgeLabel(), layoutDirection() == Qt::RightToLeft), badgeLabel(), cc.navBg);
}

// ---------------------------------------------------------------------------

BottomNav::BottomNav(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("bottomNav"));
    setFixedHeight(kHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(4, 1, 4, 0);
    m_row->setSpacing(0);
    connect(&m_state, &AppState::countsChanged, this, &BottomNav::applyCounts);
    connect(&theme::Manager::I(), &theme::Manager::changed, this, qOverload<>(&QWidget::update));
}

void BottomNav::setItems(const QList<NavItem>& items, const QString& current, SelectFn select)
{
    m_select = std::move(select);
    m_current = current;
    QList<NavItem> shown = items;
    m_remaining.clear();
    // One place is given up for "more", so with a limit of 5, seven sections show four and leave
    // three for the sheet. A list of exactly the limit is shown whole.
    if (items.size() > kMaxShown) {
        shown = items.mid(0, kMaxShown - 1);
        m_remaining = items.mid(kMaxShown - 1);
        // "more" stands for the rest; it looks the same selected or not.
        const QString dots = QStringLiteral("more_horiz");
        shown.append(NavItem{QStringLiteral("more"), dots, dots, L10n::of(this).t(QStringLiteral("more"))});
    }

    QStringList keys;
    for (const NavItem& item : shown)
        keys << item.key;
    QStringList had;
    for (BottomItem* b : m_shown)
        had << b->item().key;
    // As in the rail, unchanged keys keep their buttons. "more" counts as a key here, so the bar
    // is also rebuilt when it appears or goes away.
    if (keys != had) {
        qDeleteAll(m_shown);
        m_shown.clear();
        for (const NavItem& item : shown) {
            auto* button = new BottomItem(item, this);
            const QString key = item.key;
            connect(button, &QAbstractButton::clicked, this, [this, key] {
                // "more" is no section, so its key must not reach the callback.
                if (key == QLatin1String("more"))
                    openMore();
                else if (m_select)
                    m_select(key);
            });
            // Equal stretch gives the items equal widths, whatever their labels.
            m_row->addWidget(button, 1);
            m_shown.append(button);
        }
    }
    // "more" is marked as selected while the current section is one of those it stands for.
    bool currentIsRemaining = false;
    for (const NavItem& item : m_remaining)
        currentIsRemaining = currentIsRemaining || item.key == current;
    for (int i = 0; i < m_shown.size(); ++i) {
        m_shown[i]->setItem(shown[i]);
        const bool isMore = shown[i].key == QLatin1String("more");
        m_shown[i]->setSelected(isMore ? currentIsRemaining : shown[i].key == current);
    }
    // Comes after m_remaining is set, since the number on "more" is summed from it.
    applyCounts(m_state.counts());
}

BottomItem* BottomNav::item(const QString& key) const
{
    for (BottomItem* b : m_shown)
        if (b->item().key == key)
            return b;
    return nullptr;
}

void BottomNav::applyCounts(const models::Counts& counts)
{
    // The server's counts may be anything: negatives add nothing, and the sum
    // stops at the largest number instead of overflowing.
    qint64 rest = 0;
    // With requests at -2 and orders at 5 in the rest, "more" gets 5 and not 3.
    for (const NavItem& item : m_remaining)
        rest = models::saturatingAdd(rest, std::max<qint64>(0, badge(item.key, counts)));
    for (BottomItem* b : m_shown)
        b->setCount(b->item().key == QLatin1String("more") ? rest : badge(b->item().key, counts));
}

void BottomNav::openMore()
{
    if (m_remaining.isEmpty())
        return;
    // The sheet gets the selection and the counts as they are now; later changes do not reach its
    // rows.
    auto* content = new MoreSheet(m_remaining, m_current, m_state.counts());
    ui::ModalFrame* frame = ui::openSheet(this, content, 520);
    // The bar may be destroyed while the sheet is open, so the handler looks through a guarded
    // pointer.
    QPointer<BottomNav> self(this);
    // The sheet is gone before the section changes.
    frame->result().then([self](const QVariant& chosen) {
        // An invalid value means the sheet was closed without a choice.
        if (self && chosen.isValid() && self->m_select)
            self->m_select(chosen.toString());
    });
}

void BottomNav::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const ChatColors& cc = ThemeX::cc();
    p.fillRect(rect(), cc.navBg);
    p.fillRect(QRect(0, 0, width(), 1), cc.navEdge);
}

// ---------------------------------------------------------------------------

namespace {

// A section in the "more" sheet, painted by hand. Its look follows m_selected, fixed when the row
// is made, and not the button's check state.
class MoreRow final : public ui::AskingButton {
public:
    MoreRow(const NavItem& item, bool selected, qint64 count, QWidget* parent)
        : ui::AskingButton(Face::Selects, parent), m_item(item), m_selected(selected), m_count(count)
    {
        setObjectName(QStringLiteral("moreRow_") + item.key);
        setAccessibleName(item.label);
        // The full number is given here, as the row has room for it: 250 stays "250" instead of
        // "99+".
        setAccessibleDescription(badgeText(count, false));
        setCheckable(true);
        setChecked(selected);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setMinimumHeight(56);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(theme::font(15, 600));
        // Painting takes 86 pixels beside the label: 8 + 16 + 24 + 18 + 12 + 8. The 110 leaves 24
        // more, which also helps a selected label, drawn bolder than it is measured here.
        return {fm.horizontalAdvance(m_item.label) + 110, 56};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ChatColors& cc = ThemeX::cc();
        const QRectF r = QRectF(rect()).adjusted(8, 2, -8, -2);
        // The selection's fill wins over that of hover and focus, so a selected row looks the same
        // under the pointer.
        if (m_selected || underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_selected ? cc.chipSelectedBg : cc.subtleFill);
            p.drawRoundedRect(r, 12, 12);
        }
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QColor fg = m_selected ? cc.chipSelectedText : cc.textStrong;
        const QRectF icon(rtl ? r.right() - 16 - 24 : r.left() + 16, r.center().y() - 12, 24, 24);
        icons::paint(p, m_selected ? m_item.selectedIcon : m_item.icon, m_selected ? fg : cc.textBody, icon);
        // Both directions leave the same room. In a row 320 wide the icon spans 24 to 48 and the
        // text 66 to 300; mirrored, the icon spans 272 to 296 and the text 20 to 254.
        const QRectF text = rtl ? QRectF(r.left() + 12, r.top(), icon.left() - 18 - r.left() - 12, r.height())
                                : QRectF(icon.right() + 18, r.top(), r.right() - 12 - icon.right() - 18, r.height());
        p.setFont(theme::font(15, m_selected ? 700 : 600));
        p.setPen(fg);
        // The side is already chosen by direction, so AlignAbsolute keeps Qt from mirroring it a
        // second time.
        p.drawText(text, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   QFontMetrics(p.font()).elidedText(m_item.label, Qt::ElideRight, int(text.width())));
        const QString badge = badgeText(m_count, false);
        // The ring takes the colour of the ground behind the row, selected or not, so that it
        // blends in.
        paintBadge(p, badgeRectFor(icon, badge, rtl), badge, m_selected ? cc.chipSelectedBg : cc.cardBg);
    }

private:
    NavItem m_item;
    bool m_selected;
    qint64 m_count;
};

} // namespace

MoreSheet::MoreSheet(const QList<NavItem>& items, const QString& current, const models::Counts& counts,
                     QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("moreSheet"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 4, 0, 14);
    col->setSpacing(2);
    for (const NavItem& item : items) {
        auto* row = new MoreRow(item, item.key == current, badge(item.key, counts), this);
        const QString key = item.key;
        connect(row, &QAbstractButton::clicked, this, [this, key] {
            // The frame is looked up at the click, because the sheet is built before it is placed
            // in one. The key it finishes with is what openMore() receives.
            if (ui::ModalFrame* frame = ui::ModalFrame::of(this))
                frame->finish(key);
        });
        col->addWidget(row);
        m_rows.append(row);
    }
}

} // namespace shell
