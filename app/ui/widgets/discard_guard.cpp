/*
 * Compares the page's edits as JSON text with the text kept from the start or the last rebase. The
 * leave guard must answer at once, so for changed edits it says no and starts the question; the
 * page is finished later, when the answer comes. Without a snapshot function the page counts as
 * unchanged.
 */
#include "ui/widgets/discard_guard.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "ui/widgets/common.h"
#include "ui/widgets/navigator.h"

DiscardGuard::DiscardGuard(ui::Page* page, Snapshot snapshot)
    : QObject(page), m_page(page), m_snapshot(std::move(snapshot))
{
    m_initial = m_snapshot ? models::dumpJson(m_snapshot()) : std::string();
    page->setLeaveGuard([this] { return allowLeave(); });
}

bool DiscardGuard::isClean() const { return !m_snapshot || models::dumpJson(m_snapshot()) == m_initial; }

void DiscardGuard::rebase() { m_initial = m_snapshot ? models::dumpJson(m_snapshot()) : std::string(); }

bool DiscardGuard::allowLeave()
{
    if (isClean())
        return true;
    // A second try to leave while the question is open is refused without opening another.
    if (m_asking || !m_page)
        return false;
    m_asking = true;
    QPointer<DiscardGuard> self(this);
    QPointer<ui::Page> page = m_page;
    const L10n texts = L10n::of(page);
    // The coroutine gets all it needs as parameters, which live in its frame; captures would die
    // with the lambda while it waits. Page and guard may go meanwhile, hence the guarded pointers.
    auto ask = [](QPointer<DiscardGuard> self, QPointer<ui::Page> page, QString label, QString title) -> QCoro::Task<> {
        const std::optional<QString> noBody;
        const bool discard = co_await common::confirm(page, label, title, noBody, true);
        if (self)
            self->m_asking = false;
        if (discard && page)
            page->finish(); // no result: nothing was saved
    };
    async::spawn(ask(self, page, texts.t(QStringLiteral("discard_changes")), texts.t(QStringLiteral("discard_changes_q"))),
                 QStringLiteral("discard question"));
    return false;
}
