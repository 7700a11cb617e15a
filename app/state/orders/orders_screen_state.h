#pragma once
// What the orders section shows and does, without a widget: the hotel's
// room-service orders in two tabs (open and all), paged by the time of the
// last one listed, reloaded quietly after the live data's orders tick and
// after an order page closes, and marked seen on the server ("seen_all" for
// orders) once per set of new orders the user looks at.
//
// The view reads it and redraws on changed(), which comes after each whole
// update; failures the user must hear of come as failed(). Everything that
// waits checks, after each await, that the state still exists and that no
// newer load began since. Loading and paging are the shared PagedList's
// (state/paged_list.h).
#include "models/work.h"
#include "platform/clock.h"
#include "state/paged_list.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <optional>

class AppState;

class OrdersScreenState final : public QObject {
    Q_OBJECT
public:
    static constexpr int kPage = 30;

    explicit OrdersScreenState(AppState& app, QObject* parent = nullptr);

    // In the order of the server's answers, further pages behind.
    const QList<models::OrderSummary>& orders() const { return m_list.records(); }
    // The hotel's currency as the first page named it ("" when it did not).
    const QString& currency() const { return m_currency; }
    // A load runs while nothing is listed.
    bool loading() const { return m_list.loading(); }
    // Further orders can be paged in.
    bool more() const { return m_list.more(); }
    bool loadingMore() const { return m_list.loadingMore(); }
    // The failure of the last load, or null.
    std::exception_ptr error() const { return m_list.error(); }
    // The open orders (true) or all of them.
    bool openTab() const { return m_openTab; }
    // The new orders last marked seen, their ids joined by ",".
    const QString& lastSeenKey() const { return m_lastSeenKey; }

    // Loads the first page; quiet: a failure while orders are listed is not
    // told (a reload after a tick or an order page). Never raises.
    QCoro::Task<> load(bool quiet = false) { return m_list.load(quiet); }
    // Appends the next page, once at a time. Never raises.
    QCoro::Task<> loadMore() { return m_list.loadMore(); }
    // A quiet load 400 ms after the last call of a burst.
    void quiet() { m_list.quietReload(); }
    void setTab(bool open);

    // Whether the section is the one on show (the view follows the shell);
    // orders are marked seen only while it is.
    void setSectionCurrent(bool current);
    bool sectionCurrent() const { return m_sectionCurrent; }

    // The "before" of the page after an order: its time in UTC to the
    // millisecond, the microseconds only when there are any; none without a
    // time (the first page is asked for again, and its repeats skipped).
    static std::optional<QString> pageBefore(const models::OrderSummary& last);

signals:
    void changed();
    // A failure to tell the user about.
    void failed(std::exception_ptr error);

private:
    // One answer of "orders" (a large one read on a worker thread).
    struct Page {
        QList<models::OrderSummary> records;
        bool more = false;
        QString currency;
    };
    static Page readPage(const models::Json& answer);

    models::Json query() const;
    void seenOnScreen();
    QCoro::Task<> sendSeen();

    AppState& m_app;
    PagedList<Page, QString> m_list;
    QString m_currency;
    bool m_openTab = true;
    bool m_sectionCurrent = true;
    QString m_lastSeenKey;
};
