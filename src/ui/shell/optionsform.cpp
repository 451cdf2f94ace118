/*
 * A modal settings dialog that keeps two copies of the settings it is given: original_ stays
 * untouched, and values_ is what the pages show and edit. The constructor builds the eight pages
 * and the buttons, then Fill copies values_ into the widgets. On OK or "Vorgabe", Store reads the
 * widgets back into values_, and Values() hands the caller either values_ or, after a cancel,
 * original_. CheckInput reports a bad autosave interval and bad screen offsets, and it enables OK
 * and "Vorgabe" only while the offsets are valid.
 */
#include "ui/shell/optionsform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "settings/screenlayout.h"
#include "ui/shell/optionsform_parts.h"

namespace kadrin {

using options::Described;
using options::Text;

namespace {

// The autosave interval the program falls back to when the edit holds no
// usable number, and the longest one accepted (a day).
constexpr int kAutoSaveFallbackMinutes = 5;
constexpr int kAutoSaveMaxMinutes = 1440;
// The screen offsets a user may type, in pixels of the virtual screen.
constexpr int kOffsetLimit = 10000;

// Keeps a stored value within the slider's own range, so the value shown is the one Store will
// read back; with a range of 1 to 120, a stored 200 becomes 120.
int ClampedTo(int Value, const QSlider* S) {
  return qBound(S->minimum(), Value, S->maximum());
}

// "1.50 MB" of a value in kB.
QString MegaText(int64_t Kb) {
  // Whole megabytes, then the remainder as truncated hundredths; 1536 kB gives 1 and 512*100/1024
  // = 50, so "1.50".
  return QString::asprintf("%d.%2.2d", static_cast<int>(Kb / 1024),
                           static_cast<int>(Kb % 1024 * 100 / 1024));
}

// A whole number in decimal, with an optional sign and blanks around it.
bool WholeNumber(const QString& Text, int* Value) {
  // On failure *Value keeps what it held, which Store relies on to keep the old screen offsets
  // when a cell holds text that is not a number.
  bool ok = false;
  const int v = Text.trimmed().toInt(&ok, 10);
  if (ok) *Value = v;
  return ok;
}

}  // namespace

// The order below matters: the pages must exist before Fill writes into their widgets, the stored
// page index is bounded to 0..kPages-1 so a stale one cannot select a missing tab, and CheckInput
// runs last so any error labels and the state of OK show at once.
TOptionsForm::TOptionsForm(const TSettings& Settings, const TOptionsContext& Context,
                           QWidget* parent)
    : QDialog(parent), original_(Settings), values_(Settings), context_(Context) {
  setObjectName(QStringLiteral("OptionsForm"));
  setModal(true);
  setWindowTitle(QStringLiteral(" KADRIN ") + Text(177, "Optionen"));
  setAccessibleName(windowTitle().trimmed());

  pages_ = new QTabWidget(this);
  Described(pages_, "OptionPages", QStringLiteral("Seiten der Einstellungen"),
            QStringLiteral("Die Seiten der Einstellungen"));
  pages_->addTab(CreateGeneralPage(), Text(178, "General"));
  pages_->addTab(CreateDisplayPage(), Text(179, "Display"));
  pages_->addTab(CreateAudioPage(), Text(180, "Audio"));
  pages_->addTab(CreateProjectorPage(), Text(181, "Projektoren"));
  pages_->addTab(CreateEventsPage(), Text(182, "Events"));
  pages_->addTab(CreateAVHardwarePage(), Text(183, "AV-Technik"));
  pages_->addTab(CreatePathsPage(), Text(359, "Pfade"));
  pages_->addTab(CreateScreenPage(), Text(376, "Screen"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  CreateButtons();

  // The arrows a tab row shows when it lacks room.
  for (QTabBar* bar : findChildren<QTabBar*>())
    for (QToolButton* arrow : bar->findChildren<QToolButton*>()) {
      const bool left = arrow->arrowType() == Qt::LeftArrow;
      arrow->setToolTip(left ? QStringLiteral("Weitere Reiter links")
                             : QStringLiteral("Weitere Reiter rechts"));
      arrow->setAccessibleName(arrow->toolTip());
    }

  Fill();
  ShowProjectorTab();
  pages_->setCurrentIndex(qBound(0, values_.General.OptionPage, kPages - 1));
  CheckInput();
}

TOptionsForm::~TOptionsForm() = default;

void TOptionsForm::CreateButtons() {
  auto* row = new QHBoxLayout;
  help_ = Described(new QPushButton(Text(18, "&Hilfe"), this), "BtnHilfe", QStringLiteral("Hilfe"),
                    QStringLiteral("Die Seite des Handbuchs zu dieser Seite der Einstellungen"));
  // The dialog stays open: the manual shows beside it.
  help_->setAutoDefault(false);
  // The help target is the current page's index, taken at the moment of the click rather than when
  // the dialog opened.
  connect(help_, &QPushButton::clicked, this, [this] { emit OnHelp(pages_->currentIndex()); });
  standard_ = Described(
      new QPushButton(Text(198, "Vorgabe"), this), "BtnVorgabe", QStringLiteral("Vorgabe"),
      QStringLiteral("Übernehmen und zugleich als Vorgabe für neue Projekte sichern"));
  cancel_ =
      Described(new QPushButton(Text(19, "Abbrechen"), this), "BtnAbbrechen",
                QStringLiteral("Abbrechen"), QStringLiteral("Schließen, ohne etwas zu ändern"));
  ok_ = Described(new QPushButton(QStringLiteral("OK"), this), "BtnOK", QStringLiteral("OK"),
                  QStringLiteral("Die Einstellungen übernehmen"));
  ok_->setDefault(true);
  row->addWidget(help_);
  row->addStretch(1);
  row->addWidget(standard_);
  row->addWidget(ok_);
  row->addWidget(cancel_);
  // layout() is the QVBoxLayout the constructor created before calling CreateButtons, which is
  // what makes this cast hold.
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
  connect(ok_, &QPushButton::clicked, this, [this] { Finish(TOptionsResult::Accepted); });
  connect(standard_, &QPushButton::clicked, this, [this] { Finish(TOptionsResult::Standard); });
  connect(cancel_, &QPushButton::clicked, this, [this] { Finish(TOptionsResult::Cancelled); });
}

TSettings TOptionsForm::Values() const {
  // After a cancel the caller gets original_ because values_ may already have been changed in
  // place, as the projector settings are.
  return result_ == TOptionsResult::Cancelled ? original_ : values_;
}

void TOptionsForm::Finish(TOptionsResult Result) {
  result_ = Result;
  if (Result == TOptionsResult::Cancelled) {
    reject();
    return;
  }
  // Store runs before WriteStandard so the stored standard holds the edited values; a cancel never
  // reaches Store.
  Store();
  if (Result == TOptionsResult::Standard) values_.WriteStandard();
  accept();
}

QString TOptionsForm::PreRollText(int Steps, int SampleFreq) {
  // The size of one step in kB, from the step count and a rate chosen by the sample frequency; 4
  // steps at 48000 give a = 150, so "0.43 MB + 8 x 0.14 MB = 1.61 MB". The total is computed as
  // 11*a, that is 3*a plus 8*a, rather than by adding the rounded texts.
  const int64_t a = int64_t{Steps} * (SampleFreq == 48000 ? 38400 : 35280) / 1024;
  return QStringLiteral("%1 MB + %2 x %3 MB = %4 MB")
      .arg(MegaText(3 * a))
      .arg(8)
      .arg(MegaText(a), MegaText(11 * a));
}

QString TOptionsForm::TenthsText(int Tenths) {
  // Tenths of a second as seconds with one decimal: 25 gives "2.5 s".
  return QString::asprintf("%1.1d.%1.1d s", Tenths / 10, Tenths % 10);
}

QString TOptionsForm::AskFolder(const QString& Caption, const QString& Current) {
  return QFileDialog::getExistingDirectory(this, Caption, Current);
}

void TOptionsForm::Fill() {
  // filling_ stays true for the whole fill and is cleared only at its end.
  filling_ = true;
  const TSettings& s = values_;
  // General
  options::CheckRadio(globalMode_, s.General.GlobalMode);
  options::CheckRadio(cueSignal_, s.General.CueSignalMode);
  projectTitle_->setText(s.General.ProjectTitle);
  // The setting is held in milliseconds but edited in whole minutes: 5400000 shows as 90, and
  // Store writes back 90 * 60000, so any part of a minute is lost.
  maxArranger_->setValue(ClampedTo(s.General.MaxArrangerTime / 60000, maxArranger_));
  autoSave_->setChecked(s.General.AutoSaveMode);
  // Stored in seconds, shown in minutes: 300 shows as "5".
  autoSaveTime_->setText(QString::number(s.General.AutoSaveTime / 60));
  autoLoad_->setChecked(s.General.AutoLoad);
  // Display
  options::CheckRadio(alpin_, s.Display.Alpin ? 1 : 0);
  options::CheckRadio(spikes_, s.Display.DisplaySpikes ? 1 : 0);
  options::CheckRadio(secMode_, s.Display.SecMode ? 1 : 0);
  gridSteps_->setValue(ClampedTo(s.Display.GridSteps, gridSteps_));
  snapToGrid_->setChecked(s.Display.SnapToGrid);
  gridSteps_->setEnabled(s.Display.SnapToGrid);
  snapToMarker_->setChecked(s.Display.SnapToMarker);
  drawGrid_->setChecked(s.Display.DrawGrid);
  helpLocator_->setChecked(s.Display.ShowHelpLocator);
  hints_->setChecked(s.Display.Hints);
  waveFast_->setChecked(s.Display.WaveFastDisplay);
  // Audio: a device the list no longer holds shows as the first entry.
  const auto device = [](QComboBox* Box, int Id) {
    // An index outside the list selects entry 0, or nothing (-1) when the list is empty.
    Box->setCurrentIndex(Id >= 0 && Id < Box->count() ? Id : (Box->count() ? 0 : -1));
  };
  device(deviceRec_, s.Audio.DeviceIDRec);
  device(devicePlay_, s.Audio.DeviceIDPlay);
  preRoll_->setValue(ClampedTo(s.Audio.PreRollSize, preRoll_));
  tcBit16_->setChecked(s.AVHardware.TcBit16);
  ignoreVolume_->setChecked(s.Audio.IgnoreVolume);
  noScroll_->setChecked(s.Audio.NoScroll);
  trackLevels_->setChecked(s.Audio.ShowTrackVolume);
  spectrum_->setChecked(s.Audio.SpectrumVisible);
  // Events
  fadeUp_->setValue(ClampedTo(s.Events.DefFadeUp / 100, fadeUp_));
  fadeDown_->setValue(ClampedTo(s.Events.DefFadeDown / 100, fadeDown_));
  top_->setValue(ClampedTo(s.Events.DefTop / 100, top_));
  connect_->setChecked(s.Events.DefConnect);
  nextLeft_->setChecked(s.Events.DefNextLeft);
  // AV-Technik
  options::CheckRadio(comPort_, s.AVHardware.ComPort);
  tcTol_->setValue(ClampedTo(s.AVHardware.TcTol, tcTol_));
  options::CheckRadio(homeMode_, s.AVHardware.HomeMode);
  autoPlay_->setChecked(s.AVHardware.AutoPlay);
  ignoreStop_->setChecked(s.AVHardware.IgnoreStop);
  aviRate_->setValue(s.AVHardware.AviRate);
  // Paths
  paths_[0]->setText(s.Path.PicPath);
  paths_[1]->setText(s.Path.AltPicPath);
  paths_[2]->setText(s.Path.WavPath);
  paths_[3]->setText(s.Path.AltWavPath);
  // Screen
  options::CheckRadio(picMixMode_, s.VirtualScreen.PicMixBigMode ? 1 : 0);
  // Only scales 2 to 4 have a radio button, so the scale is bounded and mapped to buttons 0 to 2;
  // Store adds the 2 back.
  options::CheckRadio(picSize_, qBound(2, s.VirtualScreen.PicMixScale, 4) - 2);
  picSizeBox_->setEnabled(s.VirtualScreen.PicMixBigMode);
  screenScale_->setValue(ClampedTo(s.VirtualScreen.ScreenScale, screenScale_));
  screenOnTop_->setChecked(s.VirtualScreen.ScreenOnTop);
  for (int i = 0; i < TSettings::kScreens; ++i) {
    const TScreenValues& v = s.Screens[static_cast<size_t>(i)];
    screenMatrix_->item(i, 0)->setText(v.ScrName);
    screenMatrix_->item(i, 1)->setText(QString::number(v.OffsetX));
    screenMatrix_->item(i, 2)->setText(QString::number(v.OffsetY));
  }
  for (int i = 0; i < TSettings::kProjectors; ++i)
    defProjector_[static_cast<size_t>(i)]->setChecked(
        s.Projectors[static_cast<size_t>(i)].DefProjector);
  // The value labels, also of sliders that kept their position.
  for (QSlider* slider : findChildren<QSlider*>()) emit slider->valueChanged(slider->value());
  filling_ = false;
}

void TOptionsForm::Store() {
  TSettings& s = values_;
  // General
  s.General.GlobalMode = qMax(0, globalMode_->checkedId());
  s.General.CueSignalMode = qMax(0, cueSignal_->checkedId());
  s.General.ProjectTitle = projectTitle_->text();
  s.General.MaxArrangerTime = maxArranger_->value() * 60000;
  s.General.AutoSaveMode = autoSave_->isChecked();
  // A bad interval is not rejected here: CheckAutoSave stores the fallback of 5 minutes (300 s).
  CheckAutoSave(&s.General.AutoSaveTime);
  s.General.AutoLoad = autoLoad_->isChecked();
  s.General.OptionPage = pages_->currentIndex();
  // Display
  s.Display.Alpin = alpin_->checkedId() == 1;
  s.Display.DisplaySpikes = spikes_->checkedId() == 1;
  s.Display.SecMode = secMode_->checkedId() == 1;
  s.Display.GridSteps = gridSteps_->value();
  s.Display.SnapToGrid = snapToGrid_->isChecked();
  s.Display.SnapToMarker = snapToMarker_->isChecked();
  // There is no widget of its own for snapping to events; it follows the marker setting.
  s.Display.SnapToEvent = s.Display.SnapToMarker;
  s.Display.DrawGrid = drawGrid_->isChecked();
  s.Display.ShowHelpLocator = helpLocator_->isChecked();
  s.Display.Hints = hints_->isChecked();
  s.Display.WaveFastDisplay = waveFast_->isChecked();
  // Audio: a device the list does not show keeps its number unless the user
  // chose another one (it may be plugged in again).
  if (recPicked_) s.Audio.DeviceIDRec = deviceRec_->currentIndex();
  if (playPicked_) s.Audio.DeviceIDPlay = devicePlay_->currentIndex();
  s.Audio.PreRollSize = preRoll_->value();
  s.AVHardware.TcBit16 = tcBit16_->isChecked();
  s.Audio.IgnoreVolume = ignoreVolume_->isChecked();
  s.Audio.NoScroll = noScroll_->isChecked();
  s.Audio.ShowTrackVolume = trackLevels_->isChecked();
  s.Audio.SpectrumVisible = spectrum_->isChecked();
  // Events
  s.Events.DefFadeUp = fadeUp_->value() * 100;
  s.Events.DefFadeDown = fadeDown_->value() * 100;
  s.Events.DefTop = top_->value() * 100;
  s.Events.DefConnect = connect_->isChecked();
  s.Events.DefNextLeft = nextLeft_->isChecked();
  // AV-Technik
  s.AVHardware.ComPort = qMax(0, comPort_->checkedId());
  s.AVHardware.TcTol = tcTol_->value();
  s.AVHardware.HomeMode = qMax(0, homeMode_->checkedId());
  s.AVHardware.AutoPlay = autoPlay_->isChecked();
  s.AVHardware.IgnoreStop = ignoreStop_->isChecked();
  s.AVHardware.AviRate = aviRate_->value();
  // Paths, without a trailing separator.
  QString* const path[] = {&s.Path.PicPath, &s.Path.AltPicPath, &s.Path.WavPath,
                           &s.Path.AltWavPath};
  for (size_t i = 0; i < paths_.size(); ++i) {
    QString p = paths_[i]->text().trimmed();
    // Every trailing slash or backslash is removed but a single character is kept, so
    // "D:\Bilder\\" becomes "D:\Bilder" while "/" stays "/".
    while (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\'))))
      p.chop(1);
    *path[i] = p;
  }
  // Screen
  s.VirtualScreen.PicMixBigMode = picMixMode_->checkedId() == 1;
  s.VirtualScreen.PicMixScale =
      s.VirtualScreen.PicMixBigMode ? qMax(0, picSize_->checkedId()) + 2 : 1;
  s.VirtualScreen.ScreenScale = screenScale_->value();
  s.VirtualScreen.ScreenOnTop = screenOnTop_->isChecked();
  for (int i = 0; i < TSettings::kScreens; ++i) {
    TScreenValues& v = s.Screens[static_cast<size_t>(i)];
    v.ScrName = screenMatrix_->item(i, 0)->text();
    // Starting from the old offsets means a cell that does not parse leaves that offset unchanged.
    int x = v.OffsetX, y = v.OffsetY;
    WholeNumber(screenMatrix_->item(i, 1)->text(), &x);
    WholeNumber(screenMatrix_->item(i, 2)->text(), &y);
    // The virtual screen places pictures on columns of four pixels, as a
    // read of the settings would round them.
    v.OffsetX = RoundAreaOffsetX(x);
    v.OffsetY = y;
  }
  // The projectors were edited in place.
}

bool TOptionsForm::CheckAutoSave(int* Seconds) const {
  int minutes = 0;
  // Only 1 to 1440 minutes count as valid: "0" or "abc" returns false and yields 300 seconds, "30"
  // yields 1800. Seconds may be null, as it is when CheckInput only asks whether the text is
  // valid.
  const bool ok = WholeNumber(autoSaveTime_->text(), &minutes) && minutes >= 1 &&
                  minutes <= kAutoSaveMaxMinutes;
  if (Seconds) *Seconds = (ok ? minutes : kAutoSaveFallbackMinutes) * 60;
  return ok;
}

QString TOptionsForm::CheckScreenMatrix() const {
  // Only the two offset columns are checked, and the first bad cell's message is returned; an
  // empty string means every offset parses and lies within ±10000. The message counts areas from
  // 0.
  for (int row = 0; row < TSettings::kScreens; ++row)
    for (int col = 1; col <= 2; ++col) {
      int v = 0;
      const QString t = screenMatrix_->item(row, col)->text();
      const QString where =
          QStringLiteral("Fläche %1, %2: ")
              .arg(row)
              .arg(col == 1 ? QStringLiteral("Offset X") : QStringLiteral("Offset Y"));
      if (!WholeNumber(t, &v)) return where + QStringLiteral("„%1“ ist keine ganze Zahl.").arg(t);
      if (v < -kOffsetLimit || v > kOffsetLimit)
        return where + QStringLiteral("nur Werte von %1 bis %2 sind erlaubt.")
                           .arg(-kOffsetLimit)
                           .arg(kOffsetLimit);
    }
  return QString();
}

void TOptionsForm::CheckInput() {
  // A bad autosave interval only shows a note that tells "not a number" apart from "out of range";
  // it does not block OK, since the fallback applies.
  if (CheckAutoSave(nullptr)) {
    autoSaveError_->clear();
  } else {
    int minutes = 0;
    autoSaveError_->setText(
        WholeNumber(autoSaveTime_->text(), &minutes)
            ? QStringLiteral("nur 1 bis %1 Minuten – es gelten %2 Minuten")
                  .arg(kAutoSaveMaxMinutes)
                  .arg(kAutoSaveFallbackMinutes)
            : QStringLiteral("keine Zahl – es gelten %1 Minuten").arg(kAutoSaveFallbackMinutes));
  }
  const QString matrix = CheckScreenMatrix();
  screenMatrixError_->setText(matrix.isEmpty() ? QString()
                                               : matrix + QStringLiteral(" Bitte korrigieren."));
  // Only the screen offsets can block the dialog: both OK and "Vorgabe" stay greyed until every
  // cell is valid.
  ok_->setEnabled(matrix.isEmpty());
  standard_->setEnabled(matrix.isEmpty());
  // Said where the greyed buttons are, too: the wrong field may be on
  // another page.
  const QString blocked = QStringLiteral("Erst die Eingabe auf der Seite „%1“ korrigieren: ")
                              .arg(pages_->tabText(Screen)) +
                          matrix;
  ok_->setToolTip(matrix.isEmpty() ? QStringLiteral("Die Einstellungen übernehmen") : blocked);
  standard_->setToolTip(
      matrix.isEmpty()
          ? QStringLiteral("Übernehmen und zugleich als Vorgabe für neue Projekte sichern")
          : blocked);
}

}  // namespace kadrin
