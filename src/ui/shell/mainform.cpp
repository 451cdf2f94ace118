/*
 * Builds the program's main window: a menu bar made from the kMainMenu table, and below it a bevel
 * and a tool bar of side-by-side panels with speed buttons, transport buttons, the time display
 * with level meters, a spectrum and a marker comment. The constructor creates the show and the
 * objects built on it, creates the arranger as a separate window, and then attaches commands
 * through a fixed sequence of Connect calls. DisableWhatHasNoHandler must run after every handler
 * is attached and before the picture windows enable their own entries. Other code reaches menus
 * and actions by object name through Menu and MenuAction.
 */
#include "ui/shell/mainform.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "pictures/diacache.h"
#include "platform/wavepeaks.h"
#include "playback/projectdocument.h"
#include "playback/showplayer.h"
#include "show/show.h"
#include "strings/gettext.h"
#include "ui/playback/statuswindow.h"
#include "ui/shell/apptitle.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/diagrid.h"
#include "ui/timeline/diapanel.h"
#include "ui/timeline/timelabel.h"
#include "ui/widgets/analyzer.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/icontoolbutton.h"
#include "ui/widgets/led.h"
#include "ui/widgets/levelmeter.h"
#include "ui/widgets/windowplace.h"

namespace kadrin {

namespace {

using K = TMenuKind;

// The main menu of the form. Captions with a text number are replaced by the
// library text at creation; the others keep the form's caption.
constexpr TMainMenuEntry kMainMenu[] = {
    {K::Menu, nullptr, "Datei1", 36, "&Datei"},
    {K::Item, "Datei1", "NeuesProjekt1", 42, "&Neues Projekt"},
    {K::Item, "Datei1", "NeuesStandardProjekt1", 43, "Neues Standard &Projekt"},
    {K::Item, "Datei1", "Oeffnen1", 44, "&Öffnen..."},
    {K::Item, "Datei1", "Speichern1", 45, "&Speichern"},
    {K::Item, "Datei1", "SpeichernUnter1", 46, "Speichern &Unter..."},
    {K::Separator, "Datei1", nullptr, 0, ""},
    {K::Item, "Datei1", "ImportKadrin231", 48, "Import Kadrin Version 2...3"},
    {K::Item, "Datei1", "ExportKadrin231", 49, "Export Kadrin Version 2...3"},
    {K::Item, "Datei1", "MemFuncs1", 348, "MemFuncs"},
    {K::Menu, "Datei1", "ProjektExportFunktionen1", 50, "Projekt Export Funktionen"},
    {K::Item, "ProjektExportFunktionen1", "BitmapsExportieren1", 52,
     "Bitmaps des Projektes exportieren"},
    {K::Item, "ProjektExportFunktionen1", "WavesExportieren1", 53,
     "Wave-Dateien des Projektes exportieren"},
    {K::Item, "ProjektExportFunktionen1", "BitmapsLoeschen1", 54, "Bitmaps des Projektes löschen"},
    {K::Item, "ProjektExportFunktionen1", "AllesExportieren1", 55, "Alles exportieren"},
    {K::Item, "Datei1", "Open427Project1", 407, "Open427Project"},
    {K::Item, "Datei1", "KdbToKdcConvert1", 372, "KdbToKdc-Convert"},
    {K::Separator, "Datei1", nullptr, 0, ""},
    {K::Item, "Datei1", "Exit1", 51, "&Exit"},

    {K::Menu, nullptr, "Bearbeiten1", 0, "&Bearbeiten"},
    {K::Item, "Bearbeiten1", "Rueckgaengig1", 0, "&Rückgängig"},
    {K::Item, "Bearbeiten1", "Wiederherstellen1", 0, "&Wiederherstellen"},
    {K::Separator, "Bearbeiten1", nullptr, 0, ""},
    {K::Item, "Bearbeiten1", "Ausschneiden1", 0, "&Ausschneiden"},
    {K::Item, "Bearbeiten1", "Kopieren1", 0, "&Kopieren"},
    {K::Item, "Bearbeiten1", "Einfuegen1", 0, "&Einfügen"},

    {K::Menu, nullptr, "Optionen1", 37, "&Optionen"},
    {K::Item, "Optionen1", "Einstellungen1", 56, "Einstellungen"},
    {K::Menu, "Optionen1", "MergeFunktionen1", 57, "Merge - Funktionen"},
    {K::Item, "MergeFunktionen1", "MergeArrangementCueTc1", 58, "ganzes Arrangement  mit Cue/TC"},
    {K::Item, "MergeFunktionen1", "MergeSelectedSamples1", 59, "selektierte Samples ohne Cue/TC"},
    {K::Item, "MergeFunktionen1", "MergeArrangementMarker1", 60, "ganzes Arrangement mit Markern"},
    {K::Item, "MergeFunktionen1", "MergeToAvi1", 277, "Merge to AVI"},
    {K::Menu, nullptr, "Marker1", 38, "&Marker"},
    {K::Item, "Marker1", "MarkerFinden1", 61, "Marker finden"},
    {K::Item, "Marker1", "MarkerHinzufuegen1", 62, "Marker hinzufügen"},
    {K::Menu, nullptr, "Layout1", 39, "&Layout"},
    {K::Item, "Layout1", "LayoutI1", 63, "Layout I"},
    {K::Item, "Layout1", "LayoutII1", 64, "Layout II"},
    {K::Item, "Layout1", "LayoutIII1", 65, "Layout III"},
    {K::Item, "Layout1", "LayoutIV1", 66, "Layout IV"},
    {K::Item, "Layout1", "LayoutV1", 336, "Layout V"},
    {K::Separator, "Layout1", nullptr, 0, ""},
    {K::Item, "Layout1", "SichernAlsStandard1", 67, "Sichern als Standard"},
    {K::Item, "Layout1", "StandardLayout1", 68, "Standard Layout"},
    {K::Separator, "Layout1", nullptr, 0, ""},
    {K::Item, "Layout1", "LeinwandDesigner1", 375, "Leinwand/Flächen - Designer"},
    {K::Menu, "Optionen1", "BlockFuncs1", 385, "BlockFuncs"},
    {K::Item, "BlockFuncs1", "LoadBlock1", 382, "Load Block"},
    {K::Item, "BlockFuncs1", "LoadBlockAtLocator1", 383, "Load Block at Locator"},
    {K::Item, "BlockFuncs1", "SaveBlock1", 384, "Save Block"},
    {K::Item, "Optionen1", "ScreenDesigner1", 371, "ScreenDesigner"},
    {K::Item, "Optionen1", "KaroVano1", 0, "KARO/VANO"},

    {K::Menu, nullptr, "Fenster1", 40, "&Fenster"},
    {K::Check, "Fenster1", "ProjektorStatus1", 69, "Projektor Status"},
    {K::Check, "Fenster1", "VirtuelleLeinwand1", 70, "Virtuelle Leinwand"},
    {K::Check, "Fenster1", "VirtuellesMagazin1", 278, "Virtuelles Magazin"},
    {K::Check, "Fenster1", "Leuchtpult1", 0, "Leuchtpult"},
    {K::Check, "Fenster1", "TitleEditor1", 159, "TitleEditor"},
    {K::Check, "Fenster1", "MarkerList1", 265, "MarkerList"},
    {K::Separator, "Fenster1", nullptr, 0, ""},
    {K::Check, "Fenster1", "SpeedButtons1", 72, "SpeedButtons"},
    {K::Check, "Fenster1", "AudioControl1", 73, "&AudioControl"},
    {K::Check, "Fenster1", "Display1", 74, "D&isplay"},
    {K::Check, "Fenster1", "SpektrumAnalyzer1", 75, "&Spektrum-Analyzer"},
    {K::Check, "Fenster1", "Comments1", 0, "&Comments"},

    {K::Menu, nullptr, "Hilfe1", 41, "&Hilfe"},
    {K::Item, "Hilfe1", "Inhalt1", 77, "&Inhalt"},
    {K::Item, "Hilfe1", "Suchen1", 78, "&Suchen..."},
    {K::Item, "Hilfe1", "HilfeBenutzen1", 79, "&Hilfe benutzen"},
    {K::Separator, "Hilfe1", nullptr, 0, ""},
    {K::Item, "Hilfe1", "Info1", 80, "Inf&o..."},
};

// Tool panels left to right with their form widths; the Fenster entry shows or hides each.
struct TToolPanelDef {
  // Object name of the panel frame, the key ToolPanelNamed and kToolButtons use.
  const char* name;
  // Initial width in pixels; ArrangeToolPanels places the panels from these widths.
  int width;
  // Name of the Fenster check entry whose mark Fenster1Show keeps in step with this panel's
  // visibility.
  const char* menuItem;
};

// Table order is the left-to-right order, and the index here matches the index in toolPanels_,
// which Fenster1Show and ToolPanelMenuItem rely on.
constexpr TToolPanelDef kToolPanels[] = {
    {"SpeedPanel", 240, "SpeedButtons1"}, {"AudioControlPanel", 150, "AudioControl1"},
    {"DisplayPanel", 190, "Display1"},    {"SpectrumPanel", 110, "SpektrumAnalyzer1"},
    {"CommentsPanel", 120, "Comments1"},
};

struct TToolButtonDef {
  // Must name an entry of kToolPanels; the button goes into that panel's grid.
  const char* panel;
  const char* name;
  const char* accessible;  // what a screen reader says
  const char* hint;        // the tooltip: the form's hint where it has one
  TIconKind icon;
  // True for buttons that stay pressed as an on/off switch.
  bool checkable;
};

using I = TIconKind;

// Within one panel, table order is button order: the nth entry of a panel takes the nth grid cell.
constexpr TToolButtonDef kToolButtons[] = {
    {"SpeedPanel", "BtnNeuesProjekt", "Neues Projekt", "Neues Projekt", I::NewProject, false},
    {"SpeedPanel", "BtnOeffnen", "Projekt öffnen", "Projekt öffnen", I::OpenProject, false},
    {"SpeedPanel", "BtnSichern", "Projekt sichern", "Projekt sichern", I::SaveProject, false},
    {"SpeedPanel", "BtnOptionen", "Optionen", "Optionen", I::Options, false},
    {"SpeedPanel", "BtnKurvenEditor", "Kurven Editor", "Kurven Editor", I::CurveEditor, false},
    {"SpeedPanel", "BtnLocatorMagnet", "Locator magnetisch", "Locator magnetisch", I::Magnet, true},
    {"SpeedPanel", "BtnEventGitter", "Event - Gitter", "Event - Gitter", I::Grid, true},
    {"SpeedPanel", "BtnEditMode", "Edit-Modus", "Edit-Modus der Audiospuren ein- oder ausschalten",
     I::EditMode, true},
    {"SpeedPanel", "BtnMarkerFinden", "Marker finden", "Marker finden", I::FindMarker, false},
    {"SpeedPanel", "BtnSelectToEnd", "Bis zum Ende auswählen",
     "Alle Events vom Locator bis zum Ende auswählen", I::SelectToEnd, false},
    {"SpeedPanel", "BtnMemFuncs", "Speicherfunktionen",
     "Speicherfunktionen des Steuergeräts: Show übertragen", I::Memory, false},
    {"SpeedPanel", "BtnPrint", "Drucken", "Dia-Listen und Bildbögen drucken", I::Print, false},
    {"SpeedPanel", "BtnZoomIn", "Zoom in", "Zoom in", I::ZoomIn, false},
    {"SpeedPanel", "BtnZoomOut", "Zoom out", "Zoom out", I::ZoomOut, false},
    {"SpeedPanel", "BtnInfo", "Info", "Info", I::Info, false},
    {"SpeedPanel", "BtnBeenden", "Kadrin Beenden", "Kadrin Beenden", I::Quit, false},
    {"AudioControlPanel", "BtnSync", "SYNC",
     "SYNC: Verbindung zum Steuergerät bzw. Synchronsignal ein- oder ausschalten", I::Sync, true},
    {"AudioControlPanel", "BtnStop", "Stop", "Wiedergabe anhalten (Leertaste)", I::Stop, false},
    {"AudioControlPanel", "BtnStart", "Start", "Wiedergabe ab dem Locator starten (Leertaste)",
     I::Play, false},
    {"AudioControlPanel", "BtnRecord", "Aufnahme", "Aufnahme: das Aufnahmefenster öffnen",
     I::Record, false},
    {"AudioControlPanel", "BtnCdCopy", "CD kopieren",
     "Titel einer Audio-CD in Wave-Dateien kopieren", I::CdCopy, false},
};

// The sixteen speed buttons at eight per row fill exactly two rows.
constexpr int kSpeedButtonsPerRow = 8;

}  // namespace

// Hands out the static table as a view, so callers read the same entries CreateMenus used.
std::span<const TMainMenuEntry> MainMenuEntries() {
  return kMainMenu;
}

// With CustomizeWindowHint only the listed hints apply, so the window has a title, system menu,
// minimize and close, and no maximize button.
TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint) {
  setObjectName("MainForm");
  setWindowTitle(QString::fromUtf8(kAppTitle));
  // The show comes first: document, player and arranger are all built on it.
  show_ = std::make_unique<TShow>();
  // Every view of slots (tray editor, light table, title editor) hears of a
  // changed slot through the grids' shared state.
  show_->Dias().OnChanged = [](int t, int p) { TSlideShare::Instance().SlotChanged(t, p); };
  document_ = std::make_unique<TProjectDocument>(*show_);
  player_ = std::make_unique<TShowPlayer>(*show_);
  // Created hidden; ShowStatusWindow places and shows it on first request.
  statusWindow_ = new TStatusWindow(&player_->Hardware(), this);
  statusWindow_->hide();
  // Peak data of the waves is kept in the Peaks folder beside the program.
  peaks_ = std::make_unique<TWavePeaks>(TSettings::ProgramFolder() + QStringLiteral("/Peaks"));
  // The slides' thumbnails, drawn by every slide track from one cache.
  diaCache_ = std::make_unique<TDiaCache>(true, TSettings::ProgramFolder());
  // The arranger has no parent, so it is a window of its own; the destructor deletes it
  // explicitly.
  arranger_ = new TArrangerForm(*show_);
  arranger_->SetWavePeaks(peaks_.get());
  // Only slide tracks get the cache: qobject_cast yields null for every other kind of track panel.
  for (int i = 0; i < kAllTracks; ++i)
    if (auto* dia = qobject_cast<TDiaPanel*>(arranger_->TrackPanel(i)))
      dia->SetDiaCache(diaCache_.get());
  // Menus and tool bar must exist before the Connect calls, which look up actions and buttons by
  // name.
  CreateMenus();
  CreateToolBar();
  ConnectFileCommands();
  ConnectTransport();
  ConnectArranger();
  ConnectEventEditor();
  ConnectAuxEditor();
  ConnectAudioTrackDialog();
  ConnectCurveEditor();
  ConnectWaveCutter();
  ConnectMemoryCommands();
  ConnectStandardProject();
  ConnectPrint();
  ConnectCommands();
  AssignShortcuts();
  ConnectMergeCommands();
  ConnectOptionsCommands();
  ConnectHelpCommands();
  ConnectMarkerCommands();
  ConnectTitleEditor();
  ConnectDesignerCommands();
  ConnectLevels();
  ConnectLayoutCommands();
  ListenToSettings();
  // The height follows from the menu bar and tool bar, so it is set only after both are built.
  UpdateFixedHeight();
  resize(kFormWidth, height());
  move(kFormLeft, kFormTop);
  // Last: whatever has no handler by now belongs to a window still to come.
  DisableWhatHasNoHandler();
  // The picture windows enable their own entries.
  ConnectPictureWindows();
  ConnectSlideShare();
  ConnectTrayEditor();
  ConnectLightTable();
  ConnectRecorder();
}

