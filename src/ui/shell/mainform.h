#pragma once
// The main window: a strip across the top of the screen with the main menu and
// the row of tool panels. It only hosts commands; the arranger is the working area.

#include <QHash>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "settings/settings.h"
#include "settings/settingsmodel.h"
#include "settings/windowlayout.h"

class QAction;
class QKeyEvent;
class QToolButton;
class QFrame;
class QMenu;

namespace kadrin {

struct TLoadResult;
class TProjectDocument;
class TShow;
class TArrangerForm;
class TDiaCache;
class TShowPlayer;
class TStatusWindow;
class TWavePeaks;
class TOptionsForm;
class TMarkerEditor;
class TFindMarkerForm;
class TScreenDesigner;
class TDiaEventEditor;
class TAuxEventEditor;
class TAudioTrackDialog;
class TEnvelopeForm;
class TWaveCutterForm;
class TRecordForm;
class TVideoOptionsDialog;
struct TVideoOptions;
class TToolPanelDragger;
class TTrayForm;
class TMemForm;
class TKaroDlg;
class TStProForm;
class TPrintForm;
struct TPresetScreen;
enum class TExportKind;
enum class TOptionsResult;

enum class TMenuKind { Menu, Item, Check, Separator };

// One entry of the main menu as the form defines it. Parents come before their
// children; entries are appended to their parent in table order.
struct TMainMenuEntry {
  TMenuKind kind;
  const char* parent;   // objectName of the parent menu; nullptr for the menu bar
  const char* name;     // objectName of the menu or action; nullptr for a separator
  int textNo;           // number of the library text that replaces the caption; 0 = none
  const char* caption;  // the form's caption (UTF-8)
};

std::span<const TMainMenuEntry> MainMenuEntries();

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kFormLeft = 16;
  static constexpr int kFormTop = 42;
  static constexpr int kFormWidth = 806;
  static constexpr int kBevelHeight = 4;
  static constexpr int kToolBarHeight = 65;

  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // Menu items and menus by their object names; nullptr when unknown.
  QAction* MenuAction(const QString& name) const;
  QMenu* Menu(const QString& name) const;

  // The project named on the command line, opened once start-up is complete.
  void SetProjectToOpen(const QString& fileName) { projectToOpen_ = fileName; }
  const QString& ProjectToOpen() const { return projectToOpen_; }

  // The open show and its file; the windows show and edit it.
  TShow& Show() { return *show_; }
  TProjectDocument& Document() { return *document_; }
  TSettings& Settings() { return settings_; }
  TShowPlayer& Player() { return *player_; }
  // The controller status window: hidden at start, shown from "Fenster".
  TStatusWindow& StatusWindow() { return *statusWindow_; }
  // Shows or hides it; shown for the first time without a place from a
  // layout, it stands beside this window, clear of the menu and the tools.
  void ShowStatusWindow(bool Visible);
  // The working area: the show's 28 tracks on one time axis.
  TArrangerForm& Arranger() { return *arranger_; }

  // The tool windows whose places travel with the window layout.
  enum class TToolWindow { MarkerList, TitleEditor, TrayEditor, LightTable, VirtualScreen };
  static constexpr int kToolWindows = 5;
  // A tool window makes itself known with how it is created (and, for the
  // tray editor, the frame height the presets stack the arranger below);
  // its "Fenster" entry works from then on. Until then its place and whether
  // it is open are only remembered.
  void RegisterToolWindow(TToolWindow W, std::function<QWidget*()> Create,
                          std::function<int()> PresetHeight = {});
  // Opens W with its frame at Rect (a width or height of 0 keeps the
  // window's own), moves it when it is open, or closes it. The place is
  // remembered in the layout in any case.
  void ShowToolWindow(TToolWindow W, bool Visible, const QRect& Rect);
  // The window, while it exists.
  QWidget* ToolWindow(TToolWindow W) const;
  // The tray editor while it is open (its status bar also shows the light
  // table's slots).
  TTrayForm* TrayEditor() const;
  // The window layout in force.
  const TWindowLayout& Layout() const { return layout_; }
  // Every window where the layout says, kept on the screens: this window,
  // the arranger, the status window (when its place is valid) and the tool
  // windows.
  void PlaceWindows();
  // The places the windows have now back into the layout, before it is
  // written.
  void StoreWindowPlaces();
  // The layout menu: preset 1..5 on the primary screen, the standard saved
  // and loaded. Presets and loading mark the project modified.
  void ApplyPresetLayout(int Preset);
  void SaveStandardLayout();
  void LoadStandardLayout();

