#include "ui/screens/rooms/rooms_screen.h"

#include "base/async.h"
#include "l10n/format.h"
#include "state/app_state.h"
#include "state/rooms/rooms_screen_state.h"
#include "ui/icons.h"
#include "ui/screens/rooms/room_page.h"
#include "ui/theme.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/common.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/refresh_area.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/search_field.h"
#include "ui/widgets/shaped_text.h"
#include "ui/widgets/spinner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using models::Room;
using Filter = RoomsScreenState::Filter;

namespace {

constexpr int kGap = 10;
constexpr int kSide = 12;

// The state of a room as its pill and colour tell it: first that applies.
QString stateKey(const Room& r)
{
    if (r.blocked)
        return QStringLiteral("room_blocked");
    return r.occupied ? QStringLiteral("room_occupied") : QStringLiteral("room_free");
}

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
        m_line->setContentsMargins(0, 0, 0, kGap);
        m_line->setSpacing(kGap);
        setColumns(columns);
    }
    // A row rebound after the column count changed keeps the cards it has:
    // building and polishing cards anew costs far more than binding them.
    void setColumns(int columns)
    {
        while (cards.size() < columns) {
            auto* card = new RoomCard(this);
            QSizePolicy policy = card->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            card->setSizePolicy(policy);
            m_line->addWidget(card, 1);
            cards.push_back(card);
        }
        while (cards.size() > columns) {
            RoomCard* card = cards.takeLast();
            m_line->removeWidget(card);
            card->hide();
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
    explicit FittedPill(QWidget* parent = nullptr) : QWidget(parent), m_pill(new Pill())
    {
        m_pill->setParent(this);
        m_pill->hide();
    }
    Pill* pill() const { return m_pill; }
    // Its size within `room` pixels of width: the pill's own, or scaled down
    // to that width.
    QSize fittedTo(int room) const
    {
        const QSize natural = m_pill->sizeHint();
        if (room <= 0 || natural.width() <= room)
            return natural;
        const double k = double(room) / natural.width();
        return QSize(room, std::max(1, int(natural.height() * k)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QSize natural = m_pill->sizeHint();
        m_pill->resize(natural);
        QPainter p(this);
        const double k = std::min(1.0, double(width()) / std::max(1, natural.width()));
        p.scale(k, k);
        m_pill->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }

private:
    Pill* m_pill;
};

namespace {

constexpr QMargins kCardPad{12, 10, 10, 10};
constexpr int kPillGap = 4;

QFont titleFont() { return theme::font(14, 700); }
QFont demoFont() { return theme::font(12); }

} // namespace

RoomCard::RoomCard(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("roomCard"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    setMaximumWidth(kMaxWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_state = new Pill(QString(), std::nullopt, QString(), this);
    m_state->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The grid rebinds cards in place: a screen reader's Press opens the
    // room shown when it pressed.
    ui::pressesThroughClicks(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
}

namespace {

// What a card shows of a room, besides its do-not-disturb time (read anew
// at every binding).
bool showsTheSame(const Room& a, const Room& b)
{
    return a.id == b.id && a.title == b.title && a.openRequests == b.openRequests && a.occupied == b.occupied
           && a.blocked == b.blocked && a.demo == b.demo && !a.dnd && !b.dnd;
}

} // namespace

void RoomCard::bind(const Room& room, std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    // A grid rebound after a keystroke mostly shows the rooms it showed.
    if (m_bound && showsTheSame(m_room, room))
        return;
    m_room = room;
    m_bound = true;
    redraw();
}

void RoomCard::redraw()
{
    const format::Context ctx = format::contextOf(this);
    const Room& r = m_room;
    m_title = format::roomOf(ctx, r.title);
    // The badge and the do-not-disturb pill are made for the first room
    // that has them: most cards never show either.
    if (r.openRequests > 0 && !m_badge)
        m_badge = new CountBadge(0, this);
    if (m_badge) {
        m_badge->setCount(int(std::clamp<qint64>(r.openRequests, 0, 1'000'000)));
        m_badge->setVisible(r.openRequests > 0);
    }
    m_demo = r.demo ? ctx.t(QStringLiteral("demo_room")) : QString();
    m_state->setText(ctx.t(stateKey(r)));
    m_state->setColor(stateColorOf(r));
    if (r.dnd && !m_dnd)
        m_dnd = new FittedPill(this);
    if (r.dnd) {
        Pill* dnd = m_dnd->pill();
        dnd->setRole(QStringLiteral("warning"));
        dnd->setIcon(QStringLiteral("do_not_disturb"));
        dnd->setText(ctx.t(QStringLiteral("dnd_short"), {{QStringLiteral("time"), format::dndTime(ctx, r.dnd)}}));
        m_dnd->setToolTip(ctx.t(QStringLiteral("dnd_until"), {{QStringLiteral("date"), format::fullDate(ctx, r.dnd)}}));
        m_dnd->show();
    } else if (m_dnd) {
        m_dnd->setToolTip(QString());
        m_dnd->hide();
    }
    const QString name = m_title + QStringLiteral(", ") + m_state->text();
    setAccessibleName(name);
    // The card is one control to assistive technology: the rest of what it
    // shows is told with its name.
    QStringList described{m_demo};
    if (r.dnd)
        described << m_dnd->pill()->text();
    if (r.openRequests > 0)
        described << m_badge->accessibleName();
    described.removeAll(QString());
    setAccessibleDescription(described.join(QStringLiteral(", ")));
    setText(name);
    place();
    update();
}

void RoomCard::place()
{
    const QRect inner = rect().marginsRemoved(kCardPad);
    const auto visual = [this](const QRect& r) { return QStyle::visualRect(layoutDirection(), rect(), r); };
    // The title beside the badge, the demo line under it.
    int titleWidth = inner.width();
    int top = 0;
    if (m_badge && !m_badge->isHidden()) {
        const QSize badge = m_badge->sizeHint();
        m_badge->setGeometry(visual(QRect(inner.right() + 1 - badge.width(), inner.top(), badge.width(), badge.height())));
        titleWidth -= badge.width() + 6;
        top = badge.height();
    }
    // The pills at the bottom, side by side or the second on a line of its
    // own when they do not fit beside each other.
    const QSize state = m_state->sizeHint();
    QSize dnd;
    if (m_dnd && !m_dnd->isHidden())
        dnd = m_dnd->fittedTo(std::min(width(), kMaxWidth) - 22);
    const bool beside = dnd.isEmpty() || state.width() + kPillGap + dnd.width() <= inner.width();
    const int pillsHeight = dnd.isEmpty() ? state.height()
                            : beside     ? std::max(state.height(), dnd.height())
                                         : state.height() + kPillGap + dnd.height();
    const int y = inner.bottom() + 1 - pillsHeight;
    m_state->setGeometry(visual(QRect(QPoint(inner.left(), y), state)));
    if (!dnd.isEmpty())
        m_dnd->setGeometry(visual(beside ? QRect(QPoint(inner.left() + state.width() + kPillGap, y), dnd)
                                         : QRect(QPoint(inner.left(), y + state.height() + kPillGap), dnd)));

    // The title on two lines where they stay clear of the pills (a long
    // name, or letters whose lines stand taller, as Arabic ones), else on
    // one cut with an ellipsis, the whole title then the card's tooltip.
    const auto heightOf = [](const QTextLayout& text) {
        return std::max(int(std::ceil(text.boundingRect().height())), QFontMetrics(titleFont()).height());
    };
    m_titleLines = 2;
    auto title = ui::shapedText(m_title, titleFont(), titleWidth, m_titleLines, layoutDirection());
    if (title->lineCount() > 1 && inner.top() + heightOf(*title) + kPillGap > y) {
        m_titleLines = 1;
        title = ui::shapedText(m_title, titleFont(), titleWidth, m_titleLines, layoutDirection());
    }
    const int titleHeight = heightOf(*title);
    const bool cut = m_titleLines == 1 && QFontMetricsF(titleFont()).horizontalAdvance(m_title) > titleWidth;
    setToolTip(cut ? m_title : QString());
    m_titleRect = visual(QRect(inner.left(), inner.top(), std::max(1, titleWidth), titleHeight));
    top = std::max(top, titleHeight);
    m_demoRect = m_demo.isEmpty() ? QRect()
                                  : visual(QRect(inner.left(), inner.top() + top + 2, inner.width(),
                                                 QFontMetrics(demoFont()).height()));
}

QString RoomCard::titleText() const { return m_title; }
QString RoomCard::stateText() const { return m_state->text(); }
QColor RoomCard::stateColor() const { return m_state->color(); }
bool RoomCard::showsDemo() const { return !m_demo.isEmpty(); }
QWidget* RoomCard::dndPill() const { return m_dnd && !m_dnd->isHidden() ? m_dnd : nullptr; }
int RoomCard::badgeCount() const { return m_badge && !m_badge->isHidden() ? m_badge->count() : 0; }

void RoomCard::paintEvent(QPaintEvent*)
{
    const ChatColors& cc = ThemeX::cc();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Copies of shapes drawn once per size and colour: a screenful of cards
    // is painted at every keystroke of the search.
    ui::paintRoundedBox(p, box, 12, underMouse() || isDown() ? cc.cardBg.darker(104) : cc.cardBg, cc.hairline);
    p.setPen(theme::roleColor(QStringLiteral("textStrong")));
    ui::shapedText(m_title, titleFont(), m_titleRect.width(), m_titleLines, layoutDirection())
        ->draw(&p, m_titleRect.topLeft());
    if (!m_demo.isEmpty()) {
        const auto demo = ui::shapedText(m_demo, demoFont(), m_demoRect.width(), 1, layoutDirection());
        p.setPen(theme::roleColor(QStringLiteral("textMuted")));
        demo->draw(&p, QPointF(m_demoRect.left(), m_demoRect.top() + (m_demoRect.height() - demo->boundingRect().height()) / 2));
    }
    // The state colour as a stripe along the card's leading edge: the card's
    // shape in that colour, cut to the stripe.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.setClipRect(QRectF(rtl ? box.right() - 4 : box.left() - 0.5, 0, 4.5, height()));
    ui::paintRoundedBox(p, box, 12, stateColorOf(m_room));
    if (hasFocus()) {
        p.setClipping(false);
        p.setPen(QPen(ThemeX::cs().primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 11, 11);
    }
}

void RoomCard::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    place();
}

void RoomCard::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange)
        redraw();
}

// ---------------------------------------------------------------------------

RoomsScreen::RoomsScreen(AppState& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_state(new RoomsScreenState(app, this)),
      m_frame(this, QStringLiteral("roomsScreen"))
{
    buildUi();
    wire();
    redraw();
    async::spawn(m_state->load(), QStringLiteral("rooms load"));
}

int RoomsScreen::columnsFor(int width)
{
    // As many as fit with no tile wider than 170.
    const int w = std::max(1, width);
    return std::max(1, (w + kGap + RoomCard::kMaxWidth + kGap - 1) / (RoomCard::kMaxWidth + kGap));
}

void RoomsScreen::buildUi()
{
    auto* searchRow = new QWidget();
    auto* searchLayout = new QVBoxLayout(searchRow);
    searchLayout->setContentsMargins(16, 0, 16, 4);
    m_search = ui::searchField(searchRow);
    m_search->setObjectName(QStringLiteral("roomsSearchField"));
    m_search->setMinimumHeight(40);
    searchLayout->addWidget(m_search);
    m_frame.header()->setBottom(searchRow);
}

void RoomsScreen::wire()
{
    connect(m_state, &RoomsScreenState::changed, this, &RoomsScreen::redraw);
    // At once with every keystroke: the grid is cheap to narrow.
    connect(m_search, &QLineEdit::textChanged, m_state, [this](const QString& text) { m_state->setQuery(text); });
}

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
    QPointer<RoomsScreen> self(this);
    QCoro::Task<bool> shown = room_page::openRoom(this, m_app, std::move(room));
    co_await std::move(shown);
    // Whatever the page did: a colleague may have changed rooms meanwhile.
    if (self)
        co_await m_state->load();
}

int RoomsScreen::gridWidth() const
{
    const int w = m_list ? m_list->viewport()->width() : width();
    return std::max(1, w - 2 * kSide);
}

void RoomsScreen::resizeEvent(QResizeEvent* event)
{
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
    dropBody();
    delete m_gridArea;
    m_gridArea = nullptr;
    m_list = nullptr;
}

void RoomsScreen::showGrid()
{
    if (m_gridShown)
        return;
    dropBody();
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
        m_listedColumns = 0;
    }
    m_frame.setBody(m_gridArea);
    // Shown now, not in a later turn as the layout would: showing a child of
    // a visible widget lays it out first, so the rows below are made for the
    // grid's real width (rows made for another width are made again).
    m_gridArea->show();
    m_gridShown = true;
}

void RoomsScreen::dropBody()
{
    QWidget* body = m_frame.takeBody();
    if (body != m_gridArea)
        delete body;
}

void RoomsScreen::hideGrid()
{
    dropBody();
    if (m_gridArea)
        m_gridArea->hide();
    m_gridShown = false;
}

bool RoomsScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (m_gridShown && watched == m_viewport && event->type() == QEvent::Resize &&
        columnsFor(std::max(1, m_viewport->width() - 2 * kSide)) != m_columns)
        renderGrid();
    return QWidget::eventFilter(watched, event);
}

void RoomsScreen::renderHeader()
{
    const format::Context ctx = format::contextOf(this);
    m_frame.setTitle(ctx.t(QStringLiteral("nav_rooms")));
    // Made anew only when its text changes, not at every keystroke.
    const QString refreshTip = ctx.t(QStringLiteral("refresh"));
    if (!m_refresh || m_refresh->toolTip() != refreshTip) {
        auto* refresh = new IconButton(QStringLiteral("refresh"), refreshTip);
        refresh->setObjectName(QStringLiteral("roomsRefresh"));
        connect(refresh, &QToolButton::clicked, m_state,
                [this] { async::spawn(m_state->load(), QStringLiteral("rooms load")); });
        m_frame.header()->setActions({refresh});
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
        tab.onTap = [this, f] { m_state->setFilter(f); };
        tabs.push_back(tab);
    }
    m_frame.header()->setTabs(tabs);
}

void RoomsScreen::redraw()
{
    renderHeader();
    const format::Context ctx = format::contextOf(this);
    const RoomsScreenState& s = *m_state;
    const QList<Room> visible = s.loading() ? QList<Room>() : s.visible();
    if (!s.loading() && !(s.error() && s.rooms().isEmpty()) && !visible.isEmpty()) {
        renderGrid();
    } else {
        hideGrid();
        const auto reload = [this]() -> QCoro::Task<> { co_await m_state->load(); };
        QWidget* body = nullptr;
        if (s.loading()) {
            body = new QWidget();
            auto* center = new QVBoxLayout(body);
            center->addWidget(new Spinner(28), 0, Qt::AlignCenter);
        } else if (s.error() && s.rooms().isEmpty()) {
            auto* empty = new EmptyState(loadFailedIcon(), ctx.t(QStringLiteral("err_network")), std::optional<QString>(),
                                         EmptyState::retryButton(m_state, [this] {
                                             async::spawn(m_state->load(), QStringLiteral("rooms load"));
                                         }));
            body = new RefreshableEmpty(reload, empty);
        } else {
            auto* empty = new EmptyState(QStringLiteral("meeting_room"),
                                         ctx.t(s.rooms().isEmpty() ? QStringLiteral("rooms_empty")
                                                                   : QStringLiteral("nothing_found")));
            body = new RefreshableEmpty(reload, empty);
        }
        m_frame.setBody(body);
    }
    m_frame.applyPageColor();
}

// One lazy list of captions and rows of cards: only the rows in sight are
// built, so a hotel of a thousand rooms costs what a screenful does.
void RoomsScreen::renderGrid()
{
    showGrid();
    m_columns = columnsFor(gridWidth());
    m_groups.clear();
    m_entries.clear();
    const std::vector<RoomsScreenState::Group> groups = m_state->groups();
    const bool captions = RoomsScreenState::captioned(groups);
    for (const RoomsScreenState::Group& g : groups) {
        const int index = int(m_groups.size());
        m_groups.push_back({g.building, g.rooms});
        if (captions)
            m_entries.push_back({index, true, 0});
        for (int i = 0; i < g.rooms.size(); i += m_columns)
            m_entries.push_back({index, false, i});
    }
    const int cols = m_columns;
    m_list->setRebinder([this, cols](QWidget* widget, int index) {
        const Entry& e = m_entries[std::size_t(index)];
        if (e.caption) {
            if (!dynamic_cast<SectionTitle*>(widget))
                return false;
        } else {
            auto* row = dynamic_cast<RoomsRow*>(widget);
            if (!row)
                return false;
            row->setColumns(cols);
        }
        bindEntry(widget, index);
        return true;
    });
    // The same shape of rows: the rows on show are rebound in place, and the
    // scroll position stays (a quiet reload while the user looks further down).
    if (cols == m_listedColumns) {
        if (int(m_entries.size()) != m_list->count())
            m_list->setCount(int(m_entries.size()));
        m_list->rebuildVisible();
        return;
    }
    m_listedColumns = cols;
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

void RoomsScreen::bindEntry(QWidget* widget, int index)
{
    const Entry& e = m_entries[std::size_t(index)];
    const Shown& g = m_groups[std::size_t(e.group)];
    if (e.caption) {
        const format::Context ctx = format::contextOf(this);
        static_cast<SectionTitle*>(widget)->setText(g.building.isEmpty() ? ctx.t(QStringLiteral("main_building"))
                                                                          : g.building);
        return;
    }
    const QList<RoomCard*>& cards = static_cast<RoomsRow*>(widget)->cards;
    for (int slot = 0; slot < cards.size(); ++slot) {
        const int i = e.first + slot;
        RoomCard* card = cards[slot];
        if (i >= g.rooms.size()) {
            card->hide();
            continue;
        }
        const Room room = g.rooms[i];
        card->bind(room, [this, room] { async::spawn(openRoom(room), QStringLiteral("room page")); });
        card->show();
    }
}