// i must lie within kToolPanels; it indexes the table without a check.
QString TMainForm::ToolPanelMenuItem(int i) const {
  return QString::fromLatin1(kToolPanels[i].menuItem);
}

TMainForm::~TMainForm() {
  // The tool windows are this window's children, but their place watchers
  // report to it: they go while it is still whole.
  closing_ = true;
  // Deleted while closing_ is set, so their place watchers report to a window that is still
  // complete.
  for (TToolWindowEntry& e : toolWindows_) delete e.window;
  // The controller unit outlives nothing that reports to this window.
  player_->Hardware().OnErrorDialog = nullptr;
  player_->Hardware().OnInfoMessage = nullptr;
  player_->Hardware().OnConnectionLost = nullptr;
  // The status window listens to the controller unit, which goes with the
  // player; the arranger shows the show, which goes after it.
  delete statusWindow_;
  statusWindow_ = nullptr;
  delete arranger_;
  arranger_ = nullptr;
}

// Returns null for a name the table does not hold.
QAction* TMainForm::MenuAction(const QString& name) const {
  return actions_.value(name);
}

QMenu* TMainForm::Menu(const QString& name) const {
  return menus_.value(name);
}

void TMainForm::CreateMenus() {
  // The table must list each menu before its entries and submenus, since a parent is looked up
  // among the menus made so far; the assertion checks this only in debug builds.
  for (const TMainMenuEntry& e : kMainMenu) {
    QMenu* parentMenu = e.parent ? menus_.value(QString::fromLatin1(e.parent)) : nullptr;
    Q_ASSERT(!e.parent || parentMenu);
    // Separators and items always need a parent menu; only Menu entries may sit on the menu bar
    // itself.
    if (e.kind == K::Separator) {
      parentMenu->addSeparator();
      continue;
    }
    // A nonzero text number takes the library text; zero keeps the caption from the table.
    const QString caption = e.textNo ? GetText(e.textNo) : QString::fromUtf8(e.caption);
    const QString name = QString::fromLatin1(e.name);
    if (e.kind == K::Menu) {
      auto* menu = new QMenu(caption, this);
      menu->setObjectName(name);
      if (parentMenu)
        parentMenu->addMenu(menu);
      else
        menuBar()->addMenu(menu);
      menus_.insert(name, menu);
      continue;
    }
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    // Check entries become toggles whose marks Fenster1Show sets.
    action->setCheckable(e.kind == K::Check);
    parentMenu->addAction(action);
    actions_.insert(name, action);
  }

  // Exit, the Fenster menu and the status entry get their handlers here because the actions exist
  // only now.
  connect(actions_.value("Exit1"), &QAction::triggered, this, &TMainForm::Exit1Click);
  connect(menus_.value("Fenster1"), &QMenu::aboutToShow, this, &TMainForm::Fenster1Show);
  connect(actions_.value("ProjektorStatus1"), &QAction::triggered, this,
          &TMainForm::ProjektorStatus1Click);
}