  // The rest of start-up once the window stands: reads the settings and opens
  // the project named on the command line, else the last one when "AutoLoad"
  // is on, else a new one; starts the autosave timer.
  void StartUp();

  // Each recording a crash left hidden is offered: "Behalten" gives it a
  // visible name beside the file it was meant for, "Später" leaves it to the
  // next start. Part of StartUp.
  void OfferLeftTakes();
  // A recovery copy a crash left of the project just opened (or of an
  // unnamed one) is offered with its time: "Wiederherstellen" loads it as
  // the project, modified; "Verwerfen" deletes it. Part of StartUp.
  void OfferRecovery();
  // Where running recordings are noted (TRecorderFile::TakeFolder).
  void SetTakeFolder(const QString& Folder) { takeFolder_ = Folder; }

  // The file commands. LoadProject with an empty name starts a new project;
  // a file that cannot be read is reported and the current show stays.
  bool LoadProject(const QString& FileName);
  // With a name: writes the project and its layout file. Without: asks for a
  // name first (false when cancelled). A failed write is reported; the old
  // file and the modified flag stay.
  bool SaveProject(const QString& FileName);
  // The save question before the project goes: true when it may go.
  bool CanCloseProject();
  // Another start of the program asks this one to open a project.
  void OpenFromOtherInstance(const QString& FileName);

  // The settings and window layout in force (a project's, or the standard)
  // go to every part that uses them: Settings() is handed to the settings
  // model, which tells everybody who subscribed. No undo step, and the
  // modified flag stays as it was.
  void ApplySettings();
  // The settings last applied. A window that shows or uses a setting
  // subscribes here when it is made and hears every change from then on.
  TSettingsModel& SettingsModel() { return settingsModel_; }

  // The slide event editor for event Index of arranger track Track (a slide
  // track, 8..23), modal; after OK the lists and the views follow
  // (mainform_editors.cpp).
  void ShowEventEditor(int Track, int Index);
  // The aux event editor for event Index of arranger track Track (an aux
  // track, 24..27), modal; after OK the lists and the views follow
  // (mainform_auxeditor.cpp).
  void ShowAuxEditor(int Track, int Index);

  // The transport's commands as the buttons and the space bar give them.
  bool StartPlay();
  void StopPlay();
  // A locator move by the user (not while playing): the controller gets the
  // state there.
  void UserMoveLocator(int32_t Ms);
  // The keys every window passes here: space starts and stops, Enter adds a
  // marker at the locator, + and - zoom the arranger around the locator,
  // Alt and a menu's letter open that menu. True when the key was used.
  bool HandleKey(QKeyEvent* E);

  // One tick of the slow timer (every five seconds): autosave, and the
  // recovery copy once the show has been modified since the last one
  // (every kRecoveryIntervalS, or the autosave interval when shorter).
  void SlowTimerTick();
  QTimer& SlowTimer() { return slowTimer_; }

 signals:
  // The window was closed for good; the program ends.
  void Closed();
  // The locator the time display shows now (for the arranger).
  void OnLocatorShown(int32_t Ms);

