#pragma once
// The home shell's "settings" section, present for every signed-in user
// (also while the record is fetched) and last in the navigation: the
// account card with the hotel switch, the plan and the reviews; the pages
// of hotel setup and administration the role opens; the app's own
// preferences; the user's notification switches; the account's signed-in
// devices (owner); the update check; signing out.
//
// Every row is built once and shown, hidden and set from the session and
// the preferences whenever either changes (SettingsScreenState::viewFor
// says which), so an open language list or a focused switch survives a
// change elsewhere. Only the device rows are made anew, with the list.
#include "state/admin/settings_screen_state.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class AppState;
class AutostartControl;
class Avatar;
class QAbstractButton;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ScreenHeader;
class SectionTitle;
class TextView;
class UpdateCheckButton;

namespace ui {
class Page;
class Switch;
}

class SettingsScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 680;
    // The fixed title of the about card.
    static QString aboutTitle();
    // The keys of the administration links, in the order of their card; each
    // one's subtitle is "<key>_lead".
    static QStringList linkKeys();

    SettingsScreen(AppState& state, AutostartControl* autostart, QWidget* parent = nullptr);
    // With the desktop of the running program (AutostartControl::I).
    explicit SettingsScreen(AppState& state, QWidget* parent = nullptr);

    SettingsScreenState* state() const { return m_screenState; }

    // Pushes the page of an administration link, "plan" or "reviews" on
    // the navigator around the screen.
    void openPage(const QString& key);

    // What the tests look at.
    QPushButton* switchButton() const { return m_switchButton; }
    QAbstractButton* linkRow(const QString& key) const { return m_links.value(key); }
    // The administration links on show, in order.
    QStringList shownLinks() const;
    ui::Switch* switchFor(const QString& key) const { return m_switches.value(key); }
    bool rowShown(const QString& key) const;
    QComboBox* languageBox() const { return m_language; }
    QList<QAbstractButton*> themeSegments() const { return m_themeSegments; }
    QWidget* devicesCard() const { return m_devicesCard; }
    // One per device on show, in order; the end button (nullptr for the
    // current device) of each.
    QList<QWidget*> deviceRows() const { return m_deviceRows; }
    QAbstractButton* endButton(int row) const;
    QString autostartSubtitle() const;
    QPushButton* logoutButton() const { return m_logout; }
    UpdateCheckButton* updateButton() const { return m_update; }

    // Asks, then signs out; nothing happens when the user cancels.
    QCoro::Task<> logout();
    // Asks, then ends the device's session.
    QCoro::Task<> endDevice(models::AppDevice device);

private:
    struct SwitchRow {
        QWidget* row;
        ui::Switch* control;
        TextView* title;
        TextView* subtitle;
    };

    void buildUi();
    void buildAccount(QVBoxLayout* column);
    void buildAdmin(QVBoxLayout* column);
    void buildApp(QVBoxLayout* column);
    void buildPush(QVBoxLayout* column);
    void buildDevices(QVBoxLayout* column);
    void buildAbout(QVBoxLayout* column);
    SwitchRow addSwitch(QVBoxLayout* card, const QString& key, std::function<void(bool)> onToggle);
    void wire();
    void retranslate();
    void redraw();
    void redrawDevices();
    void setLanguage(const QString& code);

    void openStaffPage();
    void openServicesPage();
    void push(ui::Page* page);

    AppState& m_state;
    SettingsScreenState* m_screenState;

    ScreenHeader* m_header = nullptr;
    // Account card.
    Avatar* m_avatar = nullptr;
    TextView* m_name = nullptr;
    TextView* m_role = nullptr;
    QPushButton* m_switchButton = nullptr;
    QWidget* m_planDivider = nullptr;
    QAbstractButton* m_planRow = nullptr;
    QAbstractButton* m_reviewsRow = nullptr;
    // Administration.
    SectionTitle* m_adminTitle = nullptr;
    QWidget* m_adminCard = nullptr;
    QHash<QString, QAbstractButton*> m_links;
    QStringList m_linkOrder;
    // App settings.
    SectionTitle* m_appTitle = nullptr;
    QLabel* m_languageLabel = nullptr;
    QComboBox* m_language = nullptr;
    QLabel* m_themeLabel = nullptr;
    QList<QAbstractButton*> m_themeSegments;
    QHash<QString, ui::Switch*> m_switches;
    QHash<QString, SwitchRow> m_switchRows;
    // Notifications.
    SectionTitle* m_pushTitle = nullptr;
    QWidget* m_pushCard = nullptr;
    QWidget* m_pushDivider = nullptr;
    // Devices.
    SectionTitle* m_devicesTitle = nullptr;
    QWidget* m_devicesCard = nullptr;
    QVBoxLayout* m_devicesColumn = nullptr;
    QWidget* m_devicesSpinner = nullptr;
    QList<QWidget*> m_deviceRows;
    QList<QAbstractButton*> m_endButtons;
    int m_drawnDevices = -1; // the list's version on show
    // About.
    SectionTitle* m_aboutTitle = nullptr;
    TextView* m_aboutHint = nullptr;
    UpdateCheckButton* m_update = nullptr;
    QPushButton* m_logout = nullptr;
};
