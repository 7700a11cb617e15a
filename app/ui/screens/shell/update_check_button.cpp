/*
 * A button that runs an update check on request and reports how it ended. The click starts the
 * check as a spawned task; its changed signal redraws the button through render, and its finished
 * signal brings a snack for a failure or for being up to date. Any other outcome shows nothing
 * here.
 */
#include "ui/screens/shell/update_check_button.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "state/shell/shell_banners_state.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/spinner.h"

UpdateCheckButton::UpdateCheckButton(Updater* updater, QWidget* parent)
    : ui::BusyButton(16, 2.0, parent), m_check(new UpdateCheck(updater, this))
{
    setObjectName(QStringLiteral("updateCheckButton"));
    theme::setKind(this, "text");
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this,
            [this] { async::spawn(m_check->run(), QStringLiteral("update check on request")); });
    connect(m_check, &UpdateCheck::changed, this, &UpdateCheckButton::render);
    connect(m_check, &UpdateCheck::finished, this, [this](UpdateCheck::Outcome outcome) {
        const L10nContext l(this);
        if (outcome == UpdateCheck::Outcome::Failed)
            common::showSnack(this, l.t(QStringLiteral("update_check_failed")), true);
        else if (outcome == UpdateCheck::Outcome::Latest)
            common::showSnack(this, l.t(QStringLiteral("update_latest")));
    });
    // Runs last because render, which it calls, reads m_check.
    retranslate();
}

void UpdateCheckButton::retranslate()
{
    setLabel(L10nContext(this).t(QStringLiteral("update_check")));
    render();
}

void UpdateCheckButton::render()
{
    spinner()->setColor(ThemeX::cs().primary);
    setBusy(m_check->busy());
    // Availability is applied only when idle; during a check the enabled state is left as setBusy
    // has it.
    if (!m_check->busy())
        setEnabled(m_check->available());
}

void UpdateCheckButton::showEvent(QShowEvent* event)
{
    // Its place decides its language; it may have been moved since.
    retranslate();
    ui::BusyButton::showEvent(event);
}
