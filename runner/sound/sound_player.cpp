// The bell's player, built as data/sound.so and loaded when the bell is first
// readied: Qt Multimedia brings the sound server's client and a dozen audio
// codec libraries with it, which no start of the program should pay for.
// Plain C functions only cross into the program.
#include <QSoundEffect>
#include <QString>
#include <QUrl>

#define TAVIO_SOUND_EXPORT extern "C" __attribute__((visibility("default")))

// The uncompressed WAV file at path (UTF-16, length in code units), loaded in
// the background; a play() before it is loaded plays once it is.
TAVIO_SOUND_EXPORT void* tavio_sound_open(const char16_t* path, int length)
{
    if (!path || length <= 0)
        return nullptr;
    auto* effect = new QSoundEffect();
    effect->setSource(QUrl::fromLocalFile(QString::fromUtf16(path, length)));
    return effect;
}

// Not guarded by isPlaying(): without an audio device it stays true for ever,
// and the bell would never ring again.
TAVIO_SOUND_EXPORT void tavio_sound_play(void* sound)
{
    if (sound)
        static_cast<QSoundEffect*>(sound)->play();
}

TAVIO_SOUND_EXPORT void tavio_sound_close(void* sound) { delete static_cast<QSoundEffect*>(sound); }
