/*
 * Shows one category of emoji at a time as a scrolling grid under a row of tabs and hands a picked
 * emoji to the callback. A tab's click leads through setTab to rebuildGrid, which replaces all
 * cells. m_current marks the one cell that Tab stops at, and it follows the focus. The picker
 * filters the events of its tabs and cells, so that arrow keys move within the grid and between
 * grid and tabs. Tab icons, tips and categories share one index and must stay in the same order.
 */
#include "ui/widgets/emoji_picker.h"

#include "l10n/l10n.h"
#include "ui/theme.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/tappable_row.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The variation selector that asks for the emoji form of a character which may also be shown as
// plain text.
constexpr char32_t kVariation = 0xFE0F;

// One emoji as its base code point, with a mark for those that need the selector after it.
struct Entry {
    char32_t base;
    bool variation; // followed by U+FE0F
};

// Code points in the order the picker shows them.
constexpr Entry kFaces[] = {
    {0x1F600, false}, {0x1F603, false}, {0x1F604, false}, {0x1F601, false}, {0x1F606, false}, {0x1F605, false},
    {0x1F602, false}, {0x1F923, false}, {0x1F60A, false}, {0x1F607, false}, {0x1F642, false}, {0x1F643, false},
    {0x1F609, false}, {0x1F60C, false}, {0x1F60D, false}, {0x1F970, false}, {0x1F618, false}, {0x1F617, false},
    {0x1F619, false}, {0x1F61A, false}, {0x1F60B, false}, {0x1F61B, false}, {0x1F61D, false}, {0x1F61C, false},
    {0x1F92A, false}, {0x1F928, false}, {0x1F9D0, false}, {0x1F913, false}, {0x1F60E, false}, {0x1F929, false},
    {0x1F973, false}, {0x1F60F, false}, {0x1F612, false}, {0x1F61E, false}, {0x1F614, false}, {0x1F61F, false},
    {0x1F615, false}, {0x1F641, false}, {0x1F623, false}, {0x1F616, false}, {0x1F62B, false}, {0x1F629, false},
    {0x1F97A, false}, {0x1F622, false}, {0x1F62D, false}, {0x1F624, false}, {0x1F620, false}, {0x1F621, false},
    {0x1F92F, false}, {0x1F633, false}, {0x1F975, false}, {0x1F976, false}, {0x1F631, false}, {0x1F628, false},
    {0x1F630, false}, {0x1F625, false}, {0x1F613, false}, {0x1F917, false}, {0x1F914, false}, {0x1F92D, false},
    {0x1F92B, false}, {0x1F925, false}, {0x1F636, false}, {0x1F610, false}, {0x1F611, false}, {0x1F62C, false},
    {0x1F644, false}, {0x1F62F, false}, {0x1F626, false}, {0x1F627, false}, {0x1F62E, false}, {0x1F632, false},
    {0x1F971, false}, {0x1F634, false}, {0x1F924, false}, {0x1F62A, false}, {0x1F635, false}, {0x1F910, false},
    {0x1F974, false}, {0x1F922, false},
};

constexpr Entry kHands[] = {
    {0x1F44B, false}, {0x1F91A, false}, {0x1F590, true},  {0x270B, false},  {0x1F596, false}, {0x1F44C, false},
    {0x1F90C, false}, {0x1F90F, false}, {0x270C, true},   {0x1F91E, false}, {0x1F91F, false}, {0x1F918, false},
    {0x1F919, false}, {0x1F448, false}, {0x1F449, false}, {0x1F446, false}, {0x1F447, false}, {0x261D, true},
    {0x1F44D, false}, {0x1F44E, false}, {0x270A, false},  {0x1F44A, false}, {0x1F91B, false}, {0x1F91C, false},
    {0x1F44F, false}, {0x1F64C, false}, {0x1F450, false}, {0x1F932, false}, {0x1F91D, false}, {0x1F64F, false},
    {0x270D, true},   {0x1F4AA, false}, {0x2764, true},   {0x1F9E1, false}, {0x1F49B, false}, {0x1F49A, false},
    {0x1F499, false}, {0x1F49C, false}, {0x1F5A4, false}, {0x1F90D, false}, {0x1F494, false}, {0x2763, true},
    {0x1F495, false}, {0x1F49E, false}, {0x1F4AF, false}, {0x2728, false},  {0x2B50, false},  {0x1F31F, false},
};

