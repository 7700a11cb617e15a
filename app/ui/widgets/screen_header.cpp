/*
 * Builds the top of a screen: a back button, the title over the hotel's name, action widgets, an
 * optional widget below them and a scrolling strip of tab chips; a filter button and a note on a
 * tinted ground are painted here too. The hotel's name lives in one shared HotelName, whose
 * changed signal updates the headers. Screens hand over their tabs again and again, and setTabs
 * passes them to existing chips through setData, which skips the work when nothing shown has
 * changed. Tabs, bottom widget and back button all affect the title row's margins, so their
 * setters end in updateSpacing().
 */
#include "ui/widgets/screen_header.h"

#include "l10n/l10n.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/text_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kChipHeight = 34;

// Used for both measuring and painting, as is countFont: sizeHint and paintEvent must agree on
// them or the label no longer fits its chip.
QFont chipFont() { return theme::font(13, 600); }
// Inter's figures are close to tabular already; Qt 6.4 cannot ask for the
// "tnum" feature, so the counts use the regular ones.
QFont countFont() { return theme::font(12.5, 600); }

} // namespace

// ---------------------------------------------------------------------------

HotelName& HotelName::I()
{
    // Made on the first call and never deleted, so the reference stays valid for as long as the
    // program runs.
    static HotelName* instance = new HotelName();
    return *instance;
}

void HotelName::setName(const QString& name)
{
    // Setting the same name again sends no signal, so the headers are left alone.
    if (name == m_name)
        return;
    m_name = name;
    emit changed(name);
}

// ---------------------------------------------------------------------------

TabChip::TabChip(TabChipData data, QWidget* parent) : ui::AskingButton(Face::Selects, parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Has Qt repaint the chip when the pointer enters or leaves; paintEvent picks its fill by
    // underMouse().
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the redraw the tap brings hands this chip its new data.
        const std::function<void()> tap = m_data.onTap;
        if (tap)
            tap();
    });
    setData(std::move(data));
}

// The button's own check state is compared as well as the old data, because a checkable button
// normally flips itself on a click. If the screen then hands back the same data, the two differ,
// and setChecked puts the chip right again.
void TabChip::setData(TabChipData data)
{
    // Screens hand their tabs again at every redraw (each keystroke of a
    // search): a chip that shows the same is neither measured nor painted again.
    const bool same = isChecked() == data.selected && m_data.label == data.label && m_data.selected == data.selected
        && m_data.count == data.count;
    // Stored even when the chip looks the same: onTap is not compared, and the new callback has to
    // replace the old one.
    m_data = std::move(data);
    if (same)
        return;
    setText(m_data.label);
    setChecked(m_data.selected);
    const QString count = countText();
    // A label "Open" with a count of 3 is read as "Open 3".
    setAccessibleName(count.isEmpty() ? m_data.label : m_data.label + QLatin1Char(' ') + count);
    updateGeometry();
    update();
}

// No count, zero and negative counts all give an empty text, which the size, the painting and the
// accessible name take as no count at all.
QString TabChip::countText() const
{
    if (!m_data.count || *m_data.count <= 0)
        return {};
    return QString::number(*m_data.count);
}

// 14 px at each side and 6 between label and count: a label of 50 px with a count of 8 px asks for
// 28 + 50 + 6 + 8 = 92.
QSize TabChip::sizeHint() const
{
    int w = 28 + QFontMetrics(chipFont()).horizontalAdvance(m_data.label);
    const QString count = countText();
    if (!count.isEmpty())
        w += 6 + QFontMetrics(countFont()).horizontalAdvance(count);
    return {w, kChipHeight};
}

void TabChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ChatColors& cc = ThemeX::cc();
    const bool sel = m_data.selected;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = sel ? cc.chipSelectedBg : cc.subtleFill;
    if (!sel && (underMouse() || isDown()))
        fill = cc.hairline;
    p.setPen(sel ? QPen(cc.chipSelectedEdge, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    if (hasFocus())
        ui::paintFocusRing(p, r, r.height() / 2, ui::FocusRing::Soft);
    const QColor labelColor = sel ? cc.chipSelectedText : cc.textStrong;
    const QString count = countText();
    const QFontMetrics lf(chipFont());
    const QFontMetrics cf(countFont());
    const int total = lf.horizontalAdvance(m_data.label) + (count.isEmpty() ? 0 : 6 + cf.horizontalAdvance(count));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Centres label and count as one block. In a chip 92 px wide with a label of 50 and a count of
    // 8, x is 14: the label starts at 14 and the count at 70. Right to left, the label starts at
    // 28 and the count at 14, to its left.
    double x = (width() - total) / 2.0;
    p.setLayoutDirection(layoutDirection());
    p.setFont(chipFont());
    p.setPen(labelColor);
    const int labelW = lf.horizontalAdvance(m_data.label);
    const double labelX = rtl ? width() - x - labelW : x;
    p.drawText(QRectF(labelX, 0, labelW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_data.label);
    if (!count.isEmpty()) {
        QColor cc2 = sel ? labelColor : cc.textMuted;
        if (sel)
            cc2.setAlphaF(0.8);
        p.setFont(countFont());
        p.setPen(cc2);
        const int cw = cf.horizontalAdvance(count);
        const double cx = rtl ? labelX - 6 - cw : labelX + labelW + 6;
        p.drawText(QRectF(cx, 0, cw + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, count);
    }
}

// ---------------------------------------------------------------------------

ScreenHeader::ScreenHeader(QString title, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("screenHeader"));
    // paintEvent fills the whole rectangle, so Qt need not clear it first.
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 1); // the divider
    m_column->setSpacing(0);

    m_row = new QHBoxLayout();
    m_row->setSpacing(4);
    m_backButton = new QToolButton(this);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setIconSize(QSize(24, 24));
    m_backButton->setFixedSize(40, 40);
    m_backButton->hide();
    connect(m_backButton, &QToolButton::clicked, this, [this] {
        emit backRequested();
        // Besides the signal, the nearest enclosing page is asked to go back, and the search stops
        // there so that outer pages do not go back too. Without a page around the header, the
        // signal is all that happens.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* page = qobject_cast<ui::Page*>(w)) {
                page->requestBack();
                break;
            }
    });
    m_row->addWidget(m_backButton, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    m_title = TextView::line(std::move(title), this);
    m_title->setObjectName(QStringLiteral("headerTitle"));
    m_title->setFont(ThemeX::tt().titleLarge.withSize(22).font());
    texts->addWidget(m_title);
    m_hotel = TextView::line(HotelName::I().name(), this);
    m_hotel->setObjectName(QStringLiteral("headerHotel"));
    m_hotel->setFont(theme::font(12.5, 500));
    m_hotel->setRole(QStringLiteral("textMuted"));
    texts->addWidget(m_hotel);
    m_row->addLayout(texts, 1);
    m_actions = new QHBoxLayout();
    m_actions->setSpacing(6);
    m_row->addLayout(m_actions);
    m_column->addLayout(m_row);

    m_tabStrip = new QScrollArea(this);
    m_tabStrip->setObjectName(QStringLiteral("tabStrip"));
    m_tabStrip->setFrameShape(QFrame::NoFrame);
    m_tabStrip->setFixedHeight(46);
    m_tabStrip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No stop of its own: Tab on its chips scrolls them into view.
    m_tabStrip->setFocusPolicy(Qt::NoFocus);
    // The strip fills the width when the chips are few, and grows past it, so that it scrolls,
    // when they are many.
    m_tabStrip->setWidgetResizable(true);
    auto* strip = new QWidget();
    strip->setAutoFillBackground(false);
    m_tabLayout = new QHBoxLayout(strip);
    // 4 above and 8 below a chip of 34 make up the strip's fixed height of 46.
    m_tabLayout->setContentsMargins(12, 4, 12, 8);
    m_tabLayout->setSpacing(6);
    // Keeps the chips together at the start. It has to remain the last item, as setTabs inserts in
    // front of it.
    m_tabLayout->addStretch(1);
    m_tabStrip->setWidget(strip);
    m_tabStrip->hide();
    m_column->addWidget(m_tabStrip);

    connect(&HotelName::I(), &HotelName::changed, this, [this](const QString& name) { m_hotel->setText(name); });
    updateBackIcon();
    updateSpacing();
    setAccessibleName(m_title->text());
}

void ScreenHeader::setTitle(const QString& title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

QString ScreenHeader::title() const { return m_title->text(); }
QString ScreenHeader::hotelName() const { return m_hotel->text(); }

// The header owns the actions it is given and deletes the previous ones, so a call needs new
// widgets: one handed in again would still be deleted. deleteLater lets an action's own click
// handler lead here, as the button lives on until control is back in the event loop.
void ScreenHeader::setActions(const QList<QWidget*>& actions)
{
    while (QLayoutItem* item = m_actions->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (QWidget* a : actions)
        m_actions->addWidget(a, 0, Qt::AlignVCenter);
}

void ScreenHeader::setTabs(const QList<TabChipData>& tabs)
{
    // Chips are updated in place where they can be, so focus and scroll stay.
    while (m_chips.size() > tabs.size())
        delete m_chips.takeLast();
    // Tabs and chips are matched by position, not by label: chip i shows whatever tabs[i] holds
    // now.
    for (int i = 0; i < tabs.size(); ++i) {
        if (i < m_chips.size()) {
            m_chips[i]->setData(tabs[i]);
        } else {
            auto* chip = new TabChip(tabs[i], m_tabStrip->widget());
            chip->setObjectName(QStringLiteral("tabChip%1").arg(i));
            // The last index is the stretch: with two chips the layout counts three items, and the
            // new chip goes in at 2.
            m_tabLayout->insertWidget(m_tabLayout->count() - 1, chip);
            m_chips.append(chip);
        }
    }
    m_tabStrip->setVisible(!tabs.isEmpty());
    updateSpacing();
}

// Takes over the widget and deletes the one before it, so the same widget must not be given twice;
// null just removes it. Index 1 lies between the title row and the tab strip.
void ScreenHeader::setBottom(QWidget* bottom)
{
    if (m_bottom)
        m_bottom->deleteLater();
    m_bottom = bottom;
    if (bottom)
        m_column->insertWidget(1, bottom);
    updateSpacing();
}

void ScreenHeader::setBack(bool back)
{
    m_backButton->setVisible(back);
    updateSpacing();
}

// The title row keeps 12 px below it when it stands alone, and 8 when chips or a bottom widget
// follow.
int ScreenHeader::titleRowBottom() const
{
    return (m_chips.isEmpty() && !m_bottom) ? 12 : 8;
}

void ScreenHeader::updateSpacing()
{
    // isVisibleTo asks whether the button would show once the header does. isVisible would be
    // false before the screen is shown and give the wrong margin.
    const int start = m_backButton->isVisibleTo(this) ? 4 : 16;
    m_row->setContentsMargins(start, 14, 10, titleRowBottom());
}

void ScreenHeader::updateBackIcon()
{
    m_backButton->setIcon(icons::icon(icons::forDirection(QStringLiteral("arrow_back"), layoutDirection()),
                                      ThemeX::cc().textStrong, 24));
    const QString back = L10n::of(this).t(QStringLiteral("back"));
    m_backButton->setToolTip(back);
    m_backButton->setAccessibleName(back);
}

// The back icon is made for one direction and one colour, and its text is looked up through this
// widget, so they are set anew when direction, style or parent changes.
void ScreenHeader::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::ParentChange)
        updateBackIcon();
    QWidget::changeEvent(event);
}

void ScreenHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const ChatColors& cc = ThemeX::cc();
    p.fillRect(rect(), cc.headerBg);
    // The divider lies in the pixel row that the column's bottom margin of 1 keeps free.
    p.fillRect(QRect(0, height() - 1, width(), 1), cc.hairline);
}

