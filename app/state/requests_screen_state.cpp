/*
 * Fetches the guest requests page by page and sends back seen marks and status changes, telling
 * the outcome through changed() and failed(). A first page replaces m_requests and a further one
 * is appended; each load() takes a new m_generation, and an answer that finds another number there
 * is dropped. Lists that arrive go on to seenOnScreen(), which sends the unseen ids not yet on
 * their way, and a text still in translation can bring one more load after 5 seconds. Filters,
 * ticks and highlight() share the same load().
 */
#include "state/requests_screen_state.h"

#include "base/async.h"
#include "core/api.h"
#include "models/coerce.h"
#include "state/app_state.h"

#include <QPointer>

using models::GuestRequest;
using models::Json;

namespace {

constexpr int kPage = 40;
constexpr int kQuietMs = 400;
constexpr int kRepollMs = 5000;
constexpr int kSeenRedrawMs = 3000;
constexpr int kHighlightMs = 3000;
constexpr int kRemoveMs = 700;

models::Time now() { return platform::Clock::current().now(); }

// One answer of "requests", read where the client reads it (a large one on
// a worker thread): only these records come back to the window.
struct Page {
    QList<GuestRequest> requests;
    bool more = false;
    bool locked = false;
    bool translating = false;
};

// Must stay free of the screen's members, because it may run off the window's thread.
Page readPage(const Json& answer)
{
    Page page;
    page.requests = models::recordList<GuestRequest>(models::member(answer, "requests"));
    page.more = models::asBool(models::member(answer, "more"));
    page.locked = models::asBool(models::member(answer, "locked"));
    page.translating = models::asBool(models::member(answer, "translating"));
    return page;
}

} // namespace

RequestsScreenState::RequestsScreenState(AppState& app, QObject* parent) : QObject(parent), m_app(app)
{
    connect(&m_app, &AppState::requestsTickChanged, this, [this] { quiet(); });
    connect(&m_app, &AppState::lookingAtAppChanged, this, [this] { seenOnScreen(); });
}

void RequestsScreenState::setSectionCurrent(bool current)
{
    m_sectionCurrent = current;
    seenOnScreen();
}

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

QCoro::Task<> RequestsScreenState::load(bool quiet)
{
    QPointer<RequestsScreenState> self(this);
    const int g = ++m_generation;
    m_loading = m_requests.isEmpty();
    m_error = nullptr;
    emit changed();
    Page answer;
    try {
        answer = co_await m_app.api().actRead(QString::fromLatin1("requests"), readPage, std::nullopt, query());
    } catch (...) {
        // A newer load owns m_loading and m_error by now, so a late failure must not write them.
        if (!self || m_generation != g)
            co_return;
        m_error = std::current_exception();
        m_loading = false;
        emit changed();
        // failed() is for a list that stays on screen after a load that was not quiet; otherwise
        // the failure is found only in error().
        if (!quiet && !m_requests.isEmpty())
            emit failed(m_error);
        co_return;
    }
    if (!self || m_generation != g)
        co_return;
    // The pages appended before go too: a list scrolled to 120 requests is back at one page of 40,
    // and m_more is read from that page.
    m_requests = std::move(answer.requests);
    m_more = answer.more;
    // Has to be set before seenOnScreen(), which reads it.
    m_locked = answer.locked;
    m_loading = false;
    emit changed();
    seenOnScreen();
    // One re-poll after a load that found the text still being translated;
    // the next successful load clears the mark and schedules nothing.
    if (answer.translating) {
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
    if (self && m_generation == g)
        co_await load(true);
}

QCoro::Task<> RequestsScreenState::loadMore()
{
    // The last listed id is needed to ask further, so an empty list has nothing to page from.
    if (m_loadingMore || !m_more || m_requests.isEmpty())
        co_return;
    QPointer<RequestsScreenState> self(this);
    m_loadingMore = true;
    emit changed();
    // Paging takes no new number, so it does not outdate a load, while a load begun meanwhile
    // outdates this page.
    const int g = m_generation;
    Json q = query();
    q["before_id"] = m_requests.last().id;
    try {
        Page answer = co_await m_app.api().actRead(QString::fromLatin1("requests"), readPage, std::nullopt, q);
        if (self && m_generation == g) {
            // A page may repeat a listed request when the order changed
            // between two calls: it is left out, so every card keeps one key.
            QSet<qint64> listed;
            for (const GuestRequest& r : m_requests)
                listed.insert(r.id);
            for (const GuestRequest& r : answer.requests)
                if (!listed.contains(r.id))
                    m_requests.push_back(r);
            m_more = answer.more;
            emit changed();
            seenOnScreen();
        }
    } catch (...) {
        // Silent: the next scroll near the end tries again.
    }
    if (!self)
        co_return;
    // Cleared for a dropped or failed page too; left set, it would block all further paging.
    m_loadingMore = false;
    emit changed();
}

void RequestsScreenState::quiet()
{
    // A call within the wait starts it again: ticks at 0 and 300 ms give one load at 700 ms.
    m_reloadTimer.start(kQuietMs, [this] { async::spawn(load(true), QString::fromLatin1("requests reload")); });
}

void RequestsScreenState::replaceSeen(const QSet<qint64>& ids)
{
    for (GuestRequest& r : m_requests)
        if (ids.contains(r.id) && !r.seen)
            r = r.copyWith({}, r.updated.value_or(now()));
}

void RequestsScreenState::seenOnScreen()
{
    if (m_locked || !m_app.lookingAtApp() || !m_sectionCurrent)
        return;
    QList<qint64> ids;
    for (const GuestRequest& r : m_requests)
        if (!r.seen && !m_seenPending.contains(r.id))
            ids.push_back(r.id);
    if (ids.isEmpty())
        return;
    // The ids count as pending from here, before anything is sent, so that a second call in the
    // meantime does not pick them again. sendSeen() takes them out only if the call fails.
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
        co_await app->api().act(QString::fromLatin1("request_seen"), body);
    } catch (...) {
        // With the marks gone, the next seenOnScreen() tries these ids again.
        if (self)
            for (qint64 id : ids)
                self->m_seenPending.remove(id);
        co_return;
    }
    co_await platform::sleepFor(kSeenRedrawMs);
    if (!self)
        co_return;
    // Matched by id, since the list may have been reloaded during the call and the wait.
    replaceSeen(QSet<qint64>(ids.begin(), ids.end()));
    emit changed();
}