constexpr Entry kSymbols[] = {
    {0x2705, false},  {0x274C, false},  {0x26A0, true},   {0x2753, false},  {0x2757, false},  {0x1F4A1, false},
    {0x1F525, false}, {0x1F389, false}, {0x1F381, false}, {0x1F3C6, false}, {0x1F4CC, false}, {0x1F4CE, false},
    {0x1F4DE, false}, {0x1F4F1, false}, {0x1F4BB, false}, {0x1F5A5, true},  {0x2328, true},   {0x1F4E7, false},
    {0x1F4E6, false}, {0x1F69A, false}, {0x1F6D2, false}, {0x1F4B3, false}, {0x1F4B0, false}, {0x1F4B5, false},
    {0x1F9FE, false}, {0x1F4C5, false}, {0x23F0, false},  {0x23F3, false},  {0x1F512, false}, {0x1F511, false},
    {0x1F527, false}, {0x2699, true},   {0x1F4C8, false}, {0x1F4C9, false}, {0x1F4CA, false}, {0x1F4DD, false},
    {0x1F4C4, false}, {0x1F5C2, true},  {0x1F517, false}, {0x1F30D, false}, {0x1F3E0, false}, {0x1F3E2, false},
    {0x2708, true},   {0x1F697, false}, {0x2615, false},  {0x1F355, false}, {0x1F382, false}, {0x1F339, false},
};

// Takes the array by reference, so its length is deduced and a table can grow without a count to
// maintain.
template <std::size_t N>
QStringList textsOf(const Entry (&entries)[N])
{
    QStringList out;
    out.reserve(int(N));
    for (const Entry& e : entries) {
        char32_t units[2] = {e.base, kVariation};
        // {0x270C, true} becomes two code points, {0x1F600, false} one. The second still takes two
        // QChars, so a text's size() does not tell how many code points it has.
        out << QString::fromUcs4(units, e.variation ? 2 : 1);
    }
    return out;
}

// One icon for each category, in the order of categories().
const char* const kTabIcons[] = {"mood", "waving_hand", "lightbulb"};

// The emoji font first: the interface font has no emoji, and the system's
// fallback might pick a monochrome one.
QFont emojiFont()
{
    QFont f = theme::font(24);
    f.setFamilies({QStringLiteral("Noto Color Emoji"), theme::fontFamily()});
    return f;
}

// One emoji over its whole cell, with a rounded highlight while pointed at
// or focused: a tile that picks its emoji from every door (a click,
// Return, Enter, Space, a screen reader's Press), named by its emoji.
class EmojiCell final : public ui::TappableRow {
public:
    explicit EmojiCell(const QString& emoji, QWidget* parent) : ui::TappableRow(parent)
    {
        setText(emoji);
        setAccessibleName(emoji);
        setFont(emojiFont());
        // The width follows the grid's column while the height stays fixed, so the highlight fills
        // whatever width the column gets.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(40);
    }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isHovered() || hasFocus() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(ThemeX::cc().subtleFill);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        }
        p.setFont(font());
        p.setPen(ThemeX::cc().textStrong);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

// Built at the first call and kept from then on, so the returned reference stays valid for the
// grids made later.
const QList<QStringList>& EmojiPicker::categories()
{
    static const QList<QStringList> lists = {textsOf(kFaces), textsOf(kHands), textsOf(kSymbols)};
    return lists;
}

// The tabs and the scroll area must exist before rebuildGrid runs: it puts the grid into the area
// and chains the cells behind the last tab.
EmojiPicker::EmojiPicker(std::function<void(const QString&)> onPick, QWidget* parent)
    : QWidget(parent), m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("emojiPicker"));
    setFixedSize(sizeHint());
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(6, 6, 6, 0);
    col->setSpacing(4);
    auto* tabs = new QHBoxLayout();
    tabs->setSpacing(4);
    for (int i = 0; i < 3; ++i) {
        auto* button = new IconButton(QString::fromLatin1(kTabIcons[i]), QString(), this, 22);
        button->setObjectName(QStringLiteral("emojiTab%1").arg(i));
        button->setCheckable(true);
        ui::selectsThroughClicks(button);
        connect(button, &QAbstractButton::clicked, this, [this, i] { setTab(i); });
        // Arrow keys and Return pressed on a tab reach the picker through this filter.
        button->installEventFilter(this);
        tabs->addWidget(button);
        m_tabs << button;
    }
    tabs->addStretch(1);
    col->addLayout(tabs);
    auto* divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("emojiDivider"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    col->addWidget(divider);
    m_scroll = new QScrollArea(this);
    // The grid's current cell is its stop: the area that scrolls it is none.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    col->addWidget(m_scroll, 1);
    paintTabs();
    rebuildGrid();
}

