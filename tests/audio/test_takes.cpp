// The recording's file when things go wrong: killed part-way (the take plays
// as it stands and is found again), ended early (an older recording of that
// name stays), and found by the next recording of the same name.

#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <vector>

#include "audio/recorderfile.h"
#include "platform/test_failingsink.h"
#include "platform/wavesource.h"

namespace kadrin {
namespace {

constexpr int kBufferFrames = 2048;  // one input buffer (8192 bytes)

std::vector<int16_t> Buffer(int Index) {
  std::vector<int16_t> v(2 * kBufferFrames);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = static_cast<int16_t>((static_cast<int>(i) * 31 + Index * 7) % 30000 - 15000);
  return v;
}

bool WriteBuffers(TRecorderFile& F, int From, int To, QString& Error) {
  for (int i = From; i < To; ++i) {
    const auto b = Buffer(i);
    if (!F.Write(reinterpret_cast<const uint8_t*>(b.data()), static_cast<int64_t>(b.size() * 2),
                 Error))
      return false;
  }
  return true;
}

// Frames libsndfile (as any common tool) finds by the header alone.
int64_t HeaderFrames(const QString& Name) {
  SF_INFO info{};
  SNDFILE* f = sf_open(QFile::encodeName(Name).constData(), SFM_READ, &info);
  if (!f) return -1;
  sf_close(f);
  return info.frames;
}

QByteArray ReadAll(const QString& Name) {
  QFile f(Name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Takes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    target_ = dir_.filePath(QStringLiteral("aufnahme.wav"));
    notes_ = dir_.filePath(QStringLiteral("notizen"));
  }
  QStringList Entries() const {
    return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
  void WriteOld() {
    QFile f(target_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("alte Aufnahme");
  }
  // A child process records Buffers buffers and is killed with SIGKILL.
  void RecordAndKill(int Buffers) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      TRecorderFile f;
      f.TakeFolder = notes_;
      QString error;
      if (f.Open(target_, {44100, 2, 16}, error)) WriteBuffers(f, 0, Buffers, error);
      ::raise(SIGKILL);
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }

  QTemporaryDir dir_;
  QString target_;
  QString notes_;
};

TEST_F(Takes, AKilledRecordingPlaysAsItStandsAndIsFoundAgain) {
  // Killed right after a header update (1, 7 buffers) and between two.
  for (const int buffers : {1, 2, 7, 40}) {
    SCOPED_TRACE(buffers);
    RecordAndKill(buffers);
    const QList<TLeftTake> left = TRecorderFile::LeftTakes(notes_);
    ASSERT_EQ(left.size(), 1);
    const TLeftTake& take = left[0];
    EXPECT_EQ(take.Target, QFileInfo(target_).absoluteFilePath());
    EXPECT_EQ(take.Frames, int64_t{buffers} * kBufferFrames);
    EXPECT_EQ(take.SampleRate, 44100);
    EXPECT_TRUE(QFileInfo(take.File).isHidden());
    // Plays for any tool as it stands; the header at most a quarter second
    // behind.
    const int64_t header = HeaderFrames(take.File);
    EXPECT_GT(header, 0);
    EXPECT_GE(header, take.Frames - 44100 / 4);

    // Our reader takes all of it, header or not, and says when the header
    // is behind.
    TWaveSource source;
    source.Open(take.File);
    EXPECT_EQ(source.Frames(), take.Frames);
    EXPECT_EQ(source.Warning().isEmpty(), header == take.Frames);
    source.Close();

    QString error;
    const QString kept = TRecorderFile::KeepLeftTake(take, error);
    EXPECT_EQ(kept, target_) << error.toStdString();
    EXPECT_EQ(HeaderFrames(kept), take.Frames);  // kept with a true header
    EXPECT_TRUE(TRecorderFile::LeftTakes(notes_).isEmpty());
    EXPECT_TRUE(QDir(notes_).isEmpty());
    QFile::remove(kept);
  }
}

TEST_F(Takes, ARecordingInProgressIsNoLeftTake) {
  TRecorderFile f;
  f.TakeFolder = notes_;
  QString error;
  ASSERT_TRUE(f.Open(target_, {44100, 2, 16}, error));
  ASSERT_TRUE(WriteBuffers(f, 0, 3, error));
  EXPECT_TRUE(TRecorderFile::LeftTakes(notes_, {dir_.path()}).isEmpty());
  ASSERT_TRUE(f.Close(error));
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("aufnahme.wav")});
  EXPECT_TRUE(QDir(notes_).isEmpty());
}

TEST_F(Takes, ATakeThatEndsEarlyKeepsAnOlderRecordingOfThatName) {
  struct {
    const char* Name;
    bool Old;           // a recording of that name exists
    bool DiskFull;      // else cancelled
    const char* Where;  // where the take ends up
  } cases[] = {
      {"full disk beside an old one", true, true, "aufnahme-2.wav"},
      {"cancelled beside an old one", true, false, "aufnahme-2.wav"},
      {"full disk, name free", false, true, "aufnahme.wav"},
      {"cancelled, name free", false, false, "aufnahme.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const QString& e : Entries()) QFile::remove(dir_.filePath(e));
    if (c.Old) WriteOld();
    // The header and 5.5 buffers fit on the disk.
    platformtest::TFailingSink disk(44 + 11 * 4096, ENOSPC);
    TRecorderFile f(c.DiskFull ? &disk : nullptr);
    f.TakeFolder = notes_;
    QString error;
    ASSERT_TRUE(f.Open(target_, {44100, 2, 16}, error));
    const bool written = WriteBuffers(f, 0, 8, error);
    EXPECT_EQ(written, !c.DiskFull);
    if (!c.DiskFull) {
      EXPECT_TRUE(f.Close(error, false)) << error.toStdString();
    }
    const QString where = dir_.filePath(QString::fromUtf8(c.Where));
    EXPECT_EQ(f.KeptName(), where);
    if (c.DiskFull) {
      EXPECT_TRUE(error.contains(QStringLiteral("Kein Speicherplatz"))) << error.toStdString();
      EXPECT_TRUE(error.contains(where)) << error.toStdString();
      EXPECT_EQ(error.contains(QStringLiteral("bleibt unverändert")), c.Old);
    }
    EXPECT_EQ(HeaderFrames(where),
              c.DiskFull ? 5 * kBufferFrames + kBufferFrames / 2 : 8 * kBufferFrames);
    if (c.Old) {
      EXPECT_EQ(ReadAll(target_), QByteArray("alte Aufnahme"));
    }
    EXPECT_EQ(Entries().size(), c.Old ? 2 : 1) << Entries().join(' ').toStdString();
  }
}

TEST_F(Takes, AFinishedTakeReplacesTheTargetAndTheNextOneNamesWhatACrashLeft) {
  WriteOld();
  RecordAndKill(10);
  TRecorderFile f;
  f.TakeFolder = notes_;
  QString error;
  ASSERT_TRUE(f.Open(target_, {44100, 2, 16}, error));
  // The crashed take of the same name is kept first, never under the name
  // the new recording will take.
  ASSERT_EQ(f.Rescued().size(), 1);
  EXPECT_EQ(f.Rescued()[0].File, dir_.filePath(QStringLiteral("aufnahme-2.wav")));
  EXPECT_EQ(f.Rescued()[0].Frames, 10 * kBufferFrames);
  EXPECT_EQ(HeaderFrames(f.Rescued()[0].File), 10 * kBufferFrames);
  ASSERT_TRUE(WriteBuffers(f, 0, 3, error));
  ASSERT_TRUE(f.Close(error));
  EXPECT_EQ(f.KeptName(), target_);
  EXPECT_EQ(HeaderFrames(target_), 3 * kBufferFrames);
  EXPECT_EQ(Entries(),
            (QStringList{QStringLiteral("aufnahme-2.wav"), QStringLiteral("aufnahme.wav")}));
  EXPECT_TRUE(TRecorderFile::LeftTakes(notes_).isEmpty());
  EXPECT_TRUE(QDir(notes_).isEmpty());
}

}  // namespace
}  // namespace kadrin
