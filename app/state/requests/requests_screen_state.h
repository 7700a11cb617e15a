#pragma once
// What the requests section shows and does, without a widget: the hotel's
// guest requests in two tabs (unfinished and all), filtered by type, paged
// by scrolling, reloaded quietly after the live data's requests tick, marked
// seen while the user looks at them, moved through their statuses, and one
// request highlighted when a notification is opened.
//
// The view reads it and redraws on changed(), which comes after each whole
// update; failures the user must hear of come as failed(), and the view
// turns them into snack bars. Everything that waits checks, after each
// await, that the state still exists and that no newer load began since.
// Loading and paging are the shared PagedList's (state/paged_list.h).
#include "models/work.h"
#include "platform/clock.h"
#include "state/paged_list.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>

#include <exception>
#include <functional>
#include <optional>

class AppState;

class RequestsScreenState final : public QObject {
    Q_OBJECT
public:
    explicit RequestsScreenState(AppState& app, QObject* parent = nullptr);

    const QList<models::GuestRequest>& requests() const { return m_list.records(); }
    // A load runs while nothing is listed.
    bool loading() const { return m_list.loading(); }
    // The server has more requests after the last one listed.
    bool more() const { return m_list.more(); }
    bool loadingMore() const { return m_list.loadingMore(); }
    // The hotel's plan hides the guests' own words.
    bool locked() const { return m_locked; }
    // The failure of the last load, or null.
    std::exception_ptr error() const { return m_list.error(); }
    // The unfinished requests (true) or all of them.
    bool openTab() const { return m_openTab; }
    // The type shown, 0 for every type.
    qint64 typeFilter() const { return m_typeFilter; }
    std::optional<qint64> highlightedId() const { return m_highlightedId; }
    // Requests whose status change is on its way.
    const QSet<qint64>& busyIds() const { return m_busyIds; }
    // Requests whose seen mark is on its way.
    const QSet<qint64>& seenPending() const { return m_seenPending; }
    // A load found texts still being translated and one re-poll is due.
    bool repollPending() const { return m_repollPending; }

    // Loads the first page; quiet: a failure while requests are listed is
    // not told (a reload after a tick). Never raises.
    QCoro::Task<> load(bool quiet = false) { return m_list.load(quiet); }
    // Appends the next page, once at a time. Never raises.
    QCoro::Task<> loadMore() { return m_list.loadMore(); }
    // A quiet load 400 ms after the last call of a burst.
    void quiet() { m_list.quietReload(); }
    QCoro::Task<> seenAll();
    void setTab(bool open);
    void setTypeFilter(qint64 type);
    // Shows the change at once; a refused one goes back and is told.
    QCoro::Task<> setStatus(qint64 id, qint64 status);
    // Marks a request for 3 seconds, loading the all tab first when it is
    // not listed, has the view bring it into sight and marks it seen.
    QCoro::Task<> highlight(qint64 id);

    // Whether the section is the one on show (the view follows the shell);
    // requests are marked seen only while it is.
    void setSectionCurrent(bool current);
    bool sectionCurrent() const { return m_sectionCurrent; }

signals:
    void changed();
    // A failure to tell the user about.
    void failed(std::exception_ptr error);
    // Asks the view to bring the card of a request into sight.
    void revealRequested(qint64 id, int index);

private:
    // One answer of "requests", read where the client reads it (a large one
    // on a worker thread): only these records come back to the window.
    struct Page {
        QList<models::GuestRequest> records;
        bool more = false;
        bool locked = false;
        bool translating = false;
    };
    static Page readPage(const models::Json& answer);

    models::Json query() const;
    void loaded(const Page& page, int generation);
    void filter(std::function<void()> change);
    void seenOnScreen();
    void replaceSeen(const QSet<qint64>& ids);
    QCoro::Task<> sendSeen(QList<qint64> ids);
    QCoro::Task<> repollLater(int generation);

    AppState& m_app;
    platform::SingleTimer m_highlightTimer;

    PagedList<Page, qint64> m_list;
    bool m_locked = false;
    bool m_openTab = true;
    qint64 m_typeFilter = 0;
    std::optional<qint64> m_highlightedId;
    QSet<qint64> m_busyIds;
    QSet<qint64> m_seenPending;
    bool m_repollPending = false;
    bool m_sectionCurrent = true;
};