void EmojiPicker::setTab(int tab)
{
    tab = std::clamp(tab, 0, int(categories().size()) - 1);
    // A click toggles a checkable button, so one on the tab already shown could leave it
    // unchecked: paintTabs sets the marks again, and the grid with its scroll position stays.
    if (tab == m_tab && !m_cells.isEmpty()) {
        paintTabs();
        return;
    }
    m_tab = tab;
    paintTabs();
    rebuildGrid();
}

// Brings marks, colours, tips and the divider in line with m_tab and the theme. It creates
// nothing, so it can run as often as needed.
void EmojiPicker::paintTabs()
{
    const L10n texts = L10n::of(this);
    const char* const tips[] = {"emoji_faces", "emoji_hands", "emoji_symbols"};
    for (int i = 0; i < m_tabs.size(); ++i) {
        IconButton* b = m_tabs[i];
        b->setChecked(i == m_tab);
        b->setRole(i == m_tab ? QStringLiteral("primary") : QStringLiteral("textMuted"));
        b->setTip(texts.t(QString::fromLatin1(tips[i])));
    }
    // The divider is a plain widget that fills itself with its palette's window colour, so its
    // line colour has to be set there.
    if (auto* divider = findChild<QWidget*>(QStringLiteral("emojiDivider"))) {
        QPalette pal = divider->palette();
        pal.setColor(QPalette::Window, ThemeX::cc().hairline);
        divider->setPalette(pal);
    }
}

