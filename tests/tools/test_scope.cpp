// kadrin-scope as a process: wave files made by the program's encoders from a
// small show must decode into exactly the words and packets the event list
// and the show predict, and damage must show up as errors. The decoders fed
// in blocks of any size give the same records as fed the whole file.

#include <sndfile.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "controller/controlwords.h"
#include "controller/digitalenc.h"
#include "controller/kdx3list.h"
#include "controller/showstatesource.h"
#include "controller/timecodeenc.h"
#include "controller/varilinkenc.h"
#include "scope/scope.h"
#include "show/show.h"
#include "support/signalshow.h"

namespace kadrin {
namespace {

constexpr int kBuffer = 8820;  // 200 ms

struct TScopeRun {
  int exitCode = -1;
  std::vector<QJsonObject> lines;
  QByteArray stderrText;

  std::vector<QJsonObject> Of(const char* Signal) const {
    std::vector<QJsonObject> v;
    for (const auto& o : lines)
      if (o["signal"].toString() == Signal) v.push_back(o);
    return v;
  }
  int Errors(const char* Error) const {
    int n = 0;
    for (const auto& o : lines) n += o["error"].toString() == Error;
    return n;
  }
};

TScopeRun RunScope(const QStringList& Args) {
  QProcess p;
  p.start(QStringLiteral(KADRIN_BIN_DIR "/kadrin-scope"), Args);
  EXPECT_TRUE(p.waitForFinished(60000));
  TScopeRun r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.stderrText = p.readAllStandardError();
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    if (line.isEmpty()) continue;
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    EXPECT_TRUE(doc.isObject()) << line.toStdString();
    r.lines.push_back(doc.object());
  }
  return r;
}

// Quiet audio with a little noise, as a sound track would be.
std::vector<int16_t> Audio(int Frames) {
  return test::Noise(Frames, 12345);
}

void WriteWave(const QString& Path, const std::vector<int16_t>& Frames) {
  test::WriteFrames(Path, Frames);
}

class ScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The signal events, and a CD marker at 2.2 s.
    test::AddSignalEvents(show);
    TMarker m;
    m.Time = 2200;
    m.Flags = 16;
    m.CDControl = (2 << 24) + 7;
    show.Markers().Add(m);
    show.BuildAllCueLists();
    show.BuildAuxList();
  }

  QString Path(const char* Name) const { return dir.filePath(QString::fromLatin1(Name)); }

  TShow show;
  QTemporaryDir dir;
};

TEST_F(ScopeTest, DigitalWordsAndTimecodeAreTheOnesTheShowPredicts) {
  constexpr int kBuffers = 15;  // 3 s
  std::vector<int16_t> audio = Audio(kBuffer * kBuffers);
  TKdx3List list(show), predicted(show);
  TTimecodeEncoder timecode;
  TDigitalEncoder digital;
  ASSERT_TRUE(timecode.Start(0, &show.Markers()));
  ASSERT_TRUE(digital.Start(0, list));
  for (int b = 0; b < kBuffers; ++b) {
    timecode.Encode(audio.data() + 2 * b * kBuffer, kBuffer);
    digital.Encode(audio.data() + 2 * b * kBuffer, kBuffer);
  }
  WriteWave(Path("digital.wav"), audio);

  const TScopeRun run = RunScope({Path("digital.wav")});
  EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
  const auto words = run.Of("digital");
  ASSERT_EQ(words.size(), 60u);
  bool sawLevel = false;
  for (size_t k = 0; k < words.size(); ++k) {
    const uint32_t want = WithCheckNibble(predicted.CodeAt(50 * static_cast<int32_t>(k)));
    // The frame starts with a frame the audio keeps, so within a frame or two.
    EXPECT_NEAR(words[k]["t"].toDouble(), 50.0 * static_cast<double>(k), 0.05);
    EXPECT_EQ(words[k]["word"].toString(), QString::asprintf("%08X", want)) << k;
    EXPECT_FALSE(words[k].contains("error")) << k;
    if (words[k]["kind"].toString() == "level" && words[k]["level"].toInt() == 10) {
      sawLevel = true;
      EXPECT_EQ(words[k]["projectors"].toString(), "0002");
    }
  }
  EXPECT_TRUE(sawLevel);

  const auto frames = run.Of("timecode");
  ASSERT_EQ(frames.size(), 75u);
  for (size_t k = 0; k < frames.size(); ++k) {
    EXPECT_NEAR(frames[k]["t"].toDouble(), 40.0 * static_cast<double>(k), 0.05);
    EXPECT_EQ(
        frames[k]["tc"].toString(),
        QString::asprintf("00:00:%02d:%02d", static_cast<int>(k / 25), static_cast<int>(k % 25)));
  }

  // One data bit of word 30 turned over: a check-nibble error there, and the
  // framing survives.
  const int word = 30, bitStart = word * TDigitalEncoder::kFramesPerWord + 11 * 44 + 2;
  const int wasOne = (audio[static_cast<size_t>(2 * (bitStart + 16))] & 1) == 0;
  for (int i = 0; i < 44; ++i) {
    const int level = wasOne ? (i < 22) : ((i / 11) % 2 == 0);
    int16_t& s = audio[static_cast<size_t>(2 * (bitStart + i))];
    s = static_cast<int16_t>((s & ~1) | level);
  }
  WriteWave(Path("damaged.wav"), audio);
  const TScopeRun damaged = RunScope({Path("damaged.wav"), "--signal", "digital"});
  EXPECT_EQ(damaged.exitCode, 1);
  EXPECT_EQ(damaged.Errors("check nibble"), 1);
  const auto again = damaged.Of("digital");
  ASSERT_EQ(again.size(), 60u);
  EXPECT_EQ(again[word]["error"].toString(), "check nibble");
}

