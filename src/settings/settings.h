#pragma once
// Every setting of the program with its default and its reading rules. The
// standard lives in the user's settings store (below "5.0/Options/"), each
// project has its own copy in its layout file. Only this folder opens either;
// the engine is handed the values by its owner.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace kadrin {

class TIniFile;

struct TDisplayValues {
  bool Alpin = true;
  bool SecMode = false;
  bool Hints = true;
  bool DrawGrid = false;
  bool SnapToMarker = false;
  bool SnapToEvent = false;
  bool SnapToGrid = false;
  int GridSteps = 0;
  bool WaveFastDisplay = false;
  bool DisplaySpikes = true;
  bool ShowHelpLocator = true;
};

struct TAudioValues {
  int DeviceIDRec = 0;
  int DeviceIDPlay = 0;
  int SampleFreq = 44100;  // only 44100 or 48000
  int PreRollSize = 10;
  bool NoScroll = false;
  bool IgnoreVolume = false;
  bool ShowTrackVolume = true;
  bool SpectrumVisible = true;
  // Added to the latency the output device reports, for devices that
  // under-report it.
  int OutputLatencyMs = 0;
  // The recorder's auto start: threshold in dB (-90..-24) and on/off.
  int RecAutoLevel = -90;
  bool RecAutoStart = false;
};

struct TAVHardwareValues {
  int ComPort = 0;  // 0..3: the serial link's port 1..4
  int TcTol = 1;    // timecode tolerance in seconds; 0 means 0.3 s
  int HomeMode = 0;
  bool AutoPlay = false;
  bool TcBit16 = false;
  bool IgnoreStop = false;
  int AviRate = 5;
  // The device of port n ("ComDevice<n>"); empty for /dev/ttyS<n-1>. Lets a
  // USB adapter or a pseudo-terminal stand in for a port.
  std::array<QString, 4> ComDevice;
};

struct TMP3ToolValues {
  QString MP3ToolFileName;
  QString TempWavName;
  QString MP3OutPath;
};

struct TGeneralValues {
  QString ProjectTitle;
  int MaxArrangerTime = 1800000;  // ms
  int GlobalMode = 0;
  int CueSignalMode = 2;
  bool AutoSaveMode = false;
  int AutoSaveTime = 300;  // s
  bool AutoLoad = true;
  int OptionPage = 0;
};

struct TEventValues {
  int DefFadeUp = 3000;  // ms
  int DefFadeDown = 3000;
  int DefTop = 6000;
  bool DefNextLeft = false;
  bool DefConnect = false;
};

// Folders without a trailing separator.
struct TPathValues {
  QString PicPath;
  QString AltPicPath;
  QString WavPath;
  QString AltWavPath;
};

struct TVirtualScreenValues {
  int RealSizeX = 192;
  int RealSizeY = 128;
  bool PicMixBigMode = false;
  int PicMixScale = 1;
  int ScreenScale = 1000;
  bool ScreenOnTop = true;
};

struct TScreenValues {
  QString ScrName;
  int OffsetX = 0;  // a multiple of 4 once read
  int OffsetY = 0;
};

struct TProjectorValues {
  bool Carousel = true;
  bool RandomAccess = false;
  int CyclusTime = 1500;  // ms
  int StepDelay = 700;    // ms
  int DiaMax = 80;
  int TrayMode = 1;
  bool DefProjector = false;  // true for A, B and C by default
  int ProScreen = 0;
};

// The fixed values the project files' cipher key is built from, as 16 hex
// digits each in the store. The defaults are the built-in ones of the cipher.
struct TProjectFileValues {
  uint64_t InitialKey = 0x5a3c96e1f00db47bull;
  uint64_t Seed = 0xc61d2e8a7b5943f0ull;
};

class TSettings {
 public:
  static constexpr int kScreens = 8;
  static constexpr int kProjectors = 16;
  // "Validate"/"Magic": the settings of a store are complete.
  static constexpr int kMagic = 2345682;

  // The defaults of the settings store, or of a layout file where they differ
  // ("GridSteps", "SpectrumVisible", "AltPicPath").
  TSettings() : TSettings(false) {}
  static TSettings Defaults(bool LayoutFile) { return TSettings(LayoutFile); }

  // Where the folders of the defaults lie ("program folder"): the application
  // data folder, since an installed program's folder is not writable.
  static QString ProgramFolder();
  // The card export's conversion program: our script beside the running
  // program, or "mp3tool" in the program folder where no program runs.
  static QString DefaultConversionProgram();
  // The default of "TempWavName": a file in the program folder, the user's
  // own, never a fixed name in the temporary folder every user shares.
  static QString DefaultTempWaveFile();
  // The program's own folders, the defaults of "PicPath", "AltPicPath",
  // "WavPath" and "AltWavPath" below ProgramFolder(). Reading the settings
  // never makes them; whoever writes into a folder first calls
  // MakeDefaultFolder, which creates it when it is one of these and is
  // missing. True when Folder exists afterwards; a folder that is not one of
  // the program's own is never made (false when it does not exist).
  static QStringList DefaultFolders();
  static bool MakeDefaultFolder(const QString& Folder);
  // Beside the project: its name with the extension ".cfg"; just ".cfg" in
  // the current folder for an unnamed project.
  static QString LayoutFileName(const QString& ProjectFile);

  // Reads the standard; a store without the mark gets every value written
  // back (a first start fills it with the defaults) unless WriteBack is
  // false. Missing or unreadable values read as their defaults.
  void ReadStandard(bool WriteBack = true);
  // Writes every value and the mark to the standard ("Vorgabe").
  void WriteStandard() const;

  // Reads a project's layout file; when it lacks the mark (or does not
  // exist), the standard is read instead. True when the file was used.
  bool ReadLayoutFile(const QString& FileName);
  // The settings in force for the project ProjectFile: its layout file when
  // that holds the mark, else the standard. Only reads: the standard store
  // stays as it is, also on a first start (a command line never changes the
  // user's settings). FromLayoutFile, when given, tells which was used;
  // MissingFolders, when given, receives the folders named there ("PicPath",
  // "AltPicPath", "WavPath", "AltWavPath") that do not exist and so gave way
  // to their defaults.
  static TSettings ForProject(const QString& ProjectFile, bool* FromLayoutFile = nullptr,
                              QStringList* MissingFolders = nullptr);
  bool Load(const TIniFile& File);  // false, and nothing read, without the mark
  // Adds every value and the mark to File, which the caller writes together
  // with the window layout and the other per-project values.
  void Store(TIniFile& File) const;

  // The project opened last ("5.0/Environment/LastFile").
  static QString LastFile();
  static void SetLastFile(const QString& FileName);

  TDisplayValues Display;
  TAudioValues Audio;
  TAVHardwareValues AVHardware;
  TMP3ToolValues MP3Tool;
  TGeneralValues General;
  TEventValues Events;
  TPathValues Path;
  TVirtualScreenValues VirtualScreen;
  std::array<TScreenValues, kScreens> Screens;
  std::array<TProjectorValues, kProjectors> Projectors;
  TProjectFileValues ProjectFile;

 private:
  explicit TSettings(bool LayoutFile);
  // After reading: the rules that turn stored values into usable ones.
  void ApplyReadingRules(bool LayoutFile);
};

}  // namespace kadrin
