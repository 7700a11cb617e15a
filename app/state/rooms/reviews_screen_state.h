#pragma once
// What the reviews page shows and does, without a widget: the guests'
// reviews of the hotel in the server's order, paged by the id of the last
// one listed, one page request at a time.
//
// The view reads it and redraws on changed(). A failure of the first load
// is shown in place of the list; later failures are not (the list stays),
// and failures of further pages are silent. Everything that waits checks,
// after each await, that the state still exists and that no newer load
// began since.
#include "models/work.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <exception>
#include <optional>

class AppState;

class ReviewsScreenState final : public QObject {
    Q_OBJECT
public:
    explicit ReviewsScreenState(AppState& app, QObject* parent = nullptr);

    // None until the first successful load.
    const std::optional<QList<models::Review>>& reviews() const { return m_reviews; }
    // The failure of the last full load, or null.
    std::exception_ptr error() const { return m_error; }
    bool more() const { return m_more; }
    bool loadingMore() const { return m_loadingMore; }

    // The first page again. Never raises.
    QCoro::Task<> load();
    // The page after the last review listed, once at a time, while the
    // server has more. Never raises.
    QCoro::Task<> loadMore();

signals:
    void changed();

private:
    AppState& m_app;
    std::optional<QList<models::Review>> m_reviews;
    std::exception_ptr m_error;
    bool m_more = false;
    bool m_loadingMore = false;
    int m_generation = 0;
};
