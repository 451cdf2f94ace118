// The wave cutter window: its buttons and keys, the listening, and what it
// tells about the selection and the event.

#include "ui/shell/wavecutter.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "audio/audiosink.h"
#include "audio/wavepreview.h"
#include "show/formattime.h"
#include "show/wavecut.h"
#include "strings/gettext.h"
#include "ui/widgets/reasonlabel.h"

namespace kadrin {

namespace {

// How often, in ms, the play cursor is read from the preview while it plays: 30 ms gives about 33
// updates a second.
constexpr int kPlayTickMs = 30;
// The scroll bar counts in steps of this many frames at most a million.
constexpr int64_t kScrollSteps = 1000000;

// Converts frames to a time text through milliseconds. At 44100 Hz, 88200 frames give 88200 * 1000
// / 44100 = 2000 ms. A sample rate of zero or less shows 0 instead of dividing by it.
QString CutterTime(const TWaveCut& Cut, int64_t Frames) {
  const int32_t rate = Cut.SampleRate();
  return FormatTime(rate > 0 ? static_cast<int32_t>(Frames * 1000 / rate) : 0, false, true)
      .trimmed();
}

// Uses one text as both tooltip and accessible name and sets the object name. It returns the
// widget so a new widget can be wrapped in the same expression.
template <typename W>
W* CutterDescribed(W* Widget, const char* Name, const QString& Tip) {
  Widget->setObjectName(QLatin1String(Name));
  Widget->setToolTip(Tip);
  Widget->setAccessibleName(Tip);
  return Widget;
}

}  // namespace

// Cut is held by reference and must outlive the form; the preview is owned here. The widgets are
// created first, then laid out, then connected. ShowScroll and ShowState run last because they
// read the view.
TWaveCutterForm::TWaveCutterForm(TWaveCut& Cut, TWavePeaks* Peaks, const QByteArray& DeviceId,
                                 const QString& Title, QWidget* Parent)
    : QDialog(Parent), cut_(Cut), preview_(std::make_unique<TWavePreview>()) {
  setObjectName(QStringLiteral("TWaveCutterForm"));
  setWindowTitle(QStringLiteral("Wave-Cutter – ") + Title);
  preview_->DeviceId = DeviceId;
  // Queued, so StopPlay runs later from this object's event loop rather than inside the preview's
  // own call.
  preview_->OnEnded = [this] {
    QMetaObject::invokeMethod(
        this, [this] { StopPlay(); }, Qt::QueuedConnection);
  };
  // Text is captured by value because the queued call runs after this callback has returned.
  // StopPlay comes first so the message is not cleared afterwards.
  preview_->OnError = [this](const QString& Text) {
    QMetaObject::invokeMethod(
        this,
        [this, Text] {
          StopPlay();
          note_->setText(Text);
        },
        Qt::QueuedConnection);
  };

  // Each button with a key also gets a window-wide shortcut (see Tool), so keys and clicks reach
  // the same slot.
  btnPlay_ = Tool("BtnPlay", QStringLiteral("Abspielen"),
                  QStringLiteral("Auswahl abspielen, ohne Auswahl ab dem Cursor (Leertaste)"),
                  Qt::Key_Space);
  btnCut_ =
      Tool("BtnCut", QStringLiteral("Ausschneiden"),
           QStringLiteral("Die Auswahl aus der Datei herausschneiden (Entf)"), Qt::Key_Delete);
  btnRestore_ = Tool("BtnRestore", QStringLiteral("Wiederherstellen"),
                     QStringLiteral("Herausgeschnittenes innerhalb der Auswahl zurückholen"));
  btnUndo_ = Tool("BtnUndo", QStringLiteral("Rückgängig"),
                  QStringLiteral("Den letzten Schritt im Wave-Cutter zurücknehmen (Strg+Z)"),
                  QKeySequence::Undo);
  btnIn_ = Tool("BtnInHere", QStringLiteral("Anfang setzen"),
                QStringLiteral("Den Anfang des Ereignisses an den Beginn der Auswahl bzw. den "
                               "Cursor legen"));
  btnOut_ = Tool("BtnOutHere", QStringLiteral("Ende setzen"),
                 QStringLiteral("Das Ende des Ereignisses an das Ende der Auswahl bzw. den "
                                "Cursor legen"));
  // The zoom buttons stay local: they connect straight to the view, and the form never touches
  // them again.
  QToolButton* zoomIn =
      Tool("BtnZoomIn", QStringLiteral("+"),
           QStringLiteral("Vergrößern: weniger von der Datei zeigen (+)"), Qt::Key_Plus);
  QToolButton* zoomOut =
      Tool("BtnZoomOut", QStringLiteral("−"),
           QStringLiteral("Verkleinern: mehr von der Datei zeigen (−)"), Qt::Key_Minus);
  QToolButton* zoomAll =
      Tool("BtnZoomAll", QStringLiteral("Ganze Datei"), QStringLiteral("Die ganze Datei zeigen"));

  // Peaks may be null; the view then draws no waveform.
  view_ = new TWaveCutView(cut_, Peaks, this);
  scroll_ = CutterDescribed(new QScrollBar(Qt::Horizontal, this), "WaveScroll",
                            QStringLiteral("Gezeigten Ausschnitt der Datei verschieben"));
  info_ = CutterDescribed(new QLabel(this), "LblInfo",
                          QStringLiteral("Auswahl, Anfang, Ende und Länge des Ereignisses"));
  // A long text is cut rather than widening the window.
  info_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  note_ = ReasonLabel("LblNote", this);
  note_->setToolTip(QStringLiteral("Hinweis zum Schnitt oder zur Wiedergabe"));
  okBtn_ = CutterDescribed(new QPushButton(QStringLiteral("OK"), this), "OKBtn",
                           QStringLiteral("Schnitte, Hüllkurve, Anfang und Ende in das "
                                          "Ereignis übernehmen"));
  // Enter in the dialog presses OK.
  okBtn_->setDefault(true);
  const QString cancel = GetText(19);
  btnCancel_ = CutterDescribed(
      new QPushButton(cancel.isEmpty() ? QStringLiteral("Abbrechen") : cancel, this), "BtnCancel",
      QStringLiteral("Schließen, ohne das Ereignis zu ändern"));

  auto* tools = new QHBoxLayout;
  for (QToolButton* b : {btnPlay_, btnCut_, btnRestore_, btnUndo_}) tools->addWidget(b);
  tools->addSpacing(12);
  tools->addWidget(btnIn_);
  tools->addWidget(btnOut_);
  tools->addStretch(1);
  // The zoom beside the scroll bar: both choose what the view shows.
  auto* scrolling = new QHBoxLayout;
  scrolling->addWidget(scroll_, 1);
  for (QToolButton* b : {zoomIn, zoomOut, zoomAll}) scrolling->addWidget(b);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(info_, 1);
  buttons->addWidget(okBtn_);
  buttons->addWidget(btnCancel_);
  // Top to bottom: the tools, the view (stretch 1, so it takes any extra height), the scroll row,
  // the note and the button row.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(tools);
  layout->addWidget(view_, 1);
  layout->addLayout(scrolling);
  layout->addWidget(note_);
  layout->addLayout(buttons);
  resize(900, 420);

  connect(btnPlay_, &QToolButton::clicked, this, &TWaveCutterForm::TogglePlay);
  connect(btnCut_, &QToolButton::clicked, this, &TWaveCutterForm::CutSelection);
  connect(btnRestore_, &QToolButton::clicked, this, &TWaveCutterForm::RestoreSelection);
  connect(btnUndo_, &QToolButton::clicked, this, &TWaveCutterForm::UndoStep);
  connect(btnIn_, &QToolButton::clicked, this, &TWaveCutterForm::SetInHere);
  connect(btnOut_, &QToolButton::clicked, this, &TWaveCutterForm::SetOutHere);
  connect(zoomIn, &QToolButton::clicked, view_, &TWaveCutView::ZoomIn);
  connect(zoomOut, &QToolButton::clicked, view_, &TWaveCutView::ZoomOut);
  connect(zoomAll, &QToolButton::clicked, view_, &TWaveCutView::ZoomAll);
  // "=" shares its key with "+" on many keyboards.
  auto* zoomKey = new QAction(this);
  zoomKey->setShortcut(Qt::Key_Equal);
  addAction(zoomKey);
  connect(zoomKey, &QAction::triggered, view_, &TWaveCutView::ZoomIn);
  connect(okBtn_, &QPushButton::clicked, this, &TWaveCutterForm::accept);
  connect(btnCancel_, &QPushButton::clicked, this, &TWaveCutterForm::reject);
  // Both kinds of change go to ShowState: which buttons are enabled depends on the selection and
  // on the cut data. A change of the view only moves the scroll bar.
  connect(view_, &TWaveCutView::Changed, this, &TWaveCutterForm::ShowState);
  connect(view_, &TWaveCutView::SelectionChanged, this, &TWaveCutterForm::ShowState);
  connect(view_, &TWaveCutView::ViewChanged, this, &TWaveCutterForm::ShowScroll);
  // valueChanged also fires when ShowScroll sets the value; ScrollMoved ignores those calls
  // through scrolling_.
  connect(scroll_, &QScrollBar::valueChanged, this, &TWaveCutterForm::ScrollMoved);
  playTimer_.setInterval(kPlayTickMs);
  connect(&playTimer_, &QTimer::timeout, this, &TWaveCutterForm::PlayTick);
  // Focus on the view so the arrow, Home and End keys work at once. The two Show calls fill the
  // scroll bar and the label before any signal has fired.
  view_->setFocus();
  ShowScroll();
  ShowState();
}

// The timer stops first so PlayTick cannot run during teardown. The preview is reset in the body,
// while every member it calls back into still exists.
TWaveCutterForm::~TWaveCutterForm() {
  playTimer_.stop();
  preview_.reset();
}

// An empty Key, the default, adds no shortcut.
QToolButton* TWaveCutterForm::Tool(const char* Name, const QString& Text, const QString& Tip,
                                   const QKeySequence& Key) {
  auto* b = CutterDescribed(new QToolButton(this), Name, Tip);
  b->setText(Text);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  if (!Key.isEmpty()) {
    // The key works wherever the focus is in the window.
    auto* a = new QAction(Text, this);
    a->setShortcut(Key);
    addAction(a);
    // The shortcut calls click(), which does nothing on a disabled button. Delete, for example,
    // has no effect while Cut is disabled.
    connect(a, &QAction::triggered, b, &QToolButton::click);
  }
  return b;
}

bool TWaveCutterForm::Playing() const {
  return preview_->Playing();
}

// Playing asks the preview itself, so a play that ended on its own counts as stopped.
void TWaveCutterForm::TogglePlay() {
  if (Playing())
    StopPlay();
  else
    StartPlay();
}

// Restarting goes through StopPlay first. Without a selection the range runs from the cursor. A
// cursor at 1000 with the out point at 50000 plays 1000..50000. A cursor at 60000, past the out
// point, plays to DataLength.
void TWaveCutterForm::StartPlay() {
  StopPlay();
  int64_t from = view_->SelFrom();
  int64_t to = view_->SelTo();
  // Without a selection from the cursor to the end of the event, or of the
  // file behind it.
  if (!view_->HasSelection())
    to = from < cut_.OutPosition() ? cut_.OutPosition() : cut_.DataLength();
  note_->clear();
  try {
    // A false return is shown as everything in the range being cut out, and an EAudioError shows
    // its message. In both cases the button keeps its text and the timer does not start.
    if (!preview_->Play(cut_, from, to)) {
      note_->setText(QStringLiteral("Hier ist nichts zu hören: alles ist herausgeschnitten."));
      return;
    }
  } catch (const EAudioError& e) {
    note_->setText(e.Message());
    return;
  }
  // Reached only after Play succeeded: then the label, the first play cursor and the polling are
  // set.
  btnPlay_->setText(QStringLiteral("Stopp"));
  view_->SetPlayFrame(preview_->Frame());
  playTimer_.start();
}

// Every stop path ends here: the button, the end and error callbacks, accept and reject. -1
// removes the play line from the view.
void TWaveCutterForm::StopPlay() {
  playTimer_.stop();
  preview_->Stop();
  view_->SetPlayFrame(-1);
  btnPlay_->setText(QStringLiteral("Abspielen"));
}

// A finished preview is left alone here; its queued OnEnded call resets the form. When the cursor
// leaves the view, the view jumps so that it starts at the cursor and keeps its width. With view
// 0..10000 and f = 10000 it becomes 10000..20000, which SetView clamps at the file's end.
void TWaveCutterForm::PlayTick() {
  if (!preview_->Playing()) return;
  const int64_t f = preview_->Frame();
  view_->SetPlayFrame(f);
  // The view turns the page when the cursor leaves it.
  const int64_t span = view_->ViewTo() - view_->ViewFrom();
  if (f >= view_->ViewTo() || f < view_->ViewFrom()) view_->SetView(f, f + span);
}

// The view repaints only when Cut returns true. The buttons and the label are refreshed in any
// case.
void TWaveCutterForm::CutSelection() {
  if (view_->HasSelection() && cut_.Cut(view_->SelFrom(), view_->SelTo())) view_->update();
  ShowState();
}

void TWaveCutterForm::RestoreSelection() {
  if (view_->HasSelection() && cut_.Restore(view_->SelFrom(), view_->SelTo())) view_->update();
  ShowState();
}

// Undo always repaints and refreshes, because its result is not checked.
void TWaveCutterForm::UndoStep() {
  cut_.Undo();
  view_->update();
  ShowState();
}

// SelFrom is the selection's start, or the cursor when nothing is selected.
void TWaveCutterForm::SetInHere() {
  if (cut_.SetInPosition(view_->SelFrom())) view_->update();
  ShowState();
}

// Uses the selection's end when there is one, otherwise the cursor.
void TWaveCutterForm::SetOutHere() {
  if (cut_.SetOutPosition(view_->HasSelection() ? view_->SelTo() : view_->SelFrom()))
    view_->update();
  ShowState();
}

// cutInside tests whether a cut [Start, Start+Length) overlaps the selection [SelFrom, SelTo). A
// cut 100..200 and a selection 150..300 give 100 < 300 and 200 > 150, so Restore is enabled. A cut
// ending at exactly 150 would not count.
void TWaveCutterForm::ShowState() {
  const bool selection = view_->HasSelection();
  bool cutInside = false;
  for (const TCutRegion& c : cut_.Wave().Cuts())
    cutInside |= c.Start < view_->SelTo() && c.Start + c.Length > view_->SelFrom();
  btnCut_->setEnabled(selection);
  btnRestore_->setEnabled(selection && cutInside);
  btnUndo_->setEnabled(cut_.CanUndo());
  const QString where =
      selection ? QStringLiteral("Auswahl %1 – %2 (%3)")
                      .arg(CutterTime(cut_, view_->SelFrom()), CutterTime(cut_, view_->SelTo()),
                           CutterTime(cut_, view_->SelTo() - view_->SelFrom()))
                : QStringLiteral("Cursor %1").arg(CutterTime(cut_, view_->SelFrom()));
  info_->setText(QStringLiteral("%1    Anfang %2, Ende %3, Länge des Ereignisses %4")
                     .arg(where, CutterTime(cut_, cut_.InPosition()),
                          CutterTime(cut_, cut_.OutPosition()),
                          FormatTime(cut_.PlayedMs(), false, true).trimmed()));
  // The room warning wins over any other note. Otherwise the note is cleared only while nothing
  // plays, so a play message is not removed mid-play.
  if (cut_.PlayedMs() > cut_.Room())
    note_->setText(QStringLiteral("Das Ereignis ist länger als der Platz bis zum nächsten "
                                  "Ereignis (%1); es endet dort, wo jenes beginnt.")
                       .arg(FormatTime(cut_.Room(), false, true).trimmed()));
  else if (!Playing())
    note_->clear();
}

// The scroll bar has int range, so long files are scaled to at most about a million steps. With
// 50,000,000 frames the scale is 50. A span of 1,000,000 then gives range 0..980,000, page step
// 20,000 and single step 2,000.
void TWaveCutterForm::ShowScroll() {
  const int64_t scale = std::max<int64_t>(1, cut_.DataLength() / kScrollSteps);
  const int64_t span = view_->ViewTo() - view_->ViewFrom();
  scrolling_ = true;
  scroll_->setRange(0, static_cast<int>((cut_.DataLength() - span) / scale));
  scroll_->setPageStep(static_cast<int>(std::max<int64_t>(span / scale, 1)));
  scroll_->setSingleStep(std::max(scroll_->pageStep() / 10, 1));
  scroll_->setValue(static_cast<int>(view_->ViewFrom() / scale));
  scrolling_ = false;
}

// Value * scale truncates, so the maximum is mapped to the exact end. With 49,000,001 frames,
// scale 49 and a span of 1,000,000, the maximum 979,999 would give 48,020,951 instead of
// 48,000,001.
void TWaveCutterForm::ScrollMoved(int Value) {
  if (scrolling_) return;
  const int64_t scale = std::max<int64_t>(1, cut_.DataLength() / kScrollSteps);
  const int64_t span = view_->ViewTo() - view_->ViewFrom();
  const int64_t from = Value == scroll_->maximum() ? cut_.DataLength() - span : Value * scale;
  view_->SetView(from, from + span);
}

// Both ways of closing stop playback first, so no sound outlives the dialog.
void TWaveCutterForm::accept() {
  StopPlay();
  QDialog::accept();
}

void TWaveCutterForm::reject() {
  StopPlay();
  QDialog::reject();
}

}  // namespace kadrin
