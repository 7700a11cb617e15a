/*
 * Turns a short list of decaying sine partials into 16-bit samples and packs those into a WAV
 * file. defaultBell supplies the numbers, synthesizeBell sums the partials, fades both ends and
 * scales the result, and writeWav has encodeWav build the whole file in memory before saving it.
 * The sample rate is passed separately to synthesis and to encoding, so both need the same value
 * or pitch and length shift.
 */
#include "bell_sound.h"

#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace artwork {
namespace {

void putU16(QByteArray& out, quint16 v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>(v >> 8));
}

void putU32(QByteArray& out, quint32 v) {
  putU16(out, static_cast<quint16>(v & 0xFFFF));
  putU16(out, static_cast<quint16>(v >> 16));
}

double raisedCosine(double x) {  // 0 at x = 0, 1 at x = 1
  return 0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp(x, 0.0, 1.0));
}

}  // namespace

BellSpec defaultBell() {
  BellSpec spec;
  const double fundamental = 1318.51;  // E6
  spec.partials = {
      {fundamental, 1.0, 0.20},
      {fundamental * 2.76, 0.32, 0.07},
  };
  return spec;
}

QList<qint16> synthesizeBell(const BellSpec& spec) {
  const auto count = static_cast<qsizetype>(std::lround(spec.seconds * spec.sampleRate));
  // Both tests are needed: -1 s at -44100 Hz gives a positive count of 44100.
  if (count <= 0 || spec.sampleRate <= 0)
    return {};

  QList<double> wave(count, 0.0);
  const double dt = 1.0 / spec.sampleRate;
  for (qsizetype i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) * dt;
    double v = 0.0;
    for (const BellPartial& p : spec.partials)
      v += p.amplitude * std::exp(-t / p.decaySeconds) * std::sin(2.0 * std::numbers::pi * p.frequencyHz * t);
    const double attack = spec.attackSeconds > 0 ? raisedCosine(t / spec.attackSeconds) : 1.0;
    // The extra dt brings the fade to zero on the last sample: with 26460 samples at 44100 Hz, i =
    // 26459 leaves untilEnd at about 0.
    const double untilEnd = spec.seconds - t - dt;
    const double release = spec.releaseSeconds > 0 ? raisedCosine(untilEnd / spec.releaseSeconds) : 1.0;
    wave[i] = v * attack * release;
  }

  double loudest = 0.0;
  for (double v : wave)
    loudest = std::max(loudest, std::abs(v));
  // Measured after the fades, so the level holds however many partials add up; a silent wave gets
  // gain 0 instead of a division by zero.
  const double gain = loudest > 0 ? spec.peak * 32767.0 / loudest : 0.0;

  QList<qint16> samples(count, 0);
  for (qsizetype i = 0; i < count; ++i)
    samples[i] = static_cast<qint16>(std::lround(std::clamp(wave[i] * gain, -32768.0, 32767.0)));
  return samples;
}

QByteArray encodeWav(const QList<qint16>& samples, int sampleRate) {
  const quint32 dataBytes = static_cast<quint32>(samples.size() * 2);
  QByteArray out;
  out.reserve(44 + static_cast<qsizetype>(dataBytes));
  out.append("RIFF", 4);
  // The RIFF size leaves out the first 8 bytes of the file: 4 for WAVE, 24 for the fmt chunk and 8
  // for the data header make 36, so 10 data bytes give 46.
  putU32(out, 36 + dataBytes);
  out.append("WAVE", 4);
  out.append("fmt ", 4);
  putU32(out, 16);                                       // chunk size
  putU16(out, 1);                                        // PCM
  putU16(out, 1);                                        // mono
  putU32(out, static_cast<quint32>(sampleRate));
  putU32(out, static_cast<quint32>(sampleRate) * 2);     // byte rate
  putU16(out, 2);                                        // block align
  putU16(out, 16);                                       // bits per sample
  out.append("data", 4);
  putU32(out, dataBytes);
  for (qint16 s : samples)
    putU16(out, static_cast<quint16>(s));
  return out;
}

bool writeWav(const QString& path, const QList<qint16>& samples, int sampleRate, QString* error) {
  const QByteArray bytes = encodeWav(samples, sampleRate);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (error)
      *error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace artwork
