#pragma once
// The arranger: the main editing window of a show. It stacks the 28 track
// panels on one time axis with their headers, the ruler, the locator strips,
// the scroll bars and the track buttons, and is the owner every timeline panel
// reports to: it keeps the selection consistent across tracks, moves the
// locator everywhere at once and rebuilds the derived lists after each edit.
// It holds no show data of its own; what lies outside the timeline (transport,
// controller, editors) is reached through its signals.

#include <QEvent>
#include <QMargins>
#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "settings/settingsmodel.h"

class QKeyEvent;
class QLabel;
class QSettings;
class QRubberBand;
class QMenu;
class QAction;
class QMimeData;
class QTimer;

namespace kadrin {

class TShow;
class TIniFile;
class TShowEdit;
class TWavePeaks;
class TCue;
class TSample;
class TAuxCue;
class TDiaTrack;
struct TDropDefaults;
class TBasePanel;
class TMediaPanel;
class TAudioPanel;
class TDiaPanel;
class TAuxPanel;
class TStatusPanel;
class TAudioStatusPanel;
class TSelectStatusPanel;
class TScrollPanel;
class TTimePanel;
class TLocatorPanel;
class TButtonPanel;
class TPanelButton;
class TSpeedButton;

constexpr int kArrangerTracks = 28;

class TArrangerForm : public QWidget {
  Q_OBJECT

 public:
  // What OnEditorRequested asks the main window to open.
  enum TEditorKind : uint8_t {
    ekDiaEvent,     // the slide event editor
    ekAuxEvent,     // the aux event editor
    ekWaveCutter,   // the wave cutter of an audio event
    ekAudioTrack,   // the audio track dialog (Index -1)
    ekMarker,       // the marker editor (Index = marker, -1 = new)
    ekMarkerFinder  // the marker finder window
  };
  // Track kinds as the panels' TrackKind numbers them.
  enum TTrackKind : uint8_t { tkNone, tkAudio, tkDia, tkAux };

  static constexpr int kRowHeight = 50;
  static constexpr int kTopHeight = 69;
  static constexpr int kLeftWidth = 128;
  static constexpr int kRightWidth = 43;
  static constexpr int kStatusHeight = 20;
  static constexpr int kMinWidth = 459;
  static constexpr int kStatusPanels = 7;

  explicit TArrangerForm(TShow& Show, QWidget* parent = nullptr);
  ~TArrangerForm() override;

  TShow& Show() { return show_; }

  // Tracks 0..7 audio, 8..23 slide (projectors A..P), 24..27 aux.
  static TTrackKind KindOf(int Track);
  TMediaPanel* TrackPanel(int Track) const;
  TStatusPanel* Header(int Track) const;
  int TrackIndexOf(const TMediaPanel* Panel) const;

  TScrollPanel* HorScrollPanel() const { return horScroll_; }
  TScrollPanel* VertScrollPanel() const { return vertScroll_; }
  TTimePanel* TimePanel() const { return timePanel_; }
  TLocatorPanel* LocatorPanel1() const { return locator1_; }
  TLocatorPanel* LocatorPanel2() const { return locator2_; }
  TLocatorPanel* ArrangerDummy() const { return dummy_; }
  TButtonPanel* ButtonPanel() const { return buttons_; }
  QWidget* ArrangerPanel() const { return centre_; }
  QWidget* TrackStatusClientPanel() const { return headers_; }
  QWidget* StatusDummy() const { return statusDummy_; }
  QLabel* StatusPanel(int i) const { return status_[static_cast<size_t>(i)]; }
  QLabel* DiaQuelle() const { return diaSource_; }
  QLabel* AudioQuelle() const { return audioSource_; }
  QLabel* AuxQuelle() const { return auxSource_; }
  QLabel* Recycler() const { return recycler_; }

  // The window shows a whole number of rows of tracks.
  int RowsForHeight(int H) const;
  int HeightForRows(int R) const;
  // Restores the window from a layout, kept on the screen: Left, Top and
  // Width place its frame; Rows 0 = as many as fit below Top. FrameGuess is
  // the frame a window manager will add while the window is not shown yet.
  void PlaceWindow(int Left, int Top, int Rows, int Width, const QMargins& FrameGuess = {});
  int VisibleTrackCount() const { return visibleCount_; }
  int VerticalOffset() const { return vertOffset_; }
  // Places the pressed tracks and their headers in button order.
  void LayoutTracks();

