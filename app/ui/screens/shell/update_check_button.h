#pragma once
// The "check for updates" button of the settings: it asks the service for a
// new release at once and offers a release the user postponed again. While
// it asks, a spinner stands in for its label and it cannot be pressed; then,
// while it is still there, a snack bar says that the program is up to date
// or that the check failed. A release that came back shows in the update
// banner instead.
#include "core/updater.h"
#include "ui/widgets/busy_button.h"

class UpdateCheck;

class UpdateCheckButton final : public ui::BusyButton {
    Q_OBJECT
public:
    // Without an updater (none started) the button cannot be pressed.
    explicit UpdateCheckButton(Updater* updater = Updater::I, QWidget* parent = nullptr);

    UpdateCheck* state() const { return m_check; }
    // Rewrites the label in the language of its place.
    void retranslate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();

    UpdateCheck* m_check;
};
