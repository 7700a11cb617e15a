/*
 * Loads the guests' requests in pages into RequestsScreenState and shows them in RequestsScreen as
 * a header above a lazily built grid of cards. User actions go to the state, which calls the API,
 * changes its list and emits changed(); redraw() then renders the header and either the list or
 * what stands in for it. The coroutines share requests, generation, busyIds and seenPending;
 * load() raises generation, and a load or page that comes back under an older one is dropped. The
 * state can be destroyed during an await, so the coroutines hold a QPointer to it and check that
 * before they touch members again.
 */
#include "ui/screens/requests_screen.h"

#include "core/api.h"
#include "base/async.h"
#include "models/coerce.h"
#include "state/app_state.h"
#include "l10n/format.h"
#include "ui/icons.h"
#include "ui/screens/home_shell.h"
#include "ui/screens/request_card.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/skeleton.h"
#include "ui/widgets/spinner.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using models::GuestRequest;
using models::Json;

namespace {
// The limit of the first load and of the later pages alike, since both start from query().
constexpr int kPage = 40;
constexpr int kQuietMs = 400;
constexpr int kRepollMs = 5000;
// How long requests keep their unseen look after the server has accepted them as seen, so the user
// can still tell which were new.
constexpr int kSeenRedrawMs = 3000;
constexpr int kHighlightMs = 3000;
constexpr int kRemoveMs = 700;
// With a scroll range that ends at 2000, values from 1601 up ask for the next page.
constexpr int kMoreAheadPx = 400;

models::Time now() { return platform::Clock::current().now(); }

// A missing or non-array "requests" gives an empty list. An entry that is not an object is read as
// an empty object rather than skipped, so the result has as many requests as the answer has
// entries.
QList<GuestRequest> readRequests(const Json& answer)
{
    QList<GuestRequest> out;
    const Json& list = answer.contains("requests") ? answer.at("requests") : Json();
    if (!list.is_array())
        return out;
    for (const Json& entry : list)
        out.push_back(GuestRequest::fromJson(entry.is_object() ? entry : Json::object()));
    return out;
}

// One row of the list: `columns` cards side by side; in a short last row the
// unused cards are hidden but keep their room, so every card has the width
// it has in full rows.
class RequestsRow final : public QWidget {
public:
    // The cards start with an empty request and no status callback; bindRow() gives them their
    // content. More than one column also switches them to the compact form.
    explicit RequestsRow(int columns)
    {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 12); // the gap to the next row
        line->setSpacing(12);
        for (int i = 0; i < columns; ++i) {
            auto* card = new RequestCard(models::GuestRequest{}, false, false, columns > 1, {}, this);
            QSizePolicy policy = card->sizePolicy();
            // Without this the layout would share a hidden card's room among the others, and a
            // lone last card would stretch across the row.
            policy.setRetainSizeWhenHidden(true);
            card->setSizePolicy(policy);
            line->addWidget(card, 1, Qt::AlignTop);
            cards.push_back(card);
        }
    }
    QList<RequestCard*> cards;
};

} // namespace

// ---------------------------------------------------------------- state

RequestsScreenState::RequestsScreenState(AppState& app, QWidget* view) : QObject(view), m_app(app), m_view(view)
{
    // The scope is looked up once, here. A view outside a shell has none, and sectionIsCurrent()
    // then counts the section as shown.
    m_scope = ShellScope::of(view);
    if (m_scope)
        connect(m_scope, &ShellScope::sectionChanged, this, [this] { seenOnScreen(); });
    connect(&m_app, &AppState::requestsTickChanged, this, [this] { quiet(); });
    connect(&m_app, &AppState::lookingAtAppChanged, this, [this] { seenOnScreen(); });
}

bool RequestsScreenState::sectionIsCurrent() const
{
    return !m_scope || m_scope->section() == QLatin1String("requests");
}

