/*
 * Fetches QR images for rooms and templates and has the server build an archive of cards.
 * RoomQrState loads one image; QrPreviewCache is shared through the app and keeps previews until
 * the app's generation changes; QrCardsState reads the catalogue and runs the archive job. The
 * catalogue's version and the chosen language go into the preview keys, so a change of either
 * leads to new images. The job goes from prepare through repeated status requests to a download
 * into a staged file, which a saver then takes over.
 */
#include "state/admin/qr_cards_state.h"

#include "base/api_exception.h"
#include "base/async.h"
#include "base/files.h"
#include "core/staged_file.h"
#include "models/coerce.h"
#include "platform/clock.h"
#include "state/app_state.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <climits>
#include <memory>

using models::Json;

namespace {

// The values are copied into the object, so the result no longer depends on the list or its
// strings and can be moved into a request.
Json query(std::initializer_list<std::pair<const char*, QString>> entries)
{
    Json q = Json::object();
    for (const auto& [key, value] : entries)
        q[key] = value.toStdString();
    return q;
}

} // namespace

// --- one room's code ---------------------------------------------------------

RoomQrState::RoomQrState(AppState& app, models::ManagedRoom room, QObject* parent)
    : QObject(parent), m_app(app), m_room(std::move(room))
{
}

QString RoomQrState::guestLink() const { return m_room.guestLink(m_app.serviceOrigin()); }

QCoro::Task<> RoomQrState::load()
{
    QPointer<RoomQrState> self(this);
    try {
        // Built before the wait: GCC 12 cannot keep an initializer list alive
        // across a co_await.
        Json q = query({{"action", QStringLiteral("code")}, {"path", m_room.url}});
        QByteArray png = co_await m_app.api().bytes(std::move(q));
        if (!self)
            co_return;
        // Written only once the whole image is here, so a failed load leaves an earlier image in
        // place.
        m_png = std::move(png);
    } catch (...) {
        if (!self)
            co_return;
        m_error = std::current_exception();
    }
    emit changed();
}

// --- the previews of the templates ------------------------------------------

QrPreviewCache::QrPreviewCache(AppState& app) : QObject(&app), m_app(app), m_generation(app.generation())
{
    // of() finds the cache by this name; the two strings must stay the same, or each call would
    // make another cache.
    setObjectName(QStringLiteral("qrPreviewCache"));
    connect(&app, &AppState::popToRootRequested, this, &QrPreviewCache::follow);
}

// Gives one cache per app. The constructor makes the app its parent, so the app deletes the object
// created here and no caller owns it.
QrPreviewCache& QrPreviewCache::of(AppState& app)
{
    if (auto* cache = app.findChild<QrPreviewCache*>(QStringLiteral("qrPreviewCache"), Qt::FindDirectChildrenOnly))
        return *cache;
    return *new QrPreviewCache(app);
}

// Company 5, template "classic", language "en" and version "v2" give "5_classic_en_v2". The three
// strings are filled in by one arg() call, so a "%" sequence inside one of them is not taken for a
// placeholder.
QString QrPreviewCache::key(qint64 companyId, const QString& templateId, const QString& lang, const QString& version)
{
    return QStringLiteral("%1_%2_%3_%4").arg(companyId).arg(templateId, lang, version);
}

// Compares generations instead of clearing on every signal, so a return to the root within one
// generation keeps the images. cached() and fetch() call it as well, so neither depends on the
// signal having come first.
void QrPreviewCache::follow()
{
    if (m_generation == m_app.generation())
        return;
    m_generation = m_app.generation();
    m_images.clear();
    // Answers still on their way belong to the old generation and are dropped.
    m_fetching.clear();
}

std::optional<QByteArray> QrPreviewCache::cached(const QString& key)
{
    follow();
    const auto found = m_images.constFind(key);
    if (found == m_images.cend())
        return std::nullopt;
    return *found;
}

void QrPreviewCache::fetch(const QString& key, const QString& templateId, const QString& lang, const QString& version)
{
    follow();
    // An image at hand or on its way is not asked for again, so several views may request the same
    // key.
    if (m_images.contains(key) || m_fetching.contains(key))
        return;
    // Marked before the request starts, because request() drops an answer whose key is not marked.
    m_fetching.insert(key, true);
    async::spawn(request(key,
                         query({{"action", QStringLiteral("preview")},
                                {"template", templateId},
                                {"lang", lang},
                                {"v", version}}),
                         m_generation),
                 QStringLiteral("qr preview"));
}

