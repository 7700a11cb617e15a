#pragma once
// The account's hotels ("objects") and the group payment of several of them,
// without widgets. ObjectsScreenState loads the list and switches or adds a
// hotel; GroupPayState holds what a group payment pays for.
#include "l10n/l10n.h"
#include "models/subscription.h"
#include "state/one_shot_load.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

class AppState;

class ObjectsScreenState final : public QObject {
    Q_OBJECT
public:
    struct NewHotel {
        QString name;
        QString email;
        QString password;
        bool inherit = true;
    };

    explicit ObjectsScreenState(AppState& app, QObject* parent = nullptr);

    const models::HotelObjects& data() const { return m_data; }
    const QList<models::HotelObject>& objects() const { return m_data.objects; }
    // Until the first answer or failure.
    bool loading() const { return m_load.loading(); }
    std::exception_ptr error() const { return m_load.error(); }

    int expiredCount() const;
    // The hotels' rooms and requests, summed without overflow: a total
    // stops at the end of the 64-bit range.
    qint64 roomsTotal() const;
    qint64 requestsTotal() const;
    double monthlyTotal() const;
    // The group payment is offered: several hotels, or one with a price.
    bool groupPayOffered() const;
    // Why no hotel can be added now; empty when there is no known reason.
    static QString gateText(const L10n& texts, const QString& gate, qint64 max);
    // The hotel's plan as its card names it.
    static QString planName(const L10n& texts, const models::HotelObject& object);

    // Never raise; failures come as failed().
    QCoro::Task<> load();
    QCoro::Task<> switchTo(qint64 id);
    QCoro::Task<> add(NewHotel hotel);

signals:
    void changed();
    void notice(const QString& text, bool error);
    void failed(std::exception_ptr error);

private:
    AppState& m_app;
    models::HotelObjects m_data;
    OneShotLoad<models::HotelObjects> m_load;
};

// What a group payment pays: the hotels chosen, in the order they were
// chosen (those with a price first, in list order; later ticks at the end),
// and the period.
class GroupPayState final : public QObject {
    Q_OBJECT
public:
    using Checkout = std::function<QCoro::Task<bool>(models::Json request)>;

    GroupPayState(QList<models::HotelObject> objects, QList<models::PayPeriod> periods, QString currency,
                  QObject* parent = nullptr);

    const QList<models::HotelObject>& objects() const { return m_objects; }
    // The given periods, or the four built-in ones when none were given.
    const QList<models::PayPeriod>& periods() const { return m_periods; }
    const QString& currency() const { return m_currency; }
    const QList<qint64>& selected() const { return m_sel; }
    qint64 period() const { return m_period; }
    bool busy() const { return m_busy; }
    bool payable() const { return !m_busy && !m_sel.isEmpty(); }
    static bool tickable(const models::HotelObject& object) { return object.monthly > 0; }

    // The price of m months for the chosen hotels, and without the discount.
    double sum(qint64 months) const;
    double full(qint64 months) const;
    QString money(double value) const;

    void setTicked(qint64 id, bool ticked);
    void setPeriod(qint64 months);

    // Pays through checkout; true when paid (the page then closes).
    QCoro::Task<bool> pay(Checkout checkout);

signals:
    void changed();
    void notice(const QString& text, bool error);

private:
    QList<models::HotelObject> m_objects;
    QList<models::PayPeriod> m_periods;
    QString m_currency;
    QList<qint64> m_sel;
    qint64 m_period = 3;
    bool m_busy = false;
};
