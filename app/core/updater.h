#pragma once
// Keeps the program up to date. It asks the server (or, for a store
// installation, the store through the program) whether a newer build exists,
// announces a new build once, offers it until the user installs or postpones
// it, and installs it: through the store, or by downloading the release
// archive, checking its publisher's signature, unpacking it and handing the
// replacement of the files to a script that runs once the program has quit.
//
// The archive is fetched over https only, into a private folder of this
// user, and nothing of it is unpacked or run before its Ed25519 signature
// has been checked against the publisher's key that the build carries: a
// signature over the archive's digest and the build number on offer.
#include "core/api.h"
#include "core/installation.h"
#include "core/update_script.h"
#include "models/account.h"
#include "platform/clock.h"
#include "platform/process_runner.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <optional>
#include <string>

class AppSettings;
class L10n;

// A failed check or installation.
class UpdateFailure : public std::exception {
public:
    enum class Kind {
        Check,        // the release could not be asked for
        Download,     // "download <status>", "download incomplete: ...", time-outs, the network
        Verification, // the archive is not the publisher's
        FileSystem,   // the work folder, the unpacked files, "update_copy_failed"
        Process,      // a tool that failed ("tar") or could not be started
        Store,        // the store's answer or the channel to it
    };
    UpdateFailure(Kind kind, QString message);

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    // "<kind>: <message>".
    QString toString() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    Kind m_kind;
    QString m_message;
    std::string m_what;
};

// A failure reported by the store; its text form is "StoreUpdateException: <error>".
class StoreUpdateException : public std::exception {
public:
    explicit StoreUpdateException(QString error);
    const QString& error() const { return m_error; }
    QString toString() const { return QStringLiteral("StoreUpdateException: ") + m_error; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_error;
    std::string m_what;
};

// The store's methods of the pop-ups channel, as the program answers them:
// "storeCheck" with {"count", "version", "error"}, "storeInstall" with
// {"state", "error"}, and the progress of an installation. The pop-ups
// channel client provides it; a failure of the channel is an exception.
class StoreChannel {
public:
    virtual ~StoreChannel() = default;
    virtual QCoro::Task<QVariantMap> storeCheck() = 0;
    virtual QCoro::Task<QVariantMap> storeInstall() = 0;
    // nullptr stops the reports.
    virtual void setOnStoreProgress(std::function<void(double)> callback) = 0;
};

class Updater final : public QObject {
    Q_OBJECT
public:
    // The updater of the running application (set by the start-up).
    static Updater* I;

    static constexpr qint64 kCurrentBuild = 25;
    static constexpr qint64 kFirstNewerBuild = 26;
    static constexpr std::int64_t kCheckEveryMs = 1200'000;
    static constexpr std::int64_t kDownloadHeadMs = 30'000;
    static constexpr std::int64_t kDownloadChunkMs = 120'000;
    // The release feed is asked for the builds of this platform name.
    static constexpr const char* kReleasePlatform = "windows";

    struct Config {
        Installation installation;
        // The private folder of this user the archive goes to ("tavio-update").
        QString workFolder = defaultWorkFolder();
        // The publisher's Ed25519 public key (32 bytes); empty: no archive is accepted.
        QByteArray publicKey = buildPublicKey();
        platform::ProcessRunner* processes = nullptr;
        // The pop-ups channel's store methods (DesktopPopups); only a store
        // installation uses them.
        StoreChannel* store = nullptr;
        // The orderly quit (DesktopShell::quit), once the script is started.
        std::function<void()> quit;
        // The desktop notifications' information pop-up (LocalNotifier::showInfo).
        std::function<void(QString text)> showInfo;
        QString tar = update_script::Tools::systemTool("tar");
        QString shell = QStringLiteral("/bin/sh");
        update_script::Tools tools = update_script::Tools::system();
        // Plain http to this computer's own address: only for a test server,
        // which has no certificate. Everything else must be https.
        bool allowLoopbackHttp = false;

        // "<cache>/tavio-update" of this user.
        static QString defaultWorkFolder();
        // The build's setting, empty when the build names no key.
        static QByteArray buildPublicKey();
    };

    // What the updater uses of the session: its settings (the builds announced
    // and postponed), the language announcements are written in, and the
    // server client that asks for "release" and fetches the archive.
    struct Session {
        AppSettings& settings;
        Api& api;
        std::function<QString()> language;
    };

    Updater(Session session, Config config, QObject* parent = nullptr);
    ~Updater() override;

    // Once at start-up: a check, the marker of a failed copy, the periodic
    // check every 20 minutes (each rate-limited by due()).
    void start();
    // Asks for the newest release unless one was asked for too recently.
    QCoro::Task<std::optional<models::Release>> check(bool force = false);
    // The program came back to the foreground: a check, if due.
    void resumed();
    // Installs the release on offer (the banner's "update now").
    QCoro::Task<> install();
    // Postpones the release on offer for 24 hours or until a newer build.
    void later();
    // Offers a postponed release again (the user asked for updates).
    void clearPostponement();

    // Whether the banner shows the release on offer.
    bool visible() const;

    static bool offered(qint64 build, platform::Micros now, std::optional<platform::Micros> skippedAt,
                        qint64 skippedBuild);
    static bool due(std::optional<platform::Micros> lastSuccess, platform::Micros now,
                    std::optional<platform::Micros> lastAttempt);
    static QString availableText(const L10n& texts, const models::Release& release);
    // The launcher entry, once per start (skipped for a store installation).
    static void ensureStartMenuShortcut(platform::StartupEntries& entries, const Installation& installation);
    // The folder the update's files are taken from: the single folder of an
    // archive whose files lie in one top folder, else the unpack folder.
    static QString sourceFolder(const QString& unpacked);

    const std::optional<models::Release>& release() const { return m_release; }
    const std::optional<UpdateFailure>& checkError() const { return m_checkError; }
    std::optional<double> progress() const { return m_progress; }
    bool installing() const { return m_installing; }
    const std::optional<UpdateFailure>& installError() const { return m_installError; }
    const std::optional<QString>& stage() const { return m_stage; }
    std::optional<platform::Micros> lastAttempt() const { return m_lastAttempt; }
    std::optional<platform::Micros> lastSuccess() const { return m_lastSuccess; }
    const Config& config() const { return m_config; }

signals:
    void changed();

private:
    QCoro::Task<> checkQuietly();
    QCoro::Task<std::optional<models::Release>> storeRelease();
    QCoro::Task<> installArchive();
    QCoro::Task<> installStore();
    QCoro::Task<> download(QUrl url, QString file);
    void announce(const models::Release& release);
    void copyFailedBefore();
    void scheduleNextCheck();
    void onDownloadProgress(qint64 received, qint64 total);
    QString prepareWorkFolder();
    QUrl archiveAddress(const QString& url) const;

    Session m_session;
    Config m_config;
    CancelToken m_cancel;
    platform::Clock& m_clock;
    platform::SingleTimer m_timer;
    bool m_started = false;

    std::optional<models::Release> m_release;
    QByteArray m_signature; // of the release on offer
    std::optional<UpdateFailure> m_checkError;
    std::optional<double> m_progress;
    bool m_installing = false;
    std::optional<UpdateFailure> m_installError;
    std::optional<QString> m_stage;
    std::optional<platform::Micros> m_lastAttempt;
    std::optional<platform::Micros> m_lastSuccess;
};
