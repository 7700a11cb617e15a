#pragma once
// The home shell's "stats" section: built the first time the section is
// shown and kept while hidden. It loads on creation and again each time the
// shell shows the section anew (it follows ShellScope::section; without a
// shell around it, it loads on creation only). This version shows the
// section's frame; the figures, the period picker and the tips panel fill it
// when they land, through load().
#include <QPointer>
#include <QWidget>

class AppState;
class ShellScope;

namespace shell {
class SectionPlaceholder;
}

class StatsScreen final : public QWidget {
    Q_OBJECT
public:
    explicit StatsScreen(AppState& state, QWidget* parent = nullptr);

    // How many loads have started.
    int loadCount() const { return m_loads; }

signals:
    // A load starts (on creation and on every re-show of the section).
    void loadStarted();

private:
    // Where the statistics and tips are fetched; the section's figures
    // arrive with their own feature.
    void load();
    void onSection(const QString& key);

    shell::SectionPlaceholder* m_body;
    QPointer<ShellScope> m_scope;
    int m_loads = 0;
    // The shell announces the section one frame after building this screen;
    // that first announcement is the creation's own show, already loaded.
    bool m_creationShowPending = false;
};