  // The visible slice: ruler, strips, dummy and every track panel.
  void SetViewRange(int32_t Min, int32_t Max);
  // Keeps a zoom range at least twice the centre width in ms and inside
  // 0..RangeMax; A and B may come in either order.
  void LimitZoom(int32_t& A, int32_t& B) const;
  // Zooms the slice to Num/Den of its distances on both sides of T, which
  // keeps its place on the screen (the zoom buttons use the locator, the
  // wheel the time under the pointer).
  void ZoomAround(int32_t T, int Num, int Den);
  // Scrolls the slice by Steps tenths of its length (positive: later) and
  // the tracks by Rows rows (positive: down), both kept inside their range.
  void ScrollSlice(int Steps);
  void ScrollRows(int Rows);
  // Scrolls the slice when T is near an edge of Sender (Follow: playback);
  // true when it scrolled.
  bool CheckScroll(TBasePanel* Sender, int32_t T, bool Follow);
  // "NoScroll" from the settings: no following during playback.
  bool NoScroll() const { return noScroll_; }
  void SetNoScroll(bool V) { noScroll_ = V; }

  // Everything the arranger takes from the settings, now and whenever they
  // are set again: time format, help line, end of the time axis, snapping
  // and grid, the tracks' display switches, the defaults of new events.
  void ListenTo(TSettingsModel& Model);
  void ApplySettings(const TSettings& S);
  // Snapping and grid of every track panel, the ruler's grid steps.
  void ApplySnapping(const TDisplayValues& V);
  // The end of the time axis ("MaxArrangerTime"); the slice is pulled back
  // inside it.
  void SetMaxTime(int32_t Ms);
  // While the show plays nothing of it can be changed here: no element is
  // picked up, dragged, dropped or edited, the sources, the recycler, the
  // chef button and the headers' switches are off, the menus offer no edit.
  // The locator, scrolling and zoom stay usable.
  void SetEditLocked(bool V);
  bool EditLocked() const { return editLocked_; }

  void MoveLocator(int32_t T);
  void CommitLocator(int32_t T);
  void SendLocatorState();
  // The locator last handed to the transport and the controller.
  int32_t CommittedLocator() const { return committedLocator_; }
  void BuildAllCueLists();
  void BuildAuxList();
  void PaintAllBusyChanges();

  // The sums of elements per kind, as in the status bar.
  int CountOf(TTrackKind Kind) const;

  bool RubberBandActive() const { return band_.active; }

  // Times and switches for new slide events, from the settings.
  struct TEventDefaults {
    int32_t fadeUp = 3000;
    int32_t top = 6000;
    int32_t fadeDown = 3000;
    bool nextLeft = false;
    bool connect = false;
    // The projectors new slides may go to ("DefProjector"): A, B and C.
    std::array<bool, 16> projectors{true, true, true};
  };
  void SetEventDefaults(const TEventDefaults& D);

  // Drag-and-drop of elements. What is dragged is always the template of its
  // kind; the platform's drag only carries where it came from.
  enum TDragSource : uint8_t { dsNone, dsTrack, dsDiaQuelle, dsAuxQuelle, dsAudioQuelle };
  TDragSource DragSource() const { return dragSource_; }
  void TrackStartDrag(TMediaPanel* Sender);
  void DiaQuelleStartDrag();
  void AuxQuelleStartDrag();
  // Whether Target takes the template with its start at pixel X.
  bool TrackDragOver(TMediaPanel* Target, int X);
  void TrackDragDrop(TMediaPanel* Target, int X, Qt::KeyboardModifiers Mods);
  bool RecyclerDragOver(const QMimeData* Data) const;
  void RecyclerDragDrop(const QMimeData* Data);

  // Where the audio tracks' waveform columns come from; not owned.
  void SetWavePeaks(TWavePeaks* Peaks);

  // The mixer's level per audio track, shown in the visible audio headers
  // while playing; reset when playback ends.
  void ShowTrackPeaks(const std::array<int32_t, 8>& Peaks);
  void ResetTrackPeaks();

