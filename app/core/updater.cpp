/*
 * Looks for a newer release, from the service or from a store channel, and installs it when asked.
 * check() keeps the release on offer together with its signature, and visible() decides from the
 * settings and the clock whether to show it. For an archive, install() goes through download,
 * signature check, unpacking and a script that takes over once the program quits; a store package
 * is left to the channel. The helpers report trouble by throwing, and check(), install() and
 * installStore() turn that into the stored errors. The updater can be destroyed during an await,
 * so a QPointer is tested before members are used again.
 */
#include "core/updater.h"

#include "core/api.h"
#include "base/async.h"
#include "core/signature.h"
#include "l10n/l10n.h"
#include "models/coerce.h"
#include "core/app_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSaveFile>
#include <QStandardPaths>

#include <chrono>
#include <memory>

Updater* Updater::I = nullptr;

namespace {

using Kind = UpdateFailure::Kind;
using platform::Micros;

// due() waits six hours after a success and twenty minutes after an attempt; offered() hides a
// postponed build for a day.
constexpr auto kSixHours = std::chrono::hours(6);
constexpr auto kTwentyMinutes = std::chrono::minutes(20);
constexpr auto kDay = std::chrono::hours(24);

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Check: return QStringLiteral("check");
    case Kind::Download: return QStringLiteral("download");
    case Kind::Verification: return QStringLiteral("verification");
    case Kind::FileSystem: return QStringLiteral("file system");
    case Kind::Process: return QStringLiteral("process");
    case Kind::Store: return QStringLiteral("store");
    }
    return {};
}

QString textOf(const QVariantMap& reply, const char* key)
{
    // A value of another type counts as missing, so a number under "error" or "state" reads as
    // empty text.
    const QVariant v = reply.value(QLatin1String(key));
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

qint64 intOf(const QVariantMap& reply, const char* key)
{
    // Only integer types count. A double or a numeric string gives 0, which storeRelease() takes
    // as no update.
    const QVariant v = reply.value(QLatin1String(key));
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return v.toLongLong();
    default: return 0;
    }
}

// QCoro 0.8 moves from an lvalue given to co_return (its forwarding
// return_value takes U&& and moves), so a member is handed over as a copy.
template <typename T>
T copyOf(const T& value)
{
    return value;
}

bool isLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// An answer that ended before the length its head announced.
UpdateFailure incomplete(qint64 written, qint64 announced)
{
    return {Kind::Download, QStringLiteral("download incomplete: %1 of %2").arg(written).arg(announced)};
}

// Why the archive did not come, in the words of the update's failures:
// written of the length the answer's head announced came before it failed.
UpdateFailure downloadFailure(const ApiException& e, qint64 written, qint64 announced)
{
    // The order decides the wording: a timeout is named as such even if part of the file came, and
    // an answer status goes before the byte count. With neither, 300 bytes of an announced 1000
    // become "download incomplete: 300 of 1000".
    if (e.error() == QLatin1String("timeout"))
        return {Kind::Download, QStringLiteral("download timed out")};
    if (e.code() != 0)
        return {Kind::Download, QStringLiteral("download %1").arg(e.code())};
    if (announced > 0 && written != announced)
        return incomplete(written, announced);
    // The only failure of a download without an answer status that is not
    // the network's: the archive's file could not be written.
    if (e.error() == QLatin1String("download_failed"))
        return {Kind::FileSystem, e.message().value_or(e.error())};
    return {Kind::Download, e.message().value_or(e.error())};
}

} // namespace

// --- failures ----------------------------------------------------------------------

UpdateFailure::UpdateFailure(Kind kind, QString message)
    : m_kind(kind), m_message(std::move(message)), m_what(toString().toStdString())
{
}

QString UpdateFailure::toString() const { return kindName(m_kind) + QStringLiteral(": ") + m_message; }

StoreUpdateException::StoreUpdateException(QString error)
    : m_error(std::move(error)), m_what(toString().toStdString())
{
}

// --- configuration -----------------------------------------------------------------

QString Updater::Config::defaultWorkFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return cache.isEmpty() ? QString() : QDir(cache).filePath(QStringLiteral("tavio-update"));
}