 protected:
  // Where the program asks the user; tests answer instead.
  virtual QString AskOpenFileName(const QString& Title, const QString& Filter,
                                  const QString& Current);
  virtual QString AskSaveFileName(const QString& Title, const QString& Filter,
                                  const QString& Current);
  // Default: the button Enter presses (NoButton: Qt's choice).
  virtual QMessageBox::StandardButton Ask(
      const QString& Text, QMessageBox::StandardButtons Buttons,
      QMessageBox::StandardButton Default = QMessageBox::NoButton);
  virtual void ShowError(const QString& Text);
  // A question with buttons of its own words: the index of the one chosen,
  // -1 when the box was closed.
  virtual int AskChoice(const QString& Text, const QStringList& Buttons);
  // The folder dialog of the project export ("" = cancelled) and a plain
  // message that is no error.
  virtual QString AskFolder(const QString& Title);
  virtual void ShowInfo(const QString& Text);
  // Shows the settings dialog modally; tests press its buttons instead.
  virtual TOptionsResult RunOptionsForm(TOptionsForm& Form);
  // Shows the marker editor modally; true when it closed with OK. Tests
  // work its fields instead.
  virtual bool RunMarkerEditor(TMarkerEditor& Form);
  // Shows the screen designer modally (QDialog::Accepted after "Ok"); tests
  // drag its areas instead.
  virtual int RunScreenDesigner(TScreenDesigner& Designer);
  // Shows the slide event editor modally; true when OK wrote the event.
  virtual bool RunEventEditor(TDiaEventEditor& Editor);
  // Shows the aux event editor modally; true when OK wrote the event.
  virtual bool RunAuxEditor(TAuxEventEditor& Editor);
  // Runs the audio track dialog; true when OK applied it (mainform_trackdialog.cpp).
  virtual bool RunAudioTrackDialog(TAudioTrackDialog& Dialog);
  // Shows the curve editor modally; true when its curves are to be written
  // back (mainform_curves.cpp).
  virtual bool RunEnvelopeForm(TEnvelopeForm& Form);
  // Shows the wave cutter modally; true when it closed with OK
  // (mainform_wavecutter.cpp).
  virtual bool RunWaveCutter(TWaveCutterForm& Form);
  // Shows a page of the manual in the help window; tests note the address
  // instead (mainform_help.cpp).
  virtual void OpenHelp(const QUrl& Url);
  // A page of the manual beside the program, with an optional anchor.
  static QUrl HelpUrl(const QString& Page, const QString& Anchor = QString());
  // Shows the controller memory dialog and the card export dialog modally;
  // tests work them instead (mainform_memory.cpp).
  virtual int RunMemForm(TMemForm& Form);
  virtual int RunKaroDlg(TKaroDlg& Dialog);
  // Shows the wave recorder modally; true when it closed with "In Projekt
  // einfügen" (mainform_recorder.cpp).
  virtual bool RunRecordForm(TRecordForm& Form);
  // Shows the dialog of the standard show modally; true when it closed with
  // "Start" (mainform_standardproject.cpp).
  virtual bool RunStProForm(TStProForm& Form);
  // Shows the print dialog modally; it prints itself on OK
  // (mainform_print.cpp).
  virtual void RunPrintForm(TPrintForm& Form);
  // Shows the choices of a video mixdown modally; true when OK closed it
  // (mainform_merge.cpp).
  virtual bool RunVideoOptions(TVideoOptionsDialog& Dialog);
  // What a load of File found damaged or missing, for one message; empty when
  // all was read.
  static QString LoadProblems(const QString& File, const TLoadResult& Result);
  // Tells the user once, after a save, which fields lost characters there.
  void TellUnwritable(const QString& File, const QStringList& Fields);

  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private slots:
  void Exit1Click();
  void Info1Click();
  void Fenster1Show();
  void NeuesProjekt1Click();
  void Oeffnen1Click();
  void Open427Project1Click();
  void Speichern1Click();
  void SpeichernUnter1Click();
  // The legacy files, blocks, project export and picture conversion
  // (mainform_filecmds.cpp).
  void ImportKadrin231Click();
  void ExportKadrin231Click();
  void SaveBlock1Click();
  void LoadBlock1Click();
  void LoadBlockAtLocator1Click();
  void BitmapsExportieren1Click();
  void WavesExportieren1Click();
  void AllesExportieren1Click();
  void BitmapsLoeschen1Click();
  void KdbToKdcConvert1Click();

  // The mixdown ("Merge") commands, in mainform_merge.cpp.
  void MergeAllClick();
  void MergeSelectNoCueClick();
  void MergeMarkersItemClick();
  void MergetoAVIClick();

  // The settings dialog, then the settings applied (mainform_options.cpp).
  void Einstellungen1Click();
  // The screen designer, then its areas and screen size applied
  // (mainform_designer.cpp).
  void ScreenDesigner1Click();

