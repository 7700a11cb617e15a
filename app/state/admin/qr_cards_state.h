#pragma once
// The QR codes of the rooms, without a widget: one room's code as the server
// renders it (RoomQrState), and the printable QR cards (QrCardsState): the
// catalogue of card templates and languages, a preview of each template, and
// the job that has the server draw the cards of every room, follows it and
// fetches the finished archive.
#include "core/api.h"
#include "models/json.h"
#include "models/managed_room.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class AppState;

// One room's QR image ("qr" with "action" = "code").
class RoomQrState final : public QObject {
    Q_OBJECT
public:
    RoomQrState(AppState& app, models::ManagedRoom room, QObject* parent = nullptr);

    const models::ManagedRoom& room() const { return m_room; }
    QString guestLink() const;
    // The PNG once it came; none before and after a failure.
    const std::optional<QByteArray>& png() const { return m_png; }
    std::exception_ptr error() const { return m_error; }

    // Asks for the image once. Never raises.
    QCoro::Task<> load();

signals:
    void changed();

private:
    AppState& m_app;
    models::ManagedRoom m_room;
    std::optional<QByteArray> m_png;
    std::exception_ptr m_error;
};

// The previews of the card templates, kept while the session stays with one
// hotel: opening the page again or going back to a card language shows them
// without a request. A preview can show the hotel's own design, so the key
// names the hotel and the cache empties when the session ends or the hotel
// changes. A preview that failed is not kept; it is asked for again only by
// the next tile that wants it.
class QrPreviewCache final : public QObject {
    Q_OBJECT
public:
    // The cache of a session object, made on first use.
    static QrPreviewCache& of(AppState& app);

    // The hotel's id, the template, the card language and the catalogue's
    // version, joined with "_".
    static QString key(qint64 companyId, const QString& templateId, const QString& lang, const QString& version);

    std::optional<QByteArray> cached(const QString& key);
    // Asks the server for a preview unless one for the key is cached or on
    // its way; arrived() or failedFor() tells the outcome.
    void fetch(const QString& key, const QString& templateId, const QString& lang, const QString& version);
    bool isFetching(const QString& key) const { return m_fetching.contains(key); }
    int size() const { return int(m_images.size()); }

signals:
    void arrived(const QString& key, const QByteArray& image);
    void failedFor(const QString& key);

private:
    explicit QrPreviewCache(AppState& app);
    // Empties itself when the session's generation moved on.
    void follow();
    QCoro::Task<> request(QString key, models::Json query, quint64 generation);

    AppState& m_app;
    quint64 m_generation;
    QHash<QString, QByteArray> m_images;
    QHash<QString, bool> m_fetching;
};

class QrCardsState final : public QObject {
    Q_OBJECT
public:
    static constexpr int kStatusEveryMs = 1500;
    // The job is given up this long after it started, on the monotonic clock.
    static constexpr std::int64_t kJobLimitMs = 20 * 60 * 1000;
    // The archive holds a card of every room and may be far larger than
    // any answer held in memory: it streams to disk. Its head must come
    // within five minutes, each further piece within Api::kDownloadChunkMs
    // of the one before, so that a large archive on a slow line still
    // arrives while a silent server is given up; it may not pass 4 GiB.
    static constexpr int kDownloadHeadMs = 300'000;
    static constexpr qint64 kArchiveMaxBytes = qint64(4) << 30;

    // One template of the catalogue.
    struct Template {
        QString id;       // the text form of "id"; empty when missing
        bool hasId = false;
        bool idIsText = false; // only a text id can be the chosen one
        QString name;
        bool theme = false;
        bool photo = false;
    };
    // The status line under the grid.
    enum class Status { None, Preparing, Progress, Ready, Failed };

    // Offers a finished archive, staged at filePath, for saving under a
    // proposed name, moves it into place when the user chooses one, and
    // returns when the user is done with it; its own failures are its own to
    // report. Whatever is still at filePath afterwards is removed.
    using Saver = std::function<QCoro::Task<>(QString fileName, QString filePath)>;

    explicit QrCardsState(AppState& app, QObject* parent = nullptr);
    // A download still on its way stops.
    ~QrCardsState() override;

    bool hasCatalogue() const { return m_catalogue.has_value(); }
    // Raised by every catalogue that came: what the view built for an older
    // one is built anew.
    int catalogueSerial() const { return m_catalogueSerial; }
    std::exception_ptr error() const { return m_error; }
    const std::vector<Template>& templates() const { return m_templates; }
    // Code to label, in the catalogue's order.
    const std::vector<std::pair<QString, QString>>& languages() const { return m_languages; }
    qint64 rooms() const { return m_rooms; }
    const QString& version() const { return m_version; }
    const QString& chosen() const { return m_chosen; }
    const QString& lang() const { return m_lang; }
    bool isChosen(const Template& t) const { return t.idIsText && t.id == m_chosen; }
    bool busy() const { return m_busy; }
    // The job waits for its next status request (kStatusEveryMs).
    bool waitingForStatus() const { return m_waiting; }
    Status status() const { return m_status; }
    int done() const { return m_done; }
    int total() const { return m_total; }
    // The key of a template's preview in the card language.
    QString previewKey(const Template& t) const;
    // "Tavio-QR-<hotel>-<YYYY-MM-DD>.zip" on the local date.
    QString archiveName() const;

    void setSaver(Saver saver) { m_saver = std::move(saver); }
    void choose(const Template& t);
    void setLang(const QString& code);

    // Loads the catalogue. Never raises: a failure is kept as error(), which
    // stays until an answer replaces it.
    QCoro::Task<> load();
    // The card job for a template id, or "raw" for the bare codes; one at a
    // time. Never raises: a failure shows as the status Failed.
    QCoro::Task<> make(QString mode);

signals:
    void changed();

private:
    AppState& m_app;
    Api& m_api;
    std::optional<models::Json> m_catalogue;
    int m_catalogueSerial = 0;
    std::exception_ptr m_error;
    std::vector<Template> m_templates;
    std::vector<std::pair<QString, QString>> m_languages;
    qint64 m_rooms = 0;
    QString m_version;
    QString m_chosen;
    QString m_lang = QStringLiteral("en");
    bool m_busy = false;
    bool m_waiting = false;
    Status m_status = Status::None;
    int m_done = 0;
    int m_total = 0;
    Saver m_saver;
    CancelToken m_cancel;
};
