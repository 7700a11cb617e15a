#pragma once
// The home shell's "settings" section, present for every signed-in user and
// last in the navigation. This version holds what the shell cannot do
// without: who is signed in, to which hotel, and signing out. The app's
// preferences, the devices, the hotel switch and the pages of the account
// join it with their own features.
#include <QCoroTask>
#include <QWidget>

class AppState;
class QLabel;
class QPushButton;
class Avatar;
class ScreenHeader;

class SettingsScreen final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(AppState& state, QWidget* parent = nullptr);

    QPushButton* logoutButton() const { return m_logout; }
    // Asks, then signs out; nothing happens when the user cancels.
    QCoro::Task<> logout();

private:
    void retranslate();
    void refresh();

    AppState& m_state;
    ScreenHeader* m_header;
    Avatar* m_avatar;
    QLabel* m_name;
    QLabel* m_detail;
    QLabel* m_accountTitle;
    QPushButton* m_logout;
};
