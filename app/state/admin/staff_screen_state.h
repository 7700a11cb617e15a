#pragma once
// What the owner's staff page shows and does, without a widget: the hotel's
// staff accounts as "staff" lists them, the address of the hotel's own
// account, the messenger bot that staff link, and two hotel settings that
// belong to the staff (a copy of requests for the reception, the daily
// report). Writes go through configuration operations.
//
// Passwords and linking keys come back from the operations that make or
// show them and go straight to the caller: nothing here keeps or logs
// them. Those operations hand their answer back even when this state went
// away meanwhile (the owner left the page): the server has already changed
// the password, so the caller must still show it.
#include "core/cabinet.h"
#include "models/staff_member.h"
#include "state/optimistic_changes.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <optional>

class AppState;

class StaffScreenState final : public QObject {
    Q_OBJECT
public:
    // The service's bot, named when the server names none it may use.
    static constexpr const char* kDefaultBot = "tavio_bot";
    // The hotel settings of the page.
    static constexpr const char* kDailyReport = "daily_report";
    static constexpr const char* kReceptionCopy = "reception_copy";

    // What adding a member gives back, once.
    struct NewMember {
        QString password;
        QString linkingKey;
    };

    explicit StaffScreenState(AppState& app, QObject* parent = nullptr);

    const QList<models::StaffMember>& staff() const { return m_staff; }
    // The e-mail address of the hotel's own account (the owner's sign-in).
    const QString& email() const { return m_email; }
    // The bot's user name: always one that isBotName() accepts.
    const QString& bot() const { return m_bot; }
    bool dailyReport() const { return m_dailyReport; }
    bool receptionCopy() const { return m_receptionCopy; }
    // A change of the setting is on its way.
    bool switchBusy(const QString& name) const { return m_switches.busy(name); }
    // Until the first answer or failure.
    bool loading() const { return m_loading; }
    // The failure of the last load, or null; a later success clears it.
    std::exception_ptr error() const { return m_error; }
    // The language of the hotel in the user's record; "en" without one.
    QString hotelLanguage() const;

    // Replaces what is shown with the server's. Never raises: a failure is
    // kept as error().
    QCoro::Task<> load();

    // The operations below tell a refusal or failure through failed() while
    // this state lives, and never raise. Those that change the list reload
    // it after a success.
    QCoro::Task<std::optional<NewMember>> add(QString name, qint64 role, QString lang);
    QCoro::Task<bool> update(qint64 id, QString name, QString lang);
    // Switches a member off when it is on, and on when it is off.
    QCoro::Task<bool> toggle(models::StaffMember member);
    QCoro::Task<bool> remove(qint64 id);
    // A new password for a member, or for the hotel's own account (no id).
    QCoro::Task<std::optional<QString>> newPassword(std::optional<qint64> id);
    // The linking key of a member, or of the owner (no id).
    QCoro::Task<std::optional<QString>> linkingKey(std::optional<qint64> id);
    // Shows the setting (kDailyReport or kReceptionCopy) at once and saves
    // it; a refusal puts it back. A second flip while one is on its way
    // waits for it, and only the newest position is sent.
    QCoro::Task<> setSwitch(QString name, bool on);

    // The "status" that switches a member: 2 switches an enabled member
    // off, 1 a disabled one on.
    static qint64 toggleStatus(const models::StaffMember& member) { return member.on ? 2 : 1; }
    // A user name the messenger can have: letters, digits and "_", 5 to 32 long.
    static bool isBotName(const QString& name);
    // The start of the messenger's public links.
    static QString messengerBase();
    // The bot's public link (a name isBotName refuses gives the default bot's).
    static QString botLink(const QString& bot);
    // The link that opens the bot with a member's linking key, the key
    // percent-encoded so that it stays one value of the query.
    static QString deepLink(const QString& bot, const QString& key);

signals:
    void changed();
    void failed(std::exception_ptr error);

private:
    Cabinet& cabinet();
    // One operation; the answer, or none after telling the failure.
    QCoro::Task<std::optional<models::Json>> run(QString op, models::Json params = models::Json::object());
    // run(), then a reload after a success.
    QCoro::Task<bool> runAndReload(QString op, models::Json params);

    AppState& m_app;
    std::optional<Cabinet> m_cabinet;
    QList<models::StaffMember> m_staff;
    QString m_email;
    QString m_bot = QString::fromLatin1(kDefaultBot);
    bool m_dailyReport = true;
    bool m_receptionCopy = true;
    bool m_loading = true;
    std::exception_ptr m_error;
    // Raised by every load: an answer to an older one is dropped.
    int m_generation = 0;
    OptimisticChanges<QString, bool> m_switches;
};
