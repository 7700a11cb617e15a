#pragma once
// The bell of a new toast card. However many cards arrive together, it rings
// at most once per 800 ms.
#include "platform/clock.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QSoundEffect;

namespace runner {

class Bell {
public:
    using Player = std::function<void()>;

    inline static constexpr std::int64_t kMinGapMs = 800;

    // Plays through player (tests record the rings).
    explicit Bell(Player player, platform::Clock& clock = platform::Clock::current());
    ~Bell();
    Bell(const Bell&) = delete;
    Bell& operator=(const Bell&) = delete;

    // The real bell: an uncompressed WAV file played with QSoundEffect. It is
    // loaded now, in the background, so the first ring is not late. A missing
    // or unreadable file stays silent.
    static std::unique_ptr<Bell> fromFile(const QString& wavPath, platform::Clock& clock = platform::Clock::current());
    // <program folder>/data/app_assets/assets/sound/bell.wav, or empty when
    // the program's folder is unknown.
    static QString defaultPath();

    // Rings unless the bell rang less than 800 ms ago; true when it rang (a
    // bell without a playable file rings in silence).
    bool ring();

private:
    Player m_player;
    platform::Clock* m_clock;
    // "Never rang" rather than 0: the monotonic clock may start near zero, and
    // a first card within 800 ms of it must still ring.
    std::optional<std::int64_t> m_lastRing;
    std::unique_ptr<QSoundEffect> m_effect;
};

} // namespace runner