QCoro::Task<> QrPreviewCache::request(QString key, Json q, quint64 generation)
{
    QPointer<QrPreviewCache> self(this);
    // Stays empty when the request throws; the failure is then told by failedFor() below.
    std::optional<QByteArray> image;
    try {
        image = co_await m_app.api().bytes(std::move(q));
    } catch (...) {
    }
    // An answer asked for under generation 4 is dropped in silence once follow() has moved to 5,
    // even if the same key is being fetched anew.
    if (!self || generation != m_generation || !m_fetching.contains(key))
        co_return;
    // Unmarked before the signals, so a receiver of failedFor() can call fetch() for the key again
    // at once.
    m_fetching.remove(key);
    if (image) {
        m_images.insert(key, *image);
        emit arrived(key, *image);
    } else {
        emit failedFor(key);
    }
}

// --- the cards page ------------------------------------------------------------

QrCardsState::QrCardsState(AppState& app, QObject* parent) : QObject(parent), m_app(app), m_api(app.api()) {}

// The page may close in the middle of a large download; this cancels the token that make() works
// with.
QrCardsState::~QrCardsState() { m_cancel.cancel(); }

QString QrCardsState::previewKey(const Template& t) const
{
    const models::Company* company = m_app.company();
    // Without a company the key uses 0. The cache needs the same key for reading and fetching, so
    // views should take it from here.
    return QrPreviewCache::key(company ? company->id : 0, t.id, m_lang, m_version);
}

QString QrCardsState::archiveName() const
{
    const models::Company* company = m_app.company();
    const QString slug = company ? company->slug : QStringLiteral("hotel");
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          platform::Clock::current().now().time_since_epoch())
                          .count();
    // The local date, so that near midnight the name carries the user's day and not the UTC one.
    const QString date = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().date().toString(Qt::ISODate);
    return files::safeFileName(QStringLiteral("Tavio-QR-%1-%2.zip").arg(slug, date));
}

void QrCardsState::choose(const Template& t)
{
    // A template that came without an id cannot be chosen, as there would be nothing to name it
    // by.
    if (!t.hasId || t.id == m_chosen)
        return;
    m_chosen = t.id;
    emit changed();
}

void QrCardsState::setLang(const QString& code)
{
    if (code == m_lang)
        return;
    m_lang = code;
    emit changed();
}

QCoro::Task<> QrCardsState::load()
{
    QPointer<QrCardsState> self(this);
    Json answer;
    try {
        Json q = query({{"action", QStringLiteral("catalog")}});
        const QString action = QStringLiteral("qr");
        answer = models::asMap(co_await m_api.act(action, std::nullopt, std::move(q)));
        // An answer that is not "ok" takes the same path as a failed request.
        if (!models::asBool(models::member(answer, "ok")))
            throw ApiException(0, QStringLiteral("bad_response"));
    } catch (...) {
        // The failure page stays until an answer replaces it.
        if (!self)
            co_return;
        // Templates, languages and choices from an earlier answer are untouched here; only the
        // error is new.
        m_error = std::current_exception();
        emit changed();
        co_return;
    }
    if (!self)
        co_return;
    m_templates.clear();
    static const Json kEmpty = Json::object();
    for (const Json& entry : models::asList(models::member(answer, "templates"))) {
        // An entry that is not an object is read as an empty one. It keeps its place in the list,
        // with hasId false, instead of shifting those after it.
        const Json& e = entry.is_object() ? entry : kEmpty;
        const Json& id = models::member(e, "id");
        Template t;
        const std::optional<QString> idText = models::asStr(id);
        t.hasId = idText.has_value();
        t.id = idText.value_or(QString());
        // Records whether the id was a JSON string, which the text in t.id alone does not show.
        t.idIsText = id.is_string();
        t.name = models::strOr(models::member(e, "name"));
        t.theme = models::asBool(models::member(e, "theme"));
        t.photo = models::asBool(models::member(e, "photo"));
        m_templates.push_back(t);
    }
    m_languages.clear();
    const Json& languages = models::member(answer, "languages");
    if (languages.is_object())
        for (const auto& [code, label] : languages.items())
            m_languages.emplace_back(QString::fromStdString(code), models::asStr(label).value_or(QString()));
    m_rooms = models::intOr(models::member(answer, "rooms"));
    m_version = models::strOr(models::member(answer, "version"));
    // A reload puts the server's preferred template and language in place of what the user had
    // picked on the page.
    m_chosen = models::strOr(models::member(answer, "preferred"), QStringLiteral("classic"));
    m_lang = models::strOr(models::member(answer, "language"), QStringLiteral("en"));
    // Moved last, since the fields above are read from answer.
    m_catalogue = std::move(answer);
    ++m_catalogueSerial;
    m_error = nullptr;
    emit changed();
}

