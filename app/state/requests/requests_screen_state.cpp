/*
 * Keeps the listed guest requests and their seen and status marks in step with the server. Loading
 * and paging run in m_list, which asks query() for the filters and reports back to loaded(); from
 * there, and after an appended page, unseen requests go out through seenOnScreen() and sendSeen().
 * Status changes show at once and are undone when refused. The coroutines hold a QPointer to the
 * object and test it after a wait, since the screen can go away meanwhile.
 */
#include "state/requests/requests_screen_state.h"

#include "base/async.h"
#include "core/api.h"
#include "models/coerce.h"
#include "state/app_state.h"

#include <QPointer>

using models::GuestRequest;
using models::Json;

namespace {

constexpr int kPage = 40;
constexpr int kRepollMs = 5000;
constexpr int kSeenRedrawMs = 3000;
constexpr int kHighlightMs = 3000;
constexpr int kRemoveMs = 700;

models::Time now() { return platform::Clock::current().now(); }

} // namespace

RequestsScreenState::Page RequestsScreenState::readPage(const Json& answer)
{
    Page page;
    page.records = models::recordList<GuestRequest>(models::member(answer, "requests"));
    page.more = models::asBool(models::member(answer, "more"));
    page.locked = models::asBool(models::member(answer, "locked"));
    page.translating = models::asBool(models::member(answer, "translating"));
    return page;
}

// m_list is built before the filter and lock members, which are declared after it, so these
// callbacks must not run during construction. The next page is asked for by the last listed id:
// after a page ending with request 61 the query carries before_id 61.
RequestsScreenState::RequestsScreenState(AppState& app, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_list(this, app,
             {.action = QStringLiteral("requests"),
              .query = [this] { return query(); },
              .after = [](Json& q, const GuestRequest& last) { q["before_id"] = last.id; },
              .read = &RequestsScreenState::readPage,
              .key = [](const GuestRequest& r) { return std::optional<qint64>(r.id); }},
             {.changed = [this] { emit changed(); },
              .failed = [this](std::exception_ptr e) { emit failed(e); },
              .loaded = [this](const Page& page, int g) { loaded(page, g); },
              .appended = [this] { seenOnScreen(); }})
{
    connect(&m_app, &AppState::requestsTickChanged, this, [this] { quiet(); });
    connect(&m_app, &AppState::lookingAtAppChanged, this, [this] { seenOnScreen(); });
}

void RequestsScreenState::setSectionCurrent(bool current)
{
    m_sectionCurrent = current;
    seenOnScreen();
}

// Built anew from the current filters. The open tab with type 3 gives limit 40, status open and
// type 3; the all tab with type 0 gives the limit alone, since a type of 0 or less is left out.
Json RequestsScreenState::query() const
{
    Json q = Json::object();
    q["limit"] = kPage;
    if (m_openTab)
        q["status"] = "open";
    if (m_typeFilter > 0)
        q["type"] = m_typeFilter;
    return q;
}

void RequestsScreenState::loaded(const Page& page, int g)
{
    // Set before seenOnScreen(), which sends nothing for a locked list; the other way round it
    // would judge the new records by the previous load's lock.
    m_locked = page.locked;
    seenOnScreen();
    // One re-poll after a load that found the text still being translated;
    // the next successful load clears the mark and schedules nothing.
    if (page.translating) {
        if (!m_repollPending) {
            m_repollPending = true;
            // On the side: whoever awaits this load (the highlight, a pull
            // to refresh) must not wait for the re-poll too.
            async::spawn(repollLater(g), QString::fromLatin1("requests re-poll"));
        } else {
            m_repollPending = false;
        }
    } else {
        m_repollPending = false;
    }
}

QCoro::Task<> RequestsScreenState::repollLater(int g)
{
    QPointer<RequestsScreenState> self(this);
    co_await platform::sleepFor(kRepollMs);
    // A load begun during the wait brings a fresh answer of its own, so this re-poll is given up.
    if (self && m_list.generation() == g)
        co_await load(true);
}

void RequestsScreenState::replaceSeen(const QSet<qint64>& ids)
{
    for (GuestRequest& r : m_list.records())
        if (ids.contains(r.id) && !r.seen)
            r = r.copyWith({}, r.updated.value_or(now()));
}

void RequestsScreenState::seenOnScreen()
{
    if (m_locked || !m_app.lookingAtApp() || !m_sectionCurrent)
        return;
    QList<qint64> ids;
    // Ids on their way are skipped: with 12 seen, 11 unseen and 10 unseen but pending, only 11 is
    // sent.
    for (const GuestRequest& r : m_list.records())
        if (!r.seen && !m_seenPending.contains(r.id))
            ids.push_back(r.id);
    if (ids.isEmpty())
        return;
    // Marked before the send starts, since an appended page or a reload can call this again while
    // the send runs and would otherwise send the same ids twice.
    for (qint64 id : ids)
        m_seenPending.insert(id);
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
        const QString action = QString::fromLatin1("request_seen");
        co_await app->api().act(action, body);
    } catch (...) {
        if (self)
            for (qint64 id : ids)
                self->m_seenPending.remove(id);
        co_return;
    }
    // The server has accepted the marks by now, but the cards keep their unseen look for 3 seconds
    // more. The list may be reloaded in that time, so ids and not records are carried over the
    // wait.
    co_await platform::sleepFor(kSeenRedrawMs);
    if (!self)
        co_return;
    replaceSeen(QSet<qint64>(ids.begin(), ids.end()));
    emit changed();
}