void TMainForm::CreateToolBar() {
  auto* client = new QWidget(this);
  client->setObjectName("MainClient");
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bevel = new QFrame(client);
  bevel->setObjectName("Bevel");
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setFixedHeight(kBevelHeight);
  layout->addWidget(bevel);

  // No layout inside the tool bar: the panels are placed by hand and can be
  // dragged sideways by the user.
  toolPanel_ = new QFrame(client);
  toolPanel_->setObjectName("ToolPanel");
  toolPanel_->setFixedHeight(kToolBarHeight);
  layout->addWidget(toolPanel_);
  setCentralWidget(client);

  // toolPanels_ is filled in table order, so its indices match kToolPanels.
  for (const TToolPanelDef& p : kToolPanels) toolPanels_.append(CreateToolPanel(p.name, p.width));
  // Buttons, display, spectrum and comment all find their panels by name, so the panels must exist
  // first.
  CreateToolButtons();
  CreateDisplayPanel();

  QFrame* spectrumPanel = ToolPanelNamed("SpectrumPanel");
  auto* spectrum = new TSpectrum(spectrumPanel);
  spectrum->setObjectName("Spectrum");
  spectrum->setToolTip(QStringLiteral("Spektrum der Wiedergabe"));
  spectrum->setAccessibleName(QStringLiteral("Spektrum-Analyzer"));
  auto* spectrumLayout = new QHBoxLayout(spectrumPanel);
  spectrumLayout->setContentsMargins(4, 4, 4, 4);
  spectrumLayout->addWidget(spectrum);

  QFrame* commentsPanel = ToolPanelNamed("CommentsPanel");
  auto* comment = new QLabel(commentsPanel);
  comment->setObjectName("CommentLabel");
  comment->setToolTip(QStringLiteral("Kommentar des Markers am Locator"));
  comment->setAccessibleName(QStringLiteral("Marker-Kommentar"));
  comment->setWordWrap(true);
  comment->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* commentLayout = new QHBoxLayout(commentsPanel);
  commentLayout->setContentsMargins(4, 4, 4, 4);
  commentLayout->addWidget(comment);

  // Places the panels once all of them exist with their widths.
  ArrangeToolPanels();
}