// Runs one archive job to its end. Errors are not raised: they set failed, and the common ending
// turns that into Status::Failed. If the page closes, the coroutine returns without a signal.
QCoro::Task<> QrCardsState::make(QString mode)
{
    if (m_busy)
        co_return;
    QPointer<QrCardsState> self(this);
    m_busy = true;
    m_status = Status::Preparing;
    emit changed();
    // Held here: the page (and this state) may go while the job runs.
    Api& api = m_api;
    platform::Clock& clock = platform::Clock::current();
    bool failed = false;
    try {
        Json body = Json::object();
        body["qr_mode"] = mode.toStdString();
        // The language is fixed at this point; a later setLang() does not affect the running job.
        body["qr_lang"] = m_lang.toStdString();
        Json prepare = query({{"action", QStringLiteral("prepare")}});
        const QString action = QStringLiteral("qr");
        const Json started = models::asMap(co_await api.act(action, body, std::move(prepare)));
        if (!self)
            co_return;
        if (!models::asBool(models::member(started, "ok")))
            throw ApiException(0, QStringLiteral("bad_response"));
        const QString id = models::strOr(models::member(started, "id"));
        QString state = models::strOr(models::member(started, "state"));
        // The limit runs on the monotonic clock: a change of the system's
        // time must neither end the job early nor let it run for ever.
        const std::int64_t start = clock.monotonicMs();
        // A job that is "ready" in the first answer skips the loop and goes straight to the
        // download.
        while (state == QLatin1String("building")) {
            // True only during the pause between two status requests, not during the request
            // itself.
            m_waiting = true;
            co_await platform::sleepFor(clock, kStatusEveryMs);
            if (!self)
                co_return; // the page is gone: no message, no download
            m_waiting = false;
            Json ask = query({{"action", QStringLiteral("status")}, {"id", id}});
            Json status = co_await api.act(action, std::nullopt, std::move(ask));
            if (!self)
                co_return;
            // With an empty object the state reads as null, so an unusable answer ends the job
            // below.
            if (!status.is_object())
                status = Json::object();
            const qint64 total = models::intOr(models::member(status, "total"));
            // Without a total there is nothing to measure against, so the status shown before is
            // kept.
            if (total > 0) {
                m_status = Status::Progress;
                // Brought into the range of int before the cast: -2 becomes 0, and a value above
                // INT_MAX becomes INT_MAX.
                m_done = int(std::clamp<qint64>(models::intOr(models::member(status, "done")), 0, INT_MAX));
                m_total = int(std::min<qint64>(total, INT_MAX));
                emit changed();
            }
            const Json& next = models::member(status, "state");
            // The limit is tested before the reported state, so a job that turns "ready" after it
            // still counts as failed.
            if (next.is_null() || clock.monotonicMs() - start > kJobLimitMs)
                state = QStringLiteral("failed");
            else
                state = models::asStr(next).value_or(QString());
        }
        // Also catches states other than "building" and "ready", since those end the loop too.
        if (state != QLatin1String("ready"))
            throw ApiException(0, QStringLiteral("bad_response"));
        // Removed with this frame, whichever way the job ends, unless the
        // saver moved it into place.
        const std::unique_ptr<StagedFile> staged = StagedFile::create(QStringLiteral("cards.zip"));
        if (!staged)
            throw ApiException(0, QStringLiteral("download_failed"), QStringLiteral("no file for the archive"));
        const QString stagedPath = staged->path();
        Json download = query({{"action", QStringLiteral("download")}, {"id", id}});
        Api::DownloadOptions options;
        options.headMs = kDownloadHeadMs;
        options.maxBytes = kArchiveMaxBytes;
        // A copy in the coroutine's frame, because the member goes with the page while the
        // download may still be unwinding.
        const CancelToken cancel = m_cancel;
        co_await api.bytesTo(std::move(download), stagedPath, std::move(options), cancel);
        if (!self)
            co_return;
        m_status = Status::Ready;
        emit changed();
        if (m_saver) {
            // Copied so that the function outlives its own coroutine even if the state is
            // destroyed during the save. With no saver set, the job still ends as Ready.
            Saver saver = m_saver;
            const QString fileName = archiveName();
            co_await saver(fileName, stagedPath);
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // Overrides Ready when the saver throws, so a file that could not be saved does not look
    // finished.
    if (failed)
        m_status = Status::Failed;
    m_busy = false;
    emit changed();
}
