#pragma once
// What the subscription plan page shows and does, without a widget: the
// "plan" answer read afresh on every load, the period to pay, and the
// page's actions (paying through the checkout, renewal, a promo code, a
// change of plan, a request for an individual plan, the grace period).
//
// What needs the user (the checkout page, a confirmation) comes in as a
// function from the view, so the whole sequence of each action lives here.
// Outcomes the user must read come as notice(); failures as failed(), which
// the view shows with common::errorText. Every step after an await checks
// that the state still exists: nothing is applied or told after the page
// closed.
#include "core/cabinet.h"
#include "l10n/l10n.h"
#include "models/account.h"
#include "models/subscription.h"
#include "state/one_shot_load.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class AppState;

class PlanScreenState final : public QObject {
    Q_OBJECT
public:
    // Opens the checkout for a request; true only when paid.
    using Checkout = std::function<QCoro::Task<bool>(models::Json request)>;
    // Asks the user to confirm (title, body); true only for a confirmation.
    using Ask = std::function<QCoro::Task<bool>(QString title, QString body)>;

    // The second reload after a payment, for a service that records it late.
    static constexpr int kLateReloadMs = 5000;

    struct SalesRequest {
        QString hotel;
        QString email;
        QString phone;
        QString rooms;
        QString wishes;
    };

    explicit PlanScreenState(AppState& app, QObject* parent = nullptr);

    const std::optional<models::PlanDetails>& details() const { return m_details; }
    const models::PlanExtras& extras() const { return m_extras; }
    // The last answer as received.
    const models::Json& raw() const { return m_raw; }
    std::exception_ptr error() const { return m_load.error(); }
    bool renewing() const { return m_renewing; }
    bool paying() const { return m_paying; }
    std::optional<qint64> changing() const { return m_changing; }
    // The period to pay, settled to an offered one.
    qint64 months() const { return m_months; }
    // The amount of the chosen period, 0 when none is.
    double payAmount() const;

    // Plan money: the answer's currency.
    QString money(double value) const;
    // The assistant's money: "$" and two decimals, whatever the plan's currency.
    static QString usd(double value);

    void setMonths(qint64 months);

    // Never raise.
    QCoro::Task<> load();
    QCoro::Task<> pay(models::Json request, Checkout checkout);
    // The view confirms a switch-off before calling this.
    QCoro::Task<> renew(bool on);
    QCoro::Task<> applyPromo(QString code);
    QCoro::Task<> changePlan(models::PlanOption option, Ask ask);
    QCoro::Task<> requestExclusive(SalesRequest request);
    // The view confirms before calling this.
    QCoro::Task<> takeGrace();

    static models::Json planRequest(qint64 months);
    static models::Json aiRequest(qint64 amount);
    static models::Json addonRequest(const models::StoragePack& pack);

signals:
    void changed();
    void notice(const QString& text, bool error);
    void failed(std::exception_ptr error);

private:
    Cabinet& cabinet();
    void settleMonths();
    QString t(const QString& key, const L10n::Params& params = {}) const;
    // After a change the server accepted: the plan, then the user's record,
    // which carries the plan's flags. A failure of the record only goes to
    // the log, since the change itself went through. False when the state
    // went meanwhile.
    QCoro::Task<bool> reloadAfterChange();

    AppState& m_app;
    std::optional<Cabinet> m_cabinet;
    std::optional<models::PlanDetails> m_details;
    models::PlanExtras m_extras;
    models::Json m_raw = models::Json::object();
    bool m_renewing = false;
    bool m_paying = false;
    std::optional<qint64> m_changing;
    qint64 m_months = 3;
    // The last answer stays on show on a failure; only a page that never had
    // one shows it.
    OneShotLoad<models::Json> m_load;
};
