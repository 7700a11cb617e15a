/*
 * Keeps the service's pictures on disk and in memory, and downloads those that are absent or out
 * of date. image() turns a reference into an address; load() looks among the decoded pictures,
 * then asks file() for a path, which fetchToFile() supplies through ImageFileService and its
 * limited number of simultaneous requests. m_entries, read from the index on first use, decides
 * what is known and fresh, and a decoded picture counts only while its entry does. Nothing is
 * locked, so calls belong on one thread.
 */
#include "ui/media/images.h"

#include "platform/clock.h"
#include "ui/widgets/completion.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>

#include <QCoroNetworkReply>

#include <nlohmann/json.hpp>

namespace images {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kRequestTimeoutMs = 60'000;

// Wall-clock time, since these stamps are stored in the index and compared in later runs; the
// failure memory lives for one run and uses the monotonic clock.
qint64 wallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(platform::Clock::current().now().time_since_epoch())
        .count();
}

QString defaultFolder()
{
    // The user's own cache folder rather than the shared temporary folder:
    // another account on the machine must neither plant nor read these files.
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tavioImages");
}

bool makeOwnFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

} // namespace

struct Pending {
    ui::Completion<QString> done;
};

struct ImageFileService::Slot {
    ui::Completion<bool> go;
};

HttpError::HttpError(int status, QString message, QString address)
    : std::runtime_error(QStringLiteral("HTTP %1: %2").arg(status).arg(message).toStdString())
    , m_status(status)
    , m_message(std::move(message))
    , m_address(std::move(address))
{
}

// ---------------------------------------------------------------------------
// ImageFileService