// Status is left out on the tab of all requests, and type when typeFilter is 0. loadMore() adds
// before_id to this same query, so its pages follow the filter of the list.
Json RequestsScreenState::query() const
{
    Json q = Json::object();
    q["limit"] = kPage;
    if (openTab)
        q["status"] = "open";
    if (typeFilter > 0)
        q["type"] = typeFilter;
    return q;
}

// Fetches the first page and replaces the list with it. With `quiet` a failure shows no snack bar,
// which suits reloads the user did not ask for.
QCoro::Task<> RequestsScreenState::load(bool quiet)
{
    QPointer<RequestsScreenState> self(this);
    // If a tab change starts load 4 while load 3 is still out, the answer to 3 finds generation at
    // 4 and is thrown away, whichever arrives first.
    const int g = ++generation;
    // The skeleton is for an empty list; requests already listed stay on show while the reload
    // runs.
    loading = requests.isEmpty();
    error = nullptr;
    emit changed();
    Json answer;
    try {
        answer = models::asMap(co_await m_app.api().act(QString::fromLatin1("requests"), std::nullopt, query()));
    } catch (...) {
        // A newer load owns loading, error and the list by now, so this one leaves them alone.
        if (!self || generation != g)
            co_return;
        error = std::current_exception();
        loading = false;
        emit changed();
        // With an empty list redraw() shows the error in the body. A list still on show hides it,
        // so the snack bar has to tell the user.
        if (!quiet && !requests.isEmpty() && m_view)
            common::showSnack(m_view, common::errorText(m_view, error), true);
        co_return;
    }
    if (!self || generation != g)
        co_return;
    requests = readRequests(answer);
    more = models::asBool(answer.value("more", Json()));
    locked = models::asBool(answer.value("locked", Json()));
    loading = false;
    emit changed();
    seenOnScreen();
    // One re-poll after a load that found the text still being translated;
    // the next successful load clears the mark and schedules nothing.
    if (models::asBool(answer.value("translating", Json()))) {
        if (!repollMark) {
            repollMark = true;
            // On the side: whoever awaits this load (the highlight, a pull
            // to refresh) must not wait for the re-poll too.
            async::spawn(repollLater(g), QString::fromLatin1("requests re-poll"));
        } else {
            repollMark = false;
        }
    } else {
        repollMark = false;
    }
}

// `g` is the generation of the load that scheduled this. A load started during the wait has
// already fetched newer data, and the re-poll is then dropped.
QCoro::Task<> RequestsScreenState::repollLater(int g)
{
    QPointer<RequestsScreenState> self(this);
    co_await platform::sleepFor(kRepollMs);
    if (self && generation == g)
        co_await load(true);
}

// Appends the requests that follow the last one listed. The scroll handler may call this many
// times near the end; loadingMore lets one call through at a time, and `more` stops the calls once
// the server has nothing further.
QCoro::Task<> RequestsScreenState::loadMore()
{
    if (loadingMore || !more || requests.isEmpty())
        co_return;
    QPointer<RequestsScreenState> self(this);
    loadingMore = true;
    emit changed();
    // Read but not raised: a page belongs to the list it extends, and a load() started meanwhile
    // makes it outdated.
    const int g = generation;
    Json q = query();
    q["before_id"] = requests.last().id;
    try {
        const Json answer = models::asMap(co_await m_app.api().act(QString::fromLatin1("requests"), std::nullopt, q));
        if (self && generation == g) {
            // A page may repeat a listed request when the order changed
            // between two calls: it is left out, so every card keeps one key.
            QSet<qint64> listed;
            for (const GuestRequest& r : requests)
                listed.insert(r.id);
            for (const GuestRequest& r : readRequests(answer))
                if (!listed.contains(r.id))
                    requests.push_back(r);
            more = models::asBool(answer.value("more", Json()));
            emit changed();
            seenOnScreen();
        }
    } catch (...) {
        // Silent: the next scroll near the end tries again.
    }
    if (!self)
        co_return;
    // Outside the generation check on purpose: a dropped or failed page must clear the flag too,
    // or loadMore() would return at its first test from then on.
    loadingMore = false;
    emit changed();
}

