// The slide event editor: its controls, the slide's picture and OK.

#include "ui/shell/diaeventeditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "pictures/diacache.h"
#include "pictures/picturefiles.h"
#include "pictures/pictureusers.h"
#include "show/dia.h"
#include "show/diatrack.h"
#include "show/show.h"
#include "strings/gettext.h"
#include "ui/widgets/reasonlabel.h"

namespace kadrin {

namespace {

// The picture area is fixed at this size: the label gets it in CreateControls and DrawPicture
// paints a pixmap of exactly these dimensions.
constexpr int kImageWidth = 192;
constexpr int kImageHeight = 128;
// The same limit goes into the title field's maxLength, its tooltip and the notice eventFilter
// shows when typing stops at the limit.
constexpr int kTitleLength = 50;

// Uses the text GetText gives for N, and falls back to the built-in Default when GetText gives
// none.
QString EditorText(int N, const char* Default) {
  const QString t = GetText(N);
  return t.isEmpty() ? QString::fromUtf8(Default) : t;
}

// Every control is told in words: a tooltip and a name for assistive tools.
template <typename W>
W* Described(W* Widget, const char* Name, const QString& Tip) {
  // The tooltip also serves as the accessible name. The widget is returned so a call can be
  // wrapped around the new expression and assigned in one step.
  Widget->setObjectName(QLatin1String(Name));
  Widget->setToolTip(Tip);
  Widget->setAccessibleName(Tip);
  return Widget;
}

}  // namespace

// The controls are always built, even when no event loads, so every widget pointer is set before
// anything uses it. A Track outside 0..kSlideTracks-1 never reaches Load and leaves loaded_ false.
TDiaEventEditor::TDiaEventEditor(TShow& Show, int Track, int Index, const TSettings& Settings,
                                 TDiaCache* Cache, QWidget* parent)
    : QDialog(parent), show_(Show), track_(Track), settings_(Settings), cache_(Cache) {
  setObjectName(QStringLiteral("CueEditor"));
  setWindowTitle(QStringLiteral("  KADRIN  ") + EditorText(32, "Dia-Event bearbeiten"));
  setModal(true);
  // Load receives the arranger's maximum time, so the working copy knows how far the event may
  // reach.
  if (Track >= 0 && Track < kSlideTracks)
    loaded_ = edit_.Load(show_.DiaTrack(Track), Index, settings_.General.MaxArrangerTime);
  CreateControls();
  // Without an event the dialog stays open with empty fields and OK disabled; Refresh would return
  // early anyway.
  if (!loaded_) {
    btnOk_->setEnabled(false);
    return;
  }
  // The event may have no slide: the title then stays empty and Fixed stays unchecked.
  const TDia* dia = Slide();
  editTitle_->setText(dia ? dia->Title.left(kTitleLength) : QString());
  cbFixed_->setChecked(dia && dia->Fixed);
  // Refresh fills every field from the working copy before DrawPicture, which reads the same
  // copy's slide.
  Refresh();
  DrawPicture();
}

TDiaEventEditor::~TDiaEventEditor() = default;

// Gives a writable slide from the working copy, or null when the event has none. The picture
// buttons act on this slide directly.
TDia* TDiaEventEditor::Slide() const {
  return edit_.Copy().Dia;
}

// The button is created disabled. Setting an empty function turns it off again, and the click
// handler also checks for one.
void TDiaEventEditor::SetCurveEditor(std::function<void()> Open) {
  curveEditor_ = std::move(Open);
  btnKurve_->setEnabled(static_cast<bool>(curveEditor_));
}

// Builds three columns (slide, times, brightness) above a row of OK and Cancel, then connects the
// switches, sliders and combos to the working copy. Every handler returns early while refreshing_
// is set, so Refresh can set values without writing them back.
void TDiaEventEditor::CreateControls() {
  auto* root = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  root->addLayout(columns);

  // The slide: title, fixing, place, picture.
  auto* slideBox = new QGroupBox(QStringLiteral("Dia"));
  auto* slide = new QGridLayout(slideBox);
  editTitle_ =
      Described(new QLineEdit, "EditTitle", QStringLiteral("Titel des Dias, höchstens 50 Zeichen"));
  editTitle_->setMaxLength(kTitleLength);
  // Key presses in the title go through eventFilter, which shows or clears the length notice.
  editTitle_->installEventFilter(this);
  slide->addWidget(editTitle_, 0, 0, 1, 3);
  titleReason_ = ReasonLabel("LblTitleReason");
  slide->addWidget(titleReason_, 1, 0, 1, 3);
  cbFixed_ = Described(new QCheckBox(EditorText(295, "Fixiert")), "CBFixed",
                       QStringLiteral("Das Dia bleibt an seinem Platz im Magazin"));
  slide->addWidget(cbFixed_, 2, 0);
  lblAdr_ = Described(new QLabel, "LblAdr",
                      QStringLiteral("Magazin des Dias (X: nicht im Magazin, im Vorrat)"));
  lblPos_ = Described(new QLabel, "LblPos", QStringLiteral("Position des Dias im Magazin"));
  slide->addWidget(lblAdr_, 2, 1);
  slide->addWidget(lblPos_, 2, 2);
  pictPanel_ = Described(new QFrame, "PictPanel", QStringLiteral("Bild des Dias"));
  pictPanel_->setFrameShape(QFrame::Panel);
  pictPanel_->setFrameShadow(QFrame::Sunken);
  auto* pictLayout = new QVBoxLayout(pictPanel_);
  pictLayout->setContentsMargins(2, 2, 2, 2);
  image_ = Described(new QLabel, "Image", QStringLiteral("Bild des Dias"));
  image_->setFixedSize(kImageWidth, kImageHeight);
  pictLayout->addWidget(image_);
  slide->addWidget(pictPanel_, 3, 0, 1, 3);
  btnMapNeu_ = Described(new QPushButton(EditorText(31, "Neues Bild...")), "BtnMapNeu",
                         QStringLiteral("Ein Bild aus einer Datei in das Dia übernehmen"));
  btnMapDel_ = Described(new QPushButton(EditorText(30, "Bild löschen")), "BtnMapDel",
                         QStringLiteral("Die Bilddatei des Dias löschen"));
  slide->addWidget(btnMapNeu_, 4, 0, 1, 2);
  slide->addWidget(btnMapDel_, 4, 2);
  pictureReason_ = ReasonLabel("LblPictureReason");
  slide->addWidget(pictureReason_, 5, 0, 1, 3);
  // The empty stretch row keeps the slide group's contents at the top.
  slide->setRowStretch(6, 1);
  columns->addWidget(slideBox);
  connect(btnMapNeu_, &QPushButton::clicked, this, &TDiaEventEditor::NewPicture);
  connect(btnMapDel_, &QPushButton::clicked, this, &TDiaEventEditor::DeletePicture);

  // Times, switches, pulse and curves.
  auto* timeBox = new QGroupBox(QStringLiteral("Zeiten"));
  auto* grid = new QGridLayout(timeBox);
  int row = 0;
  // Each time field takes one grid row: caption, masked edit, then its reason label. row is
  // captured by reference and advances with each call. kReasonNames is indexed by F, so its order
  // must follow the TTimeField enum.
  auto addTime = [&](TTimeField F, const char* Name, int Text, const char* Default,
                     const QString& Tip) {
    grid->addWidget(new QLabel(EditorText(Text, Default)), row, 0);
    grid->addWidget(MakeTimeEdit(F, Name, Text, Default, Tip), row, 1);
    static constexpr std::array<const char*, kTimeFields> kReasonNames = {
        "LblStartReason", "LblUpReason", "LblStandReason", "LblDownReason"};
    reasons_[F] = ReasonLabel(kReasonNames[F]);
    reasons_[F]->setMinimumWidth(220);
    grid->addWidget(reasons_[F], row, 2);
    ++row;
  };
  // This unit text matches the mask MakeTimeEdit gives the start and hold fields in the same
  // display mode.
  const QString unit = settings_.Display.SecMode ? QStringLiteral("Sekunden.Hundertstel")
                                                 : QStringLiteral("Minuten:Sekunden.Hundertstel");
  addTime(tfStart, "MEStart", 17, "Start", QStringLiteral("Beginn der Aufblendung (%1)").arg(unit));
  // The fade fields always use the SS.CC mask, so their tooltip states the 99 s limit in every
  // display mode.
  addTime(tfFadeIn, "MEUp", 20, "Aufblendzeit",
          QStringLiteral("Dauer der Aufblendung (Sekunden.Hundertstel, bis 99 s)"));
  addTime(tfHold, "MEStand", 21, "Standzeit",
          QStringLiteral("Dauer zwischen Auf- und Abblendung (%1)").arg(unit));
  addTime(tfFadeOut, "MEDown", 22, "Abblendzeit",
          QStringLiteral("Dauer der Abblendung (Sekunden.Hundertstel, bis 99 s)"));

  auto check = [&](const char* Name, int Text, const char* Default, const QString& Tip) {
    return Described(new QCheckBox(EditorText(Text, Default)), Name, Tip);
  };
  cbActive_ = check("CBActive", 14, "Aktiv", QStringLiteral("Das Ereignis wird gespielt"));
  cbFreezed_ = check("CBFreezed", 15, "&Freezed",
                     QStringLiteral("Das Ereignis lässt sich nicht verschieben"));
  cbConnect_ = check("CBConnect", 16, "Connect",
                     QStringLiteral("Mit dem vorigen Ereignis überblenden (gekoppelt)"));
  cbUpSnap_ = check("CBUpSnap", 28, "Snap In",
                    QStringLiteral("Das Dia erscheint sofort, ohne Aufblendung"));
  cbDownSnap_ = check("CBDownSnap", 29, "Snap Out",
                      QStringLiteral("Das Dia verschwindet sofort, ohne Abblendung"));
  cbWaitUp_ = check("CBWaitUp", 255, "autom. Stop beim Aufblenden",
                    QStringLiteral("Die Wiedergabe hält an, wenn das Ereignis beginnt"));
  cbWaitDown_ = check("CBWaitDown", 256, "autom. Stop beim Abblenden",
                      QStringLiteral("Die Wiedergabe hält an, wenn die Abblendung beginnt"));
  auto* switches = new QGridLayout;
  switches->addWidget(cbActive_, 0, 0);
  switches->addWidget(cbFreezed_, 0, 1);
  switches->addWidget(cbConnect_, 0, 2);
  switches->addWidget(cbUpSnap_, 1, 0);
  switches->addWidget(cbDownSnap_, 1, 1);
  switches->addWidget(cbWaitUp_, 2, 0, 1, 2);
  switches->addWidget(cbWaitDown_, 3, 0, 1, 2);
  grid->addLayout(switches, row++, 0, 1, 3);

  cbPulse_ = check("CBPulse", 23, "Blinken",
                   QStringLiteral("Die Lampe blinkt, solange das Ereignis läuft"));
  // The standard context menu is replaced by PulseMenu, and key presses go to PulseKey through
  // eventFilter. As a result, the text can only change to a valid pulse label.
  auto pulseField = [&](const char* Name, const QString& Tip) {
    auto* e = Described(new QLineEdit, Name, Tip);
    e->setFixedWidth(56);
    e->setContextMenuPolicy(Qt::CustomContextMenu);
    e->installEventFilter(this);
    connect(e, &QLineEdit::customContextMenuRequested, this,
            [this, e](const QPoint& Pos) { PulseMenu(e, Pos); });
    return e;
  };
  pulsOn_ = pulseField("EditPulsOn",
                       QStringLiteral("Leuchtzeit je Blinktakt: Ziffer 0 bis 9 (0 = 0,05 s)"));
  pulsOff_ = pulseField("EditPulsOff",
                        QStringLiteral("Dunkelzeit je Blinktakt: Ziffer 0 bis 9 (0 = 0,05 s)"));
  auto* pulse = new QHBoxLayout;
  pulse->addWidget(cbPulse_);
  pulse->addWidget(new QLabel(EditorText(24, "An")));
  pulse->addWidget(pulsOn_);
  pulse->addWidget(new QLabel(EditorText(25, "Aus")));
  pulse->addWidget(pulsOff_);
  pulse->addStretch();
  grid->addLayout(pulse, row++, 0, 1, 3);
  pulseReason_ = ReasonLabel("LblPulseReason");
  grid->addWidget(pulseReason_, row++, 0, 1, 3);

  // Curves can only be chosen with CueSignalMode 2. In any other mode the combos list placeholders
  // and stay disabled. Item 0 is the linear "Standard" and items 1..kCurveCount follow in curve
  // order, so a combo index is the curve number written to the copy.
  const bool curves = settings_.General.CueSignalMode == 2;
  auto curveList = [&](const char* Name, int Text, const char* Default, const QString& Tip) {
    auto* c = Described(new QComboBox, Name, Tip);
    c->addItem(QStringLiteral("Standard"));
    for (int k = 1; k <= kCurveCount; ++k)
      c->addItem(curves ? show_.Curves().Curve(k)->Name : EditorText(33, "(nur bei Varilink)"));
    c->setEnabled(curves);
    grid->addWidget(new QLabel(EditorText(Text, Default)), row, 0);
    grid->addWidget(c, row++, 1, 1, 2);
    return c;
  };
  curveIn_ = curveList("ComboKurveAuf", 26, "Kurve Aufblenden",
                       QStringLiteral("Verlauf der Aufblendung: linear oder eine Blendkurve"));
  curveOut_ = curveList("ComboKurveAb", 27, "Kurve Abblenden",
                        QStringLiteral("Verlauf der Abblendung: linear oder eine Blendkurve"));
  btnKurve_ = Described(new QPushButton(EditorText(97, "Kurven Editor")), "BtnKurve",
                        QStringLiteral("Die Blendkurven des Programms bearbeiten"));
  btnKurve_->setEnabled(false);
  grid->addWidget(btnKurve_, row++, 1);
  // curves is captured by value. After the curve editor returns, items 1..kCurveCount are renamed
  // from the show's curves; when curves are off, the placeholders stay.
  connect(btnKurve_, &QPushButton::clicked, this, [this, curves] {
    if (!curveEditor_) return;
    curveEditor_();
    // The curves may have new names now.
    if (!curves) return;
    for (QComboBox* c : {curveIn_, curveOut_})
      for (int k = 1; k <= kCurveCount; ++k) c->setItemText(k, show_.Curves().Curve(k)->Name);
  });
  columns->addWidget(timeBox);

  // Brightness: held level, level at the start and at the end.
  auto* levelBox = new QGroupBox(EditorText(254, "Helligkeit"));
  auto* levels = new QGridLayout(levelBox);
  // Sliders run 0..10 and levels are stored in hundreds. Slider 7 writes 700, and Refresh shows a
  // level of 750 as 7 by integer division.
  auto slider = [&](const char* Name, const char* Caption, const QString& Tip, int Column) {
    auto* s = Described(new QSlider(Qt::Vertical), Name, Tip);
    s->setRange(0, 10);
    s->setPageStep(1);
    s->setTickPosition(QSlider::TicksBothSides);
    levels->addWidget(s, 0, Column, Qt::AlignHCenter);
    levels->addWidget(new QLabel(QString::fromUtf8(Caption)), 1, Column, Qt::AlignHCenter);
    return s;
  };
  maxHell_ =
      slider("SliderMaxHell", "Stand", QStringLiteral("Helligkeit beim Stehen (0 bis 10)"), 0);
  startHell_ = slider("SliderStartHell", "Start",
                      QStringLiteral("Helligkeit zu Beginn der Aufblendung (0 bis 10)"), 1);
  endHell_ = slider("SliderEndHell", "Ende",
                    QStringLiteral("Helligkeit am Ende der Abblendung (0 bis 10)"), 2);
  columns->addWidget(levelBox);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOk_ = Described(new QPushButton(QStringLiteral("OK")), "BtnOK",
                     QStringLiteral("Die Änderungen übernehmen"));
  btnOk_->setDefault(true);
  btnEsc_ = Described(new QPushButton(EditorText(19, "Abbrechen")), "BtnESC",
                      QStringLiteral("Schließen, ohne etwas zu ändern"));
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnEsc_);
  root->addLayout(buttons);
  // Clicks go to the overridden accept, which checks that OK may still write.
  connect(btnOk_, &QPushButton::clicked, this, &TDiaEventEditor::accept);
  connect(btnEsc_, &QPushButton::clicked, this, &TDiaEventEditor::reject);

