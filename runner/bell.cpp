#include "bell.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace runner {

Bell::Bell(Player player, platform::Clock& clock) : m_player(std::move(player)), m_clock(&clock) {}

Bell::~Bell() = default;

std::unique_ptr<Bell> Bell::fromFile(const QString& wavPath, platform::Clock& clock)
{
    auto bell = std::make_unique<Bell>(Player{}, clock);
    if (wavPath.isEmpty() || !QFileInfo(wavPath).isAbsolute() || !QFileInfo::exists(wavPath))
        return bell; // silent, as with a missing file
    bell->m_effect = std::make_unique<QSoundEffect>();
    bell->m_effect->setSource(QUrl::fromLocalFile(wavPath));
    QSoundEffect* effect = bell->m_effect.get();
    // Not guarded by isPlaying(): without an audio device it stays true for
    // ever, and the bell would never ring again.
    bell->m_player = [effect] { effect->play(); };
    return bell;
}

QString Bell::defaultPath()
{
    const QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        return {};
    return dir + QStringLiteral("/data/app_assets/assets/sound/bell.wav");
}

bool Bell::ring()
{
    const std::int64_t now = m_clock->monotonicMs();
    if (m_lastRing && now - *m_lastRing < kMinGapMs)
        return false;
    m_lastRing = now;
    if (m_player)
        m_player();
    return true;
}

} // namespace runner