 private:
  void ConnectMergeCommands();
  void ConnectOptionsCommands();
  // The help menu, and the settings dialog's "Hilfe" button (mainform_help.cpp).
  void ConnectHelpCommands();
  void ConnectHelp(TOptionsForm& Form);
  // The marker editor and the marker list window (mainform_markers.cpp).
  void ConnectMarkerCommands();
  // Makes a new marker at Time (Current -1) or edits marker Current; OK is
  // one undo step.
  void OpenMarkerEditor(int Current, int32_t Time);
  // Opens the marker list window where the layout keeps it, or raises it.
  void ShowMarkerFinder();
  TFindMarkerForm* MarkerFinder() const;
  void ConnectDesignerCommands();
  // The arranger's requests for the slide event editor.
  void ConnectEventEditor();
  // The arranger's requests for the aux event editor.
  void ConnectAuxEditor();
  // The audio track dialog from the audio header's menu (mainform_trackdialog.cpp).
  void ConnectAudioTrackDialog();
  void ShowAudioTrackDialog(int Track);
  // The curve editor from the "Kurven Editor" button (mainform_curves.cpp).
  void ConnectCurveEditor();
  void ShowCurveEditor();
  // The wave cutter for audio event Index of arranger track Track (0..7):
  // the preview output is off while it is open, OK is one undo step
  // (mainform_wavecutter.cpp).
  void ConnectWaveCutter();
  // The memory dialog reads the controller's directory first and opens only
  // when that worked; afterwards the controller is disconnected and SYNC
  // shows it. The card export holds the autosave while it mixes
  // (mainform_memory.cpp).
  void ConnectMemoryCommands();
  void ShowMemForm();
  void ShowKaroDlg();
  void ShowWaveCutter(int Track, int Index);
  // "Neues Standard Projekt": the save question, an empty project, then the
  // dialog and the standard show as one undo step
  // (mainform_standardproject.cpp).
  void ConnectStandardProject();
  void NeuesStandardProjekt1Click();
  // The print dialog from the "Drucken" button (mainform_print.cpp).
  void ConnectPrint();
  void ShowPrintForm();
  bool CanMerge(bool SomethingToMix, const QString& Nothing);
  QString AskMergeFileName(const char* Action, const QString& Filter, const QString& Extension);
  void RunMerge(struct TMergeJob& Job);
  // The end of a mixdown: what was written, or why not. Tests read it here.
  virtual void ReportMergeResult(const QString& Text, bool Failed);

  void CreateMenus();
  void CreateToolBar();
  void CreateToolButtons();
  void CreateDisplayPanel();
  QFrame* CreateToolPanel(const char* name, int width);
  QFrame* ToolPanelNamed(const char* name) const;
  void ArrangeToolPanels();
  void UpdateFixedHeight();
  void ConnectFileCommands();
  void UpdateTitle();
  void UpdateUndoActions();
  void ProjektorStatus1Click(bool Checked);
  // The arranger's start-up place: the screen's width, below this window's
  // frame down to the bottom of the screen.
  void PlaceArranger();
  // The layout's helpers (mainform_layout.cpp).
  void ConnectLayoutCommands();
  // The virtual screen as a tool window (mainform_pictures.cpp).
  void ConnectPictureWindows();
  // The tray title editor as a tool window (mainform_titleeditor.cpp).
  void ConnectTitleEditor();
  // The virtual screen shows the slide last clicked in a tray window while
  // one is active, else the show (mainform_slideshare.cpp).
  void ConnectSlideShare();
  void FollowClickedSlide();
  // The tray editor as a tool window, its rows with the window layout
  // (mainform_trayeditor.cpp).
  void ConnectTrayEditor();
  void StoreTrayRows();
  void ApplyTrayRows();
  // The light table as a tool window (mainform_lighttable.cpp).
  void ConnectLightTable();
  // The wave recorder from the record button (mainform_recorder.cpp).
  void ConnectRecorder();
  void ShowRecorder();
  // layout_ from the standard; a first start makes preset V the standard.
  void ReadStandardLayout();
  TPresetScreen PresetScreen() const;
  // The status window's preset place (a frame) moved into the tool bar's
  // band, right of the tool panels, so it covers neither the menu nor a
  // tool; then in the window's own terms (frame position, client size).
  void FitStatusBesideTools();
  void ApplyTrackRows();
  void CloseToolWindows();
  void WatchToolWindow(TToolWindow W, QWidget* Window);
  TWindowPlace& PlaceOf(TToolWindow W);
  // Shows or hides a tool panel of the tool bar; a shown one goes right
  // after its left neighbour.
  void ShowToolPanel(QFrame* Panel, bool Visible);
  QToolButton* ToolButton(const char* Name) const;
  void ConnectTransport();
  void ConnectArranger();
  void ConnectCommands();
  void AssignShortcuts();
  void LockShortcuts(bool Playing);
  bool OpenMenuOfMnemonic(int Key);
  void DisableWhatHasNoHandler();
  bool Available(const QToolButton* B) const;
  void Zoom(int Num, int Den);
  void SelectToEnd();
  QAction* ToolPanelAction(const QFrame* Panel) const;
  QString ToolPanelMenuItem(int i) const;
  void StoreTrackRows();
  void SyncToggled(bool Down);
  void ShowLocator(int32_t Ms);
  void ShowMarkerComment(int32_t Ms);
  void ReportController(const QString& Text);
  void SetPlayingLocks(bool Playing);
  void Timer100Tick();
  QString ProjectFilter(const char* Extension, int TextNo) const;
  // Helpers of mainform_filecmds.cpp.
  void ConnectMoreFileCommands();
  void LoadBlock(bool AtLocator);
  void ExportProjectFiles(TExportKind Kind, int TitleNo, const char* Title);
  // The settings and the window layout into the layout file beside File (a
  // project or a block), as a save writes them.
  void WriteLayoutFile(const QString& File);
  // What the last save or discard could not put into the trash.
  void ReportPictureProblems();
  void ShowProgress(const QString& Text);
  // After a change made outside the arranger: ListsToo rebuilds the lists
  // and sends the state at the locator before every track is drawn again.
  void RedrawTracks(bool ListsToo);
  // The recovery copy (mainform_recovery.cpp): one slow-timer tick, and the
  // copy of the project being left in order removed.
  void RecoveryTick();
  void RemoveRecovery();
  // The display while playing: level meters, "OVER", the tracks' peaks;
  // the mode names in the arranger's status bar; the snap buttons.
  void ConnectLevels();
  void StartLevels();
  void StopLevels();
  void DisplayTimerTick();
  void ShowOverload(bool On);
  void ResetOverload();
  void ApplyLevelSettings();
  void ApplySnapping();
  // The settings path (mainform_settings.cpp): what this window and the
  // engine objects it owns take from the settings, subscribed once.
  void ListenToSettings();
  // Keys, wave folders, time axis and picture folders for the file work;
  // true when the picture folders changed.
  bool ApplyFileOptions(const TSettings& S);
  void ApplyFileSettings(const TSettings& S);
  void TellVanishedDevices(const TSettings& S);
  void ApplyHints(bool On);
  // The remote-control server, opened at start-up and closed at the end; a
  // failure is told once and the program goes on without it.
  void StartRemote();

