/*
 * Builds, reads and updates the desktop entries that start the program at login and list it in the
 * launcher, and records the installed version as JSON. The functions in xdg only turn values into
 * text and back, while the class picks the paths and does the file access. Text that cannot be
 * represented stops a write before any file is touched. Writes go through one helper that replaces
 * the whole file.
 */
#include "xdg_startup_entries.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {
namespace xdg {
namespace {

// Covers the codes below 0x20, tab and line breaks included, and 0x7f.
bool hasControl(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// Every line is ended, the last one too, so text can be appended without joining lines.
QByteArray lines(const QStringList& list) { return (list.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(); }

} // namespace

// Two layers of escaping are applied in the reverse of the order a reader undoes them. For a$b the
// quoting gives "a\$b" and the string layer "a\\$b"; a single backslash ends up as four. A percent
// sign is only doubled, so 5% becomes "5%%".
std::optional<QString> execArgument(const QString& text)
{
    if (hasControl(text))
        return std::nullopt;
    QString quoted = QStringLiteral("\"");
    for (QChar c : text) {
        // Inside a quoted argument these four must be escaped with a backslash.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        // "%" starts a field code; "%%" is a literal percent sign.
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The string escapes are undone before the quoting is read, so every
    // backslash is doubled once more.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

// For plain values such as Path, which are not split into arguments: no quotes and only the string
// layer, so a\b becomes a\\b.
std::optional<QString> stringValue(const QString& text)
{
    if (hasControl(text))
        return std::nullopt;
    QString value = text;
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return value;
}

// Hidden is the inverse of entry.on: an entry that is switched off is written with Hidden=true.
// parseAutostartEntry reads the same two keys back, so the two functions must change together.
std::optional<QByteArray> autostartEntryText(const QString& program, const AutostartEntry& entry)
{
    const auto exec = execArgument(program);
    if (!exec)
        return std::nullopt;
    return lines({
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=Tavio"),
        QStringLiteral("Exec=%1 --autostart").arg(*exec),
        QStringLiteral("Terminal=false"),
        QStringLiteral("X-GNOME-Autostart-enabled=%1").arg(entry.approved ? u"true" : u"false"),
        QStringLiteral("Hidden=%1").arg(entry.on ? u"false" : u"true"),
    });
}

// Keys outside the main group are ignored, and a missing key leaves the default of AutostartEntry.
// When a key is repeated, the last one wins.
AutostartEntry parseAutostartEntry(const QByteArray& text)
{
    AutostartEntry entry;
    bool inMainGroup = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (!inMainGroup || eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        // The comparisons are exact and lean towards starting: only "true" hides the entry and
        // only "false" withdraws the approval, so any other value counts as on or approved.
        if (key == "Hidden")
            entry.on = value != "true";
        else if (key == "X-GNOME-Autostart-enabled")
            entry.approved = value != "false";
    }
    return entry;
}

// The program goes through the Exec quoting and the folder through the plain string escaping,
// because Path is one value and not a command line. Either failing gives no text at all.
std::optional<QByteArray> shortcutEntryText(const QString& program, const QString& workingFolder)
{
    const auto exec = execArgument(program);
    const auto path = stringValue(workingFolder);
    if (!exec || !path)
        return std::nullopt;
    return lines({
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=Tavio"),
        QStringLiteral("Exec=%1").arg(*exec),
        QStringLiteral("Path=%1").arg(*path),
        QStringLiteral("Terminal=false"),
        QStringLiteral("Categories=Office;"),
        // The identity the program's notifications are sent under.
        QStringLiteral("X-Tavio-AppUserModelId=Tavio.App"),
        QStringLiteral("X-Tavio-ToastActivator={3d1f6a52-8c47-4b0e-9a1e-5c2b7f4d9e61}"),
    });
}

// Works line by line on the raw text, so comments, unknown keys and other groups are copied
// through. The result ends with one line break even if the text had none.
QByteArray withKey(const QByteArray& text, const QByteArray& key, const QByteArray& value)
{
    QList<QByteArray> out;
    bool inMainGroup = false;
    bool done = false;
    const QList<QByteArray> in = text.split('\n');
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QByteArray& raw = in[i];
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // The main group ends here without the key, so it goes in just before the next header.
            // Added after that header, it would belong to the other group.
            if (inMainGroup && !done) {
                out << key + '=' + value;
                done = true;
            }
            inMainGroup = line == "[Desktop Entry]";
        } else if (inMainGroup && !done && line.indexOf('=') > 0 && line.left(line.indexOf('=')).trimmed() == key) {
            out << key + '=' + value;
            done = true;
            continue;
        }
        if (i == in.size() - 1 && raw.isEmpty())
            break; // the final line break
        out << raw;
    }
    if (!done)
        out << key + '=' + value;
    return out.join('\n') + '\n';
}

} // namespace xdg

namespace {

// The folder is created first, since QSaveFile does not create it. The bytes go to a temporary
// file that takes the target's place on commit(), so a failed write leaves the old file as it was.
Status writeWhole(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Status::failure(QStringLiteral("cannot create the folder of %1").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        return Status::failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return {};
}

} // namespace

XdgStartupEntries::Folders XdgStartupEntries::Folders::user(const QString& dataFolder)
{
    Folders f;
    f.autostart = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                      .filePath(QStringLiteral("autostart"));
    f.applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    f.data = dataFolder;
    return f;
}

// The folders are passed in, so the same code can work on directories other than the user's own.
XdgStartupEntries::XdgStartupEntries(Folders folders) : m_folders(std::move(folders)) {}

QString XdgStartupEntries::autostartPath() const
{
    return QDir(m_folders.autostart).filePath(QLatin1String(xdg::kEntryFileName));
}

QString XdgStartupEntries::shortcutPath() const
{
    return QDir(m_folders.applications).filePath(QLatin1String(xdg::kEntryFileName));
}

QString XdgStartupEntries::installedRecordPath() const
{
    return QDir(m_folders.data).filePath(QLatin1String(xdg::kInstalledRecordFileName));
}

std::optional<AutostartEntry> XdgStartupEntries::autostart() const
{
    QFile file(autostartPath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return xdg::parseAutostartEntry(file.readAll());
}

Status XdgStartupEntries::writeAutostartFile(const QString& program, const AutostartEntry& entry)
{
    const auto text = xdg::autostartEntryText(program, entry);
    if (!text)
        return Status::failure(QStringLiteral("the program's path cannot be written into a desktop entry"));
    return writeWhole(autostartPath(), *text);
}

Status XdgStartupEntries::writeAutostart(const QString& program, bool on)
{
    // With an empty folder the path would be relative and the file would land in the current
    // directory.
    if (m_folders.autostart.isEmpty())
        return Status::failure(QStringLiteral("no autostart folder"));
    // The desktop's switch belongs to the user's start-up list: kept as found.
    AutostartEntry entry = autostart().value_or(AutostartEntry{});
    entry.on = on;
    // The file is built anew from the template; only the approval is carried over from the old
    // one.
    return writeAutostartFile(program, entry);
}

// Edits the existing entry instead of rebuilding it, so its program path and Hidden state stay. A
// missing entry is an error, and an approved one is not rewritten.
Status XdgStartupEntries::approveAutostart()
{
    QFile file(autostartPath());
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("no autostart entry"));
    const QByteArray text = file.readAll();
    file.close();
    if (xdg::parseAutostartEntry(text).approved)
        return {};
    return writeWhole(autostartPath(), xdg::withKey(text, "X-GNOME-Autostart-enabled", "true"));
}

Status XdgStartupEntries::writeShortcut(const QString& program, const QString& workingFolder)
{
    if (m_folders.applications.isEmpty())
        return Status::failure(QStringLiteral("no applications folder"));
    const auto text = xdg::shortcutEntryText(program, workingFolder);
    if (!text)
        return Status::failure(QStringLiteral("the program's path cannot be written into a desktop entry"));
    return writeWhole(shortcutPath(), *text);
}

// The record holds just this one field, and each call replaces the whole file: version 1.2 gives
// an object with DisplayVersion set to "1.2".
Status XdgStartupEntries::writeInstalledVersion(const QString& version)
{
    if (m_folders.data.isEmpty())
        return Status::failure(QStringLiteral("no application data folder"));
    QJsonObject record;
    record.insert(QStringLiteral("DisplayVersion"), version);
    return writeWhole(installedRecordPath(), QJsonDocument(record).toJson(QJsonDocument::Indented));
}

} // namespace platform
