#pragma once
// What the rooms administration shows and does, without a widget: the
// hotel's rooms as "rooms_manage" lists them, narrowed by a search and
// grouped by building, and the deletion of a room.
//
// Every successful load raises the session's rooms tick, so that the front
// desk's overview of the rooms follows; a load's answer is applied only when
// no newer load began since (a pull to refresh can overtake a reload after a
// delete). The view redraws on changed(); failures the user must hear of
// come as failed().
#include "models/managed_room.h"
#include "state/one_shot_load.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <optional>
#include <utility>

class AppState;

class RoomsManageState final : public QObject {
    Q_OBJECT
public:
    // The rooms of one building that the search lets through, as indexes
    // into rooms(), in the answer's order.
    struct Group {
        QString building;
        QList<int> rooms;

        bool operator==(const Group&) const = default;
    };

    explicit RoomsManageState(AppState& app, QObject* parent = nullptr);

    const QList<models::ManagedRoom>& rooms() const { return m_rooms; }
    // The server lets this user delete rooms (demo rooms never).
    bool canDelete() const { return m_canDelete; }
    bool mayDelete(const models::ManagedRoom& room) const { return m_canDelete && !room.demo; }
    // Until the first answer or failure.
    bool loading() const { return m_load.loading(); }
    // The failure of the last load, or null; a later success clears it.
    std::exception_ptr error() const { return m_load.error(); }
    // Trimmed and in lower case.
    const QString& search() const { return m_search; }
    const QList<Group>& groups() const { return m_groups; }
    // How many rooms the search lets through.
    int shownCount() const { return m_shown; }
    // The room's guest page on the service origin.
    QString guestLink(const models::ManagedRoom& room) const;

    void setSearch(const QString& text);

    // Replaces the list with the server's. Never raises: a failure is kept
    // as error().
    QCoro::Task<> load();
    // Deletes a room ("delMonitoring") and loads the list again. A refusal is
    // told through failed() and reloads nothing. Never raises.
    QCoro::Task<> remove(qint64 id);

    // Whether a room passes a search text (trimmed, lower case): its title or
    // its number contains it.
    static bool matches(const models::ManagedRoom& room, const QString& search);
    // The rooms that pass, grouped by their building text as it stands (no
    // trimming, case counts), groups in the order of their first room.
    static QList<Group> groupRooms(const QList<models::ManagedRoom>& rooms, const QString& search);

signals:
    void changed();
    void failed(std::exception_ptr error);

private:
    void regroup();

    AppState& m_app;
    QList<models::ManagedRoom> m_rooms;
    bool m_canDelete = false;
    QString m_search;
    QList<Group> m_groups;
    int m_shown = 0;
    OneShotLoad<std::pair<QList<models::ManagedRoom>, bool>> m_load;
};