  // The section "Arranger" of the project's layout: the slice, the locator
  // and the first visible row.
  void SaveView(TIniFile& Layout) const;
  void LoadView(const TIniFile& Layout);

  // The context menus; their items are found by name (Connect1, Freeze1, ...).
  QMenu* CuePopup() const { return cuePopup_; }
  QMenu* SamplePopup() const { return samplePopup_; }
  QMenu* AuxPopup() const { return auxPopup_; }
  QMenu* TrackPopup() const { return trackPopup_; }
  QMenu* MarkerPopup() const { return markerPopup_; }
  // Opens the marker menu for Marker (-1 = none) and the time a new marker
  // gets; from the finder window "Find Marker" is left out.
  void OpenMarkerPopup(int Marker, int32_t Time, bool FromFinder, QPoint GlobalPos);
  int CurrentMarker() const { return currentMarker_; }
  int32_t MarkerTime() const { return markerTime_; }
  QAction* PopupItem(const QString& Name) const;
  // What the popup commands act on.
  int CurrentTrack() const { return currentTrack_; }
  int CurrentElement() const { return currentElement_; }
  // The audio tracks' edit mode, as the main window's button sets it.
  void SetEditMode(bool On);
  // The program is ending: the arranger closes like every window (until
  // then a close asks the main window to end the program).
  void SetClosable() { closable_ = true; }
  // An editor asked for through OnEditorRequested was closed with OK.
  void EditorAccepted(TEditorKind Kind);

  // The chef button: every tray slide that is not Fixed goes to the pool and
  // the slides the events use are planned into the trays anew.
  void ChefButtonClick();
  // A left press on the audio source: a wave file is chosen (and converted
  // to the show's rate on request) and dragged onto an audio track.
  void AudioQuelleMouseDown();
  // Puts the wave file File at the locator as a new sample, on the first
  // audio track (A..H) with room there, as one undo step; a file at another
  // rate than the show's goes in as a converted copy beside it. The track
  // index, or -1 when nothing was inserted (the reason was told).
  int InsertWaveAtLocator(const QString& File);
  // The mixer's rate ("SampleFreq"), which new samples are checked against.
  void SetSampleFreq(int32_t Hz) { sampleFreq_ = Hz; }
  int32_t SampleFreq() const { return sampleFreq_; }
  // The headers show the tracks' titles and switches as the show has them
  // (after a project was loaded).
  void ShowTrackStates();
  // Waveforms still being built, whose progress status panel 0 shows.
  int PendingWaveforms() const { return static_cast<int>(wavesPending_.size()); }

 signals:
  // The locator moved (transport clock, marker comment of the main window).
  void OnLocatorMoved(int32_t Time);
  // The locator was committed: the controller sends the state chased to it.
  void OnLocatorCommitted(int32_t Time);
  // The controller status display shows the projectors at the locator.
  void OnChaseDisplays();
  // Both mouse buttons on the locator: start playback.
  void OnStartRequested();
  // What the main window's time display shows.
  void OnTimeDisplay(int32_t Time);
  // An editor or dialog for element Index of Track is wanted.
  void OnEditorRequested(TEditorKind Kind, int Track, int Index);
  // The show's marker list changed (after the arranger has redrawn).
  void OnMarkersChanged();
  // The audio tracks' edit mode changed from the arranger's menu.
  void OnEditModeChanged(bool On);
  // Keys go to the main window's handler (space, Enter), which may take them.
  void OnKeyPressed(QKeyEvent* Event);
  // The arranger does not close by itself: closing it (Alt+F4, the window
  // manager) asks for the main window to close, which ends the program.
  void OnCloseRequested();
  // The project should be saved now (the chef button asks before planning).
  void OnSaveRequested();
  // A left click into status panel 0 (the main window resets the overload
  // shown there).
  void OnStatusClick();