QByteArray Updater::Config::buildPublicKey()
{
#ifdef TAVIO_UPDATE_PUBLIC_KEY
    return signature::publicKeyFromHex(QStringLiteral(TAVIO_UPDATE_PUBLIC_KEY));
#else
    // With an empty key verifyRelease() refuses any archive, so such a build can still check for
    // releases but not install one from an archive.
    return {};
#endif
}

// --- Updater -----------------------------------------------------------------------

Updater::Updater(Session session, Config config, QObject* parent)
    : QObject(parent), m_session(std::move(session)), m_config(std::move(config)), m_clock(platform::Clock::current()),
      m_timer(m_clock)
{
}

Updater::~Updater()
{
    // An archive on its way is not wanted any more.
    m_cancel.cancel();
    // A progress report that comes later must not find a callback of this object.
    if (m_config.store)
        m_config.store->setOnStoreProgress(nullptr);
    if (I == this)
        I = nullptr;
}

void Updater::start()
{
    // The check is started on each call, while m_started keeps a second call from arming the timer
    // again.
    async::spawn(checkQuietly(), QStringLiteral("update check"));
    if (!m_config.installation.storePackage)
        copyFailedBefore();
    if (!m_started) {
        m_started = true;
        scheduleNextCheck();
    }
}

void Updater::scheduleNextCheck()
{
    QPointer<Updater> self(this);
    m_timer.start(kCheckEveryMs, [self] {
        if (!self)
            return;
        // The next round is armed before the check starts, so the chain goes on however the check
        // ends.
        self->scheduleNextCheck();
        async::spawn(self->checkQuietly(), QStringLiteral("update check"));
    });
}

// Not forced: after a recent check, due() answers this without a new request.
void Updater::resumed() { async::spawn(checkQuietly(), QStringLiteral("update check")); }

QCoro::Task<> Updater::checkQuietly() { co_await check(); }

void Updater::copyFailedBefore()
{
    if (m_config.workFolder.isEmpty())
        return;
    const QString marker = QDir(m_config.workFolder).filePath(QLatin1String(update_script::kMarkerName));
    if (!QFileInfo::exists(marker))
        return;
    // Removed before it is reported, so one failed copy is shown after one start and not after the
    // following ones.
    QFile::remove(marker);
    m_installError = UpdateFailure(Kind::FileSystem, QStringLiteral("update_copy_failed"));
    emit changed();
}

bool Updater::offered(qint64 build, Micros now, std::optional<Micros> skippedAt, qint64 skippedBuild)
{
    // With build 12 postponed, 12 stays hidden until 24 hours have passed, while 13 shows at once
    // because 12 < 13. Without a recorded time nothing is held back.
    return skippedBuild < build || !skippedAt || now - *skippedAt >= kDay;
}

bool Updater::due(std::optional<Micros> lastSuccess, Micros now, std::optional<Micros> lastAttempt)
{
    // A success 5 hours ago means not due. With the last success 7 hours ago, a failed attempt 10
    // minutes ago still blocks, and one 25 minutes ago does not.
    if (lastSuccess && now - *lastSuccess < kSixHours)
        return false;
    if (lastAttempt && now - *lastAttempt < kTwentyMinutes)
        return false;
    return true;
}

QString Updater::availableText(const L10n& texts, const models::Release& release)
{
    // Releases made by storeRelease() have no version, so they get the text that names none.
    if (release.version.isEmpty())
        return texts.t(QStringLiteral("update_available_store"));
    return texts.t(QStringLiteral("update_available"), {{QStringLiteral("v"), release.version}});
}

bool Updater::visible() const
{
    if (!m_release)
        return false;
    // A running installation stays in view even if its build was postponed.
    if (m_installing)
        return true;
    const AppSettings& settings = m_session.settings;
    std::optional<Micros> skippedAt;
    // The setting is a date and the clock counts in Micros, so it is converted through
    // milliseconds since the epoch before offered() subtracts the two.
    if (const auto at = settings.skippedAt())
        skippedAt = Micros{std::chrono::milliseconds(at->toMSecsSinceEpoch())};
    return offered(m_release->build, m_clock.now(), skippedAt, settings.skippedBuild());
}

void Updater::later()
{
    if (m_release)
        m_session.settings.setSkippedBuild(m_release->build);
    emit changed();
}