ImageFileService::ImageFileService(int maxConcurrent, qint64 failureMemoryMs, qint64 maxBytes, QObject* parent)
    : QObject(parent)
    , m_nam(new QNetworkAccessManager(this))
    , m_maxConcurrent(std::max(1, maxConcurrent))
    , m_failureMemoryMs(failureMemoryMs)
    , m_maxBytes(maxBytes)
{
    // A redirect isn't followed: its 3xx status comes back to get() and counts as a failure, so
    // the request's headers aren't sent on to another address.
    m_nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// With a memory of 30000 ms, a failure at 10000 still blocks at 39999 and no longer at 40000.
bool ImageFileService::failedRecently(const QString& address) const
{
    const auto it = m_failures.constFind(address);
    return it != m_failures.constEnd() && platform::Clock::current().monotonicMs() - *it < m_failureMemoryMs;
}

// m_running never passes m_maxConcurrent. With a limit of 2, a third caller queues; when one ends,
// release() wakes the oldest waiter and the count stays at 2, so a newcomer cannot slip in
// between.
QCoro::Task<void> ImageFileService::acquire()
{
    if (m_running < m_maxConcurrent) {
        ++m_running;
        co_return;
    }
    auto slot = std::make_shared<Slot>();
    m_queue.push_back(slot);
    co_await slot->go; // the slot is handed over by release(), m_running unchanged
}

void ImageFileService::release()
{
    if (!m_queue.empty()) {
        auto slot = m_queue.front();
        m_queue.pop_front();
        slot->go.complete(true);
        return;
    }
    --m_running;
}

// A recent failure throws before a slot is taken, so there is none to give back. If the service is
// gone after a wait, its count went with it and release() is skipped.
QCoro::Task<Response> ImageFileService::get(QString address, Api::Headers headers)
{
    if (failedRecently(address))
        throw HttpError(404, QStringLiteral("failed recently"), address);
    QPointer<ImageFileService> self(this);
    co_await acquire();
    if (!self)
        co_return Response{0, {}, {}, QStringLiteral("cancelled")};
    Response r = co_await fetch(address, headers);
    if (!self)
        co_return r;
    release();
    // 304 means the caller's file is still good, so it clears the failure like a 200. A timeout or
    // an oversized body is remembered as a failure too.
    if (r.status == 200 || r.status == 202 || r.status == 304)
        m_failures.remove(address);
    else
        m_failures.insert(address, platform::Clock::current().monotonicMs());
    co_return r;
}

QCoro::Task<Response> ImageFileService::fetch(QString address, Api::Headers headers)
{
    QNetworkRequest request{QUrl(address)};
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QPointer<QNetworkReply> reply = m_nam->get(request);
    Response r;
    bool tooLarge = false;
    bool timedOut = false;
    const qint64 maxBytes = m_maxBytes;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes, &tooLarge](qint64 received, qint64 total) {
        // total is -1 when the server doesn't tell the length, so the bytes received are checked
        // as well; a declared length over the limit stops the download at the first report.
        if (received > maxBytes || total > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    platform::SingleTimer timeout;
    timeout.start(kRequestTimeoutMs, [reply, &timedOut] {
        timedOut = true;
        if (reply)
            reply->abort();
    });
    co_await reply.data();
    timeout.stop();
    if (!reply) {
        r.error = QStringLiteral("cancelled");
        co_return r;
    }
    // deleteLater() because the coroutine may be running inside one of the reply's own signals.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The flags come first: an aborted reply may already hold status 200 with half a body. An
    // invalid status means no HTTP answer came, as when the connection is refused.
    if (tooLarge || timedOut || !status.isValid()) {
        r.error = tooLarge ? QStringLiteral("too large") : timedOut ? QStringLiteral("timeout") : reply->errorString();
        co_return r;
    }
    r.status = status.toInt();
    // The body is read to its end in every case; a failed one is dropped by the caller.
    r.body = reply->readAll();
    r.etag = reply->rawHeader("ETag");
    co_return r;
}

// ---------------------------------------------------------------------------
// ImageCache

ImageCache::ImageCache(Config config, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_folder(m_config.folder.isEmpty() ? defaultFolder() : m_config.folder)
    , m_origin(Api::serviceOrigin())
    , m_service(std::make_unique<ImageFileService>(m_config.maxConcurrent, m_config.failureMemoryMs,
                                                   m_config.maxBytes))
{
}

ImageCache::~ImageCache() = default;

void ImageCache::setApi(Api* api)
{
    m_api = api;
    if (api)
        m_origin = api->base();
}

void ImageCache::setOrigin(const QString& origin) { m_origin = origin; }

QString ImageCache::origin() const { return m_api ? m_api->base() : m_origin; }

QString ImageCache::fileUrl(const QString& reference) const
{
    if (m_api)
        return m_api->fileUrl(reference);
    // The same rule as the client's for paths: relative to the origin.
    if (reference.startsWith(QLatin1Char('/')))
        return origin() + reference;
    return reference;
}

// Absolute http or https addresses on the service's own origin pass; for others file() gives an
// empty path without a request.
bool ImageCache::isAllowed(const QUrl& address) const
{
    if (!address.isValid() || address.host().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return Api::sameOrigin(address, QUrl(origin()));
}

QString ImageCache::indexPath() const { return m_folder + QLatin1Char('/') + m_config.key + QStringLiteral(".json"); }

void ImageCache::ensureLoaded()
{
    if (m_loaded)
        return;
    // Set before reading, so the index is read once even when it is missing or broken.
    m_loaded = true;
    makeOwnFolder(m_folder);
    QFile f(indexPath());
    if (!f.open(QIODevice::ReadOnly))
        return;
    const Json doc = Json::parse(f.readAll().toStdString(), nullptr, false);
    if (!doc.is_object() || !doc.contains("entries") || !doc["entries"].is_array())
        return; // an unreadable index starts the cache afresh
    for (const Json& e : doc["entries"]) {
        if (!e.is_object() || !e.value("url", Json()).is_string() || !e.value("file", Json()).is_string())
            continue;
        Entry entry;
        entry.file = QString::fromStdString(e["file"].get<std::string>());
        // Only names this cache makes: a tampered index cannot point outside the folder.
        if (entry.file.contains(QLatin1Char('/')) || entry.file.contains(QLatin1Char('\\')) || entry.file.startsWith(QLatin1Char('.')))
            continue;
        entry.fetchedAt = e.value("fetchedAt", Json(0)).is_number_integer() ? e["fetchedAt"].get<qint64>() : 0;
        entry.usedAt = e.value("usedAt", Json(0)).is_number_integer() ? e["usedAt"].get<qint64>() : 0;
        if (e.value("etag", Json()).is_string())
            entry.etag = QByteArray::fromStdString(e["etag"].get<std::string>());
        m_entries[QString::fromStdString(e["url"].get<std::string>())] = entry;
    }
    prune();
}

// QSaveFile replaces the index only on commit, so a failed write leaves the old one. A usedAt
// changed by a cache hit waits for the next save.
void ImageCache::saveIndex()
{
    Json entries = Json::array();
    for (const auto& [url, e] : m_entries) {
        entries.push_back(Json{{"url", url.toStdString()},
                               {"file", e.file.toStdString()},
                               {"fetchedAt", e.fetchedAt},
                               {"usedAt", e.usedAt},
                               {"etag", e.etag.toStdString()}});
    }
    const Json doc{{"version", 1}, {"entries", entries}};
    makeOwnFolder(m_folder);
    QSaveFile out(indexPath());
    const QByteArray bytes = QByteArray::fromStdString(doc.dump());
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        qWarning().noquote() << "image cache index failed:" << out.errorString();
}

// prune() passes the key of the entry itself, so address must not be read after the erase.
void ImageCache::removeEntry(const QString& address)
{
    const auto it = m_entries.find(address);
    if (it == m_entries.end())
        return;
    QFile::remove(m_folder + QLatin1Char('/') + it->second.file);
    m_entries.erase(it);
}

// Entries unused for longer than the stale period go first, then the least recently used until the
// count fits: with maxObjects 200 and 203 left, three more go.
void ImageCache::prune()
{
    const qint64 now = wallMs();
    std::vector<QString> old;
    for (const auto& [url, e] : m_entries)
        if (now - e.usedAt > m_config.stalePeriodMs)
            old.push_back(url);
    for (const QString& url : old)
        removeEntry(url);
    while (int(m_entries.size()) > m_config.maxObjects) {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->second.usedAt < oldest->second.usedAt)
                oldest = it;
        removeEntry(oldest->first);
    }
}

void ImageCache::clear()
{
    // The index is read first, or files from earlier runs would stay behind.
    ensureLoaded();
    std::vector<QString> all;
    for (const auto& [url, e] : m_entries)
        all.push_back(url);
    for (const QString& url : all)
        removeEntry(url);
    m_memory.clear();
    saveIndex();
}

QCoro::Task<QString> ImageCache::file(QString address)
{
    ensureLoaded();
    if (!isAllowed(QUrl(address)))
        co_return QString();
    const qint64 now = wallMs();
    if (auto it = m_entries.find(address); it != m_entries.end()) {
        const QString path = m_folder + QLatin1Char('/') + it->second.file;
        if (!QFile::exists(path)) {
            // Dropping the entry also drops its ETag; otherwise the service could answer 304 for a
            // file that is no longer there.
            m_entries.erase(it);
        } else if (now - it->second.fetchedAt < m_config.stalePeriodMs) {
            it->second.usedAt = now;
            co_return path;
        }
    }
    // A caller who comes during a download joins it and gets the same path, empty if it fails.
    if (auto pending = m_pending.value(address)) {
        const ui::Completion<QString> done = pending->done;
        co_return co_await done;
    }
    auto pending = std::make_shared<Pending>();
    m_pending.insert(address, pending);
    QPointer<ImageCache> self(this);
    const QString path = co_await fetchToFile(address);
    // Taken off the list before completing, so a waiter who asks again starts anew. The completion
    // is made even when the cache is gone, so that waiters go on.
    if (self)
        m_pending.remove(address);
    pending->done.complete(path);
    co_return path;
}

QCoro::Task<QString> ImageCache::fetchToFile(QString address)
{
    QPointer<ImageCache> self(this);
    const QUrl url(address);
    Api::Headers headers = m_api ? m_api->headersFor(url) : Api::Headers{{"Accept", "*/*"}};
    QString stalePath;
    // An expired file is asked for with its ETag, so an unchanged one costs a 304 instead of a new
    // body.
    if (auto it = m_entries.find(address); it != m_entries.end()) {
        stalePath = m_folder + QLatin1Char('/') + it->second.file;
        if (!it->second.etag.isEmpty())
            headers.append({"If-None-Match", it->second.etag});
    }
    Response r;
    try {
        r = co_await m_service->get(address, headers);
    } catch (const HttpError&) {
        // Thrown for an address that failed recently; the caller gets the old file's path, or an
        // empty one without an entry.
        co_return stalePath;
    }
    if (!self)
        co_return QString();
    const qint64 now = wallMs();
    // A 304 has no body, so it helps only while the old file exists; clear() may have removed it
    // during the wait.
    if (r.status == 304 && !stalePath.isEmpty() && QFile::exists(stalePath)) {
        Entry& e = m_entries[address];
        e.fetchedAt = now;
        e.usedAt = now;
        saveIndex();
        co_return stalePath;
    }
    if ((r.status != 200 && r.status != 202) || r.body.isEmpty()) {
        // A file we still have serves until the service answers again.
        co_return QFile::exists(stalePath) ? stalePath : QString();
    }
    // The same address gives the same name, so a new download replaces the old file. 40 hex digits
    // and .img also pass the name check in ensureLoaded().
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha1).toHex())
        + QStringLiteral(".img");
    makeOwnFolder(m_folder);
    QSaveFile out(m_folder + QLatin1Char('/') + name);
    if (!out.open(QIODevice::WriteOnly) || out.write(r.body) != r.body.size() || !out.commit()) {
        qWarning().noquote() << "image cache write failed:" << out.errorString();
        co_return QString();
    }
    Entry e;
    e.file = name;
    e.fetchedAt = now;
    e.usedAt = now;
    e.etag = r.etag;
    m_entries[address] = e;
    // Decoded copies of the old file are out of date.
    m_memory.remove_if([&](const auto& item) { return item.first.startsWith(address + QLatin1Char('|')); });
    prune();
    saveIndex();
    co_return m_folder + QLatin1Char('/') + name;
}

// The list runs from most to least recently used. splice() moves the found node to the front
// without copying the picture.
std::optional<QImage> ImageCache::fromMemory(const QString& key)
{
    for (auto it = m_memory.begin(); it != m_memory.end(); ++it) {
        if (it->first == key) {
            m_memory.splice(m_memory.begin(), m_memory, it);
            return m_memory.front().second;
        }
    }
    return std::nullopt;
}

// The limit counts pictures, not bytes: at 3, a fourth pushes out the one at the back.
void ImageCache::remember(const QString& key, const QImage& image)
{
    m_memory.emplace_front(key, image);
    while (int(m_memory.size()) > m_config.memoryImages)
        m_memory.pop_back();
}

QCoro::Task<QImage> ImageCache::load(QString address, int decodeWidth)
{
    // The width is part of the key: one address at widths 200 and 1024 makes two decoded copies,
    // and both share the prefix that fetchToFile() clears by.
    const QString key = address + QLatin1Char('|') + QString::number(decodeWidth);
    ensureLoaded();
    if (auto it = m_entries.find(address);
        it != m_entries.end() && wallMs() - it->second.fetchedAt < m_config.stalePeriodMs) {
        if (auto img = fromMemory(key)) {
            // Use from memory counts for the file too, or prune() would take a picture shown often
            // for an unused one.
            it->second.usedAt = wallMs();
            co_return *img;
        }
    }
    QPointer<ImageCache> self(this);
    const QString path = co_await file(address);
    if (!self || path.isEmpty())
        co_return QImage();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        co_return QImage();
    const QImage img = ui::decodeImage(f.readAll(), decodeWidth);
    if (!img.isNull())
        remember(key, img);
    co_return img;
}

// Made on the first call and never deleted, so it isn't destroyed while the program exits.
ImageCache& appImages()
{
    static ImageCache* cache = new ImageCache();
    return *cache;
}

QCoro::Task<QImage> ImageCache::image(QString reference, int decodeWidth)
{
    const QString address = fileUrl(reference);
    co_return co_await load(address, decodeWidth);
}

ui::ImageSource& appImageSource()
{
    // The cache itself is made on the first picture asked for, not at start.
    struct Lazy final : ui::ImageSource {
        QCoro::Task<QImage> image(QString reference, int decodeWidth) override
        {
            co_return co_await appImages().image(std::move(reference), decodeWidth);
        }
    };
    static Lazy source;
    return source;
}

} // namespace images