// A tick from the app state leads to a reload after a short delay, with no snack bar if it fails.
void RequestsScreenState::quiet()
{
    m_reloadTimer.start(kQuietMs, [this] { async::spawn(load(true), QString::fromLatin1("requests reload")); });
}

// Matches by id, not by position, because the list may have been reloaded or extended since the
// ids were collected. The request's own updated time is passed on, and the current time only where
// it has none.
void RequestsScreenState::replaceSeen(const QSet<qint64>& ids)
{
    for (GuestRequest& r : requests)
        if (ids.contains(r.id) && !r.seen)
            r = r.copyWith({}, r.updated.value_or(now()));
}

// Reports the unseen requests as seen, provided the list is not locked, the user is looking at the
// app and this section is current. It covers the whole loaded list, including rows not scrolled
// into view. It runs after loads and pages and again when one of those conditions may have
// changed.
void RequestsScreenState::seenOnScreen()
{
    if (!m_view || locked || !m_app.lookingAtApp() || !sectionIsCurrent())
        return;
    QList<qint64> ids;
    for (const GuestRequest& r : requests)
        if (!r.seen && !seenPending.contains(r.id))
            ids.push_back(r.id);
    if (ids.isEmpty())
        return;
    // Entered before the call goes out, since another load or section change during it would
    // otherwise send the same ids again.
    for (qint64 id : ids)
        seenPending.insert(id);
    async::spawn(sendSeen(ids), QString::fromLatin1("request seen"));
}

QCoro::Task<> RequestsScreenState::sendSeen(QList<qint64> ids)
{
    QPointer<RequestsScreenState> self(this);
    AppState* app = &m_app;
    Json list = Json::array();
    for (qint64 id : ids)
        list.push_back(id);
    try {
        Json body = Json::object();
        body["ids"] = list;
        co_await app->api().act(QString::fromLatin1("request_seen"), body);
    } catch (...) {
        // Taken out of seenPending so that the next seenOnScreen() tries these ids again. After a
        // success they stay in it and are not collected a second time.
        if (self)
            for (qint64 id : ids)
                self->seenPending.remove(id);
        co_return;
    }
    co_await platform::sleepFor(kSeenRedrawMs);
    if (!self)
        co_return;
    replaceSeen(QSet<qint64>(ids.begin(), ids.end()));
    emit changed();
}

// The loaded requests change after the server has accepted, and at once, without the delay of
// sendSeen(), because the user asked for it.
QCoro::Task<> RequestsScreenState::seenAll()
{
    QPointer<RequestsScreenState> self(this);
    try {
        co_await m_app.api().act(QString::fromLatin1("seen_all"), Json::object());
    } catch (...) {
        if (self && m_view)
            common::showSnack(m_view, common::errorText(m_view, std::current_exception()), true);
        co_return;
    }
    if (!self)
        co_return;
    for (GuestRequest& r : requests)
        if (!r.seen)
            r = r.copyWith({}, r.updated.value_or(now()));
    emit changed();
}

// Clearing the list makes load() set loading, so the skeleton replaces requests that no longer fit
// the filter. The change has to come first, because load() builds its query from the new values.
void RequestsScreenState::filter(std::function<void()> change)
{
    change();
    requests.clear();
    more = false;
    emit changed();
    async::spawn(load(), QString::fromLatin1("requests load"));
}

void RequestsScreenState::setTab(bool open)
{
    // Choosing the tab already on show must not empty the list and load it again.
    if (openTab != open)
        filter([this, open] { openTab = open; });
}

void RequestsScreenState::setTypeFilter(qint64 type)
{
    if (typeFilter != type)
        filter([this, type] { typeFilter = type; });
}

