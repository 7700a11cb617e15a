/*
 * Shows the rooms held by RoomsScreenState as a lazily built grid of cards and opens a room's page
 * on a tap. Typing, tabs and reloads act on the state, and its changed signal leads to redraw,
 * which refreshes the header and then puts either the grid or a spinner or message into the body.
 * renderGrid flattens the groups into numbered entries, and the list's callbacks turn an entry
 * into a caption or a RoomsRow through bindEntry. Those callbacks read m_entries and m_groups when
 * they run, so both must be refilled before the list is told to rebuild. The grid outlives the
 * other bodies: it is hidden while one of them shows, and m_body points at whichever is current.
 */
#include "ui/screens/rooms_screen.h"

#include "base/async.h"
#include "l10n/format.h"
#include "state/app_state.h"
#include "state/rooms_screen_state.h"
#include "ui/icons.h"
#include "ui/screens/room_page.h"
#include "ui/theme.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/common.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/refresh_area.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/text_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using models::Room;
using Filter = RoomsScreenState::Filter;

namespace {

// Used between cards, below each row and in columnsFor, so the column arithmetic matches what the
// rows lay out.
constexpr int kGap = 10;
// The list's side margin. gridWidth and eventFilter take it off twice, once for each side, to get
// the width left for cards.
constexpr int kSide = 12;

// The state of a room as its pill and colour tell it: first that applies.
QString stateKey(const Room& r)
{
    // Blocked outranks occupied: a room that is both reads as blocked.
    if (r.blocked)
        return QStringLiteral("room_blocked");
    return r.occupied ? QStringLiteral("room_occupied") : QStringLiteral("room_free");
}

// Tests in the same order as stateKey, so the pill's words, its colour and the card's stripe
// agree.
QColor stateColorOf(const Room& r)
{
    if (r.blocked)
        return ThemeX::cc().danger;
    return r.occupied ? ThemeX::cs().primary : ThemeX::cc().positive;
}

// A row of the grid: `columns` cards side by side, the unused ones hidden
// but keeping their room so every card has the width it has in full rows.
class RoomsRow final : public QWidget {
public:
    explicit RoomsRow(int columns)
    {
        m_line = new QHBoxLayout(this);
        // The bottom margin is the vertical gap to the next row, carried by the row itself.
        m_line->setContentsMargins(0, 0, 0, kGap);
        m_line->setSpacing(kGap);
        setColumns(columns);
    }
    // A row rebound after the column count changed keeps the cards it has:
    // building and polishing cards anew costs far more than binding them.
    void setColumns(int columns)
    {
        // Adds or removes cards at the end only, so the cards that stay keep their slots. New
        // cards are unbound until bindEntry fills them, so a caller has to bind the row
        // afterwards.
        while (cards.size() < columns) {
            auto* card = new RoomCard(this);
            QSizePolicy policy = card->sizePolicy();
            // Without this a last row with one room would stretch that single card across the row,
            // up to its maximum width.
            policy.setRetainSizeWhenHidden(true);
            card->setSizePolicy(policy);
            m_line->addWidget(card, 1);
            cards.push_back(card);
        }
        while (cards.size() > columns) {
            RoomCard* card = cards.takeLast();
            m_line->removeWidget(card);
            card->hide();
            // The card leaves the list, the layout and the screen at once but is destroyed only
            // back in the event loop, so a card whose own handler is still running is not deleted
            // under it.
            card->deleteLater();
        }
    }
    QList<RoomCard*> cards;

private:
    QHBoxLayout* m_line;
};

} // namespace