TEST_F(ScopeTest, VarilinkPacketsAreTheOnesTheShowPredicts) {
  constexpr int kBuffers = 15;
  std::vector<int16_t> audio = Audio(kBuffer * kBuffers);
  TShowStateSource source(show);
  TVarilinkStart start;
  start.PlayStartMs = 0;
  start.Source = &source;
  start.Markers = &show.Markers();
  start.Clock = {20000, 45000000, 4242};
  TVarilinkEncoder varilink;
  ASSERT_TRUE(varilink.Start(start));
  for (int b = 0; b < kBuffers; ++b) varilink.Encode(audio.data() + 2 * b * kBuffer, kBuffer);
  WriteWave(Path("varilink.wav"), audio);

  const TScopeRun run = RunScope({Path("varilink.wav")});
  EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
  const auto packets = run.Of("varilink");
  // Per buffer: 10 state, kind 7, time, aux in slots 3, 7, 11, 15, 19; the
  // CD marker takes slot 1 of... the first odd slot from 2200 ms on.
  int state = 0, aux = 0, cd = 0, setup = 0, time = 0;
  for (const auto& p : packets) {
    EXPECT_FALSE(p.contains("error")) << QJsonDocument(p).toJson().toStdString();
    const QString name = p["name"].toString();
    const double t = p["t"].toDouble();
    const int slot = static_cast<int>(t / 10) % 20;
    if (name == "state") {
      ++state;
      EXPECT_EQ(slot % 2, 0);
      const QJsonArray lamps = p["lamps"].toArray(), positions = p["positions"].toArray();
      // Projector B: at position 3 for its event, dark, then full from the
      // end of the fade-in to the start of the fade-out, dark after.
      const int position = positions[1].toInt(), lamp = lamps[1].toInt();
      EXPECT_TRUE(t < 1000 || position == 3) << t;
      EXPECT_TRUE((t >= 1000 && t < 2600) || lamp == 0) << t;
      EXPECT_TRUE(t < 1400 || t >= 2000 || lamp == 250) << t;
      EXPECT_EQ(lamps[0].toInt(), 0);
    } else if (name == "aux") {
      ++aux;
      EXPECT_EQ(slot % 4, 3);
      EXPECT_EQ(p["relays"].toString(), t > 1500 ? "0011" : "0000") << t;
    } else if (name == "cd") {
      ++cd;
      EXPECT_EQ(t, 2230.0);  // slot 3 of the buffer at 2200 ms
      EXPECT_EQ(p["command"].toInt(), 7);
    } else if (name == "setup") {
      ++setup;
      EXPECT_EQ(slot, 1);
      EXPECT_EQ(p["day"].toDouble(), 20000.0);
      EXPECT_EQ(p["timeOfDay"].toDouble(), 45000000.0 + t);
      EXPECT_EQ(p["timer"].toDouble(), 4242.0);
    } else if (name == "time") {
      ++time;
      EXPECT_EQ(slot, 5);
      EXPECT_EQ(p["time"].toDouble(), t);
    }
  }
  EXPECT_EQ(state, 150);
  EXPECT_EQ(setup, 15);
  EXPECT_EQ(time, 15);
  EXPECT_EQ(cd, 1);
  EXPECT_EQ(aux, 15 * 5 - 1);

  // One payload bit of the state packet in slot 40 turned over: a CRC error.
  const int slot = 40, bit = slot * 441 + 40 + 21 + 20 + 1;
  audio[static_cast<size_t>(2 * bit)] ^= 1;
  WriteWave(Path("damaged.wav"), audio);
  const TScopeRun damaged = RunScope({Path("damaged.wav"), "--signal", "varilink"});
  EXPECT_EQ(damaged.exitCode, 1);
  EXPECT_EQ(damaged.Errors("crc"), 1);
  for (const auto& p : damaged.Of("varilink"))
    if (p.contains("error")) {
      EXPECT_EQ(p["t"].toDouble(), 400.0);
    }
}

// Records of the decoders fed Block frames at a time, as JSON lines.
QByteArrayList DecodeInBlocks(const std::vector<int16_t>& Audio, scope::TSignal Signal,
                              int64_t Block) {
  QByteArrayList out;
  scope::TScope decoder(Signal, [&](const scope::TRecord& r) {
    out << QJsonDocument(r.Fields).toJson(QJsonDocument::Compact);
  });
  const int64_t frames = static_cast<int64_t>(Audio.size() / 2);
  for (int64_t first = 0; first < frames; first += Block)
    decoder.Feed(Audio.data() + 2 * first, std::min(Block, frames - first));
  decoder.Finish();
  return out;
}

