// Pictures of the program's windows as a user sees them: the main window,
// the arranger and the controller status window on a project, at rest and
// while playing on the internal clock, every page of the settings dialog, the
// screen designer, every editor, the tool windows, the wave cutter, the
// memory dialog and the card export dialog.
// screen designer, every editor, the tool windows, the wave cutter and the
// wave recorder.
// dialog of the standard show and the print dialog.
// screen designer, every editor, the video choices, the tool windows and the
// wave cutter.
// kadrin-app-shots DIR PROJECT

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "audio/audiodevices.h"
#include "controller/hardwarememoryport.h"
#include "pictures/diacache.h"
#include "pictures/picturefiles.h"
#include "pictures/picturemixer.h"
#include "pictures/visiblelist.h"
#include "platform/processend.h"
#include "platform/wavepeaks.h"
#include "playback/projectdocument.h"
#include "playback/showplayer.h"
#include "show/auxtrack.h"
#include "show/envelope.h"
#include "show/show.h"
#include "show/trayedit.h"
#include "show/wavecut.h"
#include "ui/pictures/diapultform.h"
#include "ui/pictures/trayform.h"
#include "ui/pictures/traytitleform.h"
#include "ui/pictures/virtualscreen.h"
#include "ui/playback/karodlg.h"
#include "ui/playback/memform.h"
#include "ui/playback/recordform.h"
#include "ui/playback/statuswindow.h"
#include "ui/shell/appsetup.h"
#include "ui/shell/audiotrackdialog.h"
#include "ui/shell/auxeventeditor.h"
#include "ui/shell/diaeventeditor.h"
#include "ui/shell/envelopeform.h"
#include "ui/shell/helpform.h"
#include "ui/shell/mainform.h"
#include "ui/shell/optionsform.h"
#include "ui/shell/printform.h"
#include "ui/shell/screendesigner.h"
#include "ui/shell/stproform.h"
#include "ui/shell/videooptions.h"
#include "ui/shell/wavecutter.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/diagrid.h"
#include "ui/timeline/envelope.h"
#include "ui/timeline/markereditor.h"
#include "ui/timeline/markerfinder.h"
#include "ui/timeline/timepanel.h"
#include "ui/widgets/icons.h"

using namespace kadrin;

