#pragma once
// The desktop portal's "color-scheme" (org.freedesktop.appearance): 1 asks for
// dark, 2 for light, 0 for no preference (light). Without a portal the
// preference cannot be read.
#include "platform/system_theme.h"

#include <QDBusVariant>

namespace platform {

class PortalSystemTheme final : public SystemTheme {
    Q_OBJECT
public:
    explicit PortalSystemTheme(QObject* parent = nullptr);
    std::optional<bool> prefersDark() const override { return m_dark; }

    // The rule from the portal's value to the preference (for tests).
    static std::optional<bool> fromColorScheme(std::optional<uint> value);

private slots:
    void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    std::optional<bool> m_dark;
};

} // namespace platform
