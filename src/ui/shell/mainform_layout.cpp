// The main window's window layout: where every window stands, the five
// presets of the "Layout" menu, the standard saved and loaded, the tool
// windows opened at their remembered places, and the tool panels the user
// drags sideways.

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <vector>

#include "settings/layoutpresets.h"
#include "show/show.h"
#include "ui/playback/statuswindow.h"
#include "ui/shell/mainform.h"
#include "ui/shell/toolpaneldrag.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/buttonpanel.h"
#include "ui/widgets/windowplace.h"

namespace kadrin {

namespace {

// The tray editor's frame with the three rows of the presets while it does
// not tell its own: three rows of 38 pixels and a status bar, under the
// frame the window manager gives this program's windows.
constexpr int kTrayEditorClient = 3 * 38 + 22;

// The light table's height in the presets.
constexpr int kLightTableHeight = 160;

// Narrower than this beside the tools, the status window keeps the preset's place.
constexpr int kStatusLeastWidth = 100;

// The "Fenster" entry of each tool window, in the order of TToolWindow.
constexpr const char* kToolWindowActions[] = {"MarkerList1", "TitleEditor1", "VirtuellesMagazin1",
                                              "Leuchtpult1", "VirtuelleLeinwand1"};

constexpr const char* kPresetActions[] = {"LayoutI1", "LayoutII1", "LayoutIII1", "LayoutIV1",
                                          "LayoutV1"};

// What the tool panels are called for a screen reader.
const struct {
  const char* panel;
  const char* name;
} kToolPanelNames[] = {
    {"SpeedPanel", "Werkzeugfeld Schnellknöpfe"},
    {"AudioControlPanel", "Werkzeugfeld Wiedergabe"},
    {"DisplayPanel", "Werkzeugfeld Zeitanzeige"},
    {"SpectrumPanel", "Werkzeugfeld Spektrum"},
    {"CommentsPanel", "Werkzeugfeld Marker-Kommentar"},
};

std::vector<QRect> UsableScreens() {
  std::vector<QRect> all;
  for (const QScreen* s : QGuiApplication::screens()) all.push_back(s->availableGeometry());
  return all;
}

QRect PlaceRect(const TWindowPlace& P) {
  return QRect(P.Left, P.Top, P.Width, P.Height);
}

// Keeps a tool window's place in the layout while it is moved, resized or
// closed, so a window that frees itself on closing leaves its place behind.
class TPlaceWatcher : public QObject {
 public:
  TPlaceWatcher(QWidget* Window, std::function<void(bool Closed)> Changed)
      : QObject(Window), changed_(std::move(Changed)) {
    Window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() == QEvent::Move || E->type() == QEvent::Resize) changed_(false);
    if (E->type() == QEvent::Hide || E->type() == QEvent::Close) changed_(true);
    return false;
  }

 private:
  std::function<void(bool)> changed_;
};

}  // namespace

void TMainForm::ConnectLayoutCommands() {
  for (int i = 0; i < 5; ++i) {
    QAction* a = MenuAction(QString::fromLatin1(kPresetActions[i]));
    a->setToolTip(QStringLiteral("Die Fenster in der Anordnung %1 auf den Bildschirm stellen")
                      .arg(a->text()));
    connect(a, &QAction::triggered, this, [this, i] { ApplyPresetLayout(i + 1); });
  }
  QAction* save = MenuAction(QStringLiteral("SichernAlsStandard1"));
  save->setToolTip(QStringLiteral("Die jetzige Fensteranordnung für neue Projekte merken"));
  connect(save, &QAction::triggered, this, &TMainForm::SaveStandardLayout);
  QAction* load = MenuAction(QStringLiteral("StandardLayout1"));
  load->setToolTip(QStringLiteral("Die als Standard gesicherte Fensteranordnung herstellen"));
  connect(load, &QAction::triggered, this, &TMainForm::LoadStandardLayout);
  Menu(QStringLiteral("Layout1"))->setToolTipsVisible(true);

  // The tool windows' entries show whether each is open.
  connect(Menu(QStringLiteral("Fenster1")), &QMenu::aboutToShow, this, [this] {
    for (int i = 0; i < kToolWindows; ++i) {
      const QWidget* w = toolWindows_[static_cast<size_t>(i)].window;
      MenuAction(QString::fromLatin1(kToolWindowActions[i]))->setChecked(w && w->isVisible());
    }
  });

  panelDragger_ = new TToolPanelDragger(toolPanel_);
  for (const auto& p : kToolPanelNames)
    if (QFrame* panel = ToolPanelNamed(p.panel)) {
      panel->setAccessibleName(QString::fromUtf8(p.name));
      panelDragger_->Watch(panel);
    }
}