namespace {

bool Save(QWidget* W, const QString& Dir, const QString& Name) {
  const QImage img = W->grab().toImage();
  const QString file = QDir(Dir).filePath(Name + QStringLiteral(".png"));
  const bool ok = !img.isNull() && img.save(file);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
  return ok;
}

// Every icon of the program at 20 and 40 pixels, drawn at the screen's pixel
// ratio, with its name: one sheet to judge them side by side.
bool SaveIconSheet(const QString& Dir, qreal Dpr) {
  constexpr int kCell = 110, kRow = 52;
  QImage img(QSize(4 * kCell, (kIconKinds + 3) / 4 * kRow + 8) * Dpr, QImage::Format_ARGB32);
  img.setDevicePixelRatio(Dpr);
  img.fill(QColor(240, 240, 240));
  QPainter p(&img);
  QFont small = p.font();
  small.setPixelSize(9);
  p.setFont(small);
  for (int k = 0; k < kIconKinds; ++k) {
    const auto kind = static_cast<TIconKind>(k);
    const QPoint at(k % 4 * kCell + 4, k / 4 * kRow + 4);
    PaintIcon(p, QRectF(at, QSizeF(20, 20)), kind);
    PaintIcon(p, QRectF(at + QPoint(0, 22), QSizeF(20, 20)), kind, false);
    PaintIcon(p, QRectF(at + QPoint(24, 0), QSizeF(40, 40)), kind);
    p.drawText(QRect(at + QPoint(0, 42), QSize(kCell - 4, 10)), Qt::AlignLeft, IconName(kind));
  }
  p.end();
  const QString file = QDir(Dir).filePath(QStringLiteral("icons.png"));
  const bool ok = img.save(file);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
  return ok;
}

void Wait(int Ms) {
  QEventLoop loop;
  QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Each page of the settings dialog; the projectors differ, so the "Alle" tab
// shows what it does with mixed values.
bool SaveOptionPages(TSettings Settings, const QString& Dir) {
  Settings.Projectors[1].Carousel = false;
  Settings.Projectors[2].TrayMode = 2;
  Settings.Projectors[3].ProScreen = 1;
  Settings.Projectors[4].CyclusTime = 2500;
  TOptionsContext context;
  context.OutputDevices = {QStringLiteral("Standardgerät"),
                           QStringLiteral("Eingebaute Soundkarte")};
  context.InputDevices = {QStringLiteral("Standardgerät")};
  context.HasAudioOutput = false;
  context.Hardware = QStringLiteral("Steuergerät Version 3.2");
  TOptionsForm options(Settings, context);
  options.show();
  const char* const names[TOptionsForm::kPages] = {"general", "display",    "audio", "projectors",
                                                   "events",  "avhardware", "paths", "screen"};
  bool ok = true;
  for (int i = 0; i < TOptionsForm::kPages; ++i) {
    options.Pages()->setCurrentIndex(i);
    Wait(200);
    ok &= Save(&options, Dir, QStringLiteral("options-") + QLatin1String(names[i]));
  }
  // Typed numbers the dialog refuses, with what it says about them.
  options.findChild<QLineEdit*>(QStringLiteral("AutoSaveTime"))->setText(QStringLiteral("abc"));
  options.findChild<QTableWidget*>(QStringLiteral("ScreenMatrix"))
      ->item(2, 1)
      ->setText(QStringLiteral("x5"));
  for (const int page : {int{TOptionsForm::General}, int{TOptionsForm::Screen}}) {
    options.Pages()->setCurrentIndex(page);
    Wait(200);
    ok &= Save(
        &options, Dir,
        QStringLiteral("options-") + QLatin1String(names[page]) + QStringLiteral("-bad-input"));
  }
  return ok;
}

// The first time from From on (in steps of Step ms) whose lit slides pass Test.
template <typename Test>
int32_t FindTime(const TShow& Show, int32_t From, int32_t Step, Test&& Wanted) {
  TVisibleList list;
  for (int32_t t = From; t < From + 600000; t += Step) {
    BuildVisibleList(Show, t, false, list);
    if (Wanted(list)) return t;
  }
  return From;
}

// The virtual screen on the show: a still picture, the middle of a dissolve,
// one slide alone, and the picture full-screen.
bool SaveVirtualScreen(TMainForm& Form, const QString& Dir) {
  using TW = TMainForm::TToolWindow;
  Form.ShowToolWindow(TW::VirtualScreen, true, QRect(Form.x(), Form.y() + 200, 0, 0));
  auto* screen = qobject_cast<TVirtualScreen*>(Form.ToolWindow(TW::VirtualScreen));
  if (!screen) {
    std::printf("FAILED virtual screen not opened\n");
    return false;
  }
  const TShow& show = Form.Show();
  const int32_t rest = FindTime(show, 0, 100, [](const TVisibleList& L) {
    return L.Count >= 1 && L.Entries[0].Weight == 1000 && L.Count == 1;
  });
  const int32_t mid = FindTime(show, rest, 50, [](const TVisibleList& L) {
    return L.Count >= 2 && L.Entries[0].Weight >= 300 && L.Entries[0].Weight <= 700;
  });
  bool ok = true;
  const auto shot = [&](const char* Name) {
    screen->Tick();
    screen->WaitForFrame();
    Wait(150);
    ok &= Save(screen, Dir, QLatin1String(Name));
  };
  Form.UserMoveLocator(rest);
  shot("virtual-screen-rest");
  Form.UserMoveLocator(mid);
  shot("virtual-screen-dissolve");
  std::printf("virtual screen at %d ms and %d ms\n", rest, mid);
  // One slide alone, as the tray editor shows it: the last of tray 0.
  for (int p = kTraySlots - 1; p >= 0; --p)
    if (show.Dias().GetDia(0, p)) {
      screen->SetSingleSlide(0, p);
      break;
    }
  shot("virtual-screen-single-slide");
  screen->SetShowMode();
  screen->ShowFullScreen(QGuiApplication::primaryScreen());
  screen->Tick();
  screen->WaitForFrame();
  Wait(300);
  if (screen->FullScreen()) {
    ok &= Save(screen->FullScreen(), Dir, QStringLiteral("virtual-screen-fullscreen"));
    screen->FullScreen()->close();
  }
  Form.ShowToolWindow(TW::VirtualScreen, false, screen->frameGeometry());
  return ok;
}

// A press, move or release of the left button on W at P.
void SendMouse(QWidget* W, QEvent::Type Type, const QPoint& P) {
  const Qt::MouseButtons held = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(Type, QPointF(P), QPointF(W->mapToGlobal(P)), button, held, Qt::NoModifier);
  QApplication::sendEvent(W, &e);
}

// The screen designer on the project's areas; then three areas side by side
// with projectors A, B and C on them, the middle one being dragged.
bool SaveScreenDesigner(TSettings Settings, const QString& Dir) {
  bool ok = true;
  {
    TScreenDesigner designer(Settings);
    designer.show();
    Wait(300);
    ok &= Save(&designer, Dir, QStringLiteral("screen-designer"));
  }
  const char* const names[] = {"Links", "Mitte", "Rechts"};
  for (int i = 0; i < 3; ++i) {
    TScreenValues& a = Settings.Screens[static_cast<size_t>(i)];
    a.ScrName = QString::fromUtf8(names[i]);
    a.OffsetX = 200 * i;
    a.OffsetY = i == 1 ? 0 : 40;
    Settings.Projectors[static_cast<size_t>(i)].ProScreen = i;
  }
  Settings.VirtualScreen.RealSizeX = 600;
  Settings.VirtualScreen.RealSizeY = 200;
  TScreenDesigner designer(Settings);
  designer.show();
  Wait(300);
  QWidget* panel = designer.Panel();
  const QPoint grip = designer.Layout().AreaRect(1).center();
  SendMouse(panel, QEvent::MouseButtonPress, grip);
  SendMouse(panel, QEvent::MouseMove, grip + QPoint(-30, 50));
  Wait(200);
  ok &= Save(&designer, Dir, QStringLiteral("screen-designer-dragging"));
  SendMouse(panel, QEvent::MouseButtonRelease, grip + QPoint(-30, 50));
  return ok;
}

// Typing as the user does: the field hears every key.
void TypeInto(QWidget* W, const QString& Text) {
  W->setFocus();
  for (const QChar c : Text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
    QApplication::sendEvent(W, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
    QApplication::sendEvent(W, &release);
  }
}

// The manual's window on its contents page, as "Hilfe > Inhalt" opens it.
bool SaveHelpWindow(TMainForm& Form, const QString& Dir) {
  Form.MenuAction(QStringLiteral("Inhalt1"))->trigger();
  auto* help = Form.findChild<THelpForm*>();
  if (help == nullptr) return false;
  Wait(300);
  const bool ok = Save(help, Dir, QStringLiteral("help-window"));
  help->close();
  return ok;
}

// The slide event editor on the second event of the first slide track with
// two, as it opens and with a fade-in it refuses. Closed without OK.
bool SaveEventEditor(TMainForm& Form, const QString& Dir) {
  TShow& show = Form.Show();
  int track = 0;
  while (track < kSlideTracks && show.DiaTrack(track).Count() < 2) ++track;
  if (track == kSlideTracks) {
    std::printf("FAILED the project has no slide track with two events\n");
    return false;
  }
  TDiaCache cache(true, TSettings::ProgramFolder());
  TDiaEventEditor editor(show, track, 1, Form.SettingsModel().Values(), &cache, &Form);
  editor.show();
  Wait(300);
  bool ok = Save(&editor, Dir, QStringLiteral("event-editor"));
  QLineEdit* up = editor.TimeEdit(TDiaEventEditor::tfFadeIn);
  up->setCursorPosition(0);
  TypeInto(up, QStringLiteral("9999"));
  editor.findChild<QCheckBox*>(QStringLiteral("CBPulse"))->click();
  TypeInto(editor.findChild<QLineEdit*>(QStringLiteral("EditPulsOn")), QStringLiteral("7"));
  Wait(200);
  ok &= Save(&editor, Dir, QStringLiteral("event-editor-refused"));
  editor.reject();
  return ok;
}

// The aux event editor on the first event of the first aux track with one,
// as it opens. Closed without OK; a project without aux events has no picture.
bool SaveAuxEditor(TMainForm& Form, const QString& Dir) {
  TShow& show = Form.Show();
  int track = 0;
  while (track < kAuxTracks && show.AuxTrack(track).Count() == 0) ++track;
  if (track == kAuxTracks) {
    std::printf("no aux-editor picture: the project has no aux event\n");
    return true;
  }
  TAuxEventEditor editor(show, track, 0, Form.SettingsModel().Values().General.CueSignalMode,
                         &Form);
  editor.show();
  Wait(300);
  const bool ok = Save(&editor, Dir, QStringLiteral("aux-editor"));
  editor.reject();
  return ok;
}

// The audio track dialog on track A, closed without OK.
bool SaveAudioTrackDialog(TMainForm& Form, const QString& Dir) {
  TAudioTrackDialog dialog(Form.Show(), 0, &Form);
  dialog.show();
  Wait(200);
  const bool ok = Save(&dialog, Dir, QStringLiteral("audio-track-dialog"));
  dialog.reject();
  return ok;
}

// The wave recorder at rest: no file chosen yet, the input not running.
bool SaveRecorder(TMainForm& Form, const QString& Dir) {
  const TAudioValues& audio = Form.Settings().Audio;
  TRecordForm recorder(InputDeviceId(audio.DeviceIDRec), audio.RecAutoLevel, audio.RecAutoStart,
                       &Form);
  recorder.show();
  Wait(300);
  const bool ok = Save(&recorder, Dir, QStringLiteral("recorder"));
  recorder.reject();
  return ok;
}

// The choices of a video mixdown, as an AVI with Motion JPEG at the
// project's "AviRate"; closed with Abbrechen.
bool SaveVideoOptions(TMainForm& Form, const QString& Dir) {
  const TPictureMixer pictures(Form.Settings().VirtualScreen, Form.Settings().Screens);
  TVideoOptions start;
  start.Container = TVideoContainer::Avi;
  start.FrameRate = Form.Settings().AVHardware.AviRate;
  TVideoOptionsDialog dialog(pictures.OutputBitmap().size(), start, &Form);
  dialog.show();
  Wait(200);
  const bool ok = Save(&dialog, Dir, QStringLiteral("video-options"));
  dialog.reject();
  return ok;
}

// The curve editor on its second curve, shaped into a slow start with one
// point selected; closed without writing anything back.
bool SaveCurveEditor(TMainForm& Form, const QString& Dir) {
  const TTimePanel* ruler = Form.Arranger().TimePanel();
  TEnvelopeForm editor(Form.Show(), ruler->DispMin(), ruler->DispMax(), &Form);
  editor.AskClose = [](const QString&) { return QMessageBox::No; };
  editor.SelectCurve(2);
  TEnvelopeData& curve = editor.Panel()->Data();
  curve.Insert({3, 18, false}, false);
  curve.Insert({6, 95, false}, false);
  curve.Insert({8, 190, false}, false);
  curve.SetSelected(2, true);
  editor.resize(520, 340);
  editor.show();
  Wait(300);
  const bool ok = Save(&editor, Dir, QStringLiteral("curve-editor"));
  editor.reject();
  return ok;
}

// The wave cutter on the first sample of the show, with a region cut out, a
// selection behind it, an envelope point added and the in point moved a
// little. Closed without OK; a project without samples has no picture.
bool SaveWaveCutter(TMainForm& Form, const QString& Dir) {
  TShow& show = Form.Show();
  int track = 0;
  while (track < kAudioTracks && show.AudioTrack(track).GetCount() == 0) ++track;
  if (track == kAudioTracks) {
    std::printf("no wave-cutter picture: the project has no sample\n");
    return true;
  }
  TWaveCut cut;
  if (const QString problem = cut.Load(show.AudioTrack(track), 0); !problem.isEmpty()) {
    std::printf("FAILED the wave cutter refuses the sample: %s\n", qPrintable(problem));
    return false;
  }
  QTemporaryDir cache;
  TWavePeaks peaks(cache.path());
  const int64_t n = cut.DataLength();
  cut.SetInPosition(n / 20);
  cut.Cut(n * 3 / 10, n * 4 / 10);
  cut.InsertPoint(n * 6 / 10, 8192);
  TWaveCutterForm cutter(cut, &peaks, QByteArray(), show.AudioTrack(track).Sample(0)->Title, &Form);
  cutter.resize(1000, 460);
  cutter.show();
  cutter.View()->SetSelection(n * 55 / 100, n * 7 / 10);
  peaks.Wait(cut.Wave().FileName(), 10000);
  Wait(400);
  const bool ok = Save(&cutter, Dir, QStringLiteral("wave-cutter"));
  cutter.reject();
  return ok;
}

// The marker list window on the show's markers, and the marker editor on
// its second marker, then with a position and a CD-player command it refuses
// or takes.
bool SaveMarkerWindows(TMainForm& Form, const QString& Dir) {
  Form.MenuAction(QStringLiteral("MarkerFinden1"))->trigger();
  auto* finder =
      qobject_cast<TFindMarkerForm*>(Form.ToolWindow(TMainForm::TToolWindow::MarkerList));
  if (!finder) {
    std::printf("FAILED no marker list window\n");
    return false;
  }
  Wait(300);
  bool ok = Save(finder, Dir, QStringLiteral("marker-finder"));
  {
    TMarkerEditor editor(Form.Show().Markers(), 1, 0, Form.Settings().Display.SecMode, &Form);
    editor.show();
    Wait(200);
    ok &= Save(&editor, Dir, QStringLiteral("marker-editor"));
    editor.findChild<QLineEdit*>(QStringLiteral("meStart"))->setText(QStringLiteral("01:75.00"));
    editor.findChild<QComboBox*>(QStringLiteral("CBoxMode"))->setCurrentIndex(1);
    Wait(200);
    ok &= Save(&editor, Dir, QStringLiteral("marker-editor-bad-input"));
  }
  finder->close();
  return ok;
}

// The tray title editor on the show's tray A, the third slot's source cell
// current so that its "..." button shows.
bool SaveTitleEditor(TMainForm& Form, const QString& Dir) {
  Form.MenuAction(QStringLiteral("TitleEditor1"))->trigger();
  auto* titles =
      qobject_cast<TTrayTitleForm*>(Form.ToolWindow(TMainForm::TToolWindow::TitleEditor));
  if (!titles) {
    std::printf("FAILED no title editor\n");
    return false;
  }
  titles->resize(300, 360);
  titles->SelectTray(0);
  titles->Grid()->setCurrentIndex(titles->Grid()->model()->index(2, TTrayTitleForm::colSource));
  Wait(300);
  const bool ok = Save(titles, Dir, QStringLiteral("title-editor"));
  titles->close();
  return ok;
}

// The tray editor on the show: three rows of sixteen slots, two slides
// selected, the status bar telling of the slide under the mouse.
bool SaveTrayEditor(TMainForm& Form, const QString& Dir) {
  using TW = TMainForm::TToolWindow;
  const QSize client = TTrayForm::ClientSizeFor(3, 16);
  Form.ShowToolWindow(TW::TrayEditor, true, QRect(Form.x(), Form.y() + 200, client.width(), 0));
  auto* tray = qobject_cast<TTrayForm*>(Form.ToolWindow(TW::TrayEditor));
  if (!tray) {
    std::printf("FAILED tray editor not opened\n");
    return false;
  }
  tray->SetRowCount(3);
  TShow& show = Form.Show();
  // The first slide of tray A and the one after it selected.
  int first = -1;
  for (int p = 0; p < kTraySlots && first < 0; ++p)
    if (show.Dias().GetDia(0, p)) first = p;
  if (first >= 0) {
    for (int r = 0; r < 3; ++r) tray->SetRowOffset(r, std::max(0, first - 1));
    SelectOnly(show, TSlideScope::Trays, 0, first);
    show.Dias().SetSelected(0, first + 1, true);
  }
  Wait(1500);  // the thumbnails load
  if (first >= 0) {
    QWidget* grid = tray->Grid()->viewport();
    const QPoint at = tray->CellRect(0, first - tray->RowOffset(0)).center();
    QMouseEvent move(QEvent::MouseMove, at, grid->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(grid, &move);
  }
  Wait(200);
  const bool ok = Save(tray, Dir, QStringLiteral("tray-editor"));
  tray->close();
  return ok;
}

// The dialog of the standard show as it opens; closed without "Start".
bool SaveStProForm(TMainForm& Form, const QString& Dir) {
  TStProForm dialog(&Form);
  dialog.show();
  Wait(200);
  const bool ok = Save(&dialog, Dir, QStringLiteral("standard-project"));
  dialog.reject();
  return ok;
}

// The print dialog on the show with the default projectors' trays down, then
// with pictures chosen. Closed without printing.
bool SavePrintForm(TMainForm& Form, const QString& Dir) {
  std::array<bool, kTrayCount> trays{};
  for (size_t i = 0; i < trays.size(); ++i) trays[i] = Form.Settings().Projectors[i].DefProjector;
  TPrintForm dialog(Form.Show(), trays, nullptr, Form.Document().FileName(), &Form);
  dialog.show();
  Wait(200);
  bool ok = Save(&dialog, Dir, QStringLiteral("print"));
  dialog.PicturesButton()->setChecked(true);
  Wait(100);
  ok &= Save(&dialog, Dir, QStringLiteral("print-pictures"));
  dialog.reject();
  return ok;
}

// Copies of the show's tray slides in the pool, from pool slot First on
// with a gap after every fifth; until Count copies are there.
void FillPool(TShow& Show, int First, int Count) {
  std::vector<TSlotRef> trays;
  for (int t = 0; t < kTrayCount; ++t)
    for (int p = 0; p < kTraySlots; ++p)
      if (Show.Dias().GetDia(t, p)) trays.push_back({t, p});
  if (trays.empty()) return;
  int slot = First;
  for (int k = 0; k < Count && slot < kPoolSlots; ++k, ++slot) {
    if (k % 5 == 4) ++slot;
    DropSlot(Show, trays[static_cast<size_t>(k) % trays.size()], true, {-1, slot});
  }
}

// The light table on the demo show with copies of its slides in the pool,
// some selected and one without a picture; then with 500 slides, scrolled
// to the middle.
bool SaveLightTable(TMainForm& Form, const QString& Dir) {
  using TW = TMainForm::TToolWindow;
  TShow& show = Form.Show();
  FillPool(show, 0, 16);
  CreateSlideAt(show, -1, 20);
  for (int p : {2, 3, 7}) show.Dias().SetSelected(-1, p, true);
  Form.ShowToolWindow(TW::LightTable, true, QRect(Form.x() + 40, Form.y() + 160, 0, 0));
  auto* pult = qobject_cast<TDiaPultForm*>(Form.ToolWindow(TW::LightTable));
  if (!pult) {
    std::printf("FAILED light table not opened\n");
    return false;
  }
  const int bar = pult->PultGrid()->verticalScrollBar()->sizeHint().width();
  pult->resize(8 * 50 + bar, 3 * 34);
  Wait(1500);  // the thumbnails are loaded on other threads
  bool ok = Save(pult, Dir, QStringLiteral("light-table"));

  FillPool(show, 30, 500);
  for (int p = 0; p < kPoolSlots; ++p) show.Dias().SetSelected(-1, p, p >= 262 && p < 290);
  pult->resize(12 * 50 + bar, 8 * 34);
  pult->PultGrid()->verticalScrollBar()->setValue(250 / pult->Columns());
  Wait(1500);
  ok &= Save(pult, Dir, QStringLiteral("light-table-500"));
  pult->close();
  return ok;
}

// A controller's memory as it lists its shows: one stored show, two free
// slots.
class TShotMemoryPort : public TMemoryPort {
 public:
  bool Connect() override { return true; }
  void Disconnect() override {}
  int Model() const override { return 3; }
  void PauseReplies(bool) override {}
  void ClearTx() override {}
  void ClearRx() override { rx_.clear(); }
  void SendLine(const QByteArray& Text) override {
    if (Text != "XFFFE") return;
    const QByteArray free = "(LEER)    0000 Cues ---------  CLK=---  TCT=----";
    rx_ =
        "1   VORSHOW   0042 Cues 24-DEC-98  CLK=ext  TCT=0R3s 10001000X"
        "2   " +
        free +
        " 40004000X"
        "3   " +
        free + " 80008000X\r";
  }
  int TxWaiting() override { return 0; }
  int ReadByte(int) override {
    if (rx_.isEmpty()) return -1;
    const int c = static_cast<uint8_t>(rx_[0]);
    rx_.remove(0, 1);
    return c;
  }
  void Wait(int) override {}

 private:
  QByteArray rx_;
};

// The memory dialog without a controller (nothing to start) and with a
// stand-in controller's directory, its second slot chosen; the card export
// dialog with the project's fields. All closed without writing anything.
bool SaveMemoryDialogs(TMainForm& Form, const QString& Dir) {
  THardwareMemoryPort port(Form.Player().Hardware());
  TMemForm offline(port, Form.Show(), &Form);
  offline.setWindowModality(Qt::NonModal);
  offline.show();
  Wait(200);
  bool ok = Save(&offline, Dir, QStringLiteral("memory-dialog-offline"));
  offline.reject();

  TShotMemoryPort standIn;
  TMemForm memory(standIn, Form.Show(), &Form);
  memory.setWindowModality(Qt::NonModal);
  memory.ReadDirectory();
  memory.Grid()->selectRow(1);
  memory.show();
  Wait(200);
  ok &= Save(&memory, Dir, QStringLiteral("memory-dialog"));
  memory.reject();

  TKaroDlg karo(Form.Show(), Form.Settings().MP3Tool, &Form);
  karo.setWindowModality(Qt::NonModal);
  karo.show();
  Wait(200);
  ok &= Save(&karo, Dir, QStringLiteral("card-export-dialog"));
  karo.reject();
  return ok;
}

int Run(int argc, char** argv) {
  QApplication app(argc, argv);
  SetUpApplication();
  if (argc != 3) {
    std::fprintf(stderr, "Aufruf: kadrin-app-shots ORDNER PROJEKT\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(dir);
  InstallPictureConverter();
  TMainForm form;
  form.SetProjectToOpen(QString::fromLocal8Bit(argv[2]));
  form.show();
  form.StartUp();
  form.Settings().General.GlobalMode = 2;  // the internal clock: no sound card needed
  form.ApplySettings();
  form.ShowStatusWindow(true);
  Wait(800);
  bool ok = SaveIconSheet(dir, form.devicePixelRatioF());
  // The whole screen: where the windows stand, with the window manager's
  // frames when one runs.
  const QString desktop = QDir(dir).filePath(QStringLiteral("desktop.png"));
  const bool wrote = form.screen()->grabWindow(0).save(desktop);
  std::printf("%s %s\n", wrote ? "wrote" : "FAILED", qPrintable(desktop));
  ok &= wrote && Save(&form, dir, QStringLiteral("main-window"));
  ok &= Save(&form.Arranger(), dir, QStringLiteral("arranger"));
  ok &= Save(&form.StatusWindow(), dir, QStringLiteral("status-window"));
  // Playing from a little before the first dissolves.
  form.UserMoveLocator(4000);
  form.StartPlay();
  Wait(2500);
  ok &= Save(&form, dir, QStringLiteral("main-window-playing"));
  ok &= Save(&form.Arranger(), dir, QStringLiteral("arranger-playing"));
  ok &= Save(&form.StatusWindow(), dir, QStringLiteral("status-window-playing"));
  form.StopPlay();
  ok &= SaveVirtualScreen(form, dir);
  ok &= SaveMarkerWindows(form, dir);
  ok &= SaveTitleEditor(form, dir);
  ok &= SaveTrayEditor(form, dir);
  ok &= SaveOptionPages(form.Settings(), dir);
  ok &= SaveScreenDesigner(form.Settings(), dir);
  ok &= SaveEventEditor(form, dir);
  ok &= SaveAuxEditor(form, dir);
  ok &= SaveAudioTrackDialog(form, dir);
  ok &= SaveRecorder(form, dir);
  ok &= SaveVideoOptions(form, dir);
  ok &= SaveCurveEditor(form, dir);
  ok &= SaveWaveCutter(form, dir);
  ok &= SaveStProForm(form, dir);
  ok &= SavePrintForm(form, dir);
  ok &= SaveLightTable(form, dir);
  ok &= SaveHelpWindow(form, dir);
  ok &= SaveMemoryDialogs(form, dir);
  form.Show().SetModified(false);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  kadrin::EndProcess(Run(argc, argv));
}
