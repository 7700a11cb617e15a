/*
 * Fetches the plan from the server and shows it as a single card. The first show event and the
 * page's refresh both run load(), which stores the answer in m_details and has render() replace
 * the card.
 */
#include "ui/screens/plan_screen.h"

#include "core/api.h"
#include "base/async.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "l10n/format.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/section_page.h"

#include <QPointer>
#include <QVBoxLayout>

PlanScreen::PlanScreen(AppState& state, QWidget* parent) : ui::Page(parent), m_state(state)
{
    setObjectName(QStringLiteral("planScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_page = new SectionPage(L10nContext(this).t(QStringLiteral("plan_title")), 760, this);
    m_page->setOnRefresh([this] { return load(); });
    col->addWidget(m_page);
}

void PlanScreen::showEvent(QShowEvent* event)
{
    ui::Page::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    m_page->setTitle(L10nContext(this).t(QStringLiteral("plan_title")));
    async::spawn(load(), QStringLiteral("plan load"));
}

QCoro::Task<> PlanScreen::load()
{
    QPointer<PlanScreen> self(this);
    // A refresh can overlap the first load. If load 1 is answered after load 2 began, its gen of 1
    // no longer matches m_loadGen at 2, and it leaves result and loading state to the newer one.
    const quint64 gen = ++m_loadGen;
    m_page->setLoading(true);
    std::exception_ptr failure;
    std::optional<models::PlanDetails> details;
    try {
        details = models::PlanDetails::fromJson(co_await m_state.api().act(QStringLiteral("plan")));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || gen != m_loadGen)
        co_return;
    // After a failed load the earlier details stay, so render() still draws the last known plan.
    if (details)
        m_details = std::move(details);
    m_page->setFailure(failure);
    m_page->setLoading(false);
    render();
}

void PlanScreen::render()
{
    if (!m_details)
        return;
    const format::Context fc = format::contextOf(this);
    const models::PlanInfo& plan = m_details->plan;
    QString state;
    // Expiry wins over any date. A plan neither expired nor dated leaves the text empty, and the
    // card then gets no subtitle.
    if (plan.expired)
        state = fc.t(QStringLiteral("plan_expired_short"));
    else if (plan.until)
        state = fc.t(plan.trial ? QStringLiteral("trial_until") : QStringLiteral("paid_until"),
                     {{QStringLiteral("date"), format::fullDate(fc, plan.until)}});
    auto* card = new TitledCard(fc.t(QStringLiteral("plan_name"), {{QStringLiteral("plan"), plan.title(fc.lang())}}),
                                state.isEmpty() ? std::nullopt : std::optional<QString>(state),
                                QStringLiteral("payments"));
    card->setObjectName(QStringLiteral("planCard"));
    m_page->setChildren({card});
}
