#include "state/rooms/reviews_screen_state.h"

#include "core/api.h"
#include "models/coerce.h"
#include "state/app_state.h"

#include <QPointer>
#include <QSet>

using models::Json;
using models::Review;

ReviewsScreenState::ReviewsScreenState(AppState& app, QObject* parent) : QObject(parent), m_app(app) {}

QCoro::Task<> ReviewsScreenState::load()
{
    QPointer<ReviewsScreenState> self(this);
    const int g = ++m_generation;
    try {
        const QString action = QStringLiteral("reviews");
        const Json answer = models::asMap(co_await m_app.api().act(action));
        if (!self || m_generation != g)
            co_return;
        m_reviews = models::recordList<Review>(models::member(answer, "reviews"));
        m_more = models::asBool(models::member(answer, "more"));
        m_error = nullptr;
    } catch (...) {
        if (!self || m_generation != g)
            co_return;
        m_error = std::current_exception();
    }
    emit changed();
}

QCoro::Task<> ReviewsScreenState::loadMore()
{
    if (m_loadingMore || !m_more || !m_reviews || m_reviews->isEmpty())
        co_return;
    QPointer<ReviewsScreenState> self(this);
    const int g = m_generation;
    m_loadingMore = true;
    emit changed();
    Json q = Json::object();
    q["before_id"] = m_reviews->last().id;
    try {
        const QString action = QStringLiteral("reviews");
        const Json answer = models::asMap(co_await m_app.api().act(action, std::nullopt, q));
        if (self && m_generation == g && m_reviews) {
            // Reviews written between two pages shift them, so a page may
            // repeat listed reviews: only new ones are added, and a page
            // with none stops paging (the same page would come again).
            QSet<qint64> listed;
            for (const Review& r : *m_reviews)
                listed.insert(r.id);
            int added = 0;
            for (const Review& r : models::recordList<Review>(models::member(answer, "reviews"))) {
                if (listed.contains(r.id))
                    continue;
                listed.insert(r.id);
                m_reviews->push_back(r);
                ++added;
            }
            m_more = added > 0 && models::asBool(models::member(answer, "more"));
        }
    } catch (...) {
        // Silent: more keeps its value, so the next scroll tries again.
    }
    if (!self)
        co_return;
    m_loadingMore = false;
    emit changed();
}