  // Switches that change the times refresh every field; the others only set
  // their value.
  connect(cbConnect_, &QCheckBox::toggled, this, [this](bool V) {
    if (refreshing_) return;
    edit_.SetConnect(V);
    Refresh();
  });
  connect(cbUpSnap_, &QCheckBox::toggled, this, [this](bool V) {
    if (refreshing_) return;
    edit_.SetSnapIn(V);
    Refresh();
  });
  connect(cbDownSnap_, &QCheckBox::toggled, this, [this](bool V) {
    if (refreshing_) return;
    edit_.SetSnapOut(V);
    Refresh();
  });
  connect(cbFreezed_, &QCheckBox::toggled, this, [this](bool V) {
    if (refreshing_) return;
    edit_.SetFreezed(V);
    Refresh();
  });
  connect(cbPulse_, &QCheckBox::toggled, this, [this](bool V) {
    if (refreshing_) return;
    edit_.SetPulse(V);
    Refresh();
  });
  // These switches only set their flag; nothing else shown depends on them.
  auto plain = [this](QCheckBox* Box, void (TCueEdit::*Set)(bool)) {
    connect(Box, &QCheckBox::toggled, this, [this, Set](bool V) {
      if (!refreshing_) (edit_.*Set)(V);
    });
  };
  plain(cbActive_, &TCueEdit::SetActive);
  plain(cbWaitUp_, &TCueEdit::SetWaitIn);
  plain(cbWaitDown_, &TCueEdit::SetWaitOut);
  auto level = [this](QSlider* S, void (TCueEdit::*Set)(int)) {
    connect(S, &QSlider::valueChanged, this, [this, Set](int V) {
      // Slider steps are scaled back to level units, for example 4 becomes 400.
      if (!refreshing_) (edit_.*Set)(V * 100);
    });
  };
  level(maxHell_, &TCueEdit::SetLevel);
  level(startHell_, &TCueEdit::SetStartLevel);
  level(endHell_, &TCueEdit::SetEndLevel);
  auto curve = [this](QComboBox* C, void (TCueEdit::*Set)(int)) {
    connect(C, &QComboBox::currentIndexChanged, this, [this, Set](int V) {
      // currentIndexChanged can report -1 when a combo has no current item; that value is not
      // written.
      if (!refreshing_ && V >= 0) (edit_.*Set)(V);
    });
  };
  curve(curveIn_, &TCueEdit::SetCurveIn);
  curve(curveOut_, &TCueEdit::SetCurveOut);
}

