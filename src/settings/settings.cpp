/*
 * Reads and writes the program's settings in two places: the standard QSettings store under
 * "5.0/Options", and a project's INI layout file. Bind lists every value once with its section,
 * key and default, so reading (a TBinder built with true) and writing (built with false) visit the
 * same keys. A Validate/Magic value of kMagic marks a store in this format: Load refuses a layout
 * file without it, and ReadStandard can rewrite the standard store when it differs. After each
 * read, ApplyReadingRules corrects values. ForProject chooses between the layout file and the
 * standard store for a project.
 */
#include "settings/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "settings/appnames.h"
#include "settings/inifile.h"
#include "settings/screenlayout.h"
#include "settings/valuestore.h"

namespace kadrin {

namespace {

const QString kOptionsGroup = QStringLiteral("5.0/Options");

QString ProgramFolderPlus(const char* Name) {
  return TSettings::ProgramFolder() + QLatin1Char('/') + QLatin1String(Name);
}

// The size check keeps a lone "/" or "\" intact. Both separator kinds are stripped, so "C:/Data//"
// becomes "C:/Data".
QString WithoutTrailingSeparator(QString Path) {
  while (Path.size() > 1 && (Path.endsWith(QLatin1Char('/')) || Path.endsWith(QLatin1Char('\\'))))
    Path.chop(1);
  return Path;
}

// The one list of all values: section, name, the value and its default.
void Bind(TSettings& S, const TSettings& D, TBinder& B) {
  // Each call names the section, the key, the field and its default from D. Changing a key here
  // changes which stored value is both read and written.
  const QString display = QStringLiteral("Display");
  B.Bool(display, "Alpin", S.Display.Alpin, D.Display.Alpin);
  B.Bool(display, "SecMode", S.Display.SecMode, D.Display.SecMode);
  B.Bool(display, "Hints", S.Display.Hints, D.Display.Hints);
  B.Bool(display, "DrawGrid", S.Display.DrawGrid, D.Display.DrawGrid);
  B.Bool(display, "SnapToMarker", S.Display.SnapToMarker, D.Display.SnapToMarker);
  B.Bool(display, "SnapToEvent", S.Display.SnapToEvent, D.Display.SnapToEvent);
  B.Bool(display, "SnapToGrid", S.Display.SnapToGrid, D.Display.SnapToGrid);
  B.Int(display, "GridSteps", S.Display.GridSteps, D.Display.GridSteps);
  B.Bool(display, "WaveFastDisplay", S.Display.WaveFastDisplay, D.Display.WaveFastDisplay);
  B.Bool(display, "DisplaySpikes", S.Display.DisplaySpikes, D.Display.DisplaySpikes);
  B.Bool(display, "ShowHelpLocator", S.Display.ShowHelpLocator, D.Display.ShowHelpLocator);

  const QString audio = QStringLiteral("Audio");
  B.Int(audio, "DeviceIDRec", S.Audio.DeviceIDRec, D.Audio.DeviceIDRec);
  B.Int(audio, "DeviceIDPlay", S.Audio.DeviceIDPlay, D.Audio.DeviceIDPlay);
  B.Int(audio, "SampleFreq", S.Audio.SampleFreq, D.Audio.SampleFreq);
  B.Int(audio, "PreRollSize", S.Audio.PreRollSize, D.Audio.PreRollSize);
  B.Bool(audio, "NoScroll", S.Audio.NoScroll, D.Audio.NoScroll);
  B.Bool(audio, "IgnoreVolume", S.Audio.IgnoreVolume, D.Audio.IgnoreVolume);
  B.Bool(audio, "ShowTrackVolume", S.Audio.ShowTrackVolume, D.Audio.ShowTrackVolume);
  B.Bool(audio, "SpectrumVisible", S.Audio.SpectrumVisible, D.Audio.SpectrumVisible);
  B.Int(audio, "OutputLatencyMs", S.Audio.OutputLatencyMs, D.Audio.OutputLatencyMs);
  // These two keys differ from their field names: "AutoSlider" holds RecAutoLevel and
  // "CBAutoStart" holds RecAutoStart.
  B.Int(audio, "AutoSlider", S.Audio.RecAutoLevel, D.Audio.RecAutoLevel);
  B.Bool(audio, "CBAutoStart", S.Audio.RecAutoStart, D.Audio.RecAutoStart);

  const QString av = QStringLiteral("AVHardware");
  B.Int(av, "ComPort", S.AVHardware.ComPort, D.AVHardware.ComPort);
  B.Int(av, "TcTol", S.AVHardware.TcTol, D.AVHardware.TcTol);
  B.Int(av, "HomeMode", S.AVHardware.HomeMode, D.AVHardware.HomeMode);
  B.Bool(av, "AutoPlay", S.AVHardware.AutoPlay, D.AVHardware.AutoPlay);
  B.Bool(av, "TcBit16", S.AVHardware.TcBit16, D.AVHardware.TcBit16);
  B.Bool(av, "IgnoreStop", S.AVHardware.IgnoreStop, D.AVHardware.IgnoreStop);
  B.Int(av, "AviRate", S.AVHardware.AviRate, D.AVHardware.AviRate);
  // The loop indexes this table by ComDevice's size, so the table needs one key for each ComDevice
  // entry.
  static const char* const kComDevices[] = {"ComDevice1", "ComDevice2", "ComDevice3", "ComDevice4"};
  for (size_t i = 0; i < S.AVHardware.ComDevice.size(); ++i) {
    B.Text(av, kComDevices[i], S.AVHardware.ComDevice[i], D.AVHardware.ComDevice[i]);
  }

  const QString mp3 = QStringLiteral("MP3Tool");
  B.Text(mp3, "MP3ToolFileName", S.MP3Tool.MP3ToolFileName, D.MP3Tool.MP3ToolFileName);
  B.Text(mp3, "TempWavName", S.MP3Tool.TempWavName, D.MP3Tool.TempWavName);
  B.Text(mp3, "MP3OutPath", S.MP3Tool.MP3OutPath, D.MP3Tool.MP3OutPath);

  const QString general = QStringLiteral("General");
  B.Text(general, "ProjectTitle", S.General.ProjectTitle, D.General.ProjectTitle);
  B.Int(general, "MaxArrangerTime", S.General.MaxArrangerTime, D.General.MaxArrangerTime);
  B.Int(general, "GlobalMode", S.General.GlobalMode, D.General.GlobalMode);
  B.Int(general, "CueSignalMode", S.General.CueSignalMode, D.General.CueSignalMode);
  B.Bool(general, "AutoSaveMode", S.General.AutoSaveMode, D.General.AutoSaveMode);
  B.Int(general, "AutoSaveTime", S.General.AutoSaveTime, D.General.AutoSaveTime);
  B.Bool(general, "AutoLoad", S.General.AutoLoad, D.General.AutoLoad);
  B.Int(general, "OptionPage", S.General.OptionPage, D.General.OptionPage);

  const QString events = QStringLiteral("Events");
  B.Int(events, "DefFadeUp", S.Events.DefFadeUp, D.Events.DefFadeUp);
  B.Int(events, "DefFadeDown", S.Events.DefFadeDown, D.Events.DefFadeDown);
  B.Int(events, "DefTop", S.Events.DefTop, D.Events.DefTop);
  B.Bool(events, "DefNextLeft", S.Events.DefNextLeft, D.Events.DefNextLeft);
  B.Bool(events, "DefConnect", S.Events.DefConnect, D.Events.DefConnect);

  const QString path = QStringLiteral("Path");
  B.Text(path, "PicPath", S.Path.PicPath, D.Path.PicPath);
  B.Text(path, "AltPicPath", S.Path.AltPicPath, D.Path.AltPicPath);
  B.Text(path, "WavPath", S.Path.WavPath, D.Path.WavPath);
  B.Text(path, "AltWavPath", S.Path.AltWavPath, D.Path.AltWavPath);

  const QString screen = QStringLiteral("VirtualScreen");
  B.Int(screen, "RealSizeX", S.VirtualScreen.RealSizeX, D.VirtualScreen.RealSizeX);
  B.Int(screen, "RealSizeY", S.VirtualScreen.RealSizeY, D.VirtualScreen.RealSizeY);
  B.Bool(screen, "PicMixBigMode", S.VirtualScreen.PicMixBigMode, D.VirtualScreen.PicMixBigMode);
  B.Int(screen, "PicMixScale", S.VirtualScreen.PicMixScale, D.VirtualScreen.PicMixScale);
  B.Int(screen, "ScreenScale", S.VirtualScreen.ScreenScale, D.VirtualScreen.ScreenScale);
  B.Bool(screen, "ScreenOnTop", S.VirtualScreen.ScreenOnTop, D.VirtualScreen.ScreenOnTop);

  for (int i = 0; i < TSettings::kScreens; ++i) {
    // Sections count from 0 in decimal: "Screen0", "Screen1" and so on.
    const QString section = QStringLiteral("Screen%1").arg(i);
    TScreenValues& s = S.Screens[i];
    const TScreenValues& d = D.Screens[i];
    B.Text(section, "ScrName", s.ScrName, d.ScrName);
    B.Int(section, "OffsetX", s.OffsetX, d.OffsetX);
    B.Int(section, "OffsetY", s.OffsetY, d.OffsetY);
  }
  for (int i = 0; i < TSettings::kProjectors; ++i) {
    // Two upper-case hex digits: projector 0 is "Projector00" and projector 10 is "Projector0A".
    const QString section = QStringLiteral("Projector") +
                            QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    TProjectorValues& p = S.Projectors[i];
    const TProjectorValues& d = D.Projectors[i];
    B.Bool(section, "Carousel", p.Carousel, d.Carousel);
    B.Bool(section, "RandomAccess", p.RandomAccess, d.RandomAccess);
    B.Int(section, "CyclusTime", p.CyclusTime, d.CyclusTime);
    B.Int(section, "StepDelay", p.StepDelay, d.StepDelay);
    B.Int(section, "DiaMax", p.DiaMax, d.DiaMax);
    B.Int(section, "TrayMode", p.TrayMode, d.TrayMode);
    B.Bool(section, "DefProjector", p.DefProjector, d.DefProjector);
    B.Int(section, "ProScreen", p.ProScreen, d.ProScreen);
  }

  const QString projectFile = QStringLiteral("ProjectFile");
  B.Hex64(projectFile, "InitialKey", S.ProjectFile.InitialKey, D.ProjectFile.InitialKey);
  B.Hex64(projectFile, "Seed", S.ProjectFile.Seed, D.ProjectFile.Seed);
}

const QString kValidate = QStringLiteral("Validate");

// A missing Magic, or one ParseInt rejects, gives 0, which makes the store count as not written in
// this format.
int StoredMagic(const TValueStore& Store) {
  const std::optional<QString> text = Store.Get(kValidate, QStringLiteral("Magic"));
  return text ? ParseInt(*text, Store.HexIntegers()).value_or(0) : 0;
}

void Write(const TSettings& Settings, TValueStore& Store) {
  // Works on a copy, so trailing separators are stripped from the written paths without changing
  // the caller's settings.
  TSettings values = Settings;
  for (QString* path : {&values.Path.PicPath, &values.Path.AltPicPath, &values.Path.WavPath,
                        &values.Path.AltWavPath}) {
    *path = WithoutTrailingSeparator(*path);
  }
  TBinder binder(Store, false);
  Bind(values, values, binder);
  // Written as decimal text, and read back through StoredMagic.
  Store.Set(kValidate, QStringLiteral("Magic"), QString::number(TSettings::kMagic));
}

}  // namespace

// Layout-file defaults differ in three places: GridSteps 1, the spectrum hidden, and AltPicPath on
// "Pictures" rather than "Bitmaps". Projectors 0 to 2 are default projectors either way.
TSettings::TSettings(bool LayoutFile) {
  if (LayoutFile) {
    Display.GridSteps = 1;
    Audio.SpectrumVisible = false;
  }
  MP3Tool.MP3ToolFileName = DefaultConversionProgram();
  MP3Tool.TempWavName = DefaultTempWaveFile();
  MP3Tool.MP3OutPath = QDir::homePath();
  Path.PicPath = ProgramFolderPlus("Pictures");
  Path.AltPicPath = ProgramFolderPlus(LayoutFile ? "Pictures" : "Bitmaps");
  Path.WavPath = ProgramFolderPlus("Sound");
  Path.AltWavPath = ProgramFolderPlus("Sound");
  for (int i = 0; i < 3; ++i) Projectors[i].DefProjector = true;
}

QString TSettings::ProgramFolder() {
  // AppDataLocation is derived from the organisation and application names set on the application,
  // so this folder depends on those being set before the call.
  return WithoutTrailingSeparator(
      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString TSettings::DefaultConversionProgram() {
  // applicationDirPath needs a QCoreApplication; without one, the tool is expected in the program
  // folder.
  if (QCoreApplication::instance())
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kadrin-mp3tool");
  return ProgramFolderPlus("mp3tool");
}

QString TSettings::DefaultTempWaveFile() {
  return ProgramFolderPlus("temp.wav");
}

// Same folder and complete base name, with ".cfg" added: "/x/show.v2.prj" gives "/x/show.v2.cfg".
// An empty project name gives the relative name ".cfg".
QString TSettings::LayoutFileName(const QString& ProjectFile) {
  if (ProjectFile.isEmpty()) return QStringLiteral(".cfg");
  const QFileInfo info(ProjectFile);
  const QString base = info.completeBaseName();
  return info.dir().filePath(base + QStringLiteral(".cfg"));
}

void TSettings::ApplyReadingRules(bool LayoutFile) {
  // Only 44100 and 48000 are kept; any other rate, such as 22050, becomes 44100.
  if (Audio.SampleFreq != 44100 && Audio.SampleFreq != 48000) Audio.SampleFreq = 44100;
  for (TScreenValues& screen : Screens) {
    // Snaps each area to its column of four: OffsetX 5 becomes 4 and 6 becomes 8.
    screen.OffsetX = RoundAreaOffsetX(screen.OffsetX);
  }
  // Built with the same flag, so a rejected path falls back to the default of the same source. In
  // a layout file, for example, AltPicPath falls back to "Pictures".
  const TSettings defaults(LayoutFile);
  const auto keepExisting = [](QString& Path, const QString& Default) {
    const QString path = WithoutTrailingSeparator(Path);
    // A path is kept, minus trailing separators, only when it names an existing directory. An
    // empty or missing one takes the default.
    Path = !path.isEmpty() && QFileInfo(path).isDir() ? path : Default;
  };
  keepExisting(Path.PicPath, defaults.Path.PicPath);
  keepExisting(Path.AltPicPath, defaults.Path.AltPicPath);
  keepExisting(Path.WavPath, defaults.Path.WavPath);
  keepExisting(Path.AltWavPath, defaults.Path.AltWavPath);
}

// Values missing from the store take the standard defaults. With WriteBack, a store whose Magic is
// not kMagic, as on a first run, is rewritten in full with the values just read and corrected.
void TSettings::ReadStandard(bool WriteBack) {
  TStandardStore store(kOptionsGroup);
  const TSettings defaults(false);
  TBinder binder(store, true);
  Bind(*this, defaults, binder);
  ApplyReadingRules(false);
  if (WriteBack && StoredMagic(store) != kMagic) Write(*this, store);
}

void TSettings::WriteStandard() const {
  TStandardStore store(kOptionsGroup);
  Write(*this, store);
}

bool TSettings::Load(const TIniFile& File) {
  TIniStore store(File);
  // Checked before anything is bound, so a file without the right Magic leaves this object
  // unchanged.
  if (StoredMagic(store) != kMagic) return false;
  const TSettings defaults(true);
  TBinder binder(store, true);
  Bind(*this, defaults, binder);
  ApplyReadingRules(true);
  return true;
}

bool TSettings::ReadLayoutFile(const QString& FileName) {
  TIniFile file;
  // When the file cannot be read or Load rejects it, the standard store supplies every value
  // instead and the result is false.
  if (TIniFile::Read(FileName, file) && Load(file)) return true;
  ReadStandard();
  return false;
}

TSettings TSettings::ForProject(const QString& ProjectFile, bool* FromLayoutFile,
                                QStringList* MissingFolders) {
  // Starts from layout-file defaults, which Load then overwrites from the file.
  TSettings settings(true);
  TIniFile file;
  const bool fromFile = TIniFile::Read(LayoutFileName(ProjectFile), file) && settings.Load(file);
  if (!fromFile) {
    // Resets to standard defaults before reading the standard store, so no layout-file default
    // survives into the result. The store is not written back.
    settings = TSettings(false);
    settings.ReadStandard(false);
  }
  if (FromLayoutFile) *FromLayoutFile = fromFile;
  if (MissingFolders) {
    MissingFolders->clear();
    // Folders are judged on the raw stored text from the same source the settings came from. By
    // now ApplyReadingRules has already replaced missing folders in settings with defaults.
    const TIniStore fileStore(file);
    const TStandardStore standardStore(kOptionsGroup);
    const TValueStore& store = fromFile ? static_cast<const TValueStore&>(fileStore)
                                        : static_cast<const TValueStore&>(standardStore);
    // The program's own folders are made when first used: not missed.
    QStringList own;
    for (const QString& folder : DefaultFolders()) own << QDir::cleanPath(folder);
    for (const char* name : {"PicPath", "AltPicPath", "WavPath", "AltWavPath"}) {
      const QString named =
          store.Get(QStringLiteral("Path"), QLatin1String(name)).value_or(QString());
      // Empty names are not reported, and each name is reported once, as stored. The program's own
      // folders are compared after cleanPath on both sides.
      if (!named.isEmpty() && !QFileInfo(WithoutTrailingSeparator(named)).isDir() &&
          !own.contains(QDir::cleanPath(named)) && !MissingFolders->contains(named))
        MissingFolders->append(named);
    }
  }
  return settings;
}

QStringList TSettings::DefaultFolders() {
  QStringList folders;
  for (const char* name : {"Pictures", "Bitmaps", "Sound"}) folders << ProgramFolderPlus(name);
  return folders;
}

// Creates only one of the program's own folders, with its parents, through mkpath. An existing
// directory gives true at once; any other missing folder gives false.
bool TSettings::MakeDefaultFolder(const QString& Folder) {
  const QString folder = WithoutTrailingSeparator(QDir::cleanPath(Folder));
  if (QFileInfo(folder).isDir()) return true;
  for (const QString& own : DefaultFolders())
    if (QDir::cleanPath(own) == folder) return QDir().mkpath(folder);
  return false;
}

// Fills File only; writing it to disk is a separate TIniFile::Write.
void TSettings::Store(TIniFile& File) const {
  TIniStore store(File);
  Write(*this, store);
}

// Kept directly under "5.0/Environment", outside the Options group. Gives an empty string when it
// was never set.
QString TSettings::LastFile() {
  const QSettings settings(QString::fromLatin1(kOrganisationName),
                           QString::fromLatin1(kApplicationName));
  return settings.value(QStringLiteral("5.0/Environment/LastFile")).toString();
}

void TSettings::SetLastFile(const QString& FileName) {
  QSettings settings(QString::fromLatin1(kOrganisationName), QString::fromLatin1(kApplicationName));
  settings.setValue(QStringLiteral("5.0/Environment/LastFile"), FileName);
}

}  // namespace kadrin
