#pragma once
// The home shell's "menu" section: built the first time the section is
// shown, kept (hidden) while another section is shown, needing nothing from
// the shell. This version shows the section's frame only; the live menu
// (its own load of "menu", switching dishes on and off, the bar's start on
// the drinks list) fills it when it lands.
#include <QWidget>

class AppState;

namespace shell {
class SectionPlaceholder;
}

class MenuScreen final : public QWidget {
    Q_OBJECT
public:
    explicit MenuScreen(AppState& state, QWidget* parent = nullptr);

    shell::SectionPlaceholder* placeholder() const { return m_body; }

private:
    shell::SectionPlaceholder* m_body;
};