// The background is filled in the button colour first, so without a cache or a slide the area
// stays plain. The painter lives in its own scope and ends before the pixmap is handed to the
// label.
void TDiaEventEditor::DrawPicture() {
  QPixmap pixmap(kImageWidth, kImageHeight);
  pixmap.fill(palette().color(QPalette::Button));
  {
    QPainter p(&pixmap);
    const TDia* dia = Slide();
    if (cache_ && dia) cache_->DrawPicture(dia, p, QRect(0, 0, kImageWidth, kImageHeight));
  }
  image_->setPixmap(pixmap);
}

// Acts on the slide at once rather than on the working copy, so Cancel does not undo it. An empty
// file name means the choice was dismissed and nothing changes.
void TDiaEventEditor::NewPicture() {
  TDia* dia = Slide();
  if (!dia || !AskPictureFile) return;
  const QString file =
      AskPictureFile(EditorText(31, "Neues Bild..."),
                     QStringLiteral("Bilder (*.bmp *.BMP *.kdc *.KDC *.png *.jpg *.jpeg);;"
                                    "Ältere Dia-Bilder (*.kdb *.KDB);;Alle Dateien (*)"));
  if (file.isEmpty()) return;
  // Files with the .kdb suffix, in any letter case, are refused with a notice; the import is never
  // tried.
  if (QFileInfo(file).suffix().compare(QLatin1String("kdb"), Qt::CaseInsensitive) == 0) {
    pictureReason_->setText(
        QStringLiteral("Ältere Dia-Bilder (.kdb) lassen sich nicht einzeln übernehmen; "
                       "\"KdbToKdc-Convert\" wandelt sie für das ganze Projekt um."));
    return;
  }
  QString error;
  // When the import gives no message of its own, a general notice is shown instead.
  if (!ImportSlidePicture(show_.Dias(), *dia, file, &error)) {
    pictureReason_->setText(error.isEmpty()
                                ? QStringLiteral("Diese Datei ist kein Bild, das sich übernehmen "
                                                 "lässt.")
                                : error);
    return;
  }
  pictureReason_->clear();
  // The title field is filled from the slide only when it is empty, so a title already typed is
  // kept.
  if (editTitle_->text().isEmpty()) editTitle_->setText(dia->Title.left(kTitleLength));
  // The slide's tray and position are reported as changed.
  show_.Dias().Changed(dia->Tray(), dia->Position());
  DrawPicture();
}

// Needs both a slide and a Confirm callback, and the user must answer yes. Like NewPicture, it
// acts on the slide itself.
void TDiaEventEditor::DeletePicture() {
  TDia* dia = Slide();
  if (!dia || !Confirm) return;
  if (!Confirm(EditorText(35, "Soll das Bild dieses Dias wirklich gelöscht werden?"))) return;
  dia->DeletePicture();
  // The slide's ID is passed to ForgetPicture after its picture is deleted.
  ForgetPicture(dia->ID);
  show_.Dias().Changed(dia->Tray(), dia->Position());
  pictureReason_->clear();
  DrawPicture();
}

void TDiaEventEditor::accept() {
  // A field still showing a refused value is not written.
  if (!loaded_ || !btnOk_->isEnabled()) return;
  // Title and Fixed go in with the working copy. A false result means the event was deleted while
  // the dialog was open: gone_ is set and the dialog closes as cancelled.
  if (!ApplyCueEdit(show_, track_, edit_, editTitle_->text(), cbFixed_->isChecked())) {
    gone_ = true;
    reject();
    return;
  }
  applied_ = true;
  QDialog::accept();
}

}  // namespace kadrin
