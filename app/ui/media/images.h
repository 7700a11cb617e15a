#pragma once
// The one disk cache through which the screens load the images of the
// service: avatars, photo fields, image attachments, menu pictures. Files
// are kept 30 days before they are fetched again, at most 200 of them; at
// most 10 downloads run at once; an address that failed is not asked again
// for 10 minutes.
//
// Only addresses of the service origin are fetched: the images of the
// platform live there, and an address from a guest or a record that points
// elsewhere is never requested (no tracking pixels, no local files, and the
// session's token never leaves the service).
#include "core/api.h"
#include "ui/widgets/image_source.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace images {

// The answer of one download.
struct Response {
    int status = 0; // 0: no answer (network failure, refusal, timeout)
    QByteArray body;
    QByteArray etag;
    QString error; // why there is no answer
};

// A download refused without a request: "failed recently" (status 404).
class HttpError : public std::runtime_error {
public:
    HttpError(int status, QString message, QString address);
    int status() const { return m_status; }
    const QString& message() const { return m_message; }
    const QString& address() const { return m_address; }

private:
    int m_status;
    QString m_message;
    QString m_address;
};

// The cache's downloads: its own HTTP client, at most `maxConcurrent` at once
// (the rest wait in order), and the memory of failed addresses.
class ImageFileService final : public QObject {
    Q_OBJECT
public:
    ImageFileService(int maxConcurrent, qint64 failureMemoryMs, qint64 maxBytes, QObject* parent = nullptr);

    // One GET. Throws HttpError(404, "failed recently") when the address
    // failed less than the failure memory ago; otherwise always answers.
    QCoro::Task<Response> get(QString address, Api::Headers headers);

    int running() const { return m_running; }
    int waiting() const { return int(m_queue.size()); }
    bool failedRecently(const QString& address) const;
    void forgetFailures() { m_failures.clear(); }

private:
    struct Slot;
    QCoro::Task<Response> fetch(QString address, Api::Headers headers);
    QCoro::Task<void> acquire();
    void release();

    QNetworkAccessManager* m_nam;
    int m_maxConcurrent;
    qint64 m_failureMemoryMs;
    qint64 m_maxBytes;
    int m_running = 0;
    std::deque<std::shared_ptr<Slot>> m_queue;
    QHash<QString, qint64> m_failures; // address -> monotonic ms of the last failure
};

struct CacheConfig {
    QString key = QStringLiteral("tavioImages");
    QString folder; // empty: "tavioImages" in the user's own cache folder
    qint64 stalePeriodMs = 30LL * 24 * 3600 * 1000;
    int maxObjects = 200;
    int maxConcurrent = 10;
    qint64 failureMemoryMs = 10 * 60 * 1000;
    qint64 maxBytes = 32LL * 1024 * 1024; // one image; more is not an image we show
    int memoryImages = 120;               // decoded images kept in memory
};

class ImageCache final : public QObject, public ui::ImageSource {
    Q_OBJECT
public:
    using Config = CacheConfig;

    explicit ImageCache(Config config = {}, QObject* parent = nullptr);
    ~ImageCache() override;

    // The server client whose origin, file addresses and headers (with the
    // session's token) the cache uses; the session sets it when it starts.
    void setApi(Api* api);
    // The origin when no client is set (the build's service origin by default).
    void setOrigin(const QString& origin);
    QString origin() const;

    // The absolute address of a file reference of the service.
    QString fileUrl(const QString& reference) const;
    // Whether the cache would fetch an address: http(s) on the service origin.
    bool isAllowed(const QUrl& address) const;

    // The image decoded to at most decodeWidth pixels wide (0: as it is); a
    // null image when it cannot be had. Never throws.
    QCoro::Task<QImage> load(QString address, int decodeWidth = 0);
    // load() of the reference's absolute address.
    QCoro::Task<QImage> image(QString reference, int decodeWidth) override;
    // The cached file's path (fetched when missing or stale); empty on failure.
    QCoro::Task<QString> file(QString address);

    QString folder() const { return m_folder; }
    QString indexPath() const;
    // Both read the index from disk first when it has not been read yet.
    int entryCount()
    {
        ensureLoaded();
        return int(m_entries.size());
    }
    bool isCached(const QString& address)
    {
        ensureLoaded();
        return m_entries.count(address) > 0;
    }
    // Drops every cached file and the index.
    void clear();
    ImageFileService& fileService() { return *m_service; }
    const Config& config() const { return m_config; }

private:
    struct Entry {
        QString file; // name inside the folder
        qint64 fetchedAt = 0; // wall ms
        qint64 usedAt = 0;    // wall ms
        QByteArray etag;
    };

    void ensureLoaded();
    void saveIndex();
    void prune();
    void removeEntry(const QString& address);
    QCoro::Task<QString> fetchToFile(QString address);
    std::optional<QImage> fromMemory(const QString& key);
    void remember(const QString& key, const QImage& image);

    Config m_config;
    QString m_folder;
    bool m_loaded = false;
    QPointer<Api> m_api;
    QString m_origin;
    std::unique_ptr<ImageFileService> m_service;
    std::map<QString, Entry> m_entries;
    // Downloads in flight, so that two views of one address share one request.
    QHash<QString, std::shared_ptr<struct Pending>> m_pending;
    std::list<std::pair<QString, QImage>> m_memory; // most recent first
};

// The application's cache, created at first use.
ImageCache& appImages();
// The application's cache as the kit's source of pictures.
ui::ImageSource& appImageSource();

} // namespace images
