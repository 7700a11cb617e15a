#include "ui/screens/requests/requests_screen.h"

#include "base/async.h"
#include "l10n/format.h"
#include "models/saturating.h"
#include "state/app_state.h"
#include "state/requests/requests_screen_state.h"
#include "ui/icons.h"
#include "ui/screens/request_vocabulary.h"
#include "ui/screens/requests/request_card.h"
#include "ui/theme.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/common.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/popup_button.h"
#include "ui/widgets/refresh_area.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/snack_failures.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using models::GuestRequest;

namespace {

// One row of the list: `columns` cards side by side; in a short last row the
// unused cards are hidden but keep their room, so every card has the width
// it has in full rows.
class RequestsRow final : public QWidget {
public:
    explicit RequestsRow(int columns)
    {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 12); // the gap to the next row
        line->setSpacing(12);
        for (int i = 0; i < columns; ++i) {
            auto* card = new RequestCard(models::GuestRequest{}, false, false, columns > 1, {}, this);
            QSizePolicy policy = card->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            card->setSizePolicy(policy);
            line->addWidget(card, 1, Qt::AlignTop);
            cards.push_back(card);
        }
    }
    QList<RequestCard*> cards;
};

} // namespace

namespace requests_screen {

QList<qint64> filterTypes(std::optional<qint64> roleId)
{
    if (roleId == 5)
        return {7, 9, 10};
    return {1, 5, 6, 7, 8, 9, 10, 11, 12};
}

} // namespace requests_screen

RequestsScreen::RequestsScreen(AppState& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_state(new RequestsScreenState(app, this)),
      m_frame(this, QStringLiteral("requestsScreen")), m_columns(SectionFrame::columnsFor(width()))
{
    wire();
    redraw();
    async::spawn(m_state->load(), QStringLiteral("requests load"));
}

void RequestsScreen::wire()
{
    connect(m_state, &RequestsScreenState::changed, this, &RequestsScreen::redraw);
    connect(m_state, &RequestsScreenState::revealRequested, this, &RequestsScreen::reveal);
    common::snackFailures(this, m_state);
    connect(&m_app, &AppState::countsChanged, this, &RequestsScreen::renderHeader);
    // Requests are marked seen only while the shell shows this section.
    m_frame.followSection(m_state, QStringLiteral("requests"));
    m_frame.setReload([this]() -> QCoro::Task<> { co_await m_state->load(); }, QStringLiteral("requests load"));
}

RequestCard* RequestsScreen::cardOf(qint64 id) const
{
    if (!m_list)
        return nullptr;
    for (int row : m_list->builtIndexes()) {
        for (RequestCard* card : static_cast<RequestsRow*>(m_list->builtWidget(row))->cards)
            if (!card->isHidden() && card->request().id == id)
                return card;
    }
    return nullptr;
}

void RequestsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int c = SectionFrame::columnsFor(width());
    if (c != m_columns) {
        m_columns = c;
        redraw();
    }
}

void RequestsScreen::renderHeader()
{
    const format::Context ctx = format::contextOf(this);
    const RequestsScreenState& s = *m_state;
    m_frame.setTitle(ctx.t(QStringLiteral("nav_requests")));
    QList<QWidget*> actions;
    bool anyUnseen = false;
    for (const GuestRequest& r : s.requests())
        anyUnseen = anyUnseen || !r.seen;
    const ChatColors& cc = ThemeX::cc();
    if (anyUnseen) {
        auto* all = new QToolButton();
        all->setObjectName(QStringLiteral("markAllSeen"));
        all->setToolTip(ctx.t(QStringLiteral("mark_all_seen")));
        all->setAccessibleName(all->toolTip());
        all->setIcon(icons::icon(QStringLiteral("done_all"), cc.textBody, 22));
        theme::setKind(all, "icon");
        connect(all, &QToolButton::clicked, m_state,
                [this] { async::spawn(m_state->seenAll(), QStringLiteral("seen all")); });
        actions << all;
    }
    const bool active = s.typeFilter() > 0;
    auto* box = new FilterBox(active,
                              active ? request_vocabulary::typeIcon(s.typeFilter()) : QStringLiteral("filter_list"),
                              active ? std::optional<QString>(ctx.t(request_vocabulary::typeKey(s.typeFilter())))
                                     : std::nullopt);
    box->setObjectName(QStringLiteral("typeFilter"));
    box->setToolTip(ctx.t(QStringLiteral("filter_type")));
    auto* menu = new QMenu(box);
    menu->setObjectName(QStringLiteral("typeFilterMenu"));
    auto addItem = [this, menu, &s](qint64 value, const QString& text, const QIcon& icon) {
        QAction* a = menu->addAction(icon, text);
        a->setCheckable(true);
        a->setChecked(s.typeFilter() == value);
        a->setData(value);
        connect(a, &QAction::triggered, m_state, [this, value] { m_state->setTypeFilter(value); });
    };
    addItem(0, ctx.t(QStringLiteral("all_types")), QIcon());
    menu->addSeparator();
    const auto& me = m_app.me();
    for (qint64 type : requests_screen::filterTypes(me ? std::optional<qint64>(me->roleId) : std::nullopt))
        addItem(type, ctx.t(request_vocabulary::typeKey(type)),
                icons::icon(request_vocabulary::typeIcon(type), request_vocabulary::typeColor(type), 20));
    connect(box, &QAbstractButton::clicked, menu, [box, menu] { menu->popup(box->mapToGlobal(QPoint(0, box->height()))); });
    ui::opensPopup(box, menu);
    actions << box;
    m_frame.header()->setActions(actions);

    m_frame.setOpenOrAllTabs(s.openTab(), models::clampToInt(m_app.counts().requests),
                             [this](bool open) { m_state->setTab(open); });
}