QCoro::Task<> RequestsScreenState::seenAll()
{
    QPointer<RequestsScreenState> self(this);
    try {
        const QString action = QString::fromLatin1("seen_all");
        Json body = Json::object();
        co_await m_app.api().act(action, std::move(body));
    } catch (...) {
        if (self)
            emit failed(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    for (GuestRequest& r : m_list.records())
        if (!r.seen)
            r = r.copyWith({}, r.updated.value_or(now()));
    emit changed();
}

void RequestsScreenState::filter(std::function<void()> change)
{
    // The new value must be in place before the restart, as a load started there reads the filters
    // through query().
    change();
    m_list.restart();
}

void RequestsScreenState::setTab(bool open)
{
    if (m_openTab != open)
        filter([this, open] { m_openTab = open; });
}

void RequestsScreenState::setTypeFilter(qint64 type)
{
    if (m_typeFilter != type)
        filter([this, type] { m_typeFilter = type; });
}

QCoro::Task<> RequestsScreenState::setStatus(qint64 id, qint64 status)
{
    if (m_busyIds.contains(id))
        co_return;
    QPointer<RequestsScreenState> self(this);
    std::optional<GuestRequest> before;
    for (GuestRequest& r : m_list.records()) {
        if (r.id == id) {
            // The whole record is kept for the way back; it stays empty when the id is not listed,
            // and the change is sent all the same.
            before = r;
            r = r.copyWith({.status = status}, now());
            break;
        }
    }
    m_busyIds.insert(id);
    emit changed();
    AppState& app = m_app; // the counters follow an accepted change also when the screen is gone
    std::exception_ptr failure;
    try {
        Json body = Json::object();
        body["id"] = id;
        body["status"] = status;
        const QString action = QString::fromLatin1("request_status");
        co_await m_app.api().act(action, body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        async::spawn(app.refreshCounts(), QString::fromLatin1("counters"));
    if (!self)
        co_return;
    if (!failure) {
        if (m_openTab && (status == 4 || status == 9)) {
            co_await platform::sleepFor(kRemoveMs);
            if (!self)
                co_return;
            m_list.records().removeIf([id](const GuestRequest& r) { return r.id == id; });
        }
    } else {
        for (GuestRequest& r : m_list.records())
            if (r.id == id && before)
                r = *before;
        emit changed();
        emit failed(failure);
    }
    // Released only after the delayed removal, so a second change of the same request is ignored
    // through those 700 ms as well.
    m_busyIds.remove(id);
    emit changed();
}

QCoro::Task<> RequestsScreenState::highlight(qint64 id)
{
    QPointer<RequestsScreenState> self(this);
    auto listed = [this, id] {
        for (int i = 0; i < m_list.records().size(); ++i)
            if (m_list.records()[i].id == id)
                return i;
        return -1;
    };
    if (listed() < 0) {
        // The filters are set directly, not through setTab() and setTypeFilter(), because the load
        // has to be awaited here before the request can be looked for.
        m_openTab = false;
        m_typeFilter = 0;
        co_await load();
    }
    if (!self)
        co_return;
    m_highlightedId = id;
    m_highlightTimer.start(kHighlightMs, [this] {
        m_highlightedId.reset();
        emit changed();
    });
    emit changed();
    // Looked up once more, because the load may have moved the request or brought it in. One page
    // holds 40, so an older one can still be missing; it is then neither revealed nor marked seen
    // here.
    const int index = listed();
    if (index < 0)
        co_return;
    emit revealRequested(id, index);
    if (m_list.records()[index].seen)
        co_return;
    // Opened from a notification: marked seen whatever the lock, the window
    // or the section.
    m_seenPending.insert(id);
    try {
        Json body = Json::object();
        body["id"] = id;
        const QString action = QString::fromLatin1("request_seen");
        co_await m_app.api().act(action, body);
    } catch (...) {
        if (self)
            m_seenPending.remove(id);
        co_return;
    }
    if (!self)
        co_return;
    replaceSeen({id});
    emit changed();
}
