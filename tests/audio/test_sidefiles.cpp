// Every writer that writes beside its target and renames: a symbolic link as
// target stays a link and the file it names is replaced, and a side file a
// killed write of the same target left behind goes with the next write.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "audio/recorderfile.h"
#include "audio/wavewriter.h"
#include "platform/safefile.h"
#include "platform/videowriter.h"

namespace kadrin {
namespace {

QByteArray ReadAll(const QString& Name) {
  QFile f(Name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& Name, const QByteArray& Data) {
  QFile f(Name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Data);
}

struct TWriterCase {
  const char* Name;
  const char* File;  // the target's file name
  // Writes the target; false with a message on failure.
  std::function<bool(const QString&, QString&)> Write;
  bool CleansSideFiles = true;  // the recorder keeps them (see test_takes)
};

std::vector<int16_t> Tone() {
  std::vector<int16_t> v(2 * 4410);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>((i * 97) % 20000 - 10000);
  return v;
}

const std::vector<TWriterCase>& Writers() {
  static const std::vector<TWriterCase> cases = {
      {"safe file", "show.json",
       [](const QString& T, QString& E) { return WriteFileSafely(T, "{\"neu\": 1}\n", E); }},
      {"mixdown wave", "mix.wav",
       [](const QString& T, QString& E) {
         try {
           TWaveWriter w(T);
           w.Open({44100, 2, 16});
           const auto tone = Tone();
           w.Write(reinterpret_cast<const uint8_t*>(tone.data()),
                   static_cast<int64_t>(tone.size() * 2));
           w.Finish();
           return true;
         } catch (const EAudioError& e) {
           E = e.Message();
           return false;
         }
       }},
      {"video", "film.avi",
       [](const QString& T, QString& E) {
         TVideoWriter w(T);
         TVideoFormat f;
         f.Width = 64;
         f.Height = 48;
         std::vector<uint32_t> picture(64 * 48, 0xff336699u);
         const auto tone = Tone();
         const bool ok = w.Open(f) && w.WriteAudio(tone.data(), 4410) &&
                         w.WriteFrame(reinterpret_cast<const uint8_t*>(picture.data()), 64 * 4) &&
                         w.Finish();
         if (!ok) E = w.ErrorText();
         return ok;
       }},
      {"recording", "take.wav",
       [](const QString& T, QString& E) {
         TRecorderFile r;
         r.TakeFolder.clear();
         const auto tone = Tone();
         return r.Open(T, {44100, 2, 16}, E) &&
                r.Write(reinterpret_cast<const uint8_t*>(tone.data()),
                        static_cast<int64_t>(tone.size() * 2), E) &&
                r.Close(E);
       },
       false},
  };
  return cases;
}

class SideFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& Name) const { return dir_.filePath(Name); }
  QStringList Hidden(const QString& Folder) const {
    return QDir(Folder)
        .entryList(QDir::Files | QDir::Hidden | QDir::System)
        .filter(QRegularExpression(QStringLiteral("^\\.")));
  }
  QTemporaryDir dir_;
};

TEST_F(SideFiles, ALinkAsTargetStaysAndTheFileItNamesIsReplaced) {
  for (const TWriterCase& c : Writers()) {
    SCOPED_TRACE(c.Name);
    const QString name = QString::fromUtf8(c.File);
    QDir(dir_.path()).mkpath(QStringLiteral("echt"));
    const QString real = Path(QStringLiteral("echt/") + name);
    WriteAll(real, "alt");
    // A relative link in another folder, and a link to that link.
    const QString link = Path(name);
    const QString second = Path(QStringLiteral("zweiter-") + name);
    ASSERT_TRUE(QFile::link(QStringLiteral("echt/") + name, link));
    ASSERT_TRUE(QFile::link(name, second));
    QString error;
    ASSERT_TRUE(c.Write(second, error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(second).isSymLink());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    const QByteArray written = ReadAll(real);
    EXPECT_GT(written.size(), 3);
    EXPECT_NE(written, QByteArray("alt"));
    EXPECT_TRUE(Hidden(dir_.path()).isEmpty()) << Hidden(dir_.path()).join(' ').toStdString();
    EXPECT_TRUE(Hidden(Path("echt")).isEmpty()) << Hidden(Path("echt")).join(' ').toStdString();

    // A link whose file does not exist yet: the file is made, the link stays.
    const QString dangling = Path(QStringLiteral("neu-") + name);
    ASSERT_TRUE(QFile::link(QStringLiteral("echt/neu-") + name, dangling));
    ASSERT_TRUE(c.Write(dangling, error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_GT(QFileInfo(Path(QStringLiteral("echt/neu-") + name)).size(), 3);
    QDir(dir_.path()).removeRecursively();
    QDir().mkpath(dir_.path());
  }
}

TEST_F(SideFiles, AKilledWritesSideFileGoesWithTheNextWriteOfTheSameTarget) {
  for (const TWriterCase& c : Writers()) {
    if (!c.CleansSideFiles) continue;
    SCOPED_TRACE(c.Name);
    const QString target = Path(QString::fromUtf8(c.File));
    // What a write killed part-way leaves: a large hidden file beside the
    // target; one of another target stays.
    const QString stale = TSafeFile::SideFilePrefix(target) + QStringLiteral("k1ll3d");
    const QString other = TSafeFile::SideFilePrefix(Path("anders.wav")) + QStringLiteral("k1ll3d");
    WriteAll(stale, QByteArray(1 << 20, 'x'));
    WriteAll(other, "fremd");
    QString error;
    ASSERT_TRUE(c.Write(target, error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_TRUE(QFileInfo(target).isFile());
    QFile::remove(other);
    QFile::remove(target);
  }
}

}  // namespace
}  // namespace kadrin