QFrame* TMainForm::CreateToolPanel(const char* name, int width) {
  auto* panel = new QFrame(toolPanel_);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  // Only the initial size; the panel is not fixed and can be moved by hand.
  panel->resize(width, kToolBarHeight);
  return panel;
}

QFrame* TMainForm::ToolPanelNamed(const char* name) const {
  // Only direct children are searched, so a nested frame such as LevelPanel inside DisplayPanel
  // never matches; an unknown name gives null.
  return toolPanel_->findChild<QFrame*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

void TMainForm::CreateToolButtons() {
  QHash<QString, QGridLayout*> grids;
  QHash<QString, int> counts;
  for (const TToolButtonDef& b : kToolButtons) {
    const QString panelName = QString::fromLatin1(b.panel);
    QFrame* panel = ToolPanelNamed(b.panel);
    // A reference into the hash: the grid made on a panel's first button is stored in place and
    // reused for its later buttons.
    QGridLayout*& grid = grids[panelName];
    if (!grid) {
      grid = new QGridLayout(panel);
      grid->setContentsMargins(3, 3, 3, 3);
      grid->setSpacing(1);
    }
    auto* button = new TIconToolButton(panel);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setAutoRaise(true);
    button->setCheckable(b.checkable);
    button->setToolTip(QString::fromUtf8(b.hint));
    button->setAccessibleName(QString::fromUtf8(b.accessible));
    button->setIcon(KadrinIcon(b.icon));
    button->setIconSize(QSize(kToolIconSize, kToolIconSize));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // Speed buttons stand in two rows; the transport buttons in one row.
    const int n = counts[panelName]++;
    if (panelName == QLatin1String("SpeedPanel"))
      grid->addWidget(button, n / kSpeedButtonsPerRow, n % kSpeedButtonsPerRow);
    else
      grid->addWidget(button, 0, n);
  }
  // The speed button runs the same handler as the menu entry.
  connect(toolPanel_->findChild<QToolButton*>("BtnBeenden"), &QToolButton::clicked, this,
          &TMainForm::Exit1Click);
}

void TMainForm::CreateDisplayPanel() {
  QFrame* panel = ToolPanelNamed("DisplayPanel");
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(3, 3, 3, 3);
  grid->setSpacing(2);

  auto* led = new TLed(panel);
  led->setObjectName("TimeCodeLed");
  led->setFixedSize(10, 10);
  led->setToolTip(QStringLiteral("Leuchtet, solange das Steuergerät Timecode liefert"));
  led->setAccessibleName(QStringLiteral("TimeCode-Anzeige"));
  auto* ledLabel = new QLabel(QStringLiteral("TimeCode"), panel);
  ledLabel->setObjectName("TimeCodeLabel");
  ledLabel->setToolTip(led->toolTip());

  auto* over = new QToolButton(panel);
  over->setObjectName("BtnOver");
  // A peak lamp rather than a command: its word is its face.
  over->setText(QStringLiteral("OVER"));
  over->setToolTip(QStringLiteral("Overflow Anzeige"));
  over->setAccessibleName(QStringLiteral("Overflow Anzeige"));
  auto* toStart = new TIconToolButton(panel);
  toStart->setObjectName("BtnGoToZero");
  toStart->setIcon(KadrinIcon(TIconKind::GoToStart));
  toStart->setToolTip(QStringLiteral("Gehe zu 0:00"));
  toStart->setAccessibleName(QStringLiteral("Gehe zu 0:00"));

  auto* time = new TTimeLabel(panel);
  time->setObjectName("TimeDisplay");
  time->SetMilliSec(true);
  time->SetColor(Qt::black);
  QPalette timePalette = time->palette();
  timePalette.setColor(QPalette::WindowText, QColor(0, 230, 0));
  time->setPalette(timePalette);
  time->setToolTip(QStringLiteral("Zeit am Locator"));
  time->setAccessibleName(QStringLiteral("Zeitanzeige"));
  QFont timeFont = time->font();
  timeFont.setStyleHint(QFont::Monospace);
  timeFont.setFamily(QStringLiteral("Monospace"));
  timeFont.setBold(true);
  // Enlarges the font by a quarter: 8 points become 10.
  timeFont.setPointSizeF(timeFont.pointSizeF() * 1.25);
  time->setFont(timeFont);
  time->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

  auto* levels = new QFrame(panel);
  levels->setObjectName("LevelPanel");
  auto* levelLayout = new QVBoxLayout(levels);
  levelLayout->setContentsMargins(0, 0, 0, 0);
  levelLayout->setSpacing(1);
  for (const char* side : {"Left", "Right"}) {
    auto* meter = new TLevelMeter(levels);
    meter->setObjectName(QStringLiteral("LevelMeter") + QLatin1String(side));
    // Only the first letter of the side chooses the German label.
    const QString name =
        side[0] == 'L' ? QStringLiteral("Pegel links") : QStringLiteral("Pegel rechts");
    meter->setToolTip(name);
    meter->setAccessibleName(name);
    meter->setFixedHeight(6);
    levelLayout->addWidget(meter);
  }

  grid->addWidget(led, 0, 0, Qt::AlignVCenter);
  grid->addWidget(ledLabel, 0, 1);
  grid->addWidget(over, 0, 2);
  grid->addWidget(toStart, 0, 3);
  // The time spans all four columns of row 1, the meters those of row 2.
  grid->addWidget(time, 1, 0, 1, 4);
  grid->addWidget(levels, 2, 0, 1, 4);
}

void TMainForm::ArrangeToolPanels() {
  // A shown panel sits right after its left neighbour, overlapping its border by one pixel.
  int left = 0;
  // With widths 240, 150 and 190, the panels start at 0, 239 and 388; hiding the middle one moves
  // the third to 239.
  for (QFrame* panel : toolPanels_) {
    if (panel->isHidden()) continue;
    panel->move(left, 0);
    left += panel->width() - 1;
  }
}

void TMainForm::UpdateFixedHeight() {
  // Only the width can change: the client is the menu, the bevel and the tool bar.
  setFixedHeight(menuBar()->sizeHint().height() + kBevelHeight + kToolBarHeight);
  // The window cannot get narrower than the menu bar's minimum.
  setMinimumWidth(menuBar()->minimumSizeHint().width());
}

void TMainForm::Fenster1Show() {
  // Marks are refreshed each time the menu opens, since the status window and panels can be hidden
  // or shown elsewhere.
  actions_.value("ProjektorStatus1")->setChecked(statusWindow_->isVisible());
  for (int i = 0; i < toolPanels_.size(); ++i)
    actions_.value(kToolPanels[i].menuItem)->setChecked(!toolPanels_[i]->isHidden());
}

void TMainForm::ProjektorStatus1Click(bool Checked) {
  ShowStatusWindow(Checked);
}

void TMainForm::ShowStatusWindow(bool Visible) {
  // Placement happens only the first time the window is shown, so a place the user chooses later
  // is kept.
  if (Visible && !statusPlaced_ && !statusWindow_->isVisible()) {
    // Right of this window's frame, in the band of its tool bar, where it
    // covers neither the menu nor a tool; on a narrow screen as far right
    // as it goes.
    statusPlaced_ = true;
    WaitUntilFramed(this, 1000);
    const QRect screen = this->screen()->availableGeometry();
    const QRect main = frameGeometry();
    const QMargins m = FrameMargins(statusWindow_, FrameMargins(this));
    const QSize frame = statusWindow_->size().grownBy(m);
    // The left edge is held between the screen's left edge and the last position where the whole
    // frame still fits.
    const int left =
        std::clamp(main.right() + 1, screen.left(), screen.right() + 1 - frame.width());
    SetFrameRect(statusWindow_, QRect(QPoint(left, main.top()), frame), m);
  }
  statusWindow_->setVisible(Visible);
}

void TMainForm::PlaceArranger() {
  // The frame of this window is known once the window manager has framed it.
  WaitUntilFramed(this, 1000);
  const QRect screen = this->screen()->availableGeometry();
  // The arranger starts just below this window's frame.
  const int top = frameGeometry().bottom() + 1;
  arranger_->PlaceWindow(screen.left(), top, 0, screen.width(), FrameMargins(this));
  // Its own frame may differ from the guess: place it again with that one.
  WaitUntilFramed(arranger_, 1000);
  arranger_->PlaceWindow(screen.left(), top, 0, screen.width(), FrameMargins(this));
}

void TMainForm::Exit1Click() {
  close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // When closing_ is already set, the project is not asked about again.
  if (!closing_ && !CanCloseProject()) {
    event->ignore();
    return;
  }
  closing_ = true;
  // A clean exit: the project needs no recovery copy.
  RemoveRecovery();
  StopPlay();
  player_->StopRemote();
  slowTimer_.stop();
  timer100_.stop();
  CloseToolWindows();
  // "AutoLoad": the next start opens this project again.
  TSettings::SetLastFile(settings_.General.AutoLoad ? document_->FileName() : QString());
  QMainWindow::closeEvent(event);
  // If the base class refused the close, the arranger stays unclosable and Closed is not sent.
  if (!event->isAccepted()) return;
  // The application quits by closing every window; the arranger goes too.
  arranger_->SetClosable();
  emit Closed();
}

void TMainForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Font and style changes alter the menu bar's height, so the fixed height is worked out again.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
    UpdateFixedHeight();
}

}  // namespace kadrin