// Shows the new status at once and puts the old request back if the server refuses. busyIds holds
// the id from here to the end, so a second change of the same request is ignored meanwhile.
QCoro::Task<> RequestsScreenState::setStatus(qint64 id, qint64 status)
{
    if (busyIds.contains(id))
        co_return;
    QPointer<RequestsScreenState> self(this);
    std::optional<GuestRequest> before;
    for (GuestRequest& r : requests) {
        if (r.id == id) {
            // The whole request is kept, not just its status, because copyWith() is also given a
            // new time and a failure has to undo both.
            before = r;
            r = r.copyWith({.status = status}, now());
            break;
        }
    }
    busyIds.insert(id);
    emit changed();
    AppState& app = m_app; // the counters follow an accepted change also when the screen is gone
    bool failed = false;
    std::exception_ptr failure;
    try {
        Json body = Json::object();
        body["id"] = id;
        body["status"] = status;
        co_await m_app.api().act(QString::fromLatin1("request_status"), body);
    } catch (...) {
        failed = true;
        failure = std::current_exception();
    }
    if (!failed)
        async::spawn(app.refreshCounts(), QString::fromLatin1("counters"));
    if (!self)
        co_return;
    if (!failed) {
        // Statuses 4 and 9 take a request off the open tab. The card first stays for kRemoveMs
        // with its new status, still busy, so the user sees the result before it goes.
        if (openTab && (status == 4 || status == 9)) {
            co_await platform::sleepFor(kRemoveMs);
            if (!self)
                co_return;
            requests.removeIf([id](const GuestRequest& r) { return r.id == id; });
        }
    } else {
        // Looked up again by id: the list may have changed during the call, and a request no
        // longer in it needs no restoring.
        for (GuestRequest& r : requests)
            if (r.id == id && before)
                r = *before;
        emit changed();
        if (m_view)
            common::showSnack(m_view, common::errorText(m_view, failure), true);
    }
    busyIds.remove(id);
    emit changed();
}

// Brings one request into view with a temporary highlight and reports it as seen. A request not in
// the loaded list may be hidden by the tab or the type filter, so both are reset and the list is
// loaded anew.
QCoro::Task<> RequestsScreenState::highlight(qint64 id)
{
    QPointer<RequestsScreenState> self(this);
    auto listed = [this, id] {
        for (int i = 0; i < requests.size(); ++i)
            if (requests[i].id == id)
                return i;
        return -1;
    };
    if (listed() < 0) {
        openTab = false;
        typeFilter = 0;
        co_await load();
    }
    if (!self)
        co_return;
    // Set even when the request was not found; no card matches the id then, and the timer clears
    // it.
    highlightedId = id;
    m_highlightTimer.start(kHighlightMs, [this] {
        highlightedId.reset();
        emit changed();
    });
    emit changed();
    // Searched again, because the load above may have replaced the list. The changed() just
    // emitted has also let redraw() build the list that reveal() needs.
    const int index = listed();
    if (index < 0)
        co_return;
    emit revealRequested(id, index);
    if (requests[index].seen)
        co_return;
    // Opened from a notification: marked seen whatever the lock, the window
    // or the section.
    seenPending.insert(id);
    try {
        Json body = Json::object();
        body["id"] = id;
        co_await m_app.api().act(QString::fromLatin1("request_seen"), body);
    } catch (...) {
        // Lets seenOnScreen() report the request later, as after a failed sendSeen().
        if (self)
            seenPending.remove(id);
        co_return;
    }
    if (!self)
        co_return;
    replaceSeen({id});
    emit changed();
}

// ---------------------------------------------------------------- view