void TMainForm::ShowToolPanel(QFrame* Panel, bool Visible) {
  if (Visible && Panel->isHidden()) {
    // Right after its left neighbour, over that one's border by one pixel.
    int left = 0;
    for (QFrame* p : std::as_const(toolPanels_)) {
      if (p == Panel) break;
      if (!p->isHidden()) left = p->x() + p->width() - 1;
    }
    Panel->move(left, Panel->y());
    Panel->raise();
  }
  Panel->setVisible(Visible);
}

TWindowPlace& TMainForm::PlaceOf(TToolWindow W) {
  switch (W) {
    case TToolWindow::MarkerList:
      return layout_.FindMarker;
    case TToolWindow::TitleEditor:
      return layout_.TitleEditor;
    case TToolWindow::TrayEditor:
      return layout_.TrayEditor;
    case TToolWindow::LightTable:
      return layout_.SlideSorter;
    case TToolWindow::VirtualScreen:
      break;
  }
  return layout_.VirtualScreen;
}

void TMainForm::RegisterToolWindow(TToolWindow W, std::function<QWidget*()> Create,
                                   std::function<int()> PresetHeight) {
  const int i = static_cast<int>(W);
  toolWindows_[static_cast<size_t>(i)].create = std::move(Create);
  toolWindows_[static_cast<size_t>(i)].presetHeight = std::move(PresetHeight);
  QAction* a = MenuAction(QString::fromLatin1(kToolWindowActions[i]));
  a->setEnabled(true);
  connect(a, &QAction::triggered, this,
          [this, W](bool On) { ShowToolWindow(W, On, PlaceRect(PlaceOf(W))); });
}

QWidget* TMainForm::ToolWindow(TToolWindow W) const {
  return toolWindows_[static_cast<size_t>(W)].window;
}

void TMainForm::WatchToolWindow(TToolWindow W, QWidget* Window) {
  new TPlaceWatcher(Window, [this, W, Window](bool Closed) {
    if (closing_) return;  // closing the program closes them; they count as they were
    TWindowPlace& p = PlaceOf(W);
    const QRect r = Window->frameGeometry();
    p.Left = r.left();
    p.Top = r.top();
    if (W != TToolWindow::VirtualScreen) p.Width = r.width();
    if (W != TToolWindow::VirtualScreen && W != TToolWindow::TrayEditor) p.Height = r.height();
    if (Closed) p.Visible = false;
  });
}

void TMainForm::ShowToolWindow(TToolWindow W, bool Visible, const QRect& Rect) {
  TToolWindowEntry& e = toolWindows_[static_cast<size_t>(W)];
  // Closed first: the window leaves its own place behind, which the given
  // rectangle then replaces.
  if (!Visible && e.window) e.window->close();
  TWindowPlace& place = PlaceOf(W);
  place.Left = Rect.left();
  place.Top = Rect.top();
  if (Rect.width() > 0) place.Width = Rect.width();
  if (Rect.height() > 0) place.Height = Rect.height();
  place.Visible = Visible;
  if (!Visible) return;
  if (!e.window && e.create) {
    e.window = e.create();
    if (e.window) WatchToolWindow(W, e.window);
  }
  QWidget* w = e.window;
  if (!w) return;  // not built yet: only remembered
  const QMargins m = FrameMargins(w, FrameMargins(this));
  QSize frame = w->size().grownBy(m);
  if (Rect.width() > 0) frame.setWidth(Rect.width());
  if (Rect.height() > 0) frame.setHeight(Rect.height());
  const QRect onScreen = PullOntoScreen(QRect(Rect.topLeft(), frame), UsableScreens());
  SetFrameRect(w, onScreen, m);
  w->show();
  w->raise();
  place.Visible = true;
}

void TMainForm::CloseToolWindows() {
  for (TToolWindowEntry& e : toolWindows_)
    if (e.window) e.window->close();
}