// The scope reads a file block by block: where the blocks end must not change
// a single record, for clean signals and for damaged ones alike.
TEST_F(ScopeTest, BlockBoundariesDoNotChangeTheRecords) {
  constexpr int kBuffers = 10;  // 2 s
  std::vector<int16_t> digitalAudio = Audio(kBuffer * kBuffers);
  std::vector<int16_t> varilinkAudio = digitalAudio;
  TKdx3List list(show);
  // Timecode on the right beside either signal.
  TTimecodeEncoder timecode, timecode2;
  TDigitalEncoder digital;
  ASSERT_TRUE(timecode.Start(0, &show.Markers()));
  ASSERT_TRUE(timecode2.Start(0, &show.Markers()));
  ASSERT_TRUE(digital.Start(0, list));
  TShowStateSource source(show);
  TVarilinkStart start;
  start.PlayStartMs = 0;
  start.Source = &source;
  start.Markers = &show.Markers();
  TVarilinkEncoder varilink;
  ASSERT_TRUE(varilink.Start(start));
  for (int b = 0; b < kBuffers; ++b) {
    timecode.Encode(digitalAudio.data() + 2 * b * kBuffer, kBuffer);
    digital.Encode(digitalAudio.data() + 2 * b * kBuffer, kBuffer);
    timecode2.Encode(varilinkAudio.data() + 2 * b * kBuffer, kBuffer);
    varilink.Encode(varilinkAudio.data() + 2 * b * kBuffer, kBuffer);
  }
  // Damage in both channels: bits turned over, a stretch held low, and a
  // second from the middle cut out (a timecode jump).
  std::vector<int16_t> damaged = digitalAudio;
  for (size_t i = 1000; i < damaged.size(); i += 7919) damaged[i] ^= 1;
  for (size_t i = 2 * 30000; i < 2 * 33000; ++i) damaged[i] &= ~1;
  std::vector<int16_t> cut(digitalAudio.begin(), digitalAudio.begin() + 2 * 20000);
  cut.insert(cut.end(), digitalAudio.begin() + 2 * 64100, digitalAudio.end());
  std::vector<int16_t> varilinkDamaged = varilinkAudio;
  for (size_t i = 500; i < varilinkDamaged.size(); i += 5003) varilinkDamaged[i] ^= 1;

  struct TCase {
    const char* Name;
    const std::vector<int16_t>* Audio;
    scope::TSignal Signal;
    bool Errors;
  };
  const TCase cases[] = {
      {"digital", &digitalAudio, scope::TSignal::Digital, false},
      {"digital damaged", &damaged, scope::TSignal::Digital, true},
      {"digital cut", &cut, scope::TSignal::Digital, true},
      {"varilink", &varilinkAudio, scope::TSignal::Varilink, false},
      {"varilink damaged", &varilinkDamaged, scope::TSignal::Varilink, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int64_t frames = static_cast<int64_t>(c.Audio->size() / 2);
    const QByteArrayList whole = DecodeInBlocks(*c.Audio, c.Signal, frames);
    ASSERT_GT(whole.size(), 20);
    EXPECT_EQ(whole.join().contains("error"), c.Errors);
    for (const int64_t block : {int64_t{1}, int64_t{37}, int64_t{441}, int64_t{4096}}) {
      const QByteArrayList parts = DecodeInBlocks(*c.Audio, c.Signal, block);
      EXPECT_EQ(parts, whole) << "blocks of " << block;
    }
  }
}

TEST(Scope, UnreadableFileExitsWithTwoAndOneGermanLine) {
  QTemporaryDir dir;
  const QString missing = dir.filePath("missing.wav");
  const QString junk = dir.filePath("junk.wav");
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("RIFF not really");
  f.close();
  // A FIFO nobody writes into would keep a reader waiting for ever.
  const QString fifo = dir.filePath("fifo.wav");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  struct TCase {
    QStringList Args;
    const char* Says;
  };
  const TCase cases[] = {
      {{missing}, "kann nicht geöffnet werden: Datei oder Ordner nicht gefunden"},
      {{junk}, "ist keine lesbare Wave-Datei"},
      {{fifo}, "keine gewöhnliche Datei"},
      {{dir.path()}, "ist ein Ordner"},
      {{junk, "--signal", "analog"}, "--signal erwartet digital oder varilink"},
      {{}, "Aufruf: kadrin-scope"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    QProcess p;
    p.start(QStringLiteral(KADRIN_BIN_DIR "/kadrin-scope"), c.Args);
    if (!p.waitForFinished(20000)) {
      p.kill();
      p.waitForFinished();
      ADD_FAILURE() << "kadrin-scope did not return";
      continue;
    }
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.Says))) << err.toStdString();
  }
}

}  // namespace
}  // namespace kadrin