// The do-not-disturb pill, drawn smaller when the card is too narrow for it.
class FittedPill final : public QWidget {
public:
    // The inner pill stays hidden and serves as a template: it supplies the natural size and is
    // drawn, scaled, by paintEvent.
    explicit FittedPill(QWidget* parent = nullptr) : QWidget(parent), m_pill(new Pill())
    {
        m_pill->setParent(this);
        m_pill->hide();
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    Pill* pill() const { return m_pill; }
    // The inner pill is in no layout, so a change of its text or of the card's width reaches the
    // surrounding layout only through this call.
    void refit() { updateGeometry(); update(); }
    // Gives the pill's natural size, or that size shrunk in proportion to the card's inner width.
    // A natural 140 by 20 in a card 120 wide has 98 to fill, so k is 0.7 and the hint is 98 by 14.
    QSize sizeHint() const override
    {
        const QSize natural = m_pill->sizeHint();
        // The card's inner width: what is left beside nothing else on a row
        // of its own.
        const QWidget* card = parentWidget() ? parentWidget()->parentWidget() : nullptr;
        const int cardWidth = card && card->width() > 0 ? std::min(card->width(), RoomCard::kMaxWidth) : RoomCard::kMaxWidth;
        // 22 is the card's left and right content margins, 12 and 10, set in RoomCard's
        // constructor; the two must change together.
        const int room = cardWidth - 22;
        if (room <= 0 || natural.width() <= room)
            return natural;
        const double k = double(room) / natural.width();
        // The height is cut to a whole number, so it is kept at 1 or more.
        return QSize(room, std::max(1, int(natural.height() * k)));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QSize natural = m_pill->sizeHint();
        m_pill->resize(natural);
        QPainter p(this);
        // Taken from the width really given, which may differ from the hint. It is capped at 1, so
        // spare width never enlarges the pill, and the divisor is at least 1 for an empty natural
        // size.
        const double k = std::min(1.0, double(width()) / std::max(1, natural.width()));
        p.scale(k, k);
        // DrawChildren alone leaves out the pill's window background, so the card shows through
        // around its shape.
        m_pill->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }

private:
    Pill* m_pill;
};

RoomCard::RoomCard(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("roomCard"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    setMaximumWidth(kMaxWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 10, 10, 10);
    col->setSpacing(2);
    auto* top = new QHBoxLayout();
    top->setSpacing(6);
    m_title = new TextView(QString(), this);
    m_title->setTextFont(theme::font(14, 700));
    m_title->setMaxLines(2);
    // Lets presses on the title fall through to the card, which is the button; the pills' host
    // below does the same for its children.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    top->addWidget(m_title, 1, Qt::AlignTop);
    m_badge = new CountBadge(0, this);
    top->addWidget(m_badge, 0, Qt::AlignTop);
    col->addLayout(top);
    m_demo = TextView::line(QString(), this);
    m_demo->setRole(QStringLiteral("textMuted"));
    m_demo->setTextFont(theme::font(12));
    col->addWidget(m_demo);
    // Takes up the spare height, which keeps the pills at the bottom whether or not the demo line
    // shows.
    col->addStretch(1);
    auto* pills = new QWidget(this);
    pills->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* flow = new FlowLayout(pills, 4, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    m_state = new Pill(QString(), std::nullopt, QString(), pills);
    flow->addWidget(m_state);
    m_dnd = new FittedPill(pills);
    flow->addWidget(m_dnd);
    col->addWidget(pills);
    // Connected once for the card's life. The handler looks up m_onTap at the click, so binding
    // another room swaps the action without a second connection; an empty function does nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
}

// Cards are reused for other rooms, so redraw has to set or clear each part; anything left
// untouched would still show the previous room.
void RoomCard::bind(const Room& room, std::function<void()> onTap)
{
    m_room = room;
    m_onTap = std::move(onTap);
    redraw();
}

void RoomCard::redraw()
{
    const format::Context ctx = format::contextOf(this);
    const Room& r = m_room;
    m_title->setText(format::roomOf(ctx, r.title));
    // Clamped before the narrowing to int: 5,000,000 requests become 1,000,000 and a negative
    // count becomes 0. The badge shows only above zero.
    m_badge->setCount(int(std::clamp<qint64>(r.openRequests, 0, 1'000'000)));
    m_badge->setVisible(r.openRequests > 0);
    m_demo->setText(ctx.t(QStringLiteral("demo_room")));
    m_demo->setVisible(r.demo);
    m_state->setText(ctx.t(stateKey(r)));
    m_state->setColor(stateColorOf(r));
    // The value is both flag and time: when it tests false there is no pill, otherwise it supplies
    // the pill's short time and the tooltip's full date.
    if (r.dnd) {
        Pill* dnd = m_dnd->pill();
        dnd->setRole(QStringLiteral("warning"));
        dnd->setIcon(QStringLiteral("do_not_disturb"));
        dnd->setText(ctx.t(QStringLiteral("dnd_short"), {{QStringLiteral("time"), format::dndTime(ctx, r.dnd)}}));
        m_dnd->setToolTip(ctx.t(QStringLiteral("dnd_until"), {{QStringLiteral("date"), format::fullDate(ctx, r.dnd)}}));
        m_dnd->show();
        // Comes after the icon and text are set, since the fitted size is computed from them.
        m_dnd->refit();
    } else {
        m_dnd->setToolTip(QString());
        m_dnd->hide();
    }
    // Built from the texts just set, so it must follow them. The button's own text is never
    // painted, as paintEvent does not draw it.
    const QString name = m_title->text() + QStringLiteral(", ") + m_state->text();
    setAccessibleName(name);
    setText(name);
    update();
}

QString RoomCard::titleText() const { return m_title->text(); }
QString RoomCard::stateText() const { return m_state->text(); }
QColor RoomCard::stateColor() const { return m_state->color(); }
// isHidden reports an explicit hide, not whether the widget is on screen, so these answers hold
// even while the card's window is not shown.
bool RoomCard::showsDemo() const { return !m_demo->isHidden(); }
QWidget* RoomCard::dndPill() const { return m_dnd->isHidden() ? nullptr : m_dnd; }
int RoomCard::badgeCount() const { return m_badge->isHidden() ? 0 : m_badge->count(); }

void RoomCard::paintEvent(QPaintEvent*)
{
    const ChatColors& cc = ThemeX::cc();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards on each side, so a one-pixel outline falls on whole pixels and is not
    // cut at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Copies of shapes drawn once per size and colour: a screenful of cards
    // is painted at every keystroke of the search.
    ui::paintRoundedBox(p, box, 12, underMouse() || isDown() ? cc.cardBg.darker(104) : cc.cardBg, cc.hairline);
    // The state colour as a stripe along the card's leading edge: the card's
    // shape in that colour, cut to the stripe.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Left to right the stripe covers x from 0 to 4.5. Right to left, in a card 170 wide, the box
    // ends at 169.5 and the stripe runs from 165.5 to 170.
    p.setClipRect(QRectF(rtl ? box.right() - 4 : box.left() - 0.5, 0, 4.5, height()));
    ui::paintRoundedBox(p, box, 12, stateColorOf(m_room));
    if (hasFocus()) {
        // The clip still covers just the stripe here; without lifting it the focus ring would be
        // cut down to that strip.
        p.setClipping(false);
        p.setPen(QPen(ThemeX::cs().primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 11, 11);
    }
}

void RoomCard::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // The do-not-disturb pill is fitted to the card's width.
    if (!m_dnd->isHidden())
        m_dnd->refit();
}

// The texts are made again from the stored room, so a change of language needs no new bind.
void RoomCard::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange)
        redraw();
}

// ---------------------------------------------------------------------------

RoomsScreen::RoomsScreen(AppState& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_state(new RoomsScreenState(app, this))
{
    // The order matters: wire and redraw use the widgets made by buildUi, and the signal is
    // connected before load starts, because a QCoro task begins running as soon as it is called.
    buildUi();
    wire();
    redraw();
    async::spawn(m_state->load(), QStringLiteral("rooms load"));
}

int RoomsScreen::columnsFor(int width)
{
    // As many as fit with no tile wider than 170.
    const int w = std::max(1, width);
    // Rounds (w + 10) / 180 up: the fewest columns whose tiles stay within 170. A width of 350
    // gives 2 tiles of exactly 170, while 351 gives 3 of about 110.
    return std::max(1, (w + kGap + RoomCard::kMaxWidth + kGap - 1) / (RoomCard::kMaxWidth + kGap));
}

void RoomsScreen::buildUi()
{
    setObjectName(QStringLiteral("roomsScreen"));
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_header = new ScreenHeader(QString(), this);
    col->addWidget(m_header);
    auto* searchRow = new QWidget();
    auto* searchLayout = new QVBoxLayout(searchRow);
    searchLayout->setContentsMargins(16, 0, 16, 4);
    m_search = new QLineEdit(searchRow);
    m_search->setObjectName(QStringLiteral("roomsSearchField"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(40);
    m_search->addAction(icons::icon(QStringLiteral("search"), ThemeX::cc().textMuted, 20), QLineEdit::LeadingPosition);
    searchLayout->addWidget(m_search);
    m_header->setBottom(searchRow);
    // Holds one body at a time. It starts empty, and redraw fills it.
    auto* bodyHost = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(bodyHost);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    col->addWidget(bodyHost, 1);
}

void RoomsScreen::wire()
{
    connect(m_state, &RoomsScreenState::changed, this, &RoomsScreen::redraw);
    // At once with every keystroke: the grid is cheap to narrow.
    connect(m_search, &QLineEdit::textChanged, m_state, [this](const QString& text) { m_state->setQuery(text); });
}

// Searches only the rows the list has built, so a room scrolled out of reach may give nullptr.
// Hidden cards are skipped because an unused slot still holds the room it was last bound to.
RoomCard* RoomsScreen::cardOf(qint64 roomId) const
{
    ui::LazyList* grid = list();
    if (!grid)
        return nullptr;
    for (int i : grid->builtIndexes())
        if (auto* row = dynamic_cast<RoomsRow*>(grid->builtWidget(i)))
            for (RoomCard* card : row->cards)
                if (!card->isHidden() && card->room().id == roomId)
                    return card;
    return nullptr;
}

QCoro::Task<> RoomsScreen::openRoom(Room room)
{
    // The screen may be destroyed while the page is open. The members are touched after the wait
    // only if this pointer is still set.
    QPointer<RoomsScreen> self(this);
    QCoro::Task<bool> shown = room_page::openRoom(this, m_app, std::move(room));
    co_await std::move(shown);
    // Whatever the page did: a colleague may have changed rooms meanwhile.
    if (self)
        co_await m_state->load();
}

int RoomsScreen::gridWidth() const
{
    // The viewport is narrower than the screen when a scroll bar takes room, so it is preferred as
    // soon as a list exists.
    const int w = m_list ? m_list->viewport()->width() : width();
    return std::max(1, w - 2 * kSide);
}

void RoomsScreen::resizeEvent(QResizeEvent* event)
{
    // Columns are not recounted here; eventFilter does that from the viewport's own resize.
    QWidget::resizeEvent(event);
}

RoomsScreen::~RoomsScreen() { dropGrid(); }

// The grid's viewport stops reporting to the screen before either goes away.
void RoomsScreen::dropGrid()
{
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    m_viewport = nullptr;
    m_gridShown = false;
    // While the grid shows, the body and the grid area are the same widget, which must be deleted
    // once only; otherwise the body is a separate spinner or message.
    if (m_body != m_gridArea)
        delete m_body;
    m_body = nullptr;
    delete m_gridArea;
    m_gridArea = nullptr;
    m_list = nullptr;
}

void RoomsScreen::showGrid()
{
    // Called on each renderGrid, so it returns at once when the grid is already in place.
    if (m_gridShown)
        return;
    if (m_body != m_gridArea)
        delete m_body;
    if (!m_list) {
        m_list = new ui::LazyList();
        m_list->setObjectName(QStringLiteral("roomsGrid"));
        m_list->setMargins(QMargins(kSide, 8, kSide, 24));
        // The columns follow the list's own width (a scroll bar coming or going too).
        m_viewport = m_list->viewport();
        m_viewport->installEventFilter(this);
        auto* area = new ui::RefreshArea(m_list);
        area->setOnRefresh([this]() -> QCoro::Task<> { co_await m_state->load(); });
        m_gridArea = area;
        m_bodyLayout->addWidget(m_gridArea);
        // columnsFor never returns 0, so this makes renderGrid give the new list its entries
        // instead of rebinding rows it does not have.
        m_listedColumns = 0;
    }
    m_body = m_gridArea;
    // Shown now, not in a later turn as the layout would: showing a child of
    // a visible widget lays it out first, so the rows below are made for the
    // grid's real width (rows made for another width are made again).
    m_gridArea->show();
    // Set only after show(): resizes sent while the grid is being laid out find the flag false, so
    // eventFilter does not start a renderGrid inside the one in progress.
    m_gridShown = true;
}

void RoomsScreen::hideGrid()
{
    // Lets go of the grid first, so the delete below removes only a spinner or message.
    if (m_body == m_gridArea)
        m_body = nullptr;
    delete m_body;
    m_body = nullptr;
    if (m_gridArea)
        m_gridArea->hide();
    m_gridShown = false;
}

bool RoomsScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Acts only when the resize changes the column count; otherwise the row layouts stretch the
    // cards themselves. A viewport 375 wide leaves 351 and three columns, one of 374 leaves 350
    // and two. The event is passed on either way.
    if (m_gridShown && watched == m_viewport && event->type() == QEvent::Resize &&
        columnsFor(std::max(1, m_viewport->width() - 2 * kSide)) != m_columns)
        renderGrid();
    return QWidget::eventFilter(watched, event);
}

void RoomsScreen::renderHeader()
{
    const format::Context ctx = format::contextOf(this);
    m_header->setTitle(ctx.t(QStringLiteral("nav_rooms")));
    // Made anew only when its text changes, not at every keystroke.
    const QString refreshTip = ctx.t(QStringLiteral("refresh"));
    // The guarded pointer is null before the first button and after a button has been deleted, and
    // both cases make a new one.
    if (!m_refresh || m_refresh->toolTip() != refreshTip) {
        auto* refresh = new IconButton(QStringLiteral("refresh"), refreshTip);
        refresh->setObjectName(QStringLiteral("roomsRefresh"));
        connect(refresh, &QToolButton::clicked, m_state,
                [this] { async::spawn(m_state->load(), QStringLiteral("rooms load")); });
        m_header->setActions({refresh});
        m_refresh = refresh;
    }
    m_search->setPlaceholderText(ctx.t(QStringLiteral("search_room")));
    m_search->setAccessibleName(ctx.t(QStringLiteral("search_room")));
    QList<TabChipData> tabs;
    for (Filter f : RoomsScreenState::kFilters) {
        TabChipData tab;
        tab.label = ctx.t(RoomsScreenState::tabKey(f));
        tab.selected = m_state->filter() == f;
        tab.count = m_state->count(f);
        // The filter is captured by value, as the loop variable is gone by the time a tab is
        // tapped.
        tab.onTap = [this, f] { m_state->setFilter(f); };
        tabs.push_back(tab);
    }
    m_header->setTabs(tabs);
}

void RoomsScreen::redraw()
{
    renderHeader();
    const format::Context ctx = format::contextOf(this);
    const RoomsScreenState& s = *m_state;
    const QList<Room> visible = s.loading() ? QList<Room>() : s.visible();
    // Loading comes before everything else. An error replaces the grid only when there are no
    // rooms at all, so a failed reload keeps the rooms already held on show.
    if (!s.loading() && !(s.error() && s.rooms().isEmpty()) && !visible.isEmpty()) {
        renderGrid();
    } else {
        // Also deletes the previous spinner or message, so each pass through this branch starts
        // without a body.
        hideGrid();
        const auto reload = [this]() -> QCoro::Task<> { co_await m_state->load(); };
        if (s.loading()) {
            auto* box = new QWidget();
            auto* center = new QVBoxLayout(box);
            center->addWidget(new Spinner(28), 0, Qt::AlignCenter);
            m_body = box;
        } else if (s.error() && s.rooms().isEmpty()) {
            auto* empty = new EmptyState(loadFailedIcon(), ctx.t(QStringLiteral("err_network")), std::optional<QString>(),
                                         EmptyState::retryButton(m_state, [this] {
                                             async::spawn(m_state->load(), QStringLiteral("rooms load"));
                                         }));
            m_body = new RefreshableEmpty(reload, empty);
        } else {
            // Two cases share this body: no rooms exist at all, or there are rooms but the search
            // and filter leave none.
            auto* empty = new EmptyState(QStringLiteral("meeting_room"),
                                         ctx.t(s.rooms().isEmpty() ? QStringLiteral("rooms_empty")
                                                                   : QStringLiteral("nothing_found")));
            m_body = new RefreshableEmpty(reload, empty);
        }
        // Only the bodies made above are added here; the grid area was added once, when showGrid
        // made it.
        m_bodyLayout->addWidget(m_body);
    }
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ThemeX::cc().pageBg);
    setPalette(pal);
}

// One lazy list of captions and rows of cards: only the rows in sight are
// built, so a hotel of a thousand rooms costs what a screenful does.
void RoomsScreen::renderGrid()
{
    // Must come before the columns are counted, as gridWidth reads the viewport that this call
    // creates and lays out.
    showGrid();
    m_columns = columnsFor(gridWidth());
    // Entries point into m_groups by index, so the two are always refilled together.
    m_groups.clear();
    m_entries.clear();
    const std::vector<RoomsScreenState::Group> groups = m_state->groups();
    const bool captions = RoomsScreenState::captioned(groups);
    for (const RoomsScreenState::Group& g : groups) {
        const int index = int(m_groups.size());
        m_groups.push_back({g.building, g.rooms});
        if (captions)
            m_entries.push_back({index, true, 0});
        // One entry per row, holding the index of its first room. Seven rooms in three columns
        // give rows starting at 0, 3 and 6, the last with a single card; a caption makes that four
        // entries.
        for (int i = 0; i < g.rooms.size(); i += m_columns)
            m_entries.push_back({index, false, i});
    }
    const int cols = m_columns;
    // Returning false tells the list that the widget is of the wrong kind for this entry, such as
    // a row of cards where a caption is due. It is set on every call, so the captured column count
    // is current.
    m_list->setRebinder([this, cols](QWidget* widget, int index) {
        const Entry& e = m_entries[std::size_t(index)];
        if (e.caption) {
            if (!dynamic_cast<SectionTitle*>(widget))
                return false;
        } else {
            auto* row = dynamic_cast<RoomsRow*>(widget);
            if (!row)
                return false;
            // Before bindEntry, which fills exactly the cards the row has.
            row->setColumns(cols);
        }
        bindEntry(widget, index);
        return true;
    });
    // The same shape of rows: the rows on show are rebound in place, and the
    // scroll position stays (a quiet reload while the user looks further down).
    if (cols == m_listedColumns) {
        // The count is brought up to date before the rows are rebound, so no index beyond the new
        // entries is asked for.
        if (int(m_entries.size()) != m_list->count())
            m_list->setCount(int(m_entries.size()));
        m_list->rebuildVisible();
        return;
    }
    m_listedColumns = cols;
    // This factory keeps its column count for later rows too. That holds because a different count
    // never takes the shortcut above and comes here to replace it.
    m_list->setEntries(int(m_entries.size()), [this, cols](int index) -> QWidget* {
        QWidget* widget = nullptr;
        if (m_entries[std::size_t(index)].caption) {
            auto* title = new SectionTitle(QString());
            title->layout()->setContentsMargins(2, 8, 2, 8);
            widget = title;
        } else {
            widget = new RoomsRow(cols);
        }
        bindEntry(widget, index);
        return widget;
    });
}

// The casts are unchecked: the widget must already match the entry's kind, which the factory and
// the rebinder both ensure.
void RoomsScreen::bindEntry(QWidget* widget, int index)
{
    const Entry& e = m_entries[std::size_t(index)];
    const Shown& g = m_groups[std::size_t(e.group)];
    if (e.caption) {
        const format::Context ctx = format::contextOf(this);
        // Rooms without a building name are gathered under the main building's caption.
        static_cast<SectionTitle*>(widget)->setText(g.building.isEmpty() ? ctx.t(QStringLiteral("main_building"))
                                                                          : g.building);
        return;
    }
    const QList<RoomCard*>& cards = static_cast<RoomsRow*>(widget)->cards;
    for (int slot = 0; slot < cards.size(); ++slot) {
        // With four rooms in three columns the second row starts at 3: slot 0 shows room 3, and
        // slots 1 and 2 run past the end and are hidden.
        const int i = e.first + slot;
        RoomCard* card = cards[slot];
        if (i >= g.rooms.size()) {
            card->hide();
            continue;
        }
        // A copy, since the tap handler outlives this call and m_groups is refilled by each
        // renderGrid; a reference would be left dangling.
        const Room room = g.rooms[i];
        card->bind(room, [this, room] { async::spawn(openRoom(room), QStringLiteral("room page")); });
        // A reused card may have been hidden as an unused slot of a shorter row.
        card->show();
    }
}