void Updater::clearPostponement()
{
    // 0 lies below any positive build number, so offered() is true again whatever time was
    // recorded.
    m_session.settings.setSkippedBuild(0);
    emit changed();
}

QCoro::Task<std::optional<models::Release>> Updater::check(bool force)
{
    QPointer<Updater> self(this);
    const Micros now = m_clock.now();
    if (!force && !due(m_lastSuccess, now, m_lastAttempt)) {
        // What visible() returns also depends on the time, so a postponement may have run out
        // although no new answer was fetched.
        emit changed();
        co_return copyOf(m_release);
    }
    // Set before the first suspension, so an unforced call made while this one waits for its
    // answer is not due and sends no second request.
    m_lastAttempt = now;

    std::optional<models::Release> found;
    QByteArray foundSignature;
    std::optional<UpdateFailure> failure;
    try {
        if (m_config.installation.storePackage) {
            found = co_await storeRelease();
        } else {
            models::Json query = models::Json::object();
            query["platform"] = kReleasePlatform;
            const QString action = QStringLiteral("release");
            const models::Json answer = co_await m_session.api.act(action, std::nullopt, query);
            if (!self)
                co_return std::nullopt;
            const models::Json& release = models::member(answer, "release");
            found = models::Release::fromJson(release);
            // A signature that is missing or not strict base64 does not fail the check. It leaves
            // foundSignature empty, and verifyRelease() refuses the archive later because of its
            // size.
            if (const auto sig = models::asStr(models::member(release, "signature"))) {
                const auto decoded =
                    QByteArray::fromBase64Encoding(sig->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                if (decoded)
                    foundSignature = *decoded;
            }
        }
    } catch (const ApiException& e) {
        failure = UpdateFailure(Kind::Check, e.toString());
    } catch (const StoreUpdateException& e) {
        failure = UpdateFailure(Kind::Store, e.toString());
    } catch (const std::exception& e) {
        failure = UpdateFailure(Kind::Check, QString::fromUtf8(e.what()));
    }
    // The catch blocks can be reached after the updater is gone too, so this test comes before any
    // member is written.
    if (!self)
        co_return std::nullopt;
    if (failure) {
        // The release on offer stays; the next attempt is due in 20 minutes.
        m_checkError = std::move(failure);
        co_return copyOf(m_release);
    }
    // The clock is read again, so the six hours run from the answer and not from the request.
    m_lastSuccess = m_clock.now();
    m_checkError.reset();
    // Release and signature are replaced or dropped together, because installArchive() checks one
    // against the other. An answer without a new enough build also withdraws an earlier offer.
    if (found && found->build >= kFirstNewerBuild) {
        m_release = std::move(found);
        m_signature = foundSignature;
    } else {
        m_release.reset();
        m_signature.clear();
    }
    emit changed();
    if (m_release)
        announce(*m_release);
    co_return copyOf(m_release);
}

void Updater::announce(const models::Release& release)
{
    AppSettings& settings = m_session.settings;
    // The number is kept in the settings, so a build is announced once and not on each check:
    // after 12, another 12 or an 11 stays silent and 13 is announced.
    if (settings.announcedBuild() >= release.build)
        return;
    settings.setAnnouncedBuild(release.build);
    if (m_config.showInfo)
        m_config.showInfo(availableText(L10n(m_session.language()), release));
}

QCoro::Task<std::optional<models::Release>> Updater::storeRelease()
{
    if (!m_config.store)
        throw StoreUpdateException(QStringLiteral("no store channel"));
    QPointer<Updater> self(this);
    const QVariantMap reply = co_await m_config.store->storeCheck();
    if (!self)
        co_return std::nullopt;
    // An error inside the reply is thrown like a failed call, so check() records both as a store
    // failure and keeps the present offer.
    const QString error = textOf(reply, "error");
    if (!error.isEmpty())
        throw StoreUpdateException(error);
    // The reply is read for a count and gives no build number, so the lowest number check()
    // accepts stands in for it.
    if (intOf(reply, "count") > 0)
        co_return models::Release{QString(), QStringLiteral("ms-store"), kFirstNewerBuild};
    co_return std::nullopt;
}

// --- installing -------------------------------------------------------------------

QCoro::Task<> Updater::install()
{
    // m_installing is set before the first suspension on both paths, so a second call during an
    // installation returns here.
    if (!m_release || m_installing)
        co_return;
    if (m_config.installation.storePackage) {
        co_await installStore();
        co_return;
    }
    QPointer<Updater> self(this);
    m_installing = true;
    m_progress = 0.0;
    m_installError.reset();
    m_stage.reset();
    emit changed();

    std::optional<UpdateFailure> failure;
    try {
        co_await installArchive();
    } catch (const UpdateFailure& f) {
        failure = f;
    } catch (const std::exception& e) {
        failure = UpdateFailure(Kind::FileSystem, QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // Only a failure clears m_installing. After a success the script is already waiting for this
    // process to end, and another installation must not clear the work folder under it.
    if (failure) {
        m_installError = std::move(failure);
        m_installing = false;
    }
    m_progress.reset();
    emit changed();
}

QString Updater::prepareWorkFolder()
{
    // An empty or relative path would be resolved against the current directory, and the recursive
    // delete below would then hit whatever lies there.
    const QString path = m_config.workFolder;
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        throw UpdateFailure(Kind::FileSystem, QStringLiteral("no work folder"));
    const QFileInfo info(path);
    // A link planted in its place would have the recursive delete and the
    // unpacking work elsewhere.
    if (info.isSymLink())
        throw UpdateFailure(Kind::FileSystem, QStringLiteral("the work folder is a link"));
    // What an earlier attempt left goes first, so the archive is unpacked into an empty folder and
    // old files cannot mix with the new ones.
    if (info.exists() && !QDir(path).removeRecursively())
        throw UpdateFailure(Kind::FileSystem, QStringLiteral("cannot clear the work folder"));
    if (!QDir().mkpath(path))
        throw UpdateFailure(Kind::FileSystem, QStringLiteral("cannot create the work folder"));
    // Set before anything is downloaded, so other accounts cannot exchange the archive between its
    // check and its unpacking.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QUrl Updater::archiveAddress(const QString& url) const
{
    // A path of the service is fetched from the service's origin.
    const QString absolute = url.startsWith(QLatin1String("http")) ? url : m_session.api.base() + url;
    // Strict mode makes a malformed address invalid instead of repairing it, so what is tested
    // below is the address as it was given.
    const QUrl address(absolute, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    const bool https = scheme == QLatin1String("https");
    // Plain http needs both the configuration's permission and a loopback host; one without the
    // other is refused.
    const bool testHttp = m_config.allowLoopbackHttp && scheme == QLatin1String("http") && isLoopback(address.host());
    if (!address.isValid() || address.host().isEmpty() || !(https || testHttp))
        throw UpdateFailure(Kind::Download, QStringLiteral("the archive's address is not https"));
    return address;
}

QCoro::Task<> Updater::installArchive()
{
    QPointer<Updater> self(this);
    // Copied before the first suspension: the release on offer may change meanwhile.
    QString url = m_release->url;
    const qint64 build = m_release->build;
    QByteArray sig = m_signature;

    // Tested before the work folder is cleared, so a refused address changes nothing on disk.
    QUrl address = archiveAddress(url);
    const QDir work(prepareWorkFolder());
    const QString archive = work.filePath(update_script::archiveFileName(url));

    co_await download(address, archive);
    if (!self)
        co_return;
    // Checking and unpacking have no measure of their own: the banner says
    // it is installing, without a bar, rather than a full bar that stands still.
    m_progress.reset();
    emit changed();

    // Nothing of the archive is unpacked or run unless the publisher signed
    // it as the very build on offer.
    const QString refused = signature::verifyRelease(m_config.publicKey, archive, build, sig);
    if (!refused.isEmpty())
        throw UpdateFailure(Kind::Verification, refused);

    if (!m_config.processes)
        throw UpdateFailure(Kind::Process, QStringLiteral("no way to run programs"));
    // The contents get a folder of their own, so a file in the archive named like the script or
    // the marker does not land on the one in the work folder.
    const QString unpacked = work.filePath(QLatin1String(update_script::kUnpackFolder));
    if (!QDir().mkpath(unpacked))
        throw UpdateFailure(Kind::FileSystem, QStringLiteral("cannot create the unpack folder"));
    // GCC 12 cannot keep a braced list of string literals across a suspension
    // point, so the arguments are built first.
    QStringList tarArguments;
    // Run as root, tar would by default restore the owners and exact modes stored in the archive.
    // These options give the files to the current user and apply the umask.
    tarArguments << QStringLiteral("-xf") << archive << QStringLiteral("-C") << unpacked
                 << QStringLiteral("--no-same-owner") << QStringLiteral("--no-same-permissions");
    const platform::ProcessResult tar = co_await m_config.processes->run(m_config.tar, tarArguments);
    if (!self)
        co_return;
    if (tar.exitCode != 0) {
        const QString output = QString::fromUtf8(tar.errorOutput).trimmed();
        throw UpdateFailure(Kind::Process, QStringLiteral("tar: %1").arg(output.isEmpty() ? QStringLiteral("failed") : output));
    }

    const QString source = sourceFolder(unpacked);
    // Checked before the handover, because the script copies whatever it is given and starts the
    // program afterwards without looking.
    if (!QFileInfo(QDir(source).filePath(QLatin1String(update_script::kExecutableName))).isFile())
        throw UpdateFailure(Kind::FileSystem,
                            QStringLiteral("no %1 in the update").arg(QLatin1String(update_script::kExecutableName)));

    update_script::Input input;
    input.pid = QCoreApplication::applicationPid();
    input.source = source;
    input.programFolder = m_config.installation.programFolder();
    // The marker lies in the work folder and not in the unpacked one, which the script deletes, so
    // copyFailedBefore() can find it at the next start.
    input.marker = work.filePath(QLatin1String(update_script::kMarkerName));
    input.program = m_config.installation.programPath;
    input.unpacked = unpacked;
    input.tools = m_config.tools;
    const QString script = update_script::text(input);
    if (script.isEmpty())
        throw UpdateFailure(Kind::FileSystem, QStringLiteral("the update cannot be handed over from these folders"));
    const QString scriptPath = work.filePath(QLatin1String(update_script::kScriptName));
    // The text goes to a temporary file that takes the final name on commit, so the shell cannot
    // be given half a script. Comparing the count also catches a short write.
    QSaveFile file(scriptPath);
    const QByteArray bytes = script.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw UpdateFailure(Kind::FileSystem, QStringLiteral("cannot write the update script: %1").arg(file.errorString()));
    QFile::setPermissions(scriptPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const platform::Status started = m_config.processes->startDetached(m_config.shell, {scriptPath});
    // Tested before quitting: if the script did not start, nothing would bring the program back
    // once it had ended.
    if (!started)
        throw UpdateFailure(Kind::Process, started.error());
    // The script waits for this process to end before it touches anything.
    if (m_config.quit)
        m_config.quit();
}

QString Updater::sourceFolder(const QString& unpacked)
{
    // An archive may hold its files directly or inside a single folder: with new/tavio the result
    // is "new", with new/tavio-2/tavio it is "new/tavio-2". Links are not counted as folders. With
    // two folders the unpack folder itself is returned, and the caller then fails because the
    // program's file is not there.
    const QDir dir(unpacked);
    if (QFileInfo(dir.filePath(QLatin1String(update_script::kExecutableName))).isFile())
        return unpacked;
    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    if (folders.size() == 1)
        return dir.filePath(folders.first());
    return unpacked;
}

QCoro::Task<> Updater::download(QUrl url, QString file)
{
    QPointer<Updater> self(this);
    // What the answer announced and how much of it was written, kept beside
    // the frame: the download may outlive the updater.
    struct Seen {
        qint64 written = 0;
        qint64 announced = 0;
    };
    auto seen = std::make_shared<Seen>();
    Api::DownloadOptions options;
    options.headMs = kDownloadHeadMs;
    options.chunkMs = kDownloadChunkMs;
    // The callback shares the counts and holds only a weak pointer, so a late report still has
    // somewhere to write once the updater is gone.
    options.progress = [self, seen](qint64 written, qint64 announced) {
        *seen = {written, announced};
        if (self)
            self->onDownloadProgress(written, announced);
    };
    qint64 written = 0;
    try {
        const QString address = url.toString(QUrl::FullyEncoded);
        // The destructor cancels through m_cancel. After this await only values held by the frame
        // are used, which is why self is not tested here but in the caller.
        written = co_await m_session.api.downloadTo(address, file, std::move(options), m_cancel);
    } catch (const ApiException& e) {
        throw downloadFailure(e, seen->written, seen->announced);
    }
    // A download can return without an exception and still be short, such as 990 of 1000 bytes. An
    // announced length of 0 leaves nothing to compare with.
    if (seen->announced > 0 && written != seen->announced)
        throw incomplete(written, seen->announced);
}

void Updater::onDownloadProgress(qint64 received, qint64 total)
{
    // Without a total there is no fraction, so the progress stays as it was.
    if (total < 1)
        return;
    const double fraction = std::min(1.0, double(received) / double(total));
    const double last = m_progress.value_or(0.0);
    // Listeners are told only after a step of more than one percent: of 1,000,000 bytes, 5,000
    // stay silent and 20,000 are reported. The second condition lets the end through, since 0.995
    // to 1.0 is too small a step.
    if (fraction - last > 0.01 || (fraction >= 1.0 && last < 1.0)) {
        m_progress = fraction;
        emit changed();
    }
}

QCoro::Task<> Updater::installStore()
{
    QPointer<Updater> self(this);
    m_installing = true;
    m_progress.reset();
    m_installError.reset();
    // This stage lasts until the first progress report clears it.
    m_stage = QStringLiteral("confirm");
    emit changed();

    StoreChannel* store = m_config.store;
    std::optional<UpdateFailure> failure;
    try {
        if (!store)
            throw StoreUpdateException(QStringLiteral("no store channel"));
        store->setOnStoreProgress([self](double p) {
            if (!self)
                return;
            self->m_stage.reset();
            // Only values strictly between 0 and 1 are shown as a measure; 0, 1 and anything
            // outside leave the progress unset.
            if (p > 0 && p < 1)
                self->m_progress = p;
            else
                self->m_progress.reset();
            emit self->changed();
        });
        const QVariantMap reply = co_await store->storeInstall();
        if (!self)
            co_return;
        const QString state = textOf(reply, "state");
        if (state == QLatin1String("completed")) {
            // Only this state withdraws the offer. After a cancelled or pending one it stays, and
            // install() can be called again.
            m_release.reset();
        } else if (state == QLatin1String("canceled") || state == QLatin1String("pending")) {
            // The user or the store ends it here; nothing failed.
        } else if (state == QLatin1String("no_update")) {
            // The store contradicts the offer, so a forced check replaces it. It is spawned so
            // that this installation can end without waiting for it. The pointer is passed as a
            // parameter because a parameter lives in the coroutine's frame, while a capture would
            // go with the temporary lambda.
            m_lastSuccess.reset();
            async::spawn(
                [](QPointer<Updater> u) -> QCoro::Task<> {
                    if (u)
                        co_await u->check(true);
                }(self),
                QStringLiteral("update check"));
        } else {
            // Empty parts are left out, so a reply with only an error text gives no stray blank.
            QStringList parts;
            for (const QString& p : {state, textOf(reply, "error")}) {
                if (!p.isEmpty())
                    parts << p;
            }
            // Going through the exception's toString() gives the same wording as the catch branch
            // below.
            failure = UpdateFailure(Kind::Store, StoreUpdateException(parts.join(QLatin1Char(' '))).toString());
        }
    } catch (const StoreUpdateException& e) {
        failure = UpdateFailure(Kind::Store, e.toString());
    } catch (const std::exception& e) {
        failure = UpdateFailure(Kind::Store, QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    if (failure)
        m_installError = std::move(failure);
    // Taken off before the progress is reset, so a late report cannot set it again after the
    // installation has ended.
    if (store)
        store->setOnStoreProgress(nullptr);
    // Cleared after success as well, unlike in install(), since no script is waiting here for the
    // program to quit.
    m_installing = false;
    m_progress.reset();
    m_stage.reset();
    emit changed();
}

void Updater::ensureStartMenuShortcut(platform::StartupEntries& entries, const Installation& installation)
{
    app_link::ensureStartMenuShortcut(entries, installation);
}
