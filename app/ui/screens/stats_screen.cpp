/*
 * Shows a placeholder for the section and counts loads: one from the constructor, then one for
 * each announcement of "stats" that is not the constructor's own show.
 */
#include "ui/screens/stats_screen.h"

#include "ui/screens/home_shell.h"
#include "ui/screens/section_placeholder.h"

#include <QVBoxLayout>

StatsScreen::StatsScreen(AppState& state, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("statsScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_body = new shell::SectionPlaceholder(state, QStringLiteral("nav_stats"), QStringLiteral("bar_chart"), this);
    col->addWidget(m_body);

    // The shell builds its sections in place, so the scope is there now.
    m_scope = ShellScope::of(this);
    if (m_scope) {
        // If the section is already "stats", no announcement of this show is awaited, so the next
        // one loads.
        m_creationShowPending = m_scope->section() != QLatin1String("stats");
        connect(m_scope, &ShellScope::sectionChanged, this, &StatsScreen::onSection);
    }
    load();
}

void StatsScreen::onSection(const QString& key)
{
    if (key != QLatin1String("stats")) {
        // Leaving ends the wait, so the next return loads.
        m_creationShowPending = false;
        return;
    }
    if (m_creationShowPending) {
        m_creationShowPending = false;
        return;
    }
    load();
}

void StatsScreen::load()
{
    ++m_loads;
    emit loadStarted();
}
