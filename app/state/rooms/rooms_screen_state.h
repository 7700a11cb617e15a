#pragma once
// What the rooms overview shows and does, without a widget: every room of
// the hotel with its occupancy, block, do-not-disturb time and open
// requests, narrowed by a search and one of four filters, grouped by
// building; reloaded quietly 600 ms after the last rooms tick of a burst.
//
// The view reads it and redraws on changed(). Loads after the first are
// quiet: a failure while rooms are listed keeps the grid and tells nothing.
// Everything that waits checks, after each await, that the state still
// exists and that no newer load began since.
#include "models/work.h"
#include "state/one_shot_load.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <exception>
#include <vector>

class AppState;

class RoomsScreenState final : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietMs = 600;

    enum class Filter { all, occupied, free, requests };
    static constexpr std::array<Filter, 4> kFilters = {Filter::all, Filter::occupied, Filter::free, Filter::requests};

    // The rooms of one building, in list order; building "" is the main one.
    struct Group {
        QString building;
        QList<models::Room> rooms;
    };

    explicit RoomsScreenState(AppState& app, QObject* parent = nullptr);

    // In the server's order.
    const QList<models::Room>& rooms() const { return m_rooms; }
    // Until the first answer or failure; never again.
    bool loading() const { return m_load.loading(); }
    // The failure of the last load, or null.
    std::exception_ptr error() const { return m_load.error(); }
    Filter filter() const { return m_filter; }
    // Trimmed and lower-cased.
    const QString& query() const { return m_query; }

    // The rooms that pass the search and the filter, and their groups.
    QList<models::Room> visible() const { return visibleRooms(m_rooms, m_query, m_filter); }
    std::vector<Group> groups() const { return groupRooms(visible()); }
    // A tab's count over all rooms, the search left aside.
    int count(Filter filter) const { return tabCount(m_rooms, filter); }

    // Loads the rooms. Never raises.
    QCoro::Task<> load();
    // A load 600 ms after the last call of a burst.
    void quiet();
    void setQuery(const QString& text);
    void setFilter(Filter filter);

    // The text key of a tab.
    static QString tabKey(Filter filter);
    // query: trimmed and lower-cased. The number is matched without regard to
    // case too, so that "a1" finds room A1.
    static bool matches(const models::Room& room, const QString& query);
    static bool passes(const models::Room& room, Filter filter);
    static QList<models::Room> visibleRooms(const QList<models::Room>& rooms, const QString& query, Filter filter);
    // Demo rooms count only among the rooms with requests.
    static int tabCount(const QList<models::Room>& rooms, Filter filter);
    // By building, in the order each first occurs.
    static std::vector<Group> groupRooms(const QList<models::Room>& rooms);
    // Whether groups carry captions: more than one, or a named building.
    static bool captioned(const std::vector<Group>& groups);

signals:
    void changed();

private:
    AppState& m_app;
    QList<models::Room> m_rooms;
    OneShotLoad<QList<models::Room>> m_load;
    Filter m_filter = Filter::all;
    QString m_query;
};
