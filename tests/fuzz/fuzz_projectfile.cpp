// The project reader on fuzzed plain lines: the input is split into lines,
// which are enciphered into a project file in memory, so the fuzzer reaches the
// record parser through the cipher without touching the disk. The file is then
// loaded as a project, as a block at an offset, as a block start and for the
// audio part.
// With -make_seeds=DIR the target writes the plain lines of a saved show there.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "projectfile/linecipher.h"
#include "projectfile/projectfile.h"
#include "projectfile/showjson.h"
#include "show/show.h"

namespace {

using namespace kadrin;

QByteArray Encipher(const QList<QByteArray>& lines) {
  QByteArray bytes;
  QBuffer file(&bytes);
  file.open(QIODevice::WriteOnly);
  TDES des;
  des.DeriveFileKey(TCipherKeys::Defaults());
  des.WriteChainStart(file, 0x0123456789ABCDEFull);
  for (const QByteArray& line : lines) des.WriteCipherLine(file, line);
  return bytes;
}

// Each load reads the same bytes afresh.
QBuffer& Reading(QBuffer& device, QByteArray& bytes) {
  device.close();
  device.setBuffer(&bytes);
  device.open(QIODevice::ReadOnly);
  return device;
}

// Saves a small show and writes its deciphered lines as a seed.
void MakeSeeds(const QString& dir, const QString& json) {
  QDir().mkpath(dir);
  QTemporaryDir work;
  QFile in(json);
  if (!in.open(QIODevice::ReadOnly)) return;
  TShow show;
  QString error;
  if (!ShowFromJson(in.readAll(), show, error)) return;
  for (int t = 0; t < kSlideTracks; ++t) show.DiaTrack(t).SelectAll(true, -1);
  int n = 0;
  for (bool project : {true, false}) {
    const QString name = work.filePath(project ? "seed.kd5" : "seed.kb5");
    if (!SaveShow(show, name, project, TProjectFileOptions(), error)) continue;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) continue;
    TDES des;
    des.DeriveFileKey(TCipherKeys::Defaults());
    des.ReadChainStart(file);
    QByteArray plain, line;
    while (des.ReadCipherLine(file, line)) plain += line + '\n';
    QFile out(QDir(dir).filePath(QStringLiteral("seed%1.txt").arg(n++)));
    if (out.open(QIODevice::WriteOnly)) out.write(plain);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-make_seeds=", 12) == 0) {
      MakeSeeds(QString::fromLocal8Bit((*argv)[i] + 12),
                QStringLiteral(KADRIN_SOURCE_DIR "/tests/data/two-projectors.json"));
      std::exit(0);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;  // an empty folder to look for waves in
  QByteArray bytes = Encipher(
      QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\n'));
  const QString project = dir.filePath("fuzz.kd5");
  const QString block = dir.filePath("fuzz.kb5");
  TProjectFileOptions options;
  options.WaveDir = dir.path();
  QBuffer device;
  // One show for every input, emptied as a project load expects it: a show is
  // large, and making one per input would cost more than reading the input.
  static TShow show;
  show.Clear();
  const TLoadResult first = LoadShow(show, Reading(device, bytes), project, true, 0, options);
  options.ReloadWaves = first.MissingWaveNames;
  ReloadAudio(show, Reading(device, bytes), project, options);
  const int32_t start = BlockStart(Reading(device, bytes), options);
  LoadShow(show, Reading(device, bytes), block, false, start + 1000, options);
  // Touch what the loads left, so a dangling slide or sample shows up; the
  // JSON writer has its own target, and writing a whole show per input would
  // cost more than the reading.
  uint64_t sum = 0;
  for (int t = 0; t < kSlideTracks; ++t)
    for (int i = 0; i < show.DiaTrack(t).Count(); ++i)
      if (const TDia* dia = show.DiaTrack(t).Cue(i)->Dia) sum += dia->ID;
  for (int t = 0; t < kAudioTracks; ++t)
    for (int i = 0; i < show.AudioTrack(t).GetCount(); ++i)
      sum += static_cast<uint64_t>(show.AudioTrack(t).Sample(i)->EndTime());
  for (const TProjectorState& state : show.StateAt(5000)) sum += state.Brightness;
  // Kept, so the compiler cannot leave the walk out.
  static std::atomic<uint64_t> seen;
  seen.store(sum, std::memory_order_relaxed);
  return 0;
}