TPresetScreen TMainForm::PresetScreen() const {
  const QScreen* primary = QGuiApplication::primaryScreen();
  const QRect area = primary ? primary->availableGeometry() : QRect(0, 0, 1024, 768);
  TPresetScreen s;
  s.Left = area.left();
  s.Top = area.top();
  s.Width = area.width();
  s.Height = area.height();
  const QMargins main = FrameMargins(this);
  s.MainHeight = height() + main.top() + main.bottom();
  const auto& tray = toolWindows_[static_cast<size_t>(TToolWindow::TrayEditor)];
  s.TrayHeight =
      tray.presetHeight ? tray.presetHeight() : kTrayEditorClient + main.top() + main.bottom();
  // The light table beside it (presets IV and V) is 160 high: the arranger
  // starts below both.
  s.TrayHeight = std::max(s.TrayHeight, kLightTableHeight);
  // The arranger fills whole rows from below the tray editor to the bottom.
  const QMargins m = FrameMargins(arranger_, main);
  const int frame = m.top() + m.bottom();
  const int below = s.Height - s.MainHeight - s.TrayHeight - frame;
  s.ArrangerHeight = arranger_->HeightForRows(arranger_->RowsForHeight(below)) + frame;
  return s;
}

void TMainForm::ReadStandardLayout() {
  const TPresetScreen s = PresetScreen();
  const TWindowLayout old = layout_;
  layout_ = TWindowLayout::Defaults(s.Width, s.MainHeight, false);
  if (!layout_.ReadStandard(s.Width, s.MainHeight)) {
    // The first start: preset V with the usual track rows is the standard.
    if (kadrin::ApplyPresetLayout(layout_, 5, s))
      settings_.VirtualScreen.ScreenScale = kPresetScreenScale;
    ResetTrackRows(layout_);
    FitStatusBesideTools();
    layout_.WriteStandard();
  }
  // The standard holds no status tiles: those stay.
  layout_.ProDisp = old.ProDisp;
  layout_.DimmerDisp = old.DimmerDisp;
  layout_.RelDisp = old.RelDisp;
}

void TMainForm::FitStatusBesideTools() {
  // Where the status window's frame may stand without covering a tool: the
  // band of the tool bar, right of the last tool panel.
  const QMargins m = FrameMargins(this);
  int toolsRight = 0;
  for (const QFrame* p : std::as_const(toolPanels_))
    if (!p->isHidden()) toolsRight = std::max(toolsRight, p->x() + p->width());
  const int left = std::max(layout_.Status.Left, layout_.MainLeft + m.left() + toolsRight);
  const int right = layout_.Status.Left + layout_.Status.Width;
  // Too narrow a screen leaves it where the preset put it.
  if (right - left >= kStatusLeastWidth) {
    layout_.Status.Left = left;
    layout_.Status.Width = right - left;
    layout_.Status.Top = layout_.MainTop + m.top() + height() - kToolBarHeight;
    layout_.Status.Height = kToolBarHeight;
  }
  // The status window keeps its size as the size inside its frame.
  const QMargins sm = FrameMargins(statusWindow_, m);
  layout_.Status.Width = std::max(1, layout_.Status.Width - sm.left() - sm.right());
  layout_.Status.Height = std::max(1, layout_.Status.Height - sm.top() - sm.bottom());
}