RequestsScreen::RequestsScreen(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("requestsScreen"));
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_header = new ScreenHeader(QString(), this);
    col->addWidget(m_header);
    m_bodyHost = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_bodyHost);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_bodyHost, 1);

    m_state = new RequestsScreenState(app, this);
    connect(m_state, &RequestsScreenState::changed, this, &RequestsScreen::redraw);
    connect(m_state, &RequestsScreenState::revealRequested, this, &RequestsScreen::reveal);
    connect(&m_app, &AppState::countsChanged, this, &RequestsScreen::renderHeader);
    // Has to be set before redraw(), which lays out the rows by it.
    m_state->columns = columnsFor(width());
    redraw();
    async::spawn(m_state->load(), QStringLiteral("requests load"));
}

// A width of 719 gives one column, 720 to 1099 two, and 1100 or more three.
int RequestsScreen::columnsFor(int width) { return width >= 1100 ? 3 : width >= 720 ? 2 : 1; }

// Searches the rows now built, so a listed request scrolled far away gives nullptr. Hidden cards
// are passed over because bindRow() leaves their earlier request in them.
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
    const int c = columnsFor(width());
    // Redrawing at each pixel of a resize would be wasted work; the rows change when the number of
    // columns does.
    if (c != m_state->columns) {
        m_state->columns = c;
        redraw();
    }
}

// Builds the actions and tabs afresh from the state, on its changed() and also when the app's
// counters change, since the open tab shows one of them.
void RequestsScreen::renderHeader()
{
    const format::Context ctx = format::contextOf(this);
    const RequestsScreenState& s = *m_state;
    m_header->setTitle(ctx.t(QStringLiteral("nav_requests")));
    QList<QWidget*> actions;
    // Looks at the loaded requests, so the button is missing while the unseen ones lie on pages
    // not fetched yet.
    bool anyUnseen = false;
    for (const GuestRequest& r : s.requests)
        anyUnseen = anyUnseen || !r.seen;
    const ChatColors& cc = ThemeX::cc();
    if (anyUnseen) {
        auto* all = new QToolButton();
        all->setObjectName(QStringLiteral("markAllSeen"));
        all->setToolTip(ctx.t(QStringLiteral("mark_all_seen")));
        all->setIcon(icons::icon(QStringLiteral("done_all"), cc.textBody, 22));
        theme::setKind(all, "icon");
        connect(all, &QToolButton::clicked, m_state,
                [this] { async::spawn(m_state->seenAll(), QStringLiteral("seen all")); });
        actions << all;
    }
    const bool active = s.typeFilter > 0;
    auto* box = new FilterBox(active,
                              active ? requests_screen::typeIcon(s.typeFilter) : QStringLiteral("filter_list"),
                              active ? std::optional<QString>(ctx.t(requests_screen::typeKey(s.typeFilter)))
                                     : std::nullopt);
    box->setObjectName(QStringLiteral("typeFilter"));
    box->setToolTip(ctx.t(QStringLiteral("filter_type")));
    // Owned by the box, so it goes when the box is deleted.
    auto* menu = new QMenu(box);
    menu->setObjectName(QStringLiteral("typeFilterMenu"));
    auto addItem = [this, menu, &s](qint64 value, const QString& text, const QIcon& icon) {
        QAction* a = menu->addAction(icon, text);
        a->setCheckable(true);
        a->setChecked(s.typeFilter == value);
        a->setData(value);
        connect(a, &QAction::triggered, m_state, [this, value] { m_state->setTypeFilter(value); });
    };
    addItem(0, ctx.t(QStringLiteral("all_types")), QIcon());
    menu->addSeparator();
    // Before the user is known there is no role, and filterTypes() gets an empty optional.
    const auto& me = m_app.me();
    for (qint64 type : requests_screen::filterTypes(me ? std::optional<qint64>(me->roleId) : std::nullopt))
        addItem(type, ctx.t(requests_screen::typeKey(type)),
                icons::icon(requests_screen::typeIcon(type), requests_screen::typeColor(type), 20));
    connect(box, &QAbstractButton::clicked, menu, [box, menu] { menu->popup(box->mapToGlobal(QPoint(0, box->height()))); });
    actions << box;
    m_header->setActions(actions);

    TabChipData open;
    open.label = ctx.t(QStringLiteral("tab_open"));
    open.selected = s.openTab;
    // This count comes from the app's counters, not from the loaded list, which may be filtered or
    // hold just the first page.
    open.count = int(m_app.counts().requests);
    open.onTap = [this] { m_state->setTab(true); };
    TabChipData all;
    all.label = ctx.t(QStringLiteral("tab_all"));
    all.selected = !s.openTab;
    all.onTap = [this] { m_state->setTab(false); };
    m_header->setTabs({open, all});
}

