#pragma once
// What the room editor edits and saves, without a widget: in add mode a
// list of room numbers and ranges ("101-105, 110") that the server expands,
// in edit mode one room; in both the type, building, check-in and check-out
// times, the meal times and the Wi-Fi networks.
//
// The view pushes every edit in through the setters and reads the rest back
// after changed(); a save ends in saved() (the numbers the server skipped),
// refused() (a check of the form failed: a text key and the item it names)
// or failed().
#include "models/managed_room.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class AppState;

class RoomEditState final : public QObject {
    Q_OBJECT
public:
    // A range spans at most this many numbers after its first.
    static constexpr qint64 kMaxRangeSpan = 500;

    struct WifiRow {
        int key = 0; // stays with the row while rows come and go
        QString name;
        QString pass;
    };

    // No room: add mode.
    RoomEditState(AppState& app, std::optional<models::ManagedRoom> room, QObject* parent = nullptr);

    bool addMode() const { return !m_room; }
    const std::optional<models::ManagedRoom>& room() const { return m_room; }

    const QString& number() const { return m_number; }
    const QString& label() const { return m_label; }
    const QString& building() const { return m_building; }
    const QString& checkin() const { return m_checkin; }
    const QString& checkout() const { return m_checkout; }
    const std::array<models::ManagedRoom::MealTimes, 3>& meals() const { return m_meals; }
    const QList<WifiRow>& wifi() const { return m_wifi; }
    bool saving() const { return m_saving; }
    // How many rooms the number text names.
    int count() const { return count(m_number); }

    // Texts as typed: changed() follows only where the page shows something
    // that depends on them (the number's count).
    void setNumber(const QString& text);
    void setLabel(const QString& text) { m_label = text; }
    void setBuilding(const QString& text) { m_building = text; }
    void setCheckin(const QString& time);
    void setCheckout(const QString& time);
    // meal: 0 breakfast, 1 lunch, 2 dinner; end: the end time, else the start.
    void setMeal(int meal, bool end, const QString& time);
    void setWifiName(int key, const QString& text);
    void setWifiPass(int key, const QString& text);
    // Appends an empty row; returns its key.
    int addWifi();
    void removeWifi(int key);

    // The edits as JSON, for the discard guard: the texts, the times, the
    // meals and each Wi-Fi row's name and password.
    models::Json snapshot() const;

    // A check before saving that failed: the text key to show, and the item
    // of the number text it is about (for "room_range_refused").
    struct Refusal {
        QString key;
        QString item;
    };
    std::optional<Refusal> check() const;
    // What a save sends after "op", in this order.
    models::Json params() const;
    // Checks and saves; one at a time. Never raises.
    QCoro::Task<> save();

    // The number of distinct room numbers a text names: items split at ",",
    // trimmed, blanks dropped; "a-b" (digits around a hyphen, blanks allowed
    // around it) names a..b written without leading zeros when b >= a and b
    // - a <= 500, and nothing otherwise (bounds beyond 64 bits included);
    // any other item names itself ("007", "A1").
    static int count(const QString& text);
    // The items that look like ranges but name nothing (reversed, too long,
    // too large), in the text's order.
    static QStringList refusedRanges(const QString& text);

signals:
    void changed();
    void saved(const QStringList& skipped);
    // A check before saving failed (see Refusal).
    void refused(const QString& key, const QString& item);
    void failed(std::exception_ptr error);

private:
    WifiRow* wifiRow(int key);

    AppState& m_app;
    std::optional<models::ManagedRoom> m_room;
    QString m_number;
    QString m_label;
    QString m_building;
    QString m_checkin;
    QString m_checkout;
    std::array<models::ManagedRoom::MealTimes, 3> m_meals;
    QList<WifiRow> m_wifi;
    int m_nextWifiKey = 1;
    bool m_saving = false;
};
