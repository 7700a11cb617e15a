#pragma once
// The hotel and the preferences behind AppState: switching to another hotel
// of the account, accepting changed terms, the interface language and the
// user's notification switches on the server.
#include <QCoroTask>
#include <QObject>
#include <QString>

class AppState;
class SwitchGate;

class HotelPrefs final : public QObject {
    Q_OBJECT
public:
    explicit HotelPrefs(AppState& app);

    // The preference "language", else the system language resolved to a supported one.
    QString language() const;

    QCoro::Task<> switchObject(qint64 companyId);
    QCoro::Task<> acceptTerms();
    QCoro::Task<> setLanguage(QString code);
    QCoro::Task<> setPushPref(QString key, bool on);
    // Tells the server the language in force, without waiting.
    void sendLanguage();
    // Switches waiting for their turn end.
    void dispose();

private:
    AppState& m_app;
    SwitchGate* m_switchGate;
    bool m_switching = false;
};