// Safe to repeat for the same state: the note and the list are created when missing and otherwise
// kept, while the body shown instead of a list is built anew.
void RequestsScreen::redraw()
{
    renderHeader();
    const format::Context ctx = format::contextOf(this);
    const RequestsScreenState& s = *m_state;
    if (s.locked && !m_lockedNote) {
        m_lockedNote = new LockedNote(ctx.t(QStringLiteral("locked_list")), this);
        // Index 1 lies between the header and the body.
        static_cast<QVBoxLayout*>(layout())->insertWidget(1, m_lockedNote);
    } else if (!s.locked && m_lockedNote) {
        delete m_lockedNote;
        m_lockedNote = nullptr;
    }

    const bool listed = !s.loading && !s.requests.isEmpty();
    if (listed) {
        renderList();
    } else {
        // The list and its spinner are children of this body and die with it, so their pointers
        // are cleared too; renderList() takes a null m_list as the sign to build them again.
        delete m_body;
        m_body = nullptr;
        m_list = nullptr;
        m_moreSpinner = nullptr;
        if (s.loading) {
            m_body = new ListSkeleton(8, 40);
        } else if (s.error) {
            m_body = new EmptyState(QStringLiteral("wifi_off"), ctx.t(QStringLiteral("err_network")),
                                    std::optional<QString>(), EmptyState::retryButton(m_state, [this] {
                                        async::spawn(m_state->load(), QStringLiteral("requests load"));
                                    }));
        } else {
            auto* empty = new EmptyState(QStringLiteral("check_circle"),
                                         ctx.t(s.openTab ? QStringLiteral("requests_empty_open")
                                                         : QStringLiteral("requests_empty")),
                                         ctx.t(QStringLiteral("requests_empty_hint")));
            m_body = new RefreshableEmpty([this]() -> QCoro::Task<> { co_await m_state->load(); }, empty);
        }
        m_bodyLayout->addWidget(m_body);
    }
    // The colour is set on each redraw so that it follows the theme; autoFillBackground from the
    // constructor makes it visible.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ThemeX::cc().pageBg);
    setPalette(pal);
}

