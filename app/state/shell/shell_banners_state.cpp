/*
 * Decides what the banners show from the user's record, the connection status and the updater, and
 * runs the two actions behind them. The decisions are plain functions of their arguments. Both
 * actions take the same course: a busy flag drops a second call, a guard pointer is tested after
 * the await before members are touched, and busy falls before the result is signalled.
 */
#include "state/shell/shell_banners_state.h"

#include "core/updater.h"
#include "l10n/l10n.h"
#include "state/app_state.h"

#include <algorithm>

namespace shell_banners {

std::optional<Access> access(const std::optional<models::Me>& me, models::Time now)
{
    if (!me)
        return std::nullopt;
    const models::PlanInfo& plan = me->plan;
    const bool renew = me->has(QStringLiteral("plan"));
    // Tested before the days, so an expired plan gets its banner whatever its end date says. Role
    // 1 reads the owner's text, everyone else the staff's.
    if (plan.expired) {
        const bool owner = me->roleId == 1;
        return Access{true, owner ? QStringLiteral("plan_expired_owner") : QStringLiteral("plan_expired_staff"), 0,
                      renew};
    }
    // 3 days left show the banner and 4 do not; an end already past, say -2, is shown as 0.
    const std::optional<qint64> days = plan.daysLeft(now);
    if (!days || *days > 3)
        return std::nullopt;
    return Access{false, plan.trial ? QStringLiteral("trial_ends") : QStringLiteral("plan_ends"),
                  std::clamp<qint64>(*days, 0, 99), renew};
}

bool connectionShown(RtStatus status, bool hasRecord) { return status == RtStatus::connecting && hasRecord; }

UpdateView UpdateView::of(const Updater& updater)
{
    // A snapshot: later changes of the updater do not reach it, so it has to be taken again.
    UpdateView v;
    v.failed = updater.installError().has_value();
    v.installing = updater.installing();
    v.confirming = updater.stage() == QStringLiteral("confirm");
    v.progress = updater.progress();
    v.release = updater.release();
    v.visible = updater.visible();
    return v;
}

QString updateText(const L10n& texts, const UpdateView& view)
{
    if (view.failed)
        return texts.t(QStringLiteral("update_failed"));
    if (view.installing && view.confirming)
        return texts.t(QStringLiteral("update_confirm"));
    // Without a measure and without a release this does not apply, and the text falls through to
    // the download.
    if (view.installing && !view.progress && view.release)
        return texts.t(QStringLiteral("update_installing"));
    if (view.installing)
        return texts.t(QStringLiteral("update_downloading"));
    return view.release ? Updater::availableText(texts, *view.release) : QString();
}

} // namespace shell_banners

// ---------------------------------------------------------------------------

TermsAcceptance::TermsAcceptance(AppState& app, QObject* parent) : QObject(parent), m_app(app) {}

QCoro::Task<> TermsAcceptance::accept()
{
    if (m_busy)
        co_return;
    QPointer<TermsAcceptance> self(this);
    m_busy = true;
    emit changed();
    // Carried out of the handler so that busy falls and changed() goes out before failed().
    std::exception_ptr failure;
    try {
        co_await m_app.acceptTerms();
    } catch (...) {
        failure = std::current_exception();
    }
    // The banner may have gone meanwhile (the record changed, the session
    // ended): then there is nobody left to tell.
    if (!self)
        co_return;
    m_busy = false;
    emit changed();
    if (failure)
        emit failed(failure);
}

// ---------------------------------------------------------------------------

UpdateCheck::UpdateCheck(Updater* updater, QObject* parent) : QObject(parent), m_updater(updater) {}

QCoro::Task<> UpdateCheck::run()
{
    if (m_busy || !m_updater)
        co_return;
    QPointer<UpdateCheck> self(this);
    m_busy = true;
    emit changed();
    // A release the user postponed is offered again.
    m_updater->clearPostponement();
    std::optional<models::Release> found;
    bool failed = false;
    try {
        found = co_await m_updater->check(true);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    m_busy = false;
    emit changed();
    // No release can mean two things. It is the latest version only if the check neither threw nor
    // left an error behind; an updater that vanished during the wait counts as a failure as well.
    if (found)
        emit finished(Outcome::Found);
    else
        emit finished(failed || !m_updater || m_updater->checkError() ? Outcome::Failed : Outcome::Latest);
}
