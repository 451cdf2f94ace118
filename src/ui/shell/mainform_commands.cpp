// The main window's smaller commands: the tool panels of the "Fenster" menu,
// the speed buttons that share a menu entry's handler, zoom, select to the
// end and the audio tracks' edit mode. Whatever has no handler yet is
// disabled, so nothing on screen pretends to work.

#include <QAction>
#include <QFrame>
#include <QKeySequence>
#include <QToolButton>

#include "playback/showplayer.h"
#include "show/audiotrack.h"
#include "show/show.h"
#include "ui/shell/apptitle.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/mediapanel.h"
#include "ui/timeline/scrollpanel.h"
#include "ui/timeline/timepanel.h"

namespace kadrin {

namespace {

// What has a handler so far; everything else on the menu and the tool bar
// belongs to a window or command still to come.
// clang-format off
const char* const kHandledActions[] = {
    // File, edit and window commands.
    "NeuesProjekt1", "NeuesStandardProjekt1", "Oeffnen1", "Speichern1", "SpeichernUnter1", "Open427Project1", "Exit1",
    "Rueckgaengig1", "Wiederherstellen1", "ProjektorStatus1", "SpeedButtons1", "AudioControl1",
    "Display1", "SpektrumAnalyzer1", "Comments1",
    // Legacy files, blocks, project export and picture conversion.
    "ImportKadrin231", "ExportKadrin231", "SaveBlock1", "LoadBlock1", "LoadBlockAtLocator1",
    "BitmapsExportieren1", "WavesExportieren1", "AllesExportieren1", "BitmapsLoeschen1",
    "KdbToKdcConvert1",
    // The mixdown commands.
    "MergeArrangementCueTc1", "MergeSelectedSamples1", "MergeArrangementMarker1", "MergeToAvi1",
    // The settings dialog and the about box.
    "Einstellungen1", "Info1",
    // The screen designer, from the options and the layout menu.
    "ScreenDesigner1", "LeinwandDesigner1",
    // The layout menu.
    "LayoutI1", "LayoutII1", "LayoutIII1", "LayoutIV1", "LayoutV1", "SichernAlsStandard1",
    "StandardLayout1",
    // The marker editor and the marker list window.
    "MarkerFinden1", "MarkerHinzufuegen1", "MarkerList1",
    // The tray title editor.
    "TitleEditor1",
    // The tray editor.
    "VirtuellesMagazin1",
    // The light table.
    "Leuchtpult1",
    // The manual.
    "Inhalt1", "Suchen1", "HilfeBenutzen1",
    // The controller memory and the card export.
    "MemFuncs1", "KaroVano1",
};
// clang-format on
const char* const kHandledButtons[] = {
    "BtnNeuesProjekt", "BtnOeffnen",  "BtnSichern",      "BtnEditMode",      "BtnSelectToEnd",
    "BtnZoomIn",       "BtnZoomOut",  "BtnBeenden",      "BtnSync",          "BtnStop",
    "BtnStart",        "BtnGoToZero", "BtnOver",         "BtnLocatorMagnet", "BtnEventGitter",
    "BtnInfo",         "BtnOptionen", "BtnMarkerFinden", "BtnKurvenEditor",  "BtnMemFuncs",
    "BtnRecord",       "BtnPrint"};

// The keys of the main menu. Written out rather than taken from the
// platform's standard keys, which on some desktops give redo Ctrl+Shift+Z
// a second time (an ambiguous shortcut that then does nothing).
const struct {
  const char* action;
  QKeySequence keys[2];
} kShortcuts[] = {
    {"NeuesProjekt1", {QKeySequence(Qt::CTRL | Qt::Key_N)}},
    {"Oeffnen1", {QKeySequence(Qt::CTRL | Qt::Key_O)}},
    {"Speichern1", {QKeySequence(Qt::CTRL | Qt::Key_S)}},
    {"SpeichernUnter1", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}},
    {"Exit1", {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
    {"Rueckgaengig1", {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
    {"Wiederherstellen1",
     {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}},
};

template <size_t N>
bool Listed(const char* const (&List)[N], const QString& Name) {
  for (const char* n : List)
    if (Name == QLatin1String(n)) return true;
  return false;
}

}  // namespace

void TMainForm::ConnectCommands() {
  // Tool panels shown and hidden from "Fenster"; a shown one goes back
  // after its left neighbour.
  for (QFrame* panel : toolPanels_) {
    QAction* a = ToolPanelAction(panel);
    if (!a) continue;
    a->setCheckable(true);
    a->setChecked(!panel->isHidden());
    connect(a, &QAction::triggered, this, [this, panel](bool On) { ShowToolPanel(panel, On); });
  }
  // Speed buttons run the menu entries' handlers.
  connect(ToolButton("BtnNeuesProjekt"), &QToolButton::clicked, this,
          &TMainForm::NeuesProjekt1Click);
  connect(ToolButton("BtnOeffnen"), &QToolButton::clicked, this, &TMainForm::Oeffnen1Click);
  connect(ToolButton("BtnSichern"), &QToolButton::clicked, this, &TMainForm::Speichern1Click);
  connect(ToolButton("BtnZoomIn"), &QToolButton::clicked, this, [this] { Zoom(2, 3); });
  connect(ToolButton("BtnZoomOut"), &QToolButton::clicked, this, [this] { Zoom(3, 2); });
  connect(ToolButton("BtnSelectToEnd"), &QToolButton::clicked, this, &TMainForm::SelectToEnd);
  connect(ToolButton("BtnEditMode"), &QToolButton::toggled, this, [this](bool On) {
    for (int i = 0; i < kAudioTracks; ++i) show_->AudioTrack(i).SetEditMode(On);
  });
  connect(actions_.value("Info1"), &QAction::triggered, this, &TMainForm::Info1Click);
  connect(ToolButton("BtnInfo"), &QToolButton::clicked, this, &TMainForm::Info1Click);
}

void TMainForm::AssignShortcuts() {
  for (const auto& s : kShortcuts) {
    QList<QKeySequence> keys;
    for (const QKeySequence& k : s.keys)
      if (!k.isEmpty()) keys << k;
    actions_.value(QString::fromLatin1(s.action))->setShortcuts(keys);
  }
  // One map for every window of the program: the main menu's keys work in
  // the arranger, the status window and every tool window as they do here
  // (a modal dialog still keeps them to itself).
  for (QAction* a : std::as_const(actions_)) a->setShortcutContext(Qt::ApplicationShortcut);
}

void TMainForm::LockShortcuts(bool Playing) {
  // Locked with the menus while playing, so no key loads, saves or edits
  // under the running show.
  for (const auto& s : kShortcuts)
    actions_.value(QString::fromLatin1(s.action))->setEnabled(!Playing);
  if (!Playing) UpdateUndoActions();
}

void TMainForm::Info1Click() {
  ShowInfo(
      QStringLiteral("KADRIN %1\n\n"
                     "Diaschauen mit bis zu sechzehn Projektoren im Takt mit dem Ton: "
                     "gestalten, in der virtuellen Leinwand prüfen, abspielen und abmischen.\n\n"
                     "Qt %2")
          .arg(QString::fromLatin1(kAppVersion), QString::fromLatin1(qVersion())));
}

void TMainForm::DisableWhatHasNoHandler() {
  for (QAction* a : std::as_const(actions_))
    if (!Listed(kHandledActions, a->objectName())) a->setEnabled(false);
  for (QToolButton* b : toolPanel_->findChildren<QToolButton*>())
    if (!Available(b)) b->setEnabled(false);
}

bool TMainForm::Available(const QToolButton* B) const {
  return Listed(kHandledButtons, B->objectName());
}

void TMainForm::Zoom(int Num, int Den) {
  // The distances on both sides of the locator grow or shrink alike.
  arranger_->ZoomAround(arranger_->TimePanel()->Locator(), Num, Den);
  show_->SetModified(true);  // the view is saved with the project
}

void TMainForm::SelectToEnd() {
  const int32_t from = arranger_->TimePanel()->Locator();
  const int32_t to = settings_.General.MaxArrangerTime;
  for (int i = 0; i < kAllTracks; ++i) {
    TMediaPanel* p = arranger_->TrackPanel(i);
    p->SelectTimeRange(from, to);
    p->update();
  }
}

QAction* TMainForm::ToolPanelAction(const QFrame* Panel) const {
  const int i = static_cast<int>(toolPanels_.indexOf(const_cast<QFrame*>(Panel)));
  return i < 0 ? nullptr : actions_.value(ToolPanelMenuItem(i));
}

}  // namespace kadrin
