#pragma once
// The list a screen pages through: its first page loaded (or reloaded
// quietly after a tick), further pages appended as the view nears the end.
// The requests and orders sections stand on it, and every list screen after
// them should too, so that the parts that are easy to get wrong live once:
// - every load raises a generation; an answer (first page or later) that
//   comes back after a newer load began is dropped, and so is one that comes
//   back after the screen's state is gone;
// - a later page may repeat listed records (rows added between two calls
//   shift the pages): repeats are left out, so every row keeps one key;
// - a page that adds nothing stops paging until the next load, else a view
//   that is not yet filled would ask for the same page for ever;
// - a failed load keeps what is listed and is told (failed) only when the
//   user asked for it while something is listed: an empty list shows the
//   error itself, and a quiet reload fails quietly. A failed later page is
//   silent: the next scroll near the end asks again.
//
// The screen's state owns one, says in a Source which action it pages and
// how, forwards the getters, and hears of changes through the Hooks. The
// list is not a QObject: the owner given to it is what every await checks.
#include "base/async.h"
#include "core/api.h"
#include "models/json.h"
#include "platform/clock.h"
#include "state/app_state.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

// Page: what one answer is read into, with at least `QList<Record> records`
// and `bool more`, plus whatever else the screen takes from a first page.
// Key: what tells two records apart (an id).
template <typename Page, typename Key>
class PagedList {
public:
    using Record = typename decltype(Page::records)::value_type;

    // A quiet reload waits this long after the last call of a burst.
    static constexpr int kQuietMs = 400;

    struct Source {
        // The server action that answers every page ("requests").
        QString action;
        // The first page's query: the filters and "limit".
        std::function<models::Json()> query;
        // Adds to a query what asks for the page after the last listed
        // record ("before_id", "before").
        std::function<void(models::Json& query, const Record& last)> after;
        // Reads one answer; for a large one it runs on a worker thread, so
        // it touches no QObject.
        std::function<Page(const models::Json&)> read;
        // The record's key; none: it can never be a repeat.
        std::function<std::optional<Key>(const Record&)> key;
    };
    struct Hooks {
        // After each whole update.
        std::function<void()> changed;
        // A failure the user must hear of.
        std::function<void(std::exception_ptr)> failed;
        // A first page replaced the list; called before changed, so the
        // screen takes the page's other fields in the same update (its
        // records are in records() by then, no longer in the page).
        std::function<void(const Page& page, int generation)> loaded = [](const Page&, int) {};
        // A later page added records (after changed).
        std::function<void()> appended = [] {};
    };

    PagedList(QObject* owner, AppState& app, Source source, Hooks hooks)
        : m_owner(owner), m_app(app), m_source(std::move(source)), m_hooks(std::move(hooks))
    {
    }

    // The screen's state changes its records in place (statuses, seen marks).
    QList<Record>& records() { return m_records; }
    const QList<Record>& records() const { return m_records; }
    // A load runs while nothing is listed.
    bool loading() const { return m_loading; }
    // The server has more after the last record listed.
    bool more() const { return m_more; }
    bool loadingMore() const { return m_loadingMore; }
    // The failure of the last load, or null.
    std::exception_ptr error() const { return m_error; }
    // Raised by every load; work begun for an older one compares it.
    int generation() const { return m_generation; }

    // Loads the first page in place of what is listed. quiet: a failure is
    // not told (a reload after a tick). Never raises.
    QCoro::Task<> load(bool quiet = false)
    {
        QPointer<QObject> owner(m_owner);
        const int g = ++m_generation;
        m_loading = m_records.isEmpty();
        m_error = nullptr;
        m_hooks.changed();
        Page page;
        try {
            models::Json q = m_source.query();
            page = co_await m_app.api().actRead(m_source.action, m_source.read, std::nullopt, std::move(q));
        } catch (...) {
            if (!owner || m_generation != g)
                co_return;
            m_error = std::current_exception();
            m_loading = false;
            m_hooks.changed();
            if (!quiet && !m_records.isEmpty())
                m_hooks.failed(m_error);
            co_return;
        }
        if (!owner || m_generation != g)
            co_return;
        // The first page only: a user scrolled far down is back at the top.
        m_records = std::move(page.records);
        m_more = page.more;
        m_loading = false;
        m_hooks.loaded(page, g);
        m_hooks.changed();
    }

    // Appends the next page, one at a time. Never raises.
    QCoro::Task<> loadMore()
    {
        if (m_loadingMore || !m_more || m_records.isEmpty())
            co_return;
        QPointer<QObject> owner(m_owner);
        m_loadingMore = true;
        m_hooks.changed();
        const int g = m_generation;
        models::Json q = m_source.query();
        m_source.after(q, m_records.last());
        try {
            Page page = co_await m_app.api().actRead(m_source.action, m_source.read, std::nullopt, std::move(q));
            if (owner && m_generation == g) {
                QSet<Key> listed;
                for (const Record& r : m_records)
                    if (const std::optional<Key> key = m_source.key(r))
                        listed.insert(*key);
                int added = 0;
                for (Record& r : page.records) {
                    const std::optional<Key> key = m_source.key(r);
                    if (key && listed.contains(*key))
                        continue;
                    m_records.push_back(std::move(r));
                    ++added;
                }
                m_more = added > 0 && page.more;
                m_hooks.changed();
                m_hooks.appended();
            }
        } catch (...) {
        }
        if (!owner)
            co_return;
        m_loadingMore = false;
        m_hooks.changed();
    }

    // Empties the list and loads it anew (a filter changed).
    void restart()
    {
        m_records.clear();
        m_more = false;
        m_hooks.changed();
        async::spawn(load(), m_source.action + QStringLiteral(" load"));
    }

    // A quiet load kQuietMs after the last call of a burst.
    void quietReload()
    {
        m_reloadTimer.start(kQuietMs, [this] { async::spawn(load(true), m_source.action + QStringLiteral(" reload")); });
    }

private:
    QObject* m_owner;
    AppState& m_app;
    Source m_source;
    Hooks m_hooks;
    platform::SingleTimer m_reloadTimer;

    QList<Record> m_records;
    bool m_loading = true;
    bool m_more = false;
    bool m_loadingMore = false;
    std::exception_ptr m_error;
    int m_generation = 0;
};
