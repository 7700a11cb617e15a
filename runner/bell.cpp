/*
 * Limits how often the toast sound plays and puts off making the player until it is needed. A bell
 * starts either with a ready player or with a maker; ring() checks the time gap, then calls
 * prepare(), which runs the maker at most once. A bell left without a player still keeps the gap
 * and reports its rings.
 */
#include "bell.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLibrary>

#include <memory>

namespace runner {

Bell::Bell(Player player, platform::Clock& clock) : m_player(std::move(player)), m_clock(&clock) {}

std::unique_ptr<Bell> Bell::onDemand(PlayerMaker make, platform::Clock& clock)
{
    auto bell = std::make_unique<Bell>(Player{}, clock);
    bell->m_make = std::move(make);
    return bell;
}

Bell::~Bell() = default;

std::unique_ptr<Bell> Bell::fromFile(const QString& wavPath, platform::Clock& clock, const QString& playerLibrary)
{
    // An empty path, as defaultPath() may return, ends here too. With no maker set, such a bell
    // counts as prepared.
    if (wavPath.isEmpty() || !QFileInfo(wavPath).isAbsolute() || !QFileInfo::exists(wavPath))
        return std::make_unique<Bell>(Player{}, clock); // silent, as with a missing file
    return onDemand(
        [wavPath, playerLibrary]() -> Player {
            // Kept loaded for the rest of the run, as the player it makes.
            auto* lib = new QLibrary(playerLibrary);
            using Open = void* (*)(const char16_t*, int);
            using Use = void (*)(void*);
            const auto open = reinterpret_cast<Open>(lib->resolve("tavio_sound_open"));
            const auto play = reinterpret_cast<Use>(lib->resolve("tavio_sound_play"));
            const auto close = reinterpret_cast<Use>(lib->resolve("tavio_sound_close"));
            if (!open || !play || !close) {
                qWarning().noquote() << "bell silent:" << lib->errorString();
                return {};
            }
            // The returned player shares ownership of the sound, so close runs when its last copy
            // is gone. The length counts UTF-16 units.
            const std::shared_ptr<void> sound(open(reinterpret_cast<const char16_t*>(wavPath.utf16()), int(wavPath.size())),
                                              close);
            if (!sound)
                return {};
            // A play() before the file is loaded plays it once it is.
            return [sound, play] { play(sound.get()); };
        },
        clock);
}

QString Bell::playerLibraryPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data/sound.so");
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
    // The maker is taken out before it runs, so it is not tried again even if it yields no player.
    const PlayerMaker make = std::exchange(m_make, nullptr);
    m_player = make();
}

bool Bell::ring()
{
    const std::int64_t now = m_clock->monotonicMs();
    // After a ring at 1000 ms, a call at 1799 is refused and one at 1800 rings. A refused call
    // leaves m_lastRing alone, so a steady stream of cards cannot silence the bell for good.
    if (m_lastRing && now - *m_lastRing < kMinGapMs)
        return false;
    m_lastRing = now;
    prepare();
    if (m_player)
        m_player();
    return true;
}

} // namespace runner