  QHash<QString, QAction*> actions_;
  QHash<QString, QMenu*> menus_;
  QFrame* toolPanel_ = nullptr;
  QList<QFrame*> toolPanels_;  // left to right
  QString projectToOpen_;
  QString takeFolder_;
  TSettings settings_;
  TSettingsModel settingsModel_;
  std::vector<TSettingsModel::TSubscription> settingsSubscriptions_;
  QObject* hintSwitch_ = nullptr;
  // The devices last reported missing, so each is told once.
  QString toldDevices_;
  bool remoteTried_ = false;
  std::unique_ptr<TShow> show_;
  std::unique_ptr<TProjectDocument> document_;
  std::unique_ptr<TShowPlayer> player_;
  TStatusWindow* statusWindow_ = nullptr;
  std::unique_ptr<TWavePeaks> peaks_;
  std::unique_ptr<TDiaCache> diaCache_;
  TArrangerForm* arranger_ = nullptr;
  // The arranger is following the transport's locator (no new clock time).
  bool followingTransport_ = false;
  TWindowLayout layout_;
  QTimer slowTimer_;
  QTimer timer100_;
  QTimer displayTimer_;  // 50 ms while the sound card plays
  bool closing_ = false;
  static constexpr int kRecoveryIntervalS = 30;
  int recoveryCount_ = 0;
  // An edit came since the last recovery copy.
  bool recoveryDirty_ = true;
  // The last choices of a video mixdown, offered again until the program
  // ends; the frame rate starts from "AviRate", and again from it once the
  // setting has changed since (videoAviRate_: its value then).
  std::shared_ptr<TVideoOptions> videoOptions_;
  int32_t videoAviRate_ = 0;
  bool wavesReloaded_ = false;  // the last ApplySettings found missing samples
  bool statusPlaced_ = false;   // the status window has a place of its own
  struct TToolWindowEntry {
    std::function<QWidget*()> create;
    std::function<int()> presetHeight;
    QPointer<QWidget> window;
  };
  std::array<TToolWindowEntry, kToolWindows> toolWindows_;
  TToolPanelDragger* panelDragger_ = nullptr;
};

}  // namespace kadrin
