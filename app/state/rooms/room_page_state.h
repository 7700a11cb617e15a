#pragma once
// What the room page shows and does, without a widget: one room with its
// guest and the guest's language, the latest conversations, requests,
// orders and reviews of the room (each only when the user may see it), and
// the two switches that set the room occupied or free and block it.
//
// The switches change the room on screen at once and send the change, one
// at a time (both wait while either is on its way); a refusal puts the
// switch back, unless newer data from a reload replaced it meanwhile, and
// comes as failed(). wasChanged() tells the opener whether the server took
// any change. Everything that waits checks, after each await, that the
// state still exists and that no newer load began since.
#include "models/work.h"
#include "state/optimistic_changes.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <optional>

class AppState;

class RoomPageState final : public QObject {
    Q_OBJECT
public:
    // The lists of the page, their action (the same word) and how many rows each shows.
    struct ListSpec {
        const char* name;
        int limit;
    };
    static constexpr ListSpec kLists[] = {{"chats", 5}, {"requests", 20}, {"orders", 10}, {"reviews", 10}};

    RoomPageState(AppState& app, models::Room room, QObject* parent = nullptr);
    ~RoomPageState() override;

    const models::Room& room() const { return m_room; }
    // The guest of the last answer: an object with "name", "since", "until".
    const std::optional<models::Json>& guest() const { return m_guest; }
    const QString& lang() const { return m_lang; }
    // The lists the user may see of this room.
    const QSet<QString>& sections() const { return m_sections; }
    bool granted(const QString& list) const { return m_sections.contains(list); }
    const QList<models::Chat>& chats() const { return m_chats; }
    const QList<models::GuestRequest>& requests() const { return m_requests; }
    const QList<models::OrderSummary>& orders() const { return m_orders; }
    const QList<models::Review>& reviews() const { return m_reviews; }
    const QString& currency() const { return m_currency; }
    // Until the first load ends; never again.
    bool loading() const { return m_loading; }
    // The failure of the last load, or null.
    std::exception_ptr error() const { return m_error; }
    // The server took a change of occupancy or of the block.
    bool wasChanged() const { return m_changed; }
    // A switch change is on its way: both switches wait.
    bool busy() const { return m_switches.anyBusy(); }
    // The user may block rooms: anyone but a housemaid (role 5); without a
    // loaded record the switch is offered.
    bool mayBlock() const;

    // The room, then the granted lists at once; one failing list fails the
    // load, and every list keeps what it showed. Never raises.
    QCoro::Task<> load();
    // Nothing happens while busy. Never raise; a refusal comes as failed().
    QCoro::Task<> setOccupied(bool occupied);
    // The caller has asked the user before blocking.
    QCoro::Task<> setBlocked(bool blocked);

signals:
    void changed();
    // A failure to tell the user about (a refused switch).
    void failed(std::exception_ptr error);

private:
    enum Switch { occupancy, block };
    QCoro::Task<> change(Switch which, bool value);
    QCoro::Task<models::Json> fetchList(ListSpec list, QSet<QString> granted, qint64 monitor);

    AppState& m_app;
    const qint64 m_id; // the room the page was opened with
    models::Room m_room;
    std::optional<models::Json> m_guest;
    QString m_lang;
    QSet<QString> m_sections;
    QList<models::Chat> m_chats;
    QList<models::GuestRequest> m_requests;
    QList<models::OrderSummary> m_orders;
    QList<models::Review> m_reviews;
    QString m_currency;
    bool m_loading = true;
    std::exception_ptr m_error;
    bool m_changed = false;
    int m_generation = 0;
    // Successful loads so far, and the room of the last one.
    int m_loaded = 0;
    models::Room m_loadedRoom;
    OptimisticChanges<int, bool> m_switches;
};