// ---------------------------------------------------------------------------

FilterBox::FilterBox(bool active, QString icon, std::optional<QString> label, QWidget* parent)
    : QAbstractButton(parent), m_active(active), m_icon(std::move(icon)), m_label(std::move(label))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setState(active, m_label);
}

// An inactive box with the label "Today" shows just its icon and is named by the general filter
// text, while its tooltip still says "Today"; once active, the label is shown and becomes the
// name.
void FilterBox::setState(bool active, std::optional<QString> label)
{
    m_active = active;
    m_label = std::move(label);
    const QString shown = shownLabel();
    setAccessibleName(shown.isEmpty() ? L10n::of(this).t(QStringLiteral("filter")) : shown);
    setToolTip(m_label.value_or(L10n::of(this).t(QStringLiteral("filter"))));
    updateGeometry();
    update();
}

QString FilterBox::shownLabel() const { return m_active && m_label ? *m_label : QString(); }

QSize FilterBox::sizeHint() const
{
    const QString label = shownLabel();
    int w = 40;
    // 10 before the icon, 19 for it, a gap of 6, the text and 12 after: a text of 100 px gives
    // 147, and the cap of 140 keeps the box at 187 or less. Without a label it is a square of 40.
    if (!label.isEmpty())
        w = 10 + 19 + 6 + std::min(140, QFontMetrics(theme::font(13, 600)).horizontalAdvance(label)) + 12;
    return {w, 40};
}

void FilterBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ChatColors& cc = ThemeX::cc();
    const QColor primary = ThemeX::cs().primary;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_active) {
        p.setPen(Qt::NoPen);
        p.setBrush(cc.filterActiveBg);
    } else {
        p.setPen(QPen(cc.hairline, 1));
        p.setBrush(underMouse() ? cc.subtleFill : QColor(Qt::transparent));
    }
    p.drawRoundedRect(r, 12, 12);
    const QString label = shownLabel();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QColor fg = m_active ? primary : cc.textMuted;
    if (label.isEmpty()) {
        icons::paint(p, m_icon, fg, QRectF(r.center().x() - 9.5, r.center().y() - 9.5, 19, 19));
        return;
    }
    const double iconX = rtl ? r.right() - 10 - 19 : r.left() + 10;
    icons::paint(p, m_icon, fg, QRectF(iconX, r.center().y() - 9.5, 19, 19));
    p.setFont(theme::font(13, 600));
    p.setPen(primary);
    // Cut at the same 140 px that sizeHint allows, so both numbers have to change together.
    const QString shown = QFontMetrics(p.font()).elidedText(label, Qt::ElideRight, 140);
    // The text takes what is left beside the icon, 6 px from it and 12 from the far edge, mirrored
    // by hand for right to left.
    const QRectF tr = rtl ? QRectF(r.left() + 12, r.top(), iconX - 6 - r.left() - 12, r.height())
                          : QRectF(iconX + 19 + 6, r.top(), r.right() - 12 - iconX - 25, r.height());
    p.drawText(tr, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), shown);
}

// ---------------------------------------------------------------------------

LockedNote::LockedNote(const QString& text, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lockedNote"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 9, 16, 9);
    row->setSpacing(8);
    row->addWidget(new IconView(QStringLiteral("lock"), 16, QStringLiteral("danger"), this), 0, Qt::AlignVCenter);
    m_label = new QLabel(text, this);
    m_label->setTextFormat(Qt::PlainText);
    // A long note wraps and makes the strip taller instead of being cut off.
    m_label->setWordWrap(true);
    m_label->setFont(theme::font(12.5, 600));
    theme::setColorRole(m_label, "danger");
    row->addWidget(m_label, 1);
    setAccessibleName(text);
}

QString LockedNote::text() const { return m_label->text(); }

void LockedNote::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor fill = ThemeX::cc().danger;
    // A tenth of the strength of the danger colour, so that the label and icon in that same colour
    // stand out on it.
    fill.setAlphaF(0.10);
    p.fillRect(rect(), fill);
}
