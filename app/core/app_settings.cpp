/*
 * Turns the shared store's optional raw values into plain booleans, texts, numbers, a theme and a
 * local time, and writes them back. Getters fall back to a default when the store has no value. A
 * notifying setter writes first, then emits the key's own signal and last changed(), so a listener
 * that calls the getter from its slot reads the new value.
 */
#include "core/app_settings.h"

#include "platform/clock.h"

#include <chrono>

using namespace prefs_keys;

namespace {

QString keyName(const char* key)
{
    return QLatin1String(key);
}

} // namespace

// A null store is replaced by one in memory, so the getters and setters use m_prefs without a
// check.
AppSettings::AppSettings(std::shared_ptr<PrefsStore> prefs, QObject* parent)
    : QObject(parent), m_prefs(prefs ? std::move(prefs) : PrefsStore::inMemory())
{
}

std::unique_ptr<AppSettings> AppSettings::from(std::shared_ptr<PrefsStore> prefs)
{
    return std::make_unique<AppSettings>(std::move(prefs));
}

// The fallback stands in only for a key without a value: a stored false stays false even where the
// default is true.
bool AppSettings::readBool(const char* key, bool fallback) const
{
    return m_prefs->getBool(keyName(key)).value_or(fallback);
}

// The keys are qualified because inside the class a bare name such as notifications finds the
// getter first; theme has no member of that name and can do without.
bool AppSettings::notifications() const { return readBool(prefs_keys::notifications, notificationsDefault); }
QString AppSettings::language() const { return m_prefs->getString(keyName(prefs_keys::language)).value_or(QString()); }
bool AppSettings::showOriginal() const { return readBool(prefs_keys::showOriginal, false); }
bool AppSettings::keepAwake() const { return readBool(prefs_keys::keepAwake, keepAwakeDefault); }
bool AppSettings::keepInTray() const { return readBool(prefs_keys::keepInTray, keepInTrayDefault); }
bool AppSettings::trayHintShown() const { return readBool(prefs_keys::trayHintShown, false); }
bool AppSettings::autostart() const { return readBool(prefs_keys::autostart, false); }
bool AppSettings::autostartInitialized() const { return readBool(prefs_keys::autostartInitialized, false); }
bool AppSettings::sound() const { return readBool(prefs_keys::sound, soundDefault); }
qint64 AppSettings::skippedBuild() const { return m_prefs->getInt(keyName(prefs_keys::skippedBuild)).value_or(0); }
qint64 AppSettings::announcedBuild() const { return m_prefs->getInt(keyName(prefs_keys::announcedBuild)).value_or(0); }

ThemeMode AppSettings::themeMode() const
{
    // A missing value becomes an empty text and ends as System. The comparison is exact, so "Dark"
    // does too.
    const QString name = m_prefs->getString(keyName(theme)).value_or(QString());
    if (name == QLatin1String("light"))
        return ThemeMode::Light;
    if (name == QLatin1String("dark"))
        return ThemeMode::Dark;
    return ThemeMode::System;
}

std::optional<QDateTime> AppSettings::skippedAt() const
{
    const auto ms = m_prefs->getInt(keyName(prefs_keys::skippedAt));
    if (!ms)
        return std::nullopt;
    // The stored count is UTC: 0 would be midnight on 1 January 1970, shown as 01:00 in a zone one
    // hour ahead.
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC).toLocalTime();
}

QString AppSettings::themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::Dark:
        return QStringLiteral("dark");
    case ThemeMode::System:
        break;
    }
    return QStringLiteral("system");
}

void AppSettings::setNotifications(bool on)
{
    // Nothing is compared with the old value, here or in the setters below: setting the same value
    // again writes and emits again.
    m_prefs->setBool(keyName(prefs_keys::notifications), on);
    emit notificationsChanged(on);
    emit changed();
}

void AppSettings::setLanguage(const QString& code)
{
    m_prefs->setString(keyName(prefs_keys::language), code);
    emit languageChanged(code);
    emit changed();
}

void AppSettings::setShowOriginal(bool on)
{
    m_prefs->setBool(keyName(prefs_keys::showOriginal), on);
    emit showOriginalChanged(on);
    emit changed();
}

void AppSettings::setThemeMode(ThemeMode mode)
{
    m_prefs->setString(keyName(theme), themeModeName(mode));
    emit themeModeChanged(mode);
    emit changed();
}

void AppSettings::setKeepAwake(bool on)
{
    m_prefs->setBool(keyName(prefs_keys::keepAwake), on);
    emit keepAwakeChanged(on);
    emit changed();
}

void AppSettings::setKeepInTray(bool on)
{
    m_prefs->setBool(keyName(prefs_keys::keepInTray), on);
    emit keepInTrayChanged(on);
    emit changed();
}

void AppSettings::setAutostart(bool on)
{
    m_prefs->setBool(keyName(prefs_keys::autostart), on);
    emit autostartChanged(on);
    emit changed();
}

void AppSettings::setSound(bool on)
{
    m_prefs->setBool(keyName(prefs_keys::sound), on);
    emit soundChanged(on);
    emit changed();
}

void AppSettings::setTrayHintShown()
{
    m_prefs->setBool(keyName(prefs_keys::trayHintShown), true);
}

void AppSettings::setAutostartInitialized()
{
    m_prefs->setBool(keyName(prefs_keys::autostartInitialized), true);
}

void AppSettings::setSkippedBuild(qint64 build)
{
    m_prefs->setInt(keyName(prefs_keys::skippedBuild), build);
    // Cut to whole milliseconds, the unit skippedAt() reads back: 1.9996 s after 1970 is stored as
    // 1999.
    const auto now = std::chrono::floor<std::chrono::milliseconds>(platform::Clock::current().now());
    m_prefs->setInt(keyName(prefs_keys::skippedAt), now.time_since_epoch().count());
}

void AppSettings::setAnnouncedBuild(qint64 build)
{
    m_prefs->setInt(keyName(prefs_keys::announcedBuild), build);
}
