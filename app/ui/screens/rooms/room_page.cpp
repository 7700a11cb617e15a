/*
 * Shows one room over a state object that does the loading and the changes, and turns each of its
 * change signals into a full redraw. Taps on a switch only start a request; what the switch shows
 * comes back from the state on the next redraw. The state card is built once and refilled, while
 * the guest card and the list cards are deleted and made anew on every redraw, so pointers to them
 * last only until the next one. A final layout pass then picks one or two columns from the width.
 */
#include "ui/screens/rooms/room_page.h"

#include "base/async.h"
#include "core/push.h"
#include "l10n/format.h"
#include "l10n/l10n.h"
#include "models/coerce.h"
#include "state/app_state.h"
#include "state/rooms/room_page_state.h"
#include "ui/screens/orders/order_page.h"
#include "ui/screens/request_vocabulary.h"
#include "ui/screens/rooms/reviews_screen.h"
#include "ui/theme.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/common.h"
#include "ui/widgets/country_flag.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/snack_failures.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/tappable_row.h"
#include "ui/widgets/text_view.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

using models::Json;
using models::Room;

namespace {

// Empties a layout at once: takeAt(0) gives null when nothing is left, and deleting a null widget
// does nothing. The widgets die here, not in a later turn, so a caller that keeps pointers to them
// must drop them too. Only widgets held directly are deleted; those inside a nested layout are not
// reached.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// A row of a card: a leading mark, a title and an optional second line, and
// something at the end. Tappable when it has an action: then a button named
// by its title and its second line, whose click, keys and Press take it.
class CardRow final : public ui::TappableRow {
public:
    CardRow(QWidget* lead, const QString& title, int titleLines, const QString& subtitle, QWidget* trail,
            const std::function<void()>& onTap = {}, QWidget* parent = nullptr)
        : ui::TappableRow(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(10);
        // Both lead and trail may be null, and the row then gives their place to the texts.
        // Widgets handed in become children of this row through the layout and are deleted with
        // it.
        if (lead)
            row->addWidget(lead, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        m_title = new TextView(title, this);
        m_title->setTextFont(theme::font(14, 500));
        m_title->setMaxLines(titleLines);
        texts->addWidget(m_title);
        // The second line is made only when there is text for it, so a null m_subtitle later means
        // a row with a title alone, for its accessible name as well as for text().
        if (!subtitle.isEmpty()) {
            m_subtitle = new TextView(subtitle, this);
            m_subtitle->setRole(QStringLiteral("textMuted"));
            m_subtitle->setTextFont(theme::font(12.5));
            m_subtitle->setMaxLines(2);
            texts->addWidget(m_subtitle);
        }
        row->addLayout(texts, 1);
        if (trail)
            row->addWidget(trail, 0, Qt::AlignVCenter);
        // An empty function makes a row that only shows; the click is connected, and the name and
        // description are set, only when there is an action to take.
        setTappable(bool(onTap));
        if (onTap) {
            connect(this, &QAbstractButton::clicked, this, onTap);
            setAccessibleName(m_subtitle ? title + QStringLiteral(", ") + subtitle : title);
            // One control to assistive technology: its status or unread
            // count at the end is told with its name.
            if (trail)
                setAccessibleDescription(trail->accessibleName());
        }
    }
    QString text() const
    {
        // The two lines are joined by a line break, a form in which rowTexts() and guestRows()
        // pass them on.
        return m_subtitle ? m_title->text() + u'\n' + m_subtitle->text() : m_title->text();
    }

private:
    TextView* m_title = nullptr;
    TextView* m_subtitle = nullptr;
};

// A review's mean rating, bold in amber.
class ScoreText final : public QWidget {
public:
    explicit ScoreText(QString text, QWidget* parent = nullptr) : QWidget(parent), m_text(std::move(text))
    {
        setObjectName(QStringLiteral("reviewScore"));
        setAccessibleName(m_text);
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        // Must stay the font paintEvent draws with, or the text is measured for one face and
        // painted in another; the 2 pixels are slack beside the measured advance.
        const QFontMetrics fm(theme::font(14, 700));
        return {fm.horizontalAdvance(m_text) + 2, fm.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(theme::font(14, 700));
        p.setPen(QColor::fromRgba(RatingStars::kColor));
        p.drawText(rect(), Qt::AlignLeading | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
};

// A row with a switch at the end.
QWidget* switchRow(const QString& icon, const QString& iconRole, const QString& title, const QString& hint,
                   ui::Switch* box)
{
    // The row has no parent until a card takes it. The switch moves into it through the layout, so
    // the caller's pointer stays good as long as the row lives.
    auto* row = new QWidget();
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(10);
    line->addWidget(new IconView(icon, 22, iconRole), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* t = new TextView(title);
    t->setTextFont(theme::font(14, 600));
    texts->addWidget(t);
    auto* h = new TextView(hint);
    h->setRole(QStringLiteral("textMuted"));
    h->setTextFont(theme::font(12.5));
    texts->addWidget(h);
    line->addLayout(texts, 1);
    // The title is a separate text view beside the switch, so without this the switch itself would
    // carry no name for a screen reader.
    box->setAccessibleName(title);
    line->addWidget(box, 0, Qt::AlignVCenter);
    return row;
}

// Blocked is tested first: a room both blocked and occupied gives "room_blocked".
QString stateKey(const Room& r)
{
    if (r.blocked)
        return QStringLiteral("room_blocked");
    return r.occupied ? QStringLiteral("room_occupied") : QStringLiteral("room_free");
}

// Tests in the same order as stateKey(), so that the pill's words and its colour tell the same
// state.
QColor stateColor(const Room& r)
{
    if (r.blocked)
        return ThemeX::cc().danger;
    return r.occupied ? ThemeX::cs().primary : ThemeX::cc().positive;
}

// A plain TextView and not a CardRow: rowTexts() and guestRows() report its text, while rows()
// passes it over.
QWidget* emptyRow(const QString& text)
{
    auto* view = new TextView(text);
    view->setRole(QStringLiteral("textMuted"));
    view->setTextFont(theme::font(13.5));
    view->setObjectName(QStringLiteral("roomListEmpty"));
    view->setContentsMargins(0, 6, 0, 6);
    return view;
}

// The context widget supplies the language and is handed on for the colour; the pill itself has no
// parent until a row takes it.
Pill* statusPill(const QWidget* context, qint64 status)
{
    const format::Context ctx = format::contextOf(context);
    return new Pill(ctx.t(request_vocabulary::statusKey(status)), request_vocabulary::statusColor(context, status));
}

// The day a guest leaves, as the hotel wrote it: the date of the text, with
// no shift between zones.
std::optional<QDate> stayUntil(const Json& value)
{
    const std::optional<QString> text = models::asStr(value);
    if (!text || text->isEmpty())
        return std::nullopt;
    // The date is taken as written, without toLocalTime() or toUTC(): a text of 01:30 with offset
    // +05:00 keeps its own day, although in UTC it is still 20:30 of the day before.
    const QDateTime at = QDateTime::fromString(*text, Qt::ISODate);
    if (at.isValid())
        return at.date();
    // When the whole text does not parse, its first ten characters may still be a day in ISO form,
    // as with a good date followed by an unreadable time. If they are not one either, there is no
    // day to show.
    const QDate day = QDate::fromString(text->left(10), Qt::ISODate);
    return day.isValid() ? std::optional(day) : std::nullopt;
}

} // namespace

// ---------------------------------------------------------------------------

QCoro::Task<bool> room_page::openRoom(QWidget* context, AppState& app, Room room)
{
    ui::Navigator* nav = ui::Navigator::of(context);
    if (!nav)
        co_return false;
    // Built inside the navigator, so that it takes the window's language.
    auto* page = new RoomPage(app, std::move(room), nav);
    const QVariant result = co_await nav->push(page);
    // The type is checked before the value, because toBool() would also turn a non-zero number or
    // many a text into true. A page closed without a value counts as no change.
    co_return result.typeId() == QMetaType::Bool && result.toBool();
}

// The order matters: redraw() needs the widgets of buildUi(), and the signals are connected before
// the load starts, so none of its changes is missed. The redraw in between shows the room handed
// in before anything has arrived.
RoomPage::RoomPage(AppState& app, Room room, QWidget* parent)
    : ui::Page(parent), m_app(app), m_state(new RoomPageState(app, std::move(room), this))
{
    buildUi();
    wire();
    redraw();
    async::spawn(m_state->load(), QStringLiteral("room load"));
}

void RoomPage::buildUi()
{
    setObjectName(QStringLiteral("roomPage"));
    const format::Context ctx = format::contextOf(this);
    m_page = SectionPage::fill(this, QString(), 1180);
    // The refresh awaits the load, so it is not finished until the load is.
    m_page->setOnRefresh([this]() -> QCoro::Task<> { co_await m_state->load(); });

    m_body = new QWidget();
    m_body->setObjectName(QStringLiteral("roomBody"));
    // A QBoxLayout rather than a QVBoxLayout, since relayout() turns its direction when the width
    // crosses the limit.
    m_columns = new QBoxLayout(QBoxLayout::TopToBottom, m_body);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(0);
    m_left = new QWidget(m_body);
    m_leftLayout = new QVBoxLayout(m_left);
    m_leftLayout->setContentsMargins(0, 0, 0, 0);
    m_leftLayout->setSpacing(0);
    m_listColumn = new QWidget(m_body);
    m_listLayout = new QVBoxLayout(m_listColumn);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    // The stretch factors 0 and 1 give the width left over to the lists when the two columns stand
    // side by side.
    m_columns->addWidget(m_left, 0, Qt::AlignTop);
    m_columns->addWidget(m_listColumn, 1, Qt::AlignTop);

    // The state card lives as long as the page: its switches keep focus
    // across redraws.
    m_stateCard = new TitledCard(ctx.t(QStringLiteral("room_state")), std::nullopt, QStringLiteral("meeting_room"));
    m_stateCard->setObjectName(QStringLiteral("roomStateCard"));
    m_pills = new QWidget();
    // The layout installs itself on m_pills through its parent argument, which is why it is
    // reached by layout() from here on.
    new FlowLayout(m_pills, 6, 6);
    m_pills->layout()->setContentsMargins(0, 2, 0, 6);
    m_stateCard->addRow(m_pills);
    m_occupied = new ui::Switch();
    m_occupied->setObjectName(QStringLiteral("roomOccupiedSwitch"));
    m_occupiedRow = switchRow(QStringLiteral("person"), QStringLiteral("textBody"), ctx.t(QStringLiteral("room_occupied")),
                              ctx.t(QStringLiteral("room_occupied_hint")), m_occupied);
    m_stateCard->addRow(m_occupiedRow);
    m_blocked = new ui::Switch();
    m_blocked->setObjectName(QStringLiteral("roomBlockedSwitch"));
    m_blockedRow = switchRow(QStringLiteral("block"), QStringLiteral("danger"), ctx.t(QStringLiteral("room_blocked")),
                             ctx.t(QStringLiteral("room_blocked_hint")), m_blocked);
    m_stateCard->addRow(m_blockedRow);
    m_leftLayout->addWidget(m_stateCard);
    m_page->setChildren({m_body});
}

void RoomPage::wire()
{
    // Connected once for the page's life; loading, errors and accepted changes all come back
    // through this one redraw.
    connect(m_state, &RoomPageState::changed, this, &RoomPage::redraw);
    common::snackFailures(this, m_state);
    // The plain pop is refused: every way back closes with the changed value.
    setLeaveGuard([this] {
        finish(m_state->wasChanged());
        return false;
    });
    connect(m_occupied, &ui::Switch::asked, this,
            [this](bool on) { async::spawn(toggleOccupied(on), QStringLiteral("room occupancy")); });
    connect(m_blocked, &ui::Switch::asked, this,
            [this](bool on) { async::spawn(toggleBlocked(on), QStringLiteral("room block")); });
}

// Needs no question and no guard: nothing of the page is touched after the await, and the outcome
// arrives through the state's signals.
QCoro::Task<> RoomPage::toggleOccupied(bool on)
{
    QCoro::Task<> change = m_state->setOccupied(on);
    co_await std::move(change);
}

QCoro::Task<> RoomPage::toggleBlocked(bool on)
{
    // The question suspends this coroutine, and the page may be destroyed before the answer comes.
    QPointer<RoomPage> self(this);
    // Checked before asking, so that the user is not asked about a block while another change is
    // still under way.
    if (m_state->busy())
        co_return;
    if (on) {
        // The switch stays off while the question is open, and after a no.
        const format::Context ctx = format::contextOf(this);
        const QString label = ctx.t(QStringLiteral("block"));
        const QString question = ctx.t(QStringLiteral("room_block_q"));
        const std::optional<QString> hint = ctx.t(QStringLiteral("room_blocked_hint"));
        const bool sure = co_await common::confirm(this, label, question, hint, true);
        // The pointer is tested before anything of the page is used again: m_state below is a
        // member and would be read from a dead object.
        if (!self || !sure)
            co_return;
    }
    // Unblocking comes straight here without a question.
    QCoro::Task<> change = m_state->setBlocked(on);
    co_await std::move(change);
}

void RoomPage::openThere(const PushOpen& open)
{
    // The page goes first, so that the shell's routing lands on the section.
    AppState& app = m_app;
    // A copy, because the argument lives in the tapped row's function, and the row belongs to the
    // page. Once finish() has run, only locals are used: neither the page's members nor the
    // argument may be relied on.
    const PushOpen handed = open;
    finish(m_state->wasChanged());
    app.requestOpen(handed);
}

// Asks isHidden() and not isVisible(), so the answer depends on the right to block alone and is
// the same before the page itself is shown.
ui::Switch* RoomPage::blockedSwitch() const { return m_blockedRow->isHidden() ? nullptr : m_blocked; }

// The layout's direction is the only record of the column mode; no separate flag has to be kept in
// step with it.
bool RoomPage::twoColumns() const { return m_columns->direction() != QBoxLayout::TopToBottom; }

bool RoomPage::showsNoLists() const { return m_noLists && !m_noLists->isHidden(); }

QStringList RoomPage::listCards() const
{
    QStringList names;
    for (const auto& [name, card] : m_listCards)
        names << name;
    return names;
}

// Takes each CardRow of the named card, with or without an action, and skips other widgets. A name
// with no card on show gives an empty list.
QList<QWidget*> RoomPage::rows(const QString& list) const
{
    QList<QWidget*> out;
    for (const auto& [name, card] : m_listCards)
        if (name == list)
            for (int i = 0; i < card->rowsLayout()->count(); ++i)
                if (auto* row = dynamic_cast<CardRow*>(card->rowsLayout()->itemAt(i)->widget()))
                    out << row;
    return out;
}

// Unlike rows(), includes plain text views, so an empty list yields its one line saying so rather
// than nothing.
QStringList RoomPage::rowTexts(const QString& list) const
{
    QStringList out;
    for (const auto& [name, card] : m_listCards) {
        if (name != list)
            continue;
        for (int i = 0; i < card->rowsLayout()->count(); ++i) {
            QWidget* w = card->rowsLayout()->itemAt(i)->widget();
            if (auto* row = dynamic_cast<CardRow*>(w))
                out << row->text();
            else if (auto* view = dynamic_cast<TextView*>(w))
                out << view->text();
        }
    }
    return out;
}

// The same walk as rowTexts(), over the guest card, which is null until the first redraw.
QStringList RoomPage::guestRows() const
{
    QStringList out;
    if (!m_guestCard)
        return out;
    for (int i = 0; i < m_guestCard->rowsLayout()->count(); ++i) {
        QWidget* w = m_guestCard->rowsLayout()->itemAt(i)->widget();
        if (auto* row = dynamic_cast<CardRow*>(w))
            out << row->text();
        else if (auto* view = dynamic_cast<TextView*>(w))
            out << view->text();
    }
    return out;
}

void RoomPage::resizeEvent(QResizeEvent* event)
{
    ui::Page::resizeEvent(event);
    relayout();
}

void RoomPage::relayout()
{
    const bool two = m_page->blockWidth() >= room_page::kTwoColumnsFrom;
    // Beside the room's cards the empty column says why it is empty; below
    // them, in one column, it would only add a line to scroll past.
    if (m_noLists)
        m_noLists->setVisible(two);
    const QBoxLayout::Direction direction = two ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Nothing to do when the columns already stand as wanted, which spares a new layout at every
    // step of a resize. The empty text is handled above this return because each redraw may make a
    // new one while the direction stays the same.
    if (m_columns->direction() == direction && (two ? m_left->maximumWidth() == 360 : true))
        return;
    m_columns->setDirection(direction);
    // At a width of exactly 900 the page splits: 360 for the left column and 12 for the gap leave
    // 528 for the lists. At 899 it stacks, and the cards keep their own distances.
    m_columns->setSpacing(two ? 12 : 0);
    if (two)
        m_left->setFixedWidth(360);
    else {
        // setFixedWidth() set both the minimum and the maximum, so both are undone; with only one
        // released the column would stay held at 360 on that side.
        m_left->setMinimumWidth(0);
        m_left->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // Side by side, each column keeps its own height at the top. Stacked, no alignment is set and
    // each fills the space it is given.
    m_columns->setAlignment(m_left, two ? Qt::AlignTop : Qt::Alignment());
    m_columns->setAlignment(m_listColumn, two ? Qt::AlignTop : Qt::Alignment());
}

// relayout() comes last because renderLists() replaces the empty text, whose visibility relayout()
// decides.
void RoomPage::redraw()
{
    const format::Context ctx = format::contextOf(this);
    const RoomPageState& s = *m_state;
    m_page->setTitle(format::roomOf(ctx, s.room().title));
    m_page->setLoading(s.loading());
    m_page->setFailure(s.error());
    renderStateCard();
    renderGuestCard();
    renderLists();
    relayout();
}

void RoomPage::renderStateCard()
{
    const format::Context ctx = format::contextOf(this);
    const RoomPageState& s = *m_state;
    const Room& r = s.room();
    // Only the pills are thrown away here; the two switches below are updated in place.
    clearLayout(m_pills->layout());
    m_pills->layout()->addWidget(new Pill(ctx.t(stateKey(r)), stateColor(r)));
    if (r.dnd) {
        Pill* dnd = Pill::withRole(
            ctx.t(QStringLiteral("dnd_short"), {{QStringLiteral("time"), format::dndTime(ctx, r.dnd)}}),
            QStringLiteral("warning"), QStringLiteral("do_not_disturb"));
        dnd->setToolTip(ctx.t(QStringLiteral("dnd_until"), {{QStringLiteral("date"), format::fullDate(ctx, r.dnd)}}));
        m_pills->layout()->addWidget(dnd);
    }
    if (r.demo)
        m_pills->layout()->addWidget(Pill::withRole(ctx.t(QStringLiteral("demo_room")), QStringLiteral("textMuted")));
    // Set from the room and not from the tap, so after a refused change the switches show what the
    // state holds.
    m_occupied->setOn(r.occupied);
    m_blocked->setOn(r.blocked);
    // Both are disabled during either change, so a second one cannot be started from the other
    // switch.
    m_occupied->setEnabled(!s.busy());
    m_blocked->setEnabled(!s.busy());
    m_blockedRow->setVisible(s.mayBlock());
}

void RoomPage::renderGuestCard()
{
    const format::Context ctx = format::contextOf(this);
    const RoomPageState& s = *m_state;
    // Deleting the card also takes it out of the left column's layout, and on the first pass the
    // pointer is null, which is harmless. The new card is appended at the end of this method and
    // so lands under the state card again.
    delete m_guestCard;
    m_guestCard = new TitledCard(ctx.t(QStringLiteral("room_guest")), std::nullopt, QStringLiteral("badge"));
    m_guestCard->setObjectName(QStringLiteral("roomGuestCard"));
    const auto icon = [](const char* name) { return new IconView(QString::fromLatin1(name), 20, QStringLiteral("textMuted")); };
    if (!s.guest()) {
        m_guestCard->addRow(emptyRow(ctx.t(QStringLiteral("room_guest_none"))));
    } else {
        const Json& g = *s.guest();
        // Each detail is optional by itself: a missing name, arrival or departure leaves out its
        // own row and does not affect the others.
        const QString name = models::asStr(models::member(g, "name")).value_or(QString());
        if (!name.isEmpty())
            m_guestCard->addRow(new CardRow(icon("person"), name, 1, QString(), nullptr));
        if (const std::optional<models::Time> since = models::asTime(models::member(g, "since")))
            m_guestCard->addRow(new CardRow(icon("login"),
                                            ctx.t(QStringLiteral("room_guest_since"),
                                                  {{QStringLiteral("time"), format::fullDate(ctx, since)}}),
                                            1, QString(), nullptr));
        // The arrival above is read as a moment in time, the departure as a bare calendar day, so
        // it goes through stayUntil() instead of asTime().
        if (const std::optional<QDate> until = stayUntil(models::member(g, "until")))
            m_guestCard->addRow(new CardRow(icon("calendar_month"),
                                            ctx.t(QStringLiteral("room_stay_until"),
                                                  {{QStringLiteral("date"), format::fullDay(ctx, *until)}}),
                                            1, QString(), nullptr));
    }
    // Outside the branch above, so the language is told even when there is no guest record.
    if (!s.lang().isEmpty()) {
        const QString native = L10n::nameOf(s.lang());
        // A language without a known name is shown by its code in capitals, "xx" as "XX".
        const QString label = native.isEmpty() ? s.lang().toUpper() : native;
        QWidget* mark = nullptr;
        if (const std::optional<QString> country = common::flagForLang(s.lang()))
            mark = new CountryFlag(*country, 20);
        else
            mark = icon("translate");
        m_guestCard->addRow(new CardRow(mark, ctx.t(QStringLiteral("guest_lang"), {{QStringLiteral("lang"), label}}), 1,
                                        QString(), nullptr));
    }
    m_leftLayout->addWidget(m_guestCard);
}

void RoomPage::renderLists()
{
    const format::Context ctx = format::contextOf(this);
    const RoomPageState& s = *m_state;
    // This deletes the old cards and the empty text with them, so m_listCards and m_noLists are
    // reset right after, before anything can read them.
    clearLayout(m_listLayout);
    m_listCards.clear();
    m_noLists = nullptr;
    const QString dot = QStringLiteral(" \u00B7 ");
    const auto addCard = [&](const QString& name, const QString& title, const QString& icon) {
        auto* card = new TitledCard(ctx.t(title), std::nullopt, icon);
        card->setObjectName(QStringLiteral("roomList_") + name);
        m_listLayout->addWidget(card);
        // The order of these entries is the order on screen and the one listCards() reports.
        m_listCards.push_back({name, card});
        return card;
    };
    const auto chevron = [] { return new IconView(QStringLiteral("chevron_right"), 20, QStringLiteral("textMuted")); };

    // A granted list gets its card even when it has no entries, with a line saying so; a list that
    // is not granted gets none.
    if (s.granted(QStringLiteral("chats"))) {
        TitledCard* card = addCard(QStringLiteral("chats"), QStringLiteral("nav_chats"), QStringLiteral("forum"));
        for (const models::Chat& c : s.chats()) {
            QString text = c.last.text;
            // A message with a picture and no words is shown as a camera sign, so the row still
            // has a title.
            if (text.isEmpty() && !c.last.image.isEmpty())
                text = QStringLiteral("\U0001F4F7");
            QWidget* trail = nullptr;
            // Capped at a million before the cast, as the count has 64 bits and an int may not
            // hold it. With nothing unread, the row ends in an arrow.
            if (c.unread >= 1)
                trail = new CountBadge(int(std::min<qint64>(c.unread, 1'000'000)));
            else
                trail = chevron();
            // Filled by value and captured as a copy: the row's action runs long after this loop,
            // when c may no longer exist.
            PushOpen open;
            open.type = QStringLiteral("chat");
            open.roomId = c.roomId;
            open.monitorId = c.monitorId;
            open.guestId = c.guestId;
            card->addRow(new CardRow(nullptr, text, 2, format::shortTime(ctx, c.last.at), trail,
                                     [this, open] { openThere(open); }));
        }
        if (s.chats().isEmpty())
            card->addRow(emptyRow(ctx.t(QStringLiteral("room_list_empty"))));
    }
    if (s.granted(QStringLiteral("requests"))) {
        TitledCard* card = addCard(QStringLiteral("requests"), QStringLiteral("nav_requests"), QStringLiteral("room_service"));
        for (const models::GuestRequest& r : s.requests()) {
            auto* mark = new IconView(request_vocabulary::typeIcon(r.type), 22);
            mark->setColor(request_vocabulary::typeColor(r.type));
            QStringList below;
            // The text of a locked request is kept off the row; its time is still shown.
            if (!r.locked && !r.text.isEmpty())
                below << r.text;
            below << format::shortTime(ctx, r.at);
            PushOpen open;
            open.type = QStringLiteral("requests");
            open.receiptId = r.id;
            card->addRow(new CardRow(mark, request_vocabulary::titleOf(this, r), 1, below.join(dot),
                                     statusPill(this, r.status), [this, open] { openThere(open); }));
        }
        if (s.requests().isEmpty())
            card->addRow(emptyRow(ctx.t(QStringLiteral("room_list_empty"))));
    }
    if (s.granted(QStringLiteral("orders"))) {
        TitledCard* card = addCard(QStringLiteral("orders"), QStringLiteral("nav_orders"), QStringLiteral("receipt_long"));
        for (const models::OrderSummary& o : s.orders()) {
            const QString title = ctx.t(QStringLiteral("order_items_n"), {{QStringLiteral("n"), QString::number(o.itemCount)}}) +
                                  dot + format::money(o.total, s.currency());
            // The time comes first and the note, if there is one, after the dot.
            QStringList below{format::shortTime(ctx, o.at)};
            if (!o.note.isEmpty())
                below << o.note;
            // Copied for the same reason as the open above: the tap comes later than the loop.
            const QString id = o.id;
            card->addRow(new CardRow(nullptr, title, 1, below.join(dot), statusPill(this, o.status), [this, id] {
                // Goes to the order page directly and not through openThere(), so this page stays
                // open beneath it.
                async::spawn(order_page::openOrder(this, m_app, id), QStringLiteral("order page"));
            }));
        }
        if (s.orders().isEmpty())
            card->addRow(emptyRow(ctx.t(QStringLiteral("room_list_empty"))));
    }
    // Unlike the three lists above, an empty one gets no card at all.
    if (s.granted(QStringLiteral("reviews")) && !s.reviews().isEmpty()) {
        TitledCard* card = addCard(QStringLiteral("reviews"), QStringLiteral("reviews"), QStringLiteral("star"));
        for (const models::Review& r : s.reviews()) {
            const double avg = r.average();
            // An average of 4.333 reads "4.3" after the star; zero means there is no rating to
            // show, and a dash stands in for the number.
            auto* score = new ScoreText(avg > 0 ? QStringLiteral("\u2605 ") + QString::number(avg, 'f', 1)
                                                : QStringLiteral("\u2605 \u2014"));
            // No action is passed, so the row cannot be tapped; up to three lines of the review
            // are shown in the row itself.
            card->addRow(new CardRow(score, r.text.isEmpty() ? QStringLiteral("\u2014") : r.text, 3,
                                     format::shortTime(ctx, r.at), nullptr));
        }
    }
    // Tests for cards and not for grants, so it also holds when reviews are the only list granted
    // and there are none.
    if (m_listCards.isEmpty()) {
        m_noLists = emptyRow(ctx.t(QStringLiteral("room_list_empty")));
        m_listLayout->addWidget(m_noLists);
    }
}
