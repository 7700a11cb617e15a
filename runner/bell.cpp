#include "bell.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace runner {

Bell::Bell(Player player, platform::Clock& clock) : m_player(std::move(player)), m_clock(&clock) {}

std::unique_ptr<Bell> Bell::onDemand(PlayerMaker make, platform::Clock& clock)
{
    auto bell = std::make_unique<Bell>(Player{}, clock);
    bell->m_make = std::move(make);
    return bell;
}

Bell::~Bell() = default;

std::unique_ptr<Bell> Bell::fromFile(const QString& wavPath, platform::Clock& clock)
{
    if (wavPath.isEmpty() || !QFileInfo(wavPath).isAbsolute() || !QFileInfo::exists(wavPath))
        return std::make_unique<Bell>(Player{}, clock); // silent, as with a missing file
    return onDemand(
        [wavPath]() -> Player {
            auto effect = std::make_shared<QSoundEffect>();
            effect->setSource(QUrl::fromLocalFile(wavPath));
            // A play() before the file is loaded plays it once it is. Not
            // guarded by isPlaying(): without an audio device it stays true
            // for ever, and the bell would never ring again.
            return [effect] { effect->play(); };
        },
        clock);
}

QString Bell::defaultPath()
{
    const QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        return {};
    return dir + QStringLiteral("/data/app_assets/assets/sound/bell.wav");
}

void Bell::prepare()
{
    if (!m_make)
        return;
    const PlayerMaker make = std::exchange(m_make, nullptr);
    m_player = make();
}

bool Bell::ring()
{
    const std::int64_t now = m_clock->monotonicMs();
    if (m_lastRing && now - *m_lastRing < kMinGapMs)
        return false;
    m_lastRing = now;
    prepare();
    if (m_player)
        m_player();
    return true;
}

} // namespace runner