void RequestsScreen::redraw()
{
    renderHeader();
    const format::Context ctx = format::contextOf(this);
    const RequestsScreenState& s = *m_state;
    if (s.locked() && !m_lockedNote) {
        m_lockedNote = new LockedNote(ctx.t(QStringLiteral("locked_list")), this);
        static_cast<QVBoxLayout*>(layout())->insertWidget(1, m_lockedNote);
    } else if (!s.locked() && m_lockedNote) {
        delete m_lockedNote;
        m_lockedNote = nullptr;
    }

    const bool listed = !s.loading() && !s.requests().isEmpty();
    if (listed) {
        renderList();
    } else {
        m_list = nullptr;
        m_frame.showUnlisted(
            s.loading(), bool(s.error()),
            {QStringLiteral("check_circle"),
             ctx.t(s.openTab() ? QStringLiteral("requests_empty_open") : QStringLiteral("requests_empty")),
             ctx.t(QStringLiteral("requests_empty_hint"))});
    }
    m_frame.applyPageColor();
}

// The list builds only the rows in sight, so that a hotel with thousands of
// requests listed costs what a screenful does. A change of the data rebuilds
// the rows on show; a change of their number keeps the row at the top of the
// view where it was.
void RequestsScreen::renderList()
{
    const RequestsScreenState& s = *m_state;
    if (!m_list) {
        // A page that failed is asked for again at the user's next scroll,
        // not in a loop; a pull lists the first page anew, and paging starts
        // over with it, a page that failed before included.
        const SectionFrame::ListBody body = m_frame.showList(
            QStringLiteral("requestsList"),
            [this] { async::spawn(m_state->loadMore(), QStringLiteral("requests page")); },
            [this]() -> QCoro::Task<> {
                QPointer<RequestsScreen> self(this);
                co_await m_state->load();
                if (self && self->m_list)
                    self->m_list->setPaging(ui::LazyList::kPagingAheadPx);
            });
        m_list = body.list;
        connect(m_list, &ui::LazyList::laidOut, this, &RequestsScreen::focusRevealed);
        body.area->setObjectName(QStringLiteral("requestsRefresh"));
        m_listedColumns = 0;
    }
    // A row of the list, after the last cards.
    m_list->setLoadingMore(s.loadingMore());
    const int cols = std::max(1, m_columns);
    const int cardRows = (int(s.requests().size()) + cols - 1) / cols;
    const int rows = cardRows;
    auto build = [this, cols](int row) -> QWidget* {
        auto* widget = new RequestsRow(cols);
        bindRow(widget, row);
        return widget;
    };
    m_list->setRebinder([this, cols](QWidget* widget, int row) {
        auto* rowWidget = static_cast<RequestsRow*>(widget);
        if (rowWidget->cards.size() != cols)
            return false;
        bindRow(rowWidget, row);
        return true;
    });
    if (cols == m_listedColumns) {
        // A page came or a reload changed the list: the rows keep their
        // measures and the view stays where it is; the builder reads the
        // state as it is when a row is built.
        if (rows != m_list->count())
            m_list->setCount(rows);
        m_list->rebuildVisible();
        return;
    }
    ui::relayoutRows(m_list, int(s.requests().size()), m_listedColumns, cols, build);
    m_listedColumns = cols;
}

void RequestsScreen::bindRow(QWidget* widget, int row)
{
    const RequestsScreenState& s = *m_state;
    const QList<RequestCard*>& cards = static_cast<RequestsRow*>(widget)->cards;
    const int cols = int(cards.size());
    for (int slot = 0; slot < cols; ++slot) {
        RequestCard* card = cards[slot];
        const int i = row * cols + slot;
        if (i >= s.requests().size()) {
            card->hide();
            continue;
        }
        const GuestRequest& r = s.requests()[i];
        const qint64 id = r.id;
        card->bind(r, s.busyIds().contains(id), s.highlightedId() == id, cols > 1, [this, id](qint64 status) {
            async::spawn(m_state->setStatus(id, status), QStringLiteral("request status"));
        });
        card->show();
    }
}

void RequestsScreen::reveal(qint64 id, int index)
{
    if (!m_list)
        return;
    // Where the user reads first, a little below the top. A row not built
    // is glided to at the list's own estimate of where it lies (the rows
    // above it measured or estimated from the ones measured), so the card is
    // built when the glide ends and is then aligned.
    m_list->reveal(index / std::max(1, m_columns), 0.2);
    // Opened from a notification or a room's page: the keyboard goes with
    // the eye, never left on what was on show before.
    m_focusPending = id;
    focusRevealed();
}

void RequestsScreen::focusRevealed()
{
    if (!m_focusPending)
        return;
    if (RequestCard* card = cardOf(*m_focusPending)) {
        m_focusPending.reset();
        card->takeFocus();
    }
}