void TMainForm::PlaceWindows() {
  const std::vector<QRect> screens = UsableScreens();
  // The frames the window manager gives are known once this window has one.
  WaitUntilFramed(this, 1000);
  // This window: its height is its own.
  const QMargins m = FrameMargins(this);
  const QRect main = PullOntoScreen(
      QRect(layout_.MainLeft, layout_.MainTop, layout_.MainWidth, height() + m.top() + m.bottom()),
      screens);
  setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
  SetFrameRect(this, main, m);

  // The arranger keeps itself on the screen and in whole rows; its two
  // rows at least must fit below its top.
  const QMargins am = FrameMargins(arranger_, m);
  const int least = arranger_->HeightForRows(2) + am.top() + am.bottom();
  const QRect arranger = PullOntoScreen(
      QRect(layout_.ArrangerLeft, layout_.ArrangerTop, layout_.ArrangerWidth, least), screens);
  arranger_->PlaceWindow(arranger.left(), arranger.top(), layout_.ArrangerVisibleTracks,
                         arranger.width(), m);

  if (layout_.StatusValid) {
    const QMargins sm = FrameMargins(statusWindow_, m);
    const QSize client(std::max(layout_.Status.Width, statusWindow_->minimumWidth()),
                       std::max(layout_.Status.Height, statusWindow_->minimumHeight()));
    const QRect want(QPoint(layout_.Status.Left, layout_.Status.Top), client.grownBy(sm));
    SetFrameRect(statusWindow_, PullOntoScreen(want, screens), sm);
    statusPlaced_ = true;
    statusWindow_->setVisible(layout_.Status.Visible);
  }

  for (int i = 0; i < kToolWindows; ++i) {
    const auto w = static_cast<TToolWindow>(i);
    const TWindowPlace p = PlaceOf(w);
    QRect r = PlaceRect(p);
    if (w == TToolWindow::VirtualScreen) r.setSize(QSize(0, 0));
    if (w == TToolWindow::TrayEditor) r.setHeight(0);
    // A place from another screen, or a damaged one, is brought back.
    if (r.width() > 0 && r.height() > 0)
      r = PullOntoScreen(r, screens);
    else
      r.moveTopLeft(PullOntoScreen(QRect(r.topLeft(), QSize(1, 1)), screens).topLeft());
    ShowToolWindow(w, p.Visible, r);
    // A window not built yet keeps the place exactly as it was read.
    if (!ToolWindow(w)) PlaceOf(w) = p;
  }
  ApplyTrayRows();
}

void TMainForm::StoreWindowPlaces() {
  const QRect main = frameGeometry();
  layout_.MainLeft = main.left();
  layout_.MainTop = main.top();
  layout_.MainWidth = main.width();

  const QRect arranger = arranger_->frameGeometry();
  layout_.ArrangerLeft = arranger.left();
  layout_.ArrangerTop = arranger.top();
  layout_.ArrangerWidth = arranger.width();
  // Down to the bottom of the screen counts as "as many rows as fit", so
  // the project fills a larger screen too.
  const QScreen* s = arranger_->screen() ? arranger_->screen() : QGuiApplication::primaryScreen();
  const int frame = arranger.height() - arranger_->height();
  const int rows = arranger_->RowsForHeight(arranger_->height());
  const int fit =
      s ? arranger_->RowsForHeight(s->availableGeometry().bottom() + 1 - arranger.top() - frame)
        : rows;
  layout_.ArrangerVisibleTracks = rows >= fit ? 0 : rows;
  StoreTrackRows();

  // The status window's place in its own terms: frame position, client size.
  statusWindow_->StoreLayout(layout_);

  for (int i = 0; i < kToolWindows; ++i) {
    const auto w = static_cast<TToolWindow>(i);
    const QWidget* window = ToolWindow(w);
    if (!window) continue;
    TWindowPlace& p = PlaceOf(w);
    const QRect r = window->frameGeometry();
    p.Left = r.left();
    p.Top = r.top();
    if (w != TToolWindow::VirtualScreen) p.Width = r.width();
    if (w != TToolWindow::VirtualScreen && w != TToolWindow::TrayEditor) p.Height = r.height();
    p.Visible = window->isVisible();
  }
  StoreTrayRows();
}

void TMainForm::ApplyTrackRows() {
  std::array<int, kAllTracks> tags{};
  std::array<bool, kAllTracks> downs{};
  for (size_t i = 0; i < static_cast<size_t>(kAllTracks); ++i) {
    tags[i] = layout_.Tracks[i].Number;
    downs[i] = layout_.Tracks[i].Active;
  }
  arranger_->ButtonPanel()->SetOrder(tags, downs);
}

void TMainForm::ApplyPresetLayout(int Preset) {
  // What the preset leaves unchanged stays where it stands now.
  StoreWindowPlaces();
  if (kadrin::ApplyPresetLayout(layout_, Preset, PresetScreen())) {
    settings_.VirtualScreen.ScreenScale = kPresetScreenScale;
    ApplySettings();
  }
  FitStatusBesideTools();
  PlaceWindows();
  show_->SetModified(true);
}

void TMainForm::SaveStandardLayout() {
  StoreWindowPlaces();
  layout_.WriteStandard();
}

void TMainForm::LoadStandardLayout() {
  StoreWindowPlaces();
  ReadStandardLayout();
  ApplyTrackRows();
  PlaceWindows();
  show();
  show_->SetModified(true);
}

}  // namespace kadrin
