#pragma once
// The owner's staff accounts: the view of StaffScreenState (app/state). A
// card of the members (a sheet of actions for each), a card for the
// hotel's own account (a new password, the owner's linking key), and a card
// that explains linking the messenger bot with two switches of hotel
// settings; members are added from the floating button.
//
// Passwords and linking keys are shown once, in a dialog over the window,
// as soon as the server gives them: also when the owner left the page
// meanwhile, since the server has already changed the password.
#include "models/staff_member.h"
#include "ui/widgets/navigator.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <exception>
#include <optional>

class AppState;
class L10n;
class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SectionPage;
class StaffScreenState;
class TextView;
namespace ui {
class ModalFrame;
class Switch;
} // namespace ui

class StaffScreen final : public ui::Page {
    Q_OBJECT
public:
    explicit StaffScreen(AppState& app, QWidget* parent = nullptr);

    StaffScreenState* state() const { return m_state; }
    SectionPage* page() const { return m_page; }
    // The rows of the member card, in the list's order.
    QList<QAbstractButton*> memberRows() const;
    QAbstractButton* ownerPasswordRow() const { return m_ownerPassword; }
    QAbstractButton* ownerKeyRow() const { return m_ownerKey; }
    QPushButton* botButton() const { return m_botButton; }
    ui::Switch* receptionCopySwitch() const { return m_copySwitch; }
    ui::Switch* dailyReportSwitch() const { return m_dailySwitch; }

    // One line of the one-time dialog: what it is, and the value.
    struct SecretRow {
        QString label;
        QString value;
        bool operator==(const SecretRow&) const = default;
    };
    // What the add and edit dialog gives back.
    struct Edited {
        QString name; // trimmed, never empty
        qint64 role = 2;
        QString lang;
        bool operator==(const Edited&) const = default;
    };

    // A member's sheet of actions and what is chosen in it.
    QCoro::Task<> actions(qint64 memberId);
    // The add dialog, then the new member's password and key.
    QCoro::Task<> add();
    QCoro::Task<> ownerPassword();
    QCoro::Task<> ownerKey();
    QCoro::Task<> openBot();

    // The add (add) or edit dialog over context's window; none when
    // cancelled. The language starts at lang when it is a supported one,
    // else at "en"; the role is asked only when adding.
    static QCoro::Task<std::optional<Edited>> editDialog(QWidget* context, QString lang, bool add = true,
                                                         QString name = {}, qint64 role = 2);
    // The one-time dialog over context's window; its rows are shown in a
    // monospace face, selectable, each with a button that copies it as a
    // secret. Nothing of it is kept once it closes.
    static ui::ModalFrame* showSecret(QWidget* context, const QString& title, const QList<SecretRow>& rows);
    // The rows of a linking key: the key, and the link that opens the bot
    // with it (not for an empty key).
    static QList<SecretRow> tgRows(const L10n& texts, const QString& bot, const QString& key);
    // The text of a role; one outside the known roles reads as the reception.
    static QString roleText(const L10n& texts, qint64 role);
    // The native name of a supported language, else the code as it stands.
    static QString languageText(const QString& code);
    // The language the edit dialog starts at for a member's code.
    static QString dialogLanguage(const QString& code);

private:
    void buildUi();
    void wire();
    void redraw();
    void redrawMembers();
    // Where a secret asked for now is shown once the server gives it: the
    // window the page is on, for the session and hotel of now.
    struct SecretTarget {
        QPointer<QWidget> window;
        QPointer<AppState> app;
        quint64 generation = 0;
    };
    SecretTarget secretTarget();
    // Opens the one-time dialog on the target's window, unless the session
    // ended or the hotel changed meanwhile.
    static void showOnWindow(const SecretTarget& target, const QString& title, const QList<SecretRow>& rows);

    AppState& m_app;
    StaffScreenState* m_state;
    SectionPage* m_page = nullptr;
    QWidget* m_members = nullptr;
    QVBoxLayout* m_memberRows = nullptr;
    QLabel* m_loginHint = nullptr;
    QAbstractButton* m_ownerPassword = nullptr;
    QAbstractButton* m_ownerKey = nullptr;
    QList<TextView*> m_steps;
    QPushButton* m_botButton = nullptr;
    ui::Switch* m_copySwitch = nullptr;
    ui::Switch* m_dailySwitch = nullptr;
    QList<models::StaffMember> m_shownStaff;
    bool m_membersBuilt = false;
    std::exception_ptr m_shownError;
};