 protected:
  // Questions to the user; tests answer them.
  virtual int Ask(const QString& Text, QMessageBox::StandardButtons Buttons);
  // Every edit is one gesture; the show is marked modified when it ends.
  virtual void BeginGesture(const QString& Text);
  virtual void EndGesture();
  // A change the panels report after it happened (an envelope point, a list
  // marker moved by a panel outside a gesture).
  void ChangeDone();
  // Runs the platform's drag from Source; returns when it was dropped or
  // given up.
  virtual void ExecDrag(QWidget* Source);
  // A change of the view that the project's layout keeps.
  void ViewChanged();
  // A wave file to open (Save false) or to write (Save true); empty when
  // cancelled. Tests answer instead.
  virtual QString AskWaveFile(const QString& Title, bool Save, const QString& Current);
  // A message the user only acknowledges.
  virtual void Inform(const QString& Text, QMessageBox::Icon Icon);

  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Status panel 0 over LocatorPanel1: the list marker at X, its name and kind.
  QString MarkerHoverText(int X) const;

 private:
  void CreateTracks();
  void CreatePopups();
  TTrackKind DragKind() const;
  // A new slide event from the source, timed for the drop at T on Target.
  void RetimeNewDia(TCue& C, const TDiaTrack& Target, int32_t T) const;
  TDropDefaults DropDefaults() const;
  // A slot of a slide grid (tray editor, light table) over and onto a slide
  // track.
  bool SlotDragOver(TMediaPanel* Target, int X, const QMimeData* Data) const;
  void SlotDragDrop(TMediaPanel* Target, int X, const QMimeData* Data);
  // A slot holding a slide dropped on the recycler: the slide goes, with its
  // events after asking.
  void RecycleSlot(const QMimeData* Data);
  bool DragEventFilter(QObject* Watched, QEvent* Event);
  QMenu* PopupOf(int Track) const;
  void ElementPopup(TMediaPanel* Sender, QPoint GlobalPos);
  void ElementDblClick(TMediaPanel* Sender, int Index);
  // Check marks and enabled items for the current element.
  void PreparePopup();
  void RepaintTracks();
  enum TDiaCommand : uint8_t { dcConnect, dcInActive, dcSnapIn, dcSnapOut };
  enum TSampleCommand : uint8_t { scWave, scMute };
  enum TAuxCommand : uint8_t { acOn, acOff, acInActive };
  void FreezeCommand();
  void FormGroupCommand();
  void DissolveGroupCommand();
  void DeleteCommand();
  void DiaCommand(TDiaCommand Command);
  void SampleCommand(TSampleCommand Command);
  void AuxCommand(TAuxCommand Command);
  void ToggleRelay(int32_t Bit);
  // "Duplicate": a drag of the current element that copies.
  void DuplicateCommand();
  void MarkerListChanged();
  void DeleteMarkerCommand();
  void CreateControls();
  void WirePanel(int Track);
  void WireHeaders();
  void WireMarkerDrag(TBasePanel* P);
  // A header's switches and title go to its track.
  void TrackStatusChanged(int Track);
  // The two selection buttons of slide and aux headers.
  void StatusButtonClicked(int Track, TSpeedButton* Button);
  void PlaceControls();
  void CentreResized();
  // The vertical slider shows the rows that fit, pulled back at the end.
  void UpdateVertSlider();
  TMediaPanel* PanelOfRow(int Row) const;

  void ButtonPanelButtonsChanged(TButtonPanel* Sender, TPanelButton* Button);
  void ButtonPanelOrderChanged();
  void VertScrollPanelTrack(int32_t First);
  void HorScrollPanelTrack(int32_t Min, int32_t Max);
  void HorScrollPanelTrackEnd(int32_t Min, int32_t Max);
  void TimePanelGridChanged();
  void TimePanelZoomEnd(int32_t A, int32_t B);

  void LocatorChanged(TBasePanel* Sender, int32_t T);
  void HelpLocatorChanged(TBasePanel* Sender, int32_t T);
  void LocatorFinalChanged(TBasePanel* Sender);
  // A left press beside the cursors of a strip or the ruler puts the locator
  // under the pointer first, so the press drags it.
  bool StripPress(TBasePanel* Panel, QMouseEvent* E);

