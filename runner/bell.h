#pragma once
// The bell of a new toast card. However many cards arrive together, it rings
// at most once per 800 ms.
#include "platform/clock.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace runner {

class Bell {
public:
    using Player = std::function<void()>;
    // Makes the player. The real one loads the sound libraries and connects
    // to the sound server, which the start of the program should not pay
    // for: it is made at the first ring (or by prepare()), and plays at once.
    using PlayerMaker = std::function<Player()>;

    inline static constexpr std::int64_t kMinGapMs = 800;

    // Plays through player (tests record the rings).
    explicit Bell(Player player, platform::Clock& clock = platform::Clock::current());
    // Plays through a player made by make when it is first needed.
    static std::unique_ptr<Bell> onDemand(PlayerMaker make, platform::Clock& clock = platform::Clock::current());
    ~Bell();
    Bell(const Bell&) = delete;
    Bell& operator=(const Bell&) = delete;

    // The real bell: an uncompressed WAV file played with QSoundEffect from
    // data/sound.so, which loads it in the background once made. A missing
    // or unreadable file, or a missing player library, stays silent.
    static std::unique_ptr<Bell> fromFile(const QString& wavPath, platform::Clock& clock = platform::Clock::current(),
                                          const QString& playerLibrary = playerLibraryPath());
    // <program folder>/data/app_assets/assets/sound/bell.wav, or empty when
    // the program's folder is unknown.
    static QString defaultPath();
    // <program folder>/data/sound.so: the player, loaded when first needed.
    static QString playerLibraryPath();

    // Makes the player now, so that the first ring is not late. Once only.
    void prepare();
    bool prepared() const { return !m_make; }
    // Prepared with something to play through (not silent).
    bool hasPlayer() const { return bool(m_player); }

    // Rings unless the bell rang less than 800 ms ago; true when it rang (a
    // bell without a playable file rings in silence).
    bool ring();

private:
    Player m_player;
    PlayerMaker m_make;
    platform::Clock* m_clock;
    // "Never rang" rather than 0: the monotonic clock may start near zero, and
    // a first card within 800 ms of it must still ring.
    std::optional<std::int64_t> m_lastRing;
};

} // namespace runner
