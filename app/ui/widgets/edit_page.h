#pragma once
// The editing pages of hotel setup and administration (a button, a service,
// a room) stand in one frame and show a save the same way: the app bar with
// the title and the save button, the thin bar of a save under way, the form
// below (buildEditFrame), and the guard that asks before unsaved edits are
// left. EditPage holds that frame, so that each editor holds only its own
// fields. Its back button shows as on any page under an app bar of its own.
#include "ui/widgets/discard_guard.h"
#include "ui/widgets/navigator.h"

#include <QMargins>
#include <QPointer>

class AppBar;
class FormColumn;
class QProgressBar;
class QPushButton;

// Shows bar's back button only while page sits in a navigator (a page shown
// on its own has nothing to go back to), checked each time the page shows:
// for a page that builds its app bar itself.
void showBackInNavigator(ui::Page* page, AppBar* bar);

class EditPage : public ui::Page {
    Q_OBJECT
public:
    AppBar* appBar() const { return m_appBar; }
    QPushButton* saveButton() const { return m_save; }
    // Runs while a save is under way.
    QProgressBar* progress() const { return m_progress; }
    DiscardGuard* guard() const { return m_guard; }

protected:
    explicit EditPage(QWidget* parent = nullptr);

    // Builds the frame into the page (see buildEditFrame); the page adds its
    // fields to the form returned.
    FormColumn* buildFrame(const QString& title, const QString& saveText, const QString& namePrefix,
                           QMargins margins, int formWidth);
    // The save button is off and the progress runs while saving.
    void showSaving(bool saving);
    // From now on leaving asks first when state's snapshot() reads otherwise
    // than it does now.
    template <typename State>
    void guardEdits(State* state)
    {
        m_guard = new DiscardGuard(this, [state = QPointer<State>(state)] {
            return state ? state->snapshot() : models::Json();
        });
    }

private:
    AppBar* m_appBar = nullptr;
    QPushButton* m_save = nullptr;
    QProgressBar* m_progress = nullptr;
    DiscardGuard* m_guard = nullptr;
};