QCoro::Task<> RequestsScreenState::seenAll()
{
    QPointer<RequestsScreenState> self(this);
    try {
        co_await m_app.api().act(QString::fromLatin1("seen_all"), Json::object());
    } catch (...) {
        if (self)
            emit failed(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    // Whatever is listed when the answer comes is marked, at once and without sendSeen()'s delay.
    for (GuestRequest& r : m_requests)
        if (!r.seen)
            r = r.copyWith({}, r.updated.value_or(now()));
    emit changed();
}

void RequestsScreenState::filter(std::function<void()> change)
{
    // The order counts: query() must find the new filter, and the emptied list makes load() report
    // loading. A page still under way for the old filter is dropped, because load() takes a new
    // generation.
    change();
    m_requests.clear();
    m_more = false;
    emit changed();
    async::spawn(load(), QString::fromLatin1("requests load"));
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
    for (GuestRequest& r : m_requests) {
        if (r.id == id) {
            // Kept for the way back after a refusal; empty when the id is not listed, and the
            // change is sent even so.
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
        co_await m_app.api().act(QString::fromLatin1("request_status"), body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        async::spawn(app.refreshCounts(), QString::fromLatin1("counters"));
    if (!self)
        co_return;
    if (!failure) {
        // Only the open tab loses the card: status 4 shows there for 700 ms and then the request
        // goes, while the all tab keeps it with its new status.
        if (m_openTab && (status == 4 || status == 9)) {
            co_await platform::sleepFor(kRemoveMs);
            if (!self)
                co_return;
            m_requests.removeIf([id](const GuestRequest& r) { return r.id == id; });
        }
    } else {
        for (GuestRequest& r : m_requests)
            if (r.id == id && before)
                r = *before;
        emit changed();
        emit failed(failure);
    }
    m_busyIds.remove(id);
    emit changed();
}

QCoro::Task<> RequestsScreenState::highlight(qint64 id)
{
    QPointer<RequestsScreenState> self(this);
    auto listed = [this, id] {
        for (int i = 0; i < m_requests.size(); ++i)
            if (m_requests[i].id == id)
                return i;
        return -1;
    };
    if (listed() < 0) {
        // Both filters are opened, since either may hide the request, and load() is awaited rather
        // than spawned as filter() does, so that the search below sees its answer.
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
    const int index = listed();
    // The mark is set even if the load failed or the request lies beyond the first 40; then there
    // is no card to reveal and nothing is sent.
    if (index < 0)
        co_return;
    emit revealRequested(id, index);
    if (m_requests[index].seen)
        co_return;
    // Opened from a notification: marked seen whatever the lock, the window
    // or the section.
    m_seenPending.insert(id);
    try {
        Json body = Json::object();
        body["id"] = id;
        co_await m_app.api().act(QString::fromLatin1("request_seen"), body);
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
