/*
 * Keeps the preferences as one JSON object in memory and mirrors it to a file. open() sorts
 * failures into Unreadable and Corrupt, and its caller moves a file aside only for the latter, so
 * the distinction decides whether a user's file stays in place. Getters read memory alone; setters
 * change memory first and then rewrite the whole file, returning whether that worked.
 */
#include "core/prefs_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <limits>
#include <string>

namespace {

constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

std::string keyOf(const QString& key)
{
    // UTF-8, the encoding of the JSON text, so keys outside ASCII match those read from the file.
    return key.toStdString();
}

} // namespace

PrefsStore::PrefsStore(QString path, nlohmann::ordered_json values)
    : m_path(std::move(path)), m_values(std::move(values))
{
}

std::shared_ptr<PrefsStore> PrefsStore::inMemory()
{
    // The store has no path to write to; save() reports success for a store that is not
    // persistent.
    return std::shared_ptr<PrefsStore>(new PrefsStore(QString(), nlohmann::ordered_json::object()));
}

PrefsStore::OpenResult PrefsStore::open(const QString& folder)
{
    auto fail = [](OpenError error, QString message) {
        OpenResult r;
        r.error = error;
        r.message = std::move(message);
        return r;
    };
    // An empty folder would make the path below relative and put the file in the working
    // directory.
    if (folder.isEmpty())
        return fail(OpenError::Unreadable, QStringLiteral("no application data folder"));

    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists()) {
        // Only a folder created here has its rights narrowed; an existing one keeps what it has.
        if (!QDir().mkpath(folder))
            return fail(OpenError::Unreadable, QStringLiteral("cannot create the folder %1").arg(folder));
        // The folder holds this user's settings and nobody else's business.
        QFile::setPermissions(folder, kOwnerOnlyFolder);
    } else if (!folderInfo.isDir()) {
        return fail(OpenError::Unreadable, QStringLiteral("%1 is not a folder").arg(folder));
    }

    const QString path = QDir(folder).filePath(QLatin1String(fileName));
    const QFileInfo info(path);
    OpenResult opened;
    // A missing file is the normal first start, not an error. Nothing is written until the first
    // change.
    if (!info.exists()) {
        opened.store = std::shared_ptr<PrefsStore>(new PrefsStore(path, nlohmann::ordered_json::object()));
        return opened;
    }
    if (!info.isFile())
        return fail(OpenError::Unreadable, QStringLiteral("%1 is not a regular file").arg(path));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(OpenError::Unreadable, QStringLiteral("%1: %2").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    // readAll() returns what it got even after a read error. Without this check a truncated text
    // would fail to parse and count as Corrupt, and a good file would be moved aside.
    if (file.error() != QFileDevice::NoError)
        return fail(OpenError::Unreadable, QStringLiteral("%1: %2").arg(path, file.errorString()));

    nlohmann::ordered_json values;
    try {
        // An empty file is not valid JSON either and throws here, so it counts as Corrupt.
        values = nlohmann::ordered_json::parse(data.constBegin(), data.constEnd());
    } catch (const nlohmann::json::parse_error& e) {
        // Only the position: the parser's own message quotes the file's text,
        // and the file may hold a legacy session token.
        return fail(OpenError::Corrupt, QStringLiteral("%1: not valid JSON (at byte %2)").arg(path).arg(e.byte));
    }
    // Text such as [] or 42 parses but has no keys to look up or set.
    if (!values.is_object())
        return fail(OpenError::Corrupt, QStringLiteral("%1: not a JSON object").arg(path));

    opened.store = std::shared_ptr<PrefsStore>(new PrefsStore(path, std::move(values)));
    return opened;
}

// The pointer leads into m_values and may dangle after the next set or remove, so use it at once
// and don't keep it.
const nlohmann::ordered_json* PrefsStore::find(const QString& key) const
{
    const auto it = m_values.find(keyOf(key));
    return it == m_values.end() ? nullptr : &*it;
}

bool PrefsStore::contains(const QString& key) const
{
    return find(key) != nullptr;
}

std::optional<bool> PrefsStore::getBool(const QString& key) const
{
    // A value of another type reads as if the key were missing, so a hand-edited "true" in quotes
    // gives no bool.
    const auto* v = find(key);
    if (!v || !v->is_boolean())
        return std::nullopt;
    return v->get<bool>();
}

std::optional<qint64> PrefsStore::getInt(const QString& key) const
{
    const auto* v = find(key);
    if (!v || !v->is_number_integer())
        return std::nullopt;
    // The parser stores non-negative whole numbers as unsigned: 42 passes through this branch,
    // 9223372036854775808 is one too large for qint64 and gives nothing, and -5 takes the signed
    // return below. A number written as 5.0 is no integer and was refused above.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    return v->get<std::int64_t>();
}

std::optional<QString> PrefsStore::getString(const QString& key) const
{
    const auto* v = find(key);
    if (!v || !v->is_string())
        return std::nullopt;
    const auto& s = v->get_ref<const std::string&>();
    // Passing the length keeps text after an embedded null character.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool PrefsStore::setBool(const QString& key, bool value)
{
    // Adds the key or replaces its value. If saving fails the new value still holds for this run,
    // and the next successful save writes it too.
    m_values[keyOf(key)] = value;
    return save();
}

bool PrefsStore::setInt(const QString& key, qint64 value)
{
    m_values[keyOf(key)] = std::int64_t(value);
    return save();
}

bool PrefsStore::setString(const QString& key, const QString& value)
{
    m_values[keyOf(key)] = value.toStdString();
    return save();
}

bool PrefsStore::remove(const QString& key)
{
    // Removing an absent key succeeds without touching the file.
    if (m_values.erase(keyOf(key)) == 0)
        return true;
    return save();
}

bool PrefsStore::save()
{
    if (!isPersistent())
        return true;
    // A crash half-way through a plain rewrite would leave a file that no
    // longer parses and costs the user every preference: write a new file
    // beside it and rename it over the old one.
    QSaveFile file(m_path);
    QString error;
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
    } else {
        // Narrowed before any text is written, so the content is not readable by other users even
        // briefly; the rename carries these rights over to the final file.
        file.setPermissions(kOwnerOnlyFile);
        const std::string text = m_values.dump(2) + '\n';
        if (file.write(text.data(), qint64(text.size())) != qint64(text.size()))
            error = file.errorString();
        // Only a complete write is committed; a short one, on a full disk for instance, must not
        // replace the good file.
        if (error.isEmpty() && !file.commit())
            error = file.errorString();
    }
    if (error.isEmpty())
        return true;
    // Discards the new file and leaves the old one as it was.
    file.cancelWriting();
    qDebug().noquote() << QStringLiteral("preferences not saved: %1: %2").arg(m_path, error);
    return false;
}
