/*
 * Tests TSettings, which fills its fields from the standard QSettings store under "5.0/Options/"
 * or from a project's layout file read through TIniFile. The Validate/Magic mark decides how a
 * source is treated: an unmarked store gets the defaults written back, a marked one is left alone,
 * and a layout file without the mark gives way to the store. Reading rules, such as accepted
 * values, folder checks and 16-digit hex keys, are checked on both sources. The fixture points
 * QSettings into a temporary folder for each test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "projectfile/linecipher.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "settings_fixture.h"

namespace kadrin::test {
namespace {

using TSettingsModel = TSettingsTest;

// A clean store: reading gives the defaults and writes them all back with the mark.
TEST_F(TSettingsModel, FirstStartFillsTheStoreWithTheDefaults) {
  // The stale title must come back as the default, so fields absent from the store are reset
  // rather than left as they were.
  TSettings settings;
  settings.General.ProjectTitle = QStringLiteral("stale");
  settings.ReadStandard();
  EXPECT_EQ(settings.General.ProjectTitle, QString());
  EXPECT_EQ(settings.Path.AltPicPath, TSettings::ProgramFolder() + "/Bitmaps");

  const QSettings store = Store();
  const struct {
    const char* Key;
    QString Text;
  } cases[] = {
      {"Display/Alpin", "1"},
      {"Display/GridSteps", "0"},
      {"Display/SnapToEvent", "0"},
      {"Audio/SampleFreq", "44100"},
      {"Audio/SpectrumVisible", "1"},
      {"Audio/OutputLatencyMs", "0"},
      {"AVHardware/TcTol", "1"},
      {"AVHardware/AviRate", "5"},
      {"AVHardware/ComDevice4", ""},
      {"General/MaxArrangerTime", "1800000"},
      {"General/CueSignalMode", "2"},
      {"General/AutoSaveTime", "300"},
      {"Events/DefTop", "6000"},
      {"Path/WavPath", TSettings::ProgramFolder() + "/Sound"},
      {"VirtualScreen/ScreenScale", "1000"},
      {"Screen7/ScrName", ""},
      {"Projector00/DefProjector", "1"},
      {"Projector02/DefProjector", "1"},
      {"Projector03/DefProjector", "0"},
      {"Projector0F/CyclusTime", "1500"},
      {"Projector0F/StepDelay", "700"},
      {"ProjectFile/InitialKey", "5A3C96E1F00DB47B"},
      {"ProjectFile/Seed", "C61D2E8A7B5943F0"},
      {"Validate/Magic", "2345682"},
  };
  // Each default sits under "5.0/Options/" followed by section and name, and is stored as text.
  for (const auto& c : cases) {
    const QString key = QStringLiteral("5.0/Options/") + c.Key;
    ASSERT_TRUE(store.contains(key)) << c.Key;
    EXPECT_EQ(store.value(key).toString(), c.Text) << c.Key;
  }
}

// With the mark present, or when asked to, reading leaves the store alone.
TEST_F(TSettingsModel, MarkedStoreIsNotWrittenBack) {
  TSettings readOnly;
  // Passing false turns off the write-back, so the empty, unmarked store stays empty.
  readOnly.ReadStandard(false);
  EXPECT_TRUE(Store().allKeys().isEmpty());

  {
    // The block ends before reading, so the QSettings object is destroyed and its values are
    // written out first.
    QSettings store = Store();
    store.setValue("5.0/Options/Validate/Magic", TSettings::kMagic);
    store.setValue("5.0/Options/Display/GridSteps", 7);
  }
  TSettings settings;
  settings.ReadStandard();
  EXPECT_EQ(settings.Display.GridSteps, 7);
  // With the mark present the stored value is used, DefFadeUp falls back to its default of 3000,
  // and that default is not added to the store.
  EXPECT_EQ(settings.Events.DefFadeUp, 3000);
  EXPECT_FALSE(Store().contains("5.0/Options/Events/DefFadeUp"));
}

// The cipher's built-in values and the model's defaults must not drift apart.
TEST_F(TSettingsModel, CipherDefaultsAreTheBuiltInOnes) {
  const TSettings settings;
  EXPECT_EQ(settings.ProjectFile.InitialKey, TCipherKeys::Defaults().InitialKey);
  EXPECT_EQ(settings.ProjectFile.Seed, TCipherKeys::Defaults().Seed);
}

// The project files' key follows the store, but only well-formed values.
TEST_F(TSettingsModel, CipherKeysFromTheStoreOnlyWhenWellFormed) {
  // Reads the store afresh and returns the file key derived from its two values.
  const auto fileKey = [] {
    TSettings settings;
    settings.ReadStandard();
    TDesBlock des;
    des.DeriveFileKey({settings.ProjectFile.InitialKey, settings.ProjectFile.Seed});
    return des.Key();
  };
  const auto keyOf = [](const TCipherKeys& Keys) {
    TDesBlock des;
    des.DeriveFileKey(Keys);
    return des.Key();
  };
  // The QSettings object goes out of scope at the end of the lambda, which writes both values
  // before the next read.
  const auto store = [](const char* InitialKey, const char* Seed) {
    QSettings settings = Store();
    settings.setValue("5.0/Options/ProjectFile/InitialKey", InitialKey);
    settings.setValue("5.0/Options/ProjectFile/Seed", Seed);
  };
  // Keys are compared with EXPECT_TRUE so that a failure does not print them.
  EXPECT_TRUE(fileKey() == keyOf(TCipherKeys::Defaults()));
  store("0123456789abcdef", "FEDCBA9876543210");
  // Hex digits are accepted in either case.
  EXPECT_TRUE(fileKey() == keyOf({0x0123456789abcdefull, 0xfedcba9876543210ull}));
  // Fifteen digits, seventeen digits, a non-hex character or no digits at all each make both
  // values fall back to the built-in ones.
  for (const char* bad : {"0123456789abcde", "0123456789abcdef0", "0123456789abcdeg", ""}) {
    store(bad, bad);
    EXPECT_TRUE(fileKey() == keyOf(TCipherKeys::Defaults())) << bad;
  }
}

// Stored text -> value read, per rule; the same rules hold for both stores.
TEST_F(TSettingsModel, ReadingRules) {
  const QString existing = Path("pictures");
  ASSERT_TRUE(QDir().mkpath(existing));
  const QString program = TSettings::ProgramFolder();
  // Sample rates 22050 and 0 fall back to 44100 while 48000 stays; OffsetX comes back as a
  // multiple of four (5 gives 4, 6 gives 8, 1 gives 0) while OffsetY 5 stays; an existing folder
  // loses its trailing slash, while a missing or empty one gives the Sound default; and the seed
  // is read as hex, so ff gives 255.
  const struct {
    const char* Key;
    QString Stored;
    std::function<QString(const TSettings&)> Read;
    QString Expected;
  } cases[] = {
      {"Audio/SampleFreq", "22050", [](auto& s) { return QString::number(s.Audio.SampleFreq); },
       "44100"},
      {"Audio/SampleFreq", "48000", [](auto& s) { return QString::number(s.Audio.SampleFreq); },
       "48000"},
      {"Audio/SampleFreq", "0", [](auto& s) { return QString::number(s.Audio.SampleFreq); },
       "44100"},
      {"Screen0/OffsetX", "5", [](auto& s) { return QString::number(s.Screens[0].OffsetX); }, "4"},
      {"Screen3/OffsetX", "6", [](auto& s) { return QString::number(s.Screens[3].OffsetX); }, "8"},
      {"Screen7/OffsetX", "1", [](auto& s) { return QString::number(s.Screens[7].OffsetX); }, "0"},
      {"Screen1/OffsetY", "5", [](auto& s) { return QString::number(s.Screens[1].OffsetY); }, "5"},
      {"Path/PicPath", existing + "/", [](auto& s) { return s.Path.PicPath; }, existing},
      {"Path/WavPath", Path("gone"), [](auto& s) { return s.Path.WavPath; }, program + "/Sound"},
      {"Path/AltWavPath", "", [](auto& s) { return s.Path.AltWavPath; }, program + "/Sound"},
      {"ProjectFile/Seed", "00000000000000ff",
       [](auto& s) { return QString::number(s.ProjectFile.Seed); }, "255"},
  };
  for (const auto& c : cases) {
    {
      // Clearing first leaves only this one key, so neither an earlier case nor its write-back
      // affects the result.
      QSettings store = Store();
      store.clear();
      store.setValue(QStringLiteral("5.0/Options/") + c.Key, c.Stored);
    }
    TSettings standard;
    standard.ReadStandard();
    EXPECT_EQ(c.Read(standard), c.Expected) << "store " << c.Key << " = " << c.Stored.toStdString();

    // "Audio/SampleFreq" splits into the section Audio and the name SampleFreq for the layout
    // file.
    const QString section = QString::fromLatin1(c.Key).section('/', 0, 0);
    const QString name = QString::fromLatin1(c.Key).section('/', 1, 1);
    TIniFile file;
    file.SetValue("Validate", "Magic", "2345682");
    file.SetValue(section, name, c.Stored);
    TSettings project;
    ASSERT_TRUE(project.Load(file));
    EXPECT_EQ(c.Read(project), c.Expected) << "file " << c.Key << " = " << c.Stored.toStdString();
  }
}

// Unreadable values give their defaults; "0x" integers only in a layout file.
TEST_F(TSettingsModel, MalformedValuesReadAsDefaults) {
  // Hex with 0x or 0X counts only in a layout file, where 0x1E gives 30 while the store falls back
  // to 300; trailing junk, a bare 0x, a signed hex number and a number too large for 32 bits give
  // the default in both sources; spaces around a number are ignored; 0xFFFFFFFF reads as -1 in the
  // file; for flags any non-zero number or "yes" is true.
  const struct {
    const char* Section;
    const char* Name;
    const char* Stored;
    int FileValue;      // read from a layout file
    int StandardValue;  // read from the store
  } cases[] = {
      {"General", "AutoSaveTime", "0x1E", 30, 300},
      {"General", "AutoSaveTime", "0X1e", 30, 300},
      {"General", "AutoSaveTime", "12abc", 300, 300},
      {"General", "AutoSaveTime", "0x", 300, 300},
      {"General", "AutoSaveTime", "0x-5", 300, 300},
      {"General", "AutoSaveTime", "99999999999", 300, 300},
      {"General", "AutoSaveTime", " 42 ", 42, 42},
      {"VirtualScreen", "RealSizeX", "0xFFFFFFFF", -1, 192},
      {"Display", "Alpin", "0", 0, 0},
      {"Display", "Alpin", "2", 1, 1},
      {"Display", "Alpin", "yes", 1, 1},
      {"Display", "Alpin", "false", 0, 0},
      {"Display", "DrawGrid", "0x1", 1, 0},
  };
  // Maps the case's name to the field it sets, and any other name reads DrawGrid.
  const auto value = [](const TSettings& S, const char* Name) {
    if (qstrcmp(Name, "AutoSaveTime") == 0) return S.General.AutoSaveTime;
    if (qstrcmp(Name, "RealSizeX") == 0) return S.VirtualScreen.RealSizeX;
    if (qstrcmp(Name, "Alpin") == 0) return int{S.Display.Alpin};
    return int{S.Display.DrawGrid};
  };
  for (const auto& c : cases) {
    TIniFile file;
    file.SetValue("Validate", "Magic", "0x23CAD2");  // 2345682
    file.SetValue(c.Section, c.Name, c.Stored);
    TSettings project;
    ASSERT_TRUE(project.Load(file));
    EXPECT_EQ(value(project, c.Name), c.FileValue) << "file: " << c.Stored;

    {
      QSettings store = Store();
      store.clear();
      store.setValue(QStringLiteral("5.0/Options/%1/%2").arg(c.Section, c.Name), c.Stored);
    }
    TSettings standard;
    standard.ReadStandard();
    EXPECT_EQ(value(standard, c.Name), c.StandardValue) << "store: " << c.Stored;
  }

  // Key values must be exactly 16 hex digits.
  for (const char* key :
       {"5A3C96E1F00DB47", "5A3C96E1F00DB47B0", "5A3C96E1F00DB47G", "-A3C96E1F00DB47B"}) {
    TIniFile file;
    file.SetValue("Validate", "Magic", "2345682");
    file.SetValue("ProjectFile", "InitialKey", key);
    TSettings project;
    ASSERT_TRUE(project.Load(file));
    // Load still succeeds, and only the malformed key falls back to the built-in value.
    EXPECT_EQ(project.ProjectFile.InitialKey, TCipherKeys::Defaults().InitialKey) << key;
  }
}

// Compared with the store's defaults checked above, an empty marked layout file gives GridSteps 1
// instead of 0, SpectrumVisible false instead of 1, and the Pictures folder instead of Bitmaps for
// AltPicPath.
TEST_F(TSettingsModel, LayoutFileDefaultsDifferWhereTheTableSaysSo) {
  TIniFile file;
  file.SetValue("Validate", "Magic", "2345682");
  TSettings project;
  ASSERT_TRUE(project.Load(file));
  EXPECT_EQ(project.Display.GridSteps, 1);
  EXPECT_FALSE(project.Audio.SpectrumVisible);
  EXPECT_EQ(project.Path.AltPicPath, TSettings::ProgramFolder() + "/Pictures");
  EXPECT_TRUE(project.Projectors[2].DefProjector);
  EXPECT_FALSE(project.Projectors[3].DefProjector);
}

// A project's values survive its layout file; without a usable file the
// standard is read instead.
TEST_F(TSettingsModel, LayoutFileAgainstStandard) {
  TSettings standard;
  standard.ReadStandard();
  // A standard value that differs from the default, to tell which source a later read used.
  standard.AVHardware.TcTol = 17;
  standard.WriteStandard();

  TSettings project;
  // Characters that carry meaning in an INI file, plus non-ASCII ones, check that the title
  // survives writing and reading.
  project.General.ProjectTitle = QStringLiteral("Größe 5 € ; = [x]");
  project.Projectors[15].CyclusTime = 2000;
  project.Screens[2].OffsetX = 12;
  project.Screens[2].ScrName = QStringLiteral("links");
  project.ProjectFile.Seed = 0x0123456789abcdefull;
  project.Audio.OutputLatencyMs = 40;
  project.Path.WavPath = Path("") + "/";
  TIniFile file;
  project.Store(file);
  // Store writes the folder without its trailing slash.
  EXPECT_EQ(file.Value("Path", "WavPath"), QDir::cleanPath(Path("")));
  const QString cfg = TSettings::LayoutFileName(Path("show.kd5"));
  // Only the extension is swapped for .cfg.
  EXPECT_EQ(cfg, Path("show.cfg"));
  QString error;
  ASSERT_TRUE(file.Write(cfg, error)) << error.toStdString();

  TSettings read;
  ASSERT_TRUE(read.ReadLayoutFile(cfg));
  EXPECT_EQ(read.General.ProjectTitle, project.General.ProjectTitle);
  EXPECT_EQ(read.Projectors[15].CyclusTime, 2000);
  EXPECT_EQ(read.Screens[2].OffsetX, 12);
  EXPECT_EQ(read.Screens[2].ScrName, QStringLiteral("links"));
  EXPECT_EQ(read.ProjectFile.Seed, 0x0123456789abcdefull);
  EXPECT_EQ(read.Audio.OutputLatencyMs, 40);
  EXPECT_EQ(read.AVHardware.TcTol, 1);  // the file's, not the standard's

  // Without its mark, and once deleted, the file gives way to the standard.
  for (const QByteArray& bytes : {QByteArray("[General]\r\nProjectTitle=x\r\n"), QByteArray()}) {
    if (bytes.isEmpty()) {
      ASSERT_TRUE(QFile::remove(cfg));
    } else {
      ASSERT_TRUE(file.FromBytes(bytes).Write(cfg, error));
    }
    // First with a file lacking the mark, then with no file at all, ReadLayoutFile returns false
    // and the fields come from the store: TcTol 17 and an empty title.
    TSettings fallback;
    EXPECT_FALSE(fallback.ReadLayoutFile(cfg));
    EXPECT_EQ(fallback.AVHardware.TcTol, 17);
    EXPECT_EQ(fallback.General.ProjectTitle, QString());
  }

  // Bytes that are no layout file at all.
  QFile garbage(cfg);
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  // The length passed leaves out the terminating NUL but keeps the NUL byte at the start.
  static const char kBytes[] = "\0\xff[\n=\n[Validate\nMagic=2345682\n\x80\x81";
  garbage.write(kBytes, sizeof kBytes - 1);
  garbage.close();
  TSettings fallback;
  // Even with a Magic line among its bytes, this file is refused and the store is read instead.
  EXPECT_FALSE(fallback.ReadLayoutFile(cfg));
  EXPECT_EQ(fallback.AVHardware.TcTol, 17);
}

// The settings for a project only read: the standard store stays untouched
// on a first start, with or without a layout file.
TEST_F(TSettingsModel, SettingsForAProjectOnlyRead) {
  bool fromFile = true;
  // With no layout file beside the project, the values are the standard defaults and fromFile is
  // set to false.
  TSettings standard = TSettings::ForProject(Path("show.kd5"), &fromFile);
  EXPECT_FALSE(fromFile);
  EXPECT_EQ(standard.AVHardware.TcTol, 1);
  EXPECT_EQ(standard.Path.AltPicPath, TSettings::ProgramFolder() + "/Bitmaps");

  TSettings project = TSettings::Defaults(true);
  project.AVHardware.TcTol = 9;
  // A folder that does not exist, to be reported through the missing list.
  project.Path.WavPath = Path("weg");
  TIniFile file;
  project.Store(file);
  QString error;
  ASSERT_TRUE(file.Write(Path("show.cfg"), error)) << error.toStdString();
  QStringList missing;
  const TSettings read = TSettings::ForProject(Path("show.kd5"), &fromFile, &missing);
  EXPECT_TRUE(fromFile);
  EXPECT_EQ(read.AVHardware.TcTol, 9);
  // A folder of the file that does not exist gives way to the default, and is named.
  EXPECT_EQ(read.Path.WavPath, TSettings::ProgramFolder() + "/Sound");
  EXPECT_EQ(missing, QStringList{Path("weg")});
  // Neither call wrote to the store, not even on this first start.
  EXPECT_EQ(Store().allKeys(), QStringList());

  // Only the program's own folders are made; another stays missing.
  EXPECT_FALSE(TSettings::MakeDefaultFolder(Path("fremd")));
  EXPECT_FALSE(QFileInfo::exists(Path("fremd")));
  EXPECT_TRUE(TSettings::DefaultFolders().contains(TSettings::ProgramFolder() + "/Pictures"));
}

TEST_F(TSettingsModel, LayoutFileNames) {
  // An empty project name still gives a name made only of the suffix; only the last suffix is
  // swapped, so dots in folder names and in the base name stay.
  EXPECT_EQ(TSettings::LayoutFileName(QString()), QStringLiteral(".cfg"));
  EXPECT_EQ(TSettings::LayoutFileName("/a/b/show.kd5"), QStringLiteral("/a/b/show.cfg"));
  EXPECT_EQ(TSettings::LayoutFileName("/a/b.c/show.x.kd4"), QStringLiteral("/a/b.c/show.x.cfg"));
}

// The last file is kept under "5.0/Environment/", outside the options, and is empty on a fresh
// store.
TEST_F(TSettingsModel, LastFile) {
  EXPECT_EQ(TSettings::LastFile(), QString());
  TSettings::SetLastFile(Path("show.kd5"));
  EXPECT_EQ(TSettings::LastFile(), Path("show.kd5"));
  EXPECT_EQ(Store().value("5.0/Environment/LastFile").toString(), Path("show.kd5"));
}

}  // namespace
}  // namespace kadrin::test