void EmojiPicker::rebuildGrid()
{
    // A cell with the keyboard's focus goes with its grid: the first of the
    // new one takes it.
    const QWidget* focused = window()->focusWidget();
    // Has to be asked before the new grid is set: that deletes the old cells, and the focus with
    // them.
    const bool focusInGrid = focused && m_scroll->widget() && m_scroll->widget()->isAncestorOf(focused);
    auto* grid = new QWidget();
    grid->setObjectName(QStringLiteral("emojiGrid"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    // The list must not keep pointers to cells about to be deleted. m_current returns to 0 before
    // the loop, which gives the matching cell its Tab stop.
    m_cells.clear();
    m_current = 0;
    const QStringList& emoji = categories()[m_tab];
    for (int i = 0; i < emoji.size(); ++i) {
        auto* cell = new EmojiCell(emoji[i], grid);
        const QString text = emoji[i];
        // The handler holds its own copy of the text, so it does not depend on the list or the
        // loop.
        connect(cell, &QAbstractButton::clicked, this, [this, text] {
            if (m_onPick)
                m_onPick(text);
        });
        // Lets the picker see the cell's focus and keys.
        cell->installEventFilter(this);
        // A click still gives it the focus, which makes it the current one.
        cell->setFocusPolicy(i == m_current ? Qt::StrongFocus : Qt::ClickFocus);
        // Fills row by row: with eight columns, cell 10 lands in row 1, column 2.
        layout->addWidget(cell, i / kColumns, i % kColumns);
        m_cells << cell;
    }
    // Equal stretch gives the columns equal widths, even where the last row is not full.
    for (int c = 0; c < kColumns; ++c)
        layout->setColumnStretch(c, 1);
    // The row after the last one takes the spare height, so a short grid stays packed at the top.
    // The division rounds up: 20 emoji in eight columns fill rows 0 to 2, and row 3 stretches.
    layout->setRowStretch(int((emoji.size() + kColumns - 1) / kColumns), 1);
    m_scroll->setWidget(grid); // the previous grid goes with it
    // A grid made after the picker stands at the end of its window's Tab
    // order: its cells go back behind the tabs, where they are drawn.
    QWidget* previous = m_tabs.last();
    for (QAbstractButton* cell : std::as_const(m_cells)) {
        QWidget::setTabOrder(previous, cell);
        previous = cell;
    }
    if (focusInGrid)
        focusCell(0);
}

// Moves the focus to a cell and scrolls it into view. An index outside the grid is ignored, so
// Left on the first cell or Right on the last stays put instead of wrapping round.
void EmojiPicker::focusCell(int index)
{
    if (index < 0 || index >= m_cells.size())
        return;
    // Made current first, so the focus event that follows finds nothing left to change.
    setCurrent(index);
    m_cells[index]->setFocus(Qt::OtherFocusReason);
    m_scroll->ensureWidgetVisible(m_cells[index]);
}

// Keeps exactly one cell with a strong focus policy: Tab enters the grid at that cell and leaves
// it with the next press, instead of stopping at every emoji.
void EmojiPicker::setCurrent(int index)
{
    if (index == m_current || index < 0 || index >= m_cells.size())
        return;
    // The lookup gives null for an index outside the list, so no separate check is needed.
    if (QAbstractButton* previous = m_cells.value(m_current))
        previous->setFocusPolicy(Qt::ClickFocus);
    m_current = index;
    m_cells[index]->setFocusPolicy(Qt::StrongFocus);
}

// Only moves the focus: the category changes when the tab is clicked or pressed by key. Past
// either end nothing happens.
void EmojiPicker::focusTab(int index)
{
    if (index >= 0 && index < m_tabs.size())
        m_tabs[index]->setFocus(Qt::OtherFocusReason);
}

// Watches tabs and cells alike. Returning true consumes a key, so neither the button nor the
// scroll area acts on it; returning false lets the button handle it as usual.
bool EmojiPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // However the focus came (a click, a screen reader), the cell is the current one.
        if (const qsizetype cell = m_cells.indexOf(qobject_cast<QAbstractButton*>(watched)); cell >= 0)
            setCurrent(int(cell));
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Combinations with Ctrl, Alt, Shift and the like are left alone. The keypad flag is let
    // through, because arrows on the keypad carry it.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    // At most one of the two indexes is found; the other is -1, which the branches below use to
    // tell a cell from a tab.
    const int cell = int(m_cells.indexOf(qobject_cast<QAbstractButton*>(watched)));
    const int tab = int(m_tabs.indexOf(qobject_cast<IconButton*>(watched)));
    if (cell < 0 && tab < 0)
        return false;
    // The grid is drawn mirrored right to left: the arrows go the way they point.
    const int ahead = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    // Counted from 0: 20 cells in eight columns give 19 / 8 = 2.
    const int lastRow = int(m_cells.size() - 1) / kColumns;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Right to left, Right steps back by one and Left ahead by one, for cells and tabs alike.
        const int step = key->key() == Qt::Key_Right ? ahead : -ahead;
        if (cell >= 0)
            focusCell(cell + step);
        else
            focusTab(tab + step);
        return true;
    }
    // On a tab there is nothing above, yet the key is still consumed.
    case Qt::Key_Up:
        // From the top row up to the tab of the category shown.
        if (cell >= kColumns)
            focusCell(cell - kColumns);
        else if (cell >= 0)
            focusTab(m_tab);
        return true;
    case Qt::Key_Down:
        // From any tab, Down enters the grid at its current cell, which need not be the first.
        if (tab >= 0)
            focusCell(m_current);
        else if (cell / kColumns < lastRow)
            focusCell(std::min(cell + kColumns, int(m_cells.size()) - 1));
        // A shorter last row is reached at its end: with 20 cells in eight columns, Down from cell
        // 14 would be 22 and goes to 19. In the last row the key does nothing.
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A cell picks by itself; a tab, a tool button, takes Space only.
        if (tab >= 0) {
            // Goes through the same clicked signal as the mouse, and so to setTab.
            m_tabs[tab]->click();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void EmojiPicker::showEvent(QShowEvent* event)
{
    // Shown, the picker takes the keyboard at its current emoji (a pop-up
    // gives the focus to the widget that had it inside it): the arrows,
    // Return and Space work it at once.
    if (!m_cells.isEmpty() && !isAncestorOf(window()->focusWidget()))
        focusCell(m_current);
    QWidget::showEvent(event);
}

void EmojiPicker::changeEvent(QEvent* event)
{
    // The tabs and the divider hold colours set on them earlier and need them renewed. The cells
    // read theirs from the theme at each paint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintTabs();
    QWidget::changeEvent(event);
}
