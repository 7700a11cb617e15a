#pragma once
// The user's preferences as the application sees them: every key with its
// kind and default, in one place. Getters read the store on every call (no
// cached copies that could drift); setters write the key and, for the choices
// the user makes on screen, tell the listeners so that views and services
// follow at once. The counters of the updater and the one-time flags change
// silently: whoever shows them picks them up at the next rebuild.
#include "core/prefs_store.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

enum class ThemeMode { System, Light, Dark };

// The preference keys and the defaults of those read straight from the store.
namespace prefs_keys {
inline constexpr const char* notifications = "notifications";
inline constexpr const char* language = "language";
inline constexpr const char* showOriginal = "show_original";
inline constexpr const char* theme = "theme";
inline constexpr const char* keepAwake = "keep_awake";
inline constexpr const char* keepInTray = "keep_in_tray";
inline constexpr const char* trayHintShown = "tray_hint_shown";
inline constexpr const char* autostart = "autostart";
inline constexpr const char* autostartInitialized = "autostart_initialized";
inline constexpr const char* sound = "sound";
inline constexpr const char* skippedBuild = "skipped_build";
inline constexpr const char* skippedAt = "skipped_at";
inline constexpr const char* announcedBuild = "announced_build";
// A session token written by earlier versions; only TokenStore reads it.
inline constexpr const char* legacyToken = "tv_token";

inline constexpr bool notificationsDefault = true;
inline constexpr bool keepAwakeDefault = true;
inline constexpr bool keepInTrayDefault = true;
inline constexpr bool soundDefault = true;
} // namespace prefs_keys

class AppSettings final : public QObject {
    Q_OBJECT
public:
    explicit AppSettings(std::shared_ptr<PrefsStore> prefs, QObject* parent = nullptr);
    // Settings over a store, with no listeners yet.
    static std::unique_ptr<AppSettings> from(std::shared_ptr<PrefsStore> prefs);

    // The store itself, shared with the token store; some services read single
    // keys from it directly, with the defaults of prefs_keys.
    PrefsStore& prefs() const { return *m_prefs; }
    const std::shared_ptr<PrefsStore>& sharedPrefs() const { return m_prefs; }

    bool notifications() const;
    // A language code, or "" to follow the system.
    QString language() const;
    bool showOriginal() const;
    // "light" and "dark" pick a theme; anything else follows the system.
    ThemeMode themeMode() const;
    bool keepAwake() const;
    bool keepInTray() const;
    bool trayHintShown() const;
    bool autostart() const;
    bool autostartInitialized() const;
    bool sound() const;
    qint64 skippedBuild() const;
    // When the skipped build was skipped, in local time; none when unknown.
    std::optional<QDateTime> skippedAt() const;
    qint64 announcedBuild() const;

    // Setters that tell the listeners (the key's own signal, then changed()).
    void setNotifications(bool on);
    void setLanguage(const QString& code);
    void setShowOriginal(bool on);
    void setThemeMode(ThemeMode mode);
    void setKeepAwake(bool on);
    void setKeepInTray(bool on);
    void setAutostart(bool on);
    void setSound(bool on);

    // Silent setters.
    void setTrayHintShown();
    void setAutostartInitialized();
    // Also records the current time as "skipped_at" (whole milliseconds since
    // 1970, UTC).
    void setSkippedBuild(qint64 build);
    void setAnnouncedBuild(qint64 build);

    static QString themeModeName(ThemeMode mode);

signals:
    // After every setter that notifies, once its key is written.
    void changed();
    void notificationsChanged(bool on);
    void languageChanged(const QString& code);
    void showOriginalChanged(bool on);
    void themeModeChanged(ThemeMode mode);
    void keepAwakeChanged(bool on);
    void keepInTrayChanged(bool on);
    void autostartChanged(bool on);
    void soundChanged(bool on);

private:
    bool readBool(const char* key, bool fallback) const;

    std::shared_ptr<PrefsStore> m_prefs;
};