// The list builds only the rows in sight, so that a hotel with thousands of
// requests listed costs what a screenful does. A change of the data rebuilds
// the rows on show; a change of their number keeps the row at the top of the
// view where it was.
void RequestsScreen::renderList()
{
    const RequestsScreenState& s = *m_state;
    if (!m_list) {
        // What stood here before is a skeleton or an empty state; the list host takes its place.
        delete m_body;
        auto* host = new QWidget();
        auto* col = new QVBoxLayout(host);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        m_list = new ui::LazyList(host);
        m_list->setObjectName(QStringLiteral("requestsList"));
        m_list->setMargins(QMargins(16, 12, 16, 16));
        col->addWidget(m_list, 1);
        // Under the list rather than in it: a page on its way changes no row.
        m_moreSpinner = new QWidget(host);
        auto* line = new QHBoxLayout(m_moreSpinner);
        line->setContentsMargins(0, 4, 0, 8);
        line->addWidget(new Spinner(20, 2.0), 0, Qt::AlignHCenter);
        col->addWidget(m_moreSpinner);
        // Only a move of the user's asks for the next page: a page that
        // failed is asked for again at the next scroll, not in a loop.
        QScrollBar* bar = m_list->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, m_state, [this, bar](int value) {
            if (value > bar->maximum() - kMoreAheadPx)
                async::spawn(m_state->loadMore(), QStringLiteral("requests page"));
        });
        m_body = host;
        m_bodyLayout->addWidget(m_body);
        // Differs from any real column count, so the new list goes past the shortcut below and
        // gets its entries.
        m_listedColumns = 0;
    }
    m_moreSpinner->setVisible(s.loadingMore);
    const int cols = std::max(1, s.columns);
    // Rounds up: 7 requests in 3 columns give (7 + 2) / 3 = 3 rows, the last with one card.
    const int cardRows = (int(s.requests.size()) + cols - 1) / cols;
    const int rows = cardRows;
    auto build = [this, cols](int row) -> QWidget* {
        auto* widget = new RequestsRow(cols);
        bindRow(widget, row);
        return widget;
    };
    // Lets a built row take new data without new widgets. A row made for another column count
    // refuses, because its cards would not match the positions bindRow() works out. Set on each
    // call because it captures cols.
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
    // The first request at least partly in sight, and how far its row's top
    // is above the view, so that it stays put.
    std::optional<int> topRequest;
    int shift = 0;
    const int value = m_list->verticalScrollBar()->value();
    const int topRow = m_list->entryAt(value);
    // Remembered as a request, not a row, since row numbers change with the columns: row 6 of 2
    // columns begins with request 12, which lies in row 4 of 3 columns.
    if (topRow >= 0 && m_listedColumns > 0 && topRow * m_listedColumns < int(s.requests.size())) {
        topRequest = topRow * m_listedColumns;
        // Zero or negative: a row that starts at 900 under a view at 950 gives -50, and
        // subtracting it below moves the view 50 px into the row again.
        shift = int(m_list->entryOffset(topRow) - value);
    }
    m_list->setEntries(rows, build);
    m_listedColumns = cols;
    if (topRequest && *topRequest > 0) {
        m_list->scrollToEntry(*topRequest / cols, 0.0);
        QScrollBar* bar = m_list->verticalScrollBar();
        {
            // Not a move of the user's: no page is asked for.
            const QSignalBlocker block(bar);
            bar->setValue(std::clamp(bar->value() - shift, 0, bar->maximum()));
        }
        // The blocked signals kept the bar's listeners from hearing of the move, so the rows for
        // the new position are laid out explicitly.
        m_list->layoutNow();
    }
}

// Fills a row from the state as it is now. The column count is taken from the row's own cards,
// which keeps the positions right for the widget at hand.
void RequestsScreen::bindRow(QWidget* widget, int row)
{
    const RequestsScreenState& s = *m_state;
    const QList<RequestCard*>& cards = static_cast<RequestsRow*>(widget)->cards;
    const int cols = int(cards.size());
    for (int slot = 0; slot < cols; ++slot) {
        RequestCard* card = cards[slot];
        // In 3 columns, slot 1 of row 2 shows request 2 * 3 + 1 = 7.
        const int i = row * cols + slot;
        if (i >= s.requests.size()) {
            card->hide();
            continue;
        }
        const GuestRequest& r = s.requests[i];
        // The callback captures the id by value; a reference into the list would dangle once the
        // list is replaced.
        const qint64 id = r.id;
        card->bind(r, s.busyIds.contains(id), s.highlightedId == id, cols > 1, [this, id](qint64 status) {
            async::spawn(m_state->setStatus(id, status), QStringLiteral("request status"));
        });
        // The card may have been hidden while this row was a short last one.
        card->show();
    }
}

// Turns the request's index into its row: index 7 in 3 columns is row 2. Without a list, as while
// loading, there is nothing to scroll.
void RequestsScreen::reveal(qint64 id, int index)
{
    if (!m_list)
        return;
    Q_UNUSED(id);
    // Where the user reads first, a little below the top.
    m_list->scrollToEntry(index / std::max(1, m_state->columns), 0.2);
}