  void TrackPanelMouseDown(TMediaPanel* Sender, Qt::MouseButton Button, QPoint Pos);
  void TrackPanelMouseMove(TMediaPanel* Sender, QPoint Pos);
  // Status panel 0 while the pointer is over an element.
  QString HoverText(int Track, int32_t T) const;
  void TrackPanelMouseUp(TMediaPanel* Sender, Qt::MouseButton Button, QPoint Pos);
  void GlobalSelect(TMediaPanel* Sender, int Index);
  void GroupSelect(int Group, bool Value);
  void PolyMoveQuery(int& Count, int32_t& MinDelta, int32_t& MaxDelta);
  void PolyMoveAll(int32_t Delta, bool Moving);
  void TimeInfo(int32_t T);
  void CountChanged(TMediaPanel* Sender);
  void FinalChange(TMediaPanel* Sender);
  void DiaFinalChange(TMediaPanel* Sender);
  // The press on an element opened a gesture that its release closes.
  void EndPressGesture();
  // Rows of the rubber band in centre coordinates, clamped to the visible ones.
  int BandRow(TMediaPanel* Sender, QPoint Pos) const;
  int VisibleRows() const;
  void SendMouse(TMediaPanel* Target, QEvent::Type Type, Qt::MouseButton Button, QPoint Pos);

  TShow& show_;
  std::array<TMediaPanel*, kArrangerTracks> tracks_{};
  std::array<TStatusPanel*, kArrangerTracks> headerPanels_{};
  TScrollPanel* horScroll_ = nullptr;
  TScrollPanel* vertScroll_ = nullptr;
  TTimePanel* timePanel_ = nullptr;
  TLocatorPanel* locator1_ = nullptr;
  TLocatorPanel* locator2_ = nullptr;
  TLocatorPanel* dummy_ = nullptr;
  TButtonPanel* buttons_ = nullptr;
  QWidget* centre_ = nullptr;
  QWidget* headers_ = nullptr;
  QWidget* statusDummy_ = nullptr;
  QWidget* statusBar_ = nullptr;
  std::array<QLabel*, kStatusPanels> status_{};
  QLabel* logo_ = nullptr;
  QLabel* diaSource_ = nullptr;
  QLabel* audioSource_ = nullptr;
  QLabel* auxSource_ = nullptr;
  QLabel* recycler_ = nullptr;
  TSpeedButton* chefButton_ = nullptr;
  QRubberBand* bandShape_ = nullptr;
  QMenu* cuePopup_ = nullptr;
  QMenu* samplePopup_ = nullptr;
  QMenu* auxPopup_ = nullptr;
  QMenu* trackPopup_ = nullptr;
  QMenu* markerPopup_ = nullptr;
  int currentMarker_ = -1;
  int32_t markerTime_ = 0;
  int currentTrack_ = -1;
  TEventDefaults defaults_;
  TDragSource dragSource_ = dsNone;
  TMediaPanel* dragPanel_ = nullptr;
  std::unique_ptr<TCue> diaTemplate_;
  std::unique_ptr<TSample> audioTemplate_;
  std::unique_ptr<TAuxCue> auxTemplate_;
  int currentElement_ = -1;

  int visibleCount_ = kArrangerTracks;
  int vertOffset_ = 0;
  bool sliderTracking_ = false;
  int wheelRest_ = 0;  // wheel turns below one notch, kept for the next event
  bool noScroll_ = false;
  bool editLocked_ = false;
  TSettingsModel::TSubscription settingsSubscription_;
  bool inMouseDown_ = false;
  bool created_ = false;
  bool closable_ = false;
  bool resizing_ = false;
  int gestureDepth_ = 0;
  std::unique_ptr<TShowEdit> edit_;
  bool markerGesture_ = false;
  bool pressGesture_ = false;
  int32_t committedLocator_ = 0;
  std::array<int, 3> counts_{};  // audio, slide, aux

  // The audio source and waveforms built on request.
  // A copy of File at the show's rate, named by the user; empty when there
  // is none (declined, cancelled or failed).
  QString ConvertForShow(const QString& File, int32_t Rate);
  void Progress(int Percent, int Text);
  // The sample's waveform is switched on and its peaks built with progress.
  void BuildWaveDisplay(TSample& S);
  void WavesTick();
  int32_t sampleFreq_ = 44100;
  TWavePeaks* wavePeaks_ = nullptr;
  QTimer* wavesTimer_ = nullptr;
  std::vector<QString> wavesPending_;

  struct TBand {
    bool active = false;
    int32_t anchorTime = 0;
    QPoint anchor;  // in the sender's coordinates
    int firstRow = 0;
    int lastRow = 0;
  } band_;
};

}  // namespace kadrin
