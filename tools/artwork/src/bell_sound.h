#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace artwork {

// One sine partial of the bell: it starts at amplitude (relative to the others) and decays
// exponentially with the given time constant.
struct BellPartial {
  double frequencyHz;
  double amplitude;
  double decaySeconds;
};

struct BellSpec {
  int sampleRate = 44100;
  double seconds = 0.6;
  double attackSeconds = 0.002;   // raised-cosine fade-in, so the strike does not click
  double releaseSeconds = 0.06;   // raised-cosine fade-out to silence at the end
  double peak = 0.7;              // loudest sample as a fraction of full scale (about -3 dBFS)
  QList<BellPartial> partials;
};

// The notification bell: a clear E6 fundamental with an inharmonic, faster-fading overtone
// (ratio 2.76, as in a struck metal dome) that gives the strike its "ding".
BellSpec defaultBell();

// Mono 16-bit samples of the bell, normalised so the loudest sample is spec.peak of full scale.
QList<qint16> synthesizeBell(const BellSpec& spec);

// A canonical RIFF/WAVE file: one "fmt " chunk (PCM, mono, 16-bit) and one "data" chunk.
QByteArray encodeWav(const QList<qint16>& samples, int sampleRate);

bool writeWav(const QString& path, const QList<qint16>& samples, int sampleRate, QString* error);

}  // namespace artwork
