#pragma once
// What the paid services page shows and does, without a widget: the hotel's
// services as "services" lists them, with the rooms and the currency the
// editor needs, each service's on/off switch and its deletion.
//
// A switch shows the new position at once and sends it; one change per
// service is on its way at a time (a tap meanwhile is ignored), and a
// refusal puts back the position from before, not the opposite of the one
// asked for, so that two refused taps never leave it inverted. A load's
// answer is applied only when no newer load began since. The view redraws
// on changed(); failures the user must hear of come as failed().
#include "core/cabinet.h"
#include "models/hotel_service.h"
#include "state/one_shot_load.h"
#include "state/optimistic_changes.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class AppState;

class ServicesScreenState final : public QObject {
    Q_OBJECT
public:
    explicit ServicesScreenState(AppState& app, QObject* parent = nullptr);

    // In the order of the answer.
    const QList<models::HotelService>& services() const { return m_services; }
    // Every room of the hotel, as the answer names them.
    const QStringList& rooms() const { return m_rooms; }
    const QString& currency() const { return m_currency; }
    // Until the first answer or failure; never again.
    bool loading() const { return m_load.loading(); }
    // The failure of the last load, or null; a later success clears it.
    std::exception_ptr error() const { return m_load.error(); }
    // The service's switch has a change on its way.
    bool switching(qint64 id) const { return m_switches.busy(id); }
    // The service of an id in the list, nullptr for none.
    const models::HotelService* service(qint64 id) const;

    // Replaces the list with the server's. Never raises: a failure is kept
    // as error().
    QCoro::Task<> load();
    // Switches a service on or off ("updateService"). Never raises; a
    // refusal comes as failed().
    QCoro::Task<> toggle(qint64 id, bool on);
    // Deletes a service ("delService"), then loads the list again. A refusal
    // comes as failed() and reloads nothing. Never raises.
    QCoro::Task<> remove(qint64 id);

signals:
    void changed();
    void failed(std::exception_ptr error);

private:
    models::HotelService* find(qint64 id);

    AppState& m_app;
    QList<models::HotelService> m_services;
    QStringList m_rooms;
    QString m_currency;
    OneShotLoad<models::Json> m_load;
    OptimisticChanges<qint64, bool> m_switches;
};
