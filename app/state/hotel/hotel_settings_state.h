#pragma once
// What the owner's hotel settings page shows and does, without a widget:
// the answer of "settings_get" and the settings' values as texts, each
// setting saved on its own through "updateSettings", the guest languages,
// image uploads, clearing the stored files, the password and the web
// sessions.
//
// Every setting saves through one OptimisticChanges lane: the new value
// shows at once, one save per setting is on its way and the ones asked for
// meanwhile go after it in turn. Every save goes to the server, even of the
// value shown (what the page holds may not be what the server holds, as the
// variables after a theme was applied), and tells "saved" when taken. A
// refusal brings the value from before back only while the setting still
// shows the refused value. A save's own outcome is reported even when the
// page went away meanwhile (the text fields' save on leaving relies on it);
// nothing else happens after the page is gone.
#include "base/upload_file.h"
#include "models/json.h"
#include "state/one_shot_load.h"
#include "state/optimistic_changes.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class AppState;

class HotelSettingsState final : public QObject {
    Q_OBJECT
public:
    using Json = models::Json;

    explicit HotelSettingsState(AppState& app, QObject* parent = nullptr);
    ~HotelSettingsState() override;

    // The last answer of "settings_get" (an empty object until one came).
    const Json& data() const { return m_data; }
    const QHash<QString, QString>& values() const { return m_values; }
    bool loading() const { return m_load.loading(); }
    std::exception_ptr error() const { return m_load.error(); }
    bool uploading() const { return m_uploading; }
    AppState& app() const { return m_app; }

    // The setting's text, empty when it has none.
    QString v(const QString& name) const { return m_values.value(name); }
    // The setting as an integer: intOf(v(name), def).
    int iv(const QString& name, int def = 0) const { return intOf(v(name), def); }
    // A text as an integer; failing that, as a real number truncated toward
    // zero; failing that, def. A number beyond an int stops at its end.
    static int intOf(const QString& text, int def = 0);

    // Replaces the answer and the values with the server's. Never raises: a
    // failure is kept as error(), the data held so far stays.
    QCoro::Task<> load();
    // Saves one setting ("updateSettings" {name, value}); true when the
    // server took it. The "saved" notice unless quiet. Never raises.
    QCoro::Task<bool> set(QString name, QString value, bool quiet = false);
    // Sends one image for a setting ("company_img", "background_img") and
    // loads the page again. Never raises.
    QCoro::Task<> upload(QString name, UploadFile file);
    // Deletes the hotel's stored files ("clearCompanyStorage") and loads the
    // page again. The view has asked twice. Never raises.
    QCoro::Task<> clearStorage();
    // Changes the user's password; the view checked the input
    // (passwordProblem). Never raises.
    QCoro::Task<> changePassword(QString current, QString fresh);
    // Ends the account's sessions on the web. Never raises.
    QCoro::Task<> endWebSessions();

    // --- Guest languages ----------------------------------------------------
    QString hotelLang() const;
    // "guest_langs" of the answer, as texts.
    QStringList guestLangs() const;
    int guestLangsMax() const;
    // The chip of a language can be tapped: selected, or room for one more.
    bool langTappable(const QString& code) const;
    // The list after a tap: every one of the 36 codes (in their order) that
    // is selected afterwards; codes that are not among them drop out.
    static QStringList langsAfterTap(const QStringList& selection, const QString& tapped);
    // Shows the list after the tap at once and saves it; a refusal brings
    // back the list from before the tap while the card still shows this
    // tap's list. Never raises.
    QCoro::Task<> tapGuestLang(QString code);

    // --- Pure rules of the page ----------------------------------------------
    // The answer's status counts as success: "ok" or the server's Russian
    // success text, exactly.
    static bool statusAccepted(const Json& answer);
    // The chat history options ("0.08" ... "168") and the one a stored text shows.
    static const QStringList& ttlOptions();
    static QString ttlKey(const QString& stored);
    // The hotel language the choice shows: the stored text cut at its first
    // "-" or "_" when that is one of the 36 codes, "en" for an empty text,
    // else none (the choice shows empty).
    static std::optional<QString> langKey(const QString& stored);
    // The first rule a password change breaks, as a text key; none when it
    // may be sent.
    static std::optional<QString> passwordProblem(const QString& current, const QString& fresh,
                                                  const QString& repeat);

    struct Storage {
        enum class Level { Success, Warning, Danger };
        double usedMb = 0;
        qint64 maxMb = 0;
        bool unlimited = false;
        double fill = 0;
        Level level = Level::Success;
    };
    static Storage storageOf(const Json& data);

signals:
    void changed();
    // A failure the user must hear of (the error snack).
    void failed(std::exception_ptr error);
    // A success to tell (a snack): a text key, and n for its "{n}" (or -1).
    void notice(const QString& key, int n = -1);

private:
    using Value = std::optional<QString>;

    AppState& m_app;
    Json m_data = Json::object();
    QHash<QString, QString> m_values;
    OneShotLoad<Json> m_load;
    bool m_uploading = false;
    // Last: gone before the values it reads and writes.
    OptimisticChanges<QString, Value> m_changes;
};
