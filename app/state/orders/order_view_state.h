#pragma once
// One room-service order as its page shows it, without a widget: the order
// loaded at once and again at every orders tick, each line's status and the
// whole order's changed on the spot and rolled back when the server refuses.
//
// Line changes and changes of the whole order exclude each other: no line
// changes while the whole order does, and the whole order does not change
// while a line does; several lines may change at once, each line one change
// at a time (a choice made meanwhile is dropped).
//
// The view redraws on changed(); failed() carries a refused change to tell
// the user about; closeRequested() comes when the server took "ready".
#include "models/work.h"
#include "state/optimistic_changes.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <optional>

class AppState;

class OrderViewState final : public QObject {
    Q_OBJECT
public:
    OrderViewState(AppState& app, QString orderId, QObject* parent = nullptr);

    const QString& orderId() const { return m_orderId; }
    // None until the first answer.
    const std::optional<models::OrderDetail>& order() const { return m_order; }
    // The failure of the last load, cleared by the next answer.
    std::exception_ptr error() const { return m_error; }
    // A change of the whole order is on its way.
    bool busy() const { return m_whole.anyBusy(); }
    // The lines whose status change is on its way.
    QSet<qint64> pendingLines() const { return m_lines.busyKeys(); }
    // A change of the whole order may start now.
    bool canChangeAll() const { return m_order && !busy() && pendingLines().isEmpty(); }

    // Loads the order. An answer older than one already shown is dropped;
    // a failure shows only while no order is loaded. Never raises.
    QCoro::Task<> load();
    // Moves one line to a status; nothing when the order changes as a whole,
    // the line has a change on its way or already has the status. Never raises.
    QCoro::Task<> setLine(qint64 lineId, qint64 status);
    // Moves every line that is neither refunded nor cancelled to a status
    // (2 accept, 4 ready, 9 cancel); nothing unless canChangeAll(). Never raises.
    QCoro::Task<> setAll(qint64 status);

signals:
    void changed();
    void failed(std::exception_ptr error);
    // The server took "ready": the view closes.
    void closeRequested();

private:
    using Statuses = QMap<qint64, qint64>; // line id -> status

    std::optional<qint64> lineStatus(qint64 lineId) const;
    void showLineStatus(qint64 lineId, qint64 status);
    std::optional<Statuses> statuses() const;
    void showStatuses(const Statuses& statuses);
    // Tells a refusal, and redraws: the change's busy mark is gone.
    void report(const changes::Result& result);

    AppState& m_app;
    QString m_orderId;
    std::optional<models::OrderDetail> m_order;
    std::exception_ptr m_error;
    // Loads overlap (every tick starts one at once): each carries a number,
    // and an answer is shown only when no later load's answer was.
    quint64 m_loadsStarted = 0;
    quint64 m_loadShown = 0;
    OptimisticChanges<qint64, qint64> m_lines;
    OptimisticChanges<QString, Statuses> m_whole;
};
