// The settings dialog's pages "General", "Display", "Audio", "Events" and
// "AV-Technik".

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QValidator>
#include <functional>

#include "ui/shell/optionsform.h"
#include "ui/shell/optionsform_parts.h"
#include "ui/widgets/reasonlabel.h"

namespace kadrin {

using options::CheckBox;
using options::Described;
using options::Padded;
using options::RadioGroup;
using options::Slider;
using options::Text;
using options::ValueLabel;

namespace {

// A spin box that says why it refuses a typed value instead of just
// swallowing the key.
class TOptionsSpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;
  // Called on each check of the typed text with true only when it is Acceptable, so both
  // Intermediate and Invalid input report false.
  std::function<void(bool Fits)> OnChecked;

  // The base result goes back unchanged, so the spin box still accepts or refuses keys as it
  // would. The check is only reported on the side.
  QValidator::State validate(QString& Input, int& Pos) const override {
    const QValidator::State s = QSpinBox::validate(Input, Pos);
    if (OnChecked) OnChecked(s == QValidator::Acceptable);
    return s;
  }
};

// Splits tenths into whole seconds and one decimal, with the seconds padded to two places. For
// example, 125 gives "12.5 s", 5 gives " 0.5 s" and 200 gives "20.0 s".
QString OptionsTimeText(int Tenths) {
  return QString::asprintf("%2d.%1.1d s", Tenths / 10, Tenths % 10);
}

// Each page is parented to the dialog and named so that tests can find it by object name.
QWidget* OptionsPage(QWidget* Parent, const char* Name) {
  auto* page = new QWidget(Parent);
  page->setObjectName(QString::fromLatin1(Name));
  return page;
}

}  // namespace

// Builds the page's controls and stores them in the member pointers; no value from values_ is set
// here. The value labels change only through valueChanged, so they show a number only once a value
// has been set.
QWidget* TOptionsForm::CreateGeneralPage() {
  QWidget* page = OptionsPage(this, "PageGeneral");
  auto* grid = new QGridLayout(page);
  const QString modeTitle = Padded(184, "Betriebsart");
  // RadioGroup fills globalMode_ with ids 0 to 3 in list order, so id 0 is the "Harddisk
  // Recording" button that the next block depends on.
  grid->addWidget(RadioGroup(page, globalMode_, modeTitle,
                             {Text(185, "Harddisk Recording"), Text(186, "Externer TimeCode"),
                              Text(187, "Interne Clock"), Text(188, "solant DAT Slave")},
                             "GlobalMode", QStringLiteral("Betriebsart des Programms")),
                  0, 0);
  // With no sound card to play on, hard-disk mode cannot be picked by the user. The tooltip gets
  // the reason added to the button's own text. The button can still be checked from code.
  if (!context_.HasAudioOutput) {
    QAbstractButton* hd = globalMode_->button(0);
    hd->setEnabled(false);
    hd->setToolTip(hd->text() + QStringLiteral(": keine Soundkarte zur Wiedergabe vorhanden"));
  }
  // cueSignal_ gets the ids 0 to 2 in the order of the three captions.
  grid->addWidget(
      RadioGroup(
          page, cueSignal_, Padded(189, "Steuersignal"),
          {Text(190, "Standard  Tonlink"), Text(191, "Tonlink Digital"), Text(192, "Varilink")},
          "CueSignalMode", QStringLiteral("Art des Steuersignals für die Projektoren")),
      1, 0);

  // The right-hand column is a nested grid that spans rows 0 to 2 of the page grid.
  auto* right = new QGridLayout;
  right->addWidget(new QLabel(Text(193, "Projekt - Titel"), page), 0, 0, 1, 3);
  projectTitle_ = Described(new QLineEdit(page), "ProjectTitle", QStringLiteral("Projekt-Titel"),
                            QStringLiteral("Titel des Projekts, steht im Titel des Arrangers"));
  right->addWidget(projectTitle_, 1, 0, 1, 3);
  right->addWidget(new QLabel(Text(194, "Maximale Arranger Zeit "), page), 2, 0, 1, 3);
  // The range is 3 to 180 minutes. Slider gives it a page step of (180 - 3) / 10 = 17.
  maxArranger_ = Slider(page, 3, 180, "MaxArrangerTime", QStringLiteral("Maximale Arranger-Zeit"),
                        QStringLiteral("Länge der Zeitachse des Arrangers in Minuten"));
  // The label is made wide enough for "180 Min.", the widest text the slider can produce.
  maxArrangerLabel_ = ValueLabel(page, "MaxArrangerTimeLabel", QStringLiteral("180 Min."));
  right->addWidget(maxArranger_, 3, 0, 1, 2);
  right->addWidget(maxArrangerLabel_, 3, 2);
  autoSave_ = CheckBox(page, 195, "automatisch sichern alle", "AutoSaveMode",
                       QStringLiteral("Das Projekt in festen Abständen automatisch sichern"));
  // A plain line edit rather than a spin box, so any text can be typed; CheckInput judges it on
  // every change (see the connect below).
  autoSaveTime_ = Described(new QLineEdit(page), "AutoSaveTime",
                            QStringLiteral("Abstand des automatischen Sicherns in Minuten"),
                            QStringLiteral("Abstand des automatischen Sicherns in Minuten "
                                           "(1 bis 1440)"));
  // The field is kept narrow: wide enough for five digits plus 16 pixels for the frame.
  autoSaveTime_->setMaximumWidth(
      autoSaveTime_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
  right->addWidget(autoSave_, 4, 0);
  right->addWidget(autoSaveTime_, 4, 1);
  right->addWidget(new QLabel(Text(196, "Min."), page), 4, 2);
  // Row 5 spans the whole column and holds the word on what is wrong with the auto-save interval.
  autoSaveError_ = ReasonLabel("AutoSaveTimeError", page);
  right->addWidget(autoSaveError_, 5, 0, 1, 3);
  autoLoad_ = CheckBox(page, 197, " Bei Programm-Start letztes Projekt laden", "AutoLoad",
                       QStringLiteral("Beim Start das zuletzt benutzte Projekt öffnen"));
  right->addWidget(autoLoad_, 6, 0, 1, 3);
  // Row 7 takes the spare height, which keeps the controls at the top.
  right->setRowStretch(7, 1);
  right->setColumnStretch(0, 1);
  grid->addLayout(right, 0, 1, 3, 1);

  // The text is set once, from the context given to the constructor, and shows "–" when no
  // controller was identified.
  hardware_ = new QLabel(page);
  hardware_->setObjectName(QStringLiteral("LastHardware"));
  hardware_->setText(Text(199, "Letzte erkannte Hardware : ") + QStringLiteral("     ") +
                     (context_.Hardware.isEmpty() ? QStringLiteral("–") : context_.Hardware));
  grid->addWidget(hardware_, 3, 0, 1, 2);
  // Row 2 of the page grid is empty and stretches, so the hardware label in row 3 sits at the
  // bottom.
  grid->setRowStretch(2, 1);
  grid->setColumnStretch(1, 1);

  // For example, a value of 45 shows "45 Min.".
  connect(maxArranger_, &QSlider::valueChanged, this,
          [this](int V) { maxArrangerLabel_->setText(QStringLiteral("%1 Min.").arg(V)); });
  // Each keystroke runs CheckInput again, which also decides whether OK is enabled.
  connect(autoSaveTime_, &QLineEdit::textChanged, this, [this] { CheckInput(); });
  return page;
}

// Same pattern as the general page: the controls are created and wired here, and they get their
// values elsewhere.
QWidget* TOptionsForm::CreateDisplayPage() {
  QWidget* page = OptionsPage(this, "PageDisplay");
  auto* grid = new QGridLayout(page);
  grid->addWidget(RadioGroup(page, alpin_, Padded(201, "Event - Display"),
                             {Text(205, "Standard"), Text(206, "Alpin - Stil")}, "Alpin",
                             QStringLiteral("Darstellung der Events in den Spuren")),
                  0, 0);
  grid->addWidget(RadioGroup(page, spikes_, Padded(202, "Wave - Display Format"),
                             {Text(207, "Welle"), Text(208, "Spikes")}, "DisplaySpikes",
                             QStringLiteral("Darstellung der Wellenform in den Audiospuren")),
                  1, 0);
  // secMode_ id 0 is "MM.SS.xx" and id 1 is "SSSSS.xx".
  grid->addWidget(RadioGroup(page, secMode_, Padded(203, "Zeit - Format"),
                             {QStringLiteral("MM.SS.xx"), QStringLiteral("SSSSS.xx")}, "SecMode",
                             QStringLiteral("Format der Zeitanzeigen")),
                  2, 0);

  auto* stepsBox = new QGroupBox(Padded(204, "Anzahl  Gitter - Schritte"), page);
  auto* steps = new QHBoxLayout(stepsBox);
  gridSteps_ = Slider(stepsBox, 1, 10, "GridSteps", QStringLiteral("Anzahl Gitter-Schritte"),
                      QStringLiteral("Unterteilung des Gitters (nur mit „Gitter magnetisch“)"));
  gridSteps_->setPageStep(1);
  // The label is sized for "10", the slider's widest value.
  gridStepsLabel_ = ValueLabel(stepsBox, "GridStepsLabel", QStringLiteral("10"));
  steps->addWidget(gridSteps_);
  steps->addWidget(gridStepsLabel_);
  auto* right = new QVBoxLayout;
  right->addWidget(stepsBox);
  snapToGrid_ = CheckBox(page, 209, "Gitter magnetisch", "SnapToGrid",
                         QStringLiteral("Events rasten beim Verschieben am Gitter ein"));
  snapToMarker_ = CheckBox(page, 210, "Marker magnetisch", "SnapToMarker",
                           QStringLiteral("Events rasten an Markern und anderen Events ein"));
  drawGrid_ = CheckBox(page, 211, "Gitter anzeigen", "DrawGrid",
                       QStringLiteral("Das Gitter in den Spuren zeichnen"));
  helpLocator_ =
      CheckBox(page, 212, "Hilfslinie beim Verschieben zeigen", "ShowHelpLocator",
               QStringLiteral("Beim Verschieben eine senkrechte Hilfslinie über alle Spuren"));
  hints_ = CheckBox(page, 213, "Hilfstexte am Mauszeiger", "Hints",
                    QStringLiteral("Hilfstexte wie diesen am Mauszeiger zeigen"));
  waveFast_ = CheckBox(page, 214, "Wave - Display aus", "WaveFastDisplay",
                       QStringLiteral("Die Wellenform der Audiospuren nicht zeichnen (schneller)"));
  // The check boxes are stacked below the grid-steps box in this order.
  for (QCheckBox* c : {snapToGrid_, snapToMarker_, drawGrid_, helpLocator_, hints_, waveFast_})
    right->addWidget(c);
  right->addStretch(1);
  grid->addLayout(right, 0, 1, 4, 1);
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(1, 1);

  connect(gridSteps_, &QSlider::valueChanged, this,
          [this](int V) { gridStepsLabel_->setText(QString::number(V)); });
  // The slider is enabled or disabled only when snapToGrid_ actually changes state, because
  // toggled does not fire when setChecked keeps the same state.
  connect(snapToGrid_, &QCheckBox::toggled, gridSteps_, &QSlider::setEnabled);
  return page;
}

// Lays out the two device combos, the pre-roll slider and the audio check boxes. The combos are
// filled from the context lists.
QWidget* TOptionsForm::CreateAudioPage() {
  QWidget* page = OptionsPage(this, "PageAudio");
  auto* grid = new QGridLayout(page);
  const QString recText = Text(215, "Soundkarte für Aufnahme : ( 16 bit Stereo )");
  const QString playText = Text(216, "Soundkarte für Wiedergabe: ( 16 bit Stereo )");
  deviceRec_ =
      Described(new QComboBox(page), "DeviceIDRec", QStringLiteral("Soundkarte für Aufnahme"),
                QStringLiteral("Soundkarte, von der aufgenommen wird"));
  devicePlay_ =
      Described(new QComboBox(page), "DeviceIDPlay", QStringLiteral("Soundkarte für Wiedergabe"),
                QStringLiteral("Soundkarte, auf der wiedergegeben wird"));
  // Rows follow the order of the context lists. An empty list leaves the combo with no rows and a
  // current index of -1.
  deviceRec_->addItems(context_.InputDevices);
  devicePlay_->addItems(context_.OutputDevices);
  grid->addWidget(new QLabel(recText, page), 0, 0, 1, 2);
  grid->addWidget(deviceRec_, 1, 0, 1, 2);
  grid->addWidget(new QLabel(playText, page), 2, 0, 1, 2);
  grid->addWidget(devicePlay_, 3, 0, 1, 2);

  auto* preRollBox = new QGroupBox(Padded(217, "Vorlade Puffer"), page);
  auto* preRoll = new QVBoxLayout(preRollBox);
  // The slider has 3 to 40 steps, and Slider gives it a page step of (40 - 3) / 10 = 3.
  preRoll_ = Slider(preRollBox, 3, 40, "PreRollSize", QStringLiteral("Vorlade-Puffer"),
                    QStringLiteral("Größe der Vorlade-Puffer der Wiedergabe; mehr hilft gegen "
                                   "Aussetzer, braucht aber Speicher"));
  // The label's width is taken from the text for the slider's maximum at 48000 Hz.
  preRollLabel_ = ValueLabel(preRollBox, "PreRollLabel", PreRollText(40, 48000));
  preRoll->addWidget(preRoll_);
  preRoll->addWidget(preRollLabel_);
  grid->addWidget(preRollBox, 4, 0, 1, 2);

  tcBit16_ = CheckBox(page, 218, "TimeCode in 16. Bit einrechnen", "TcBit16",
                      QStringLiteral("Den TimeCode im 16. Bit der Tonspur mitführen"));
  ignoreVolume_ = CheckBox(page, 219, "Volume Kurven ignorieren", "IgnoreVolume",
                           QStringLiteral("Die Lautstärke-Kurven der Audiospuren nicht anwenden"));
  noScroll_ = CheckBox(page, 220, "Arranger nicht scrollen", "NoScroll",
                       QStringLiteral("Der Arranger folgt beim Abspielen nicht dem Locator"));
  trackLevels_ = CheckBox(page, 259, "TrackLevels", "ShowTrackVolume",
                          QStringLiteral("Pegel der einzelnen Spuren beim Abspielen anzeigen"));
  spectrum_ = CheckBox(page, 399, "Spectrum", "SpectrumVisible",
                       QStringLiteral("Den Spektrum-Analysator im Hauptfenster zeigen"));
  grid->addWidget(tcBit16_, 5, 0);
  grid->addWidget(ignoreVolume_, 6, 0);
  grid->addWidget(noScroll_, 7, 0);
  grid->addWidget(trackLevels_, 5, 1);
  grid->addWidget(spectrum_, 6, 1);
  grid->setRowStretch(8, 1);

  // The memory figure uses the sample rate in the dialog's copy at the moment of the change, not a
  // fixed rate.
  connect(preRoll_, &QSlider::valueChanged, this,
          [this](int V) { preRollLabel_->setText(PreRollText(V, values_.Audio.SampleFreq)); });
  // Only the user's choice replaces a device number the list does not hold.
  connect(deviceRec_, &QComboBox::activated, this, [this] { recPicked_ = true; });
  // activated fires only on a choice made by the user, never on setCurrentIndex. The flags are
  // only set to true here.
  connect(devicePlay_, &QComboBox::activated, this, [this] { playPicked_ = true; });
  return page;
}

// Builds the three default event times from a table, so that the slider, the label and the wiring
// are the same for each row.
QWidget* TOptionsForm::CreateEventsPage() {
  QWidget* page = OptionsPage(this, "PageEvents");
  auto* grid = new QGridLayout(page);
  // "20.0 s" is the text of the largest maximum (200 tenths), so all three labels get the same
  // width.
  const QString longest = OptionsTimeText(200);
  // The slider and label fields are references to the members, so assigning r.slider and r.label
  // in the loop fills fadeUp_, top_ and so on. The ranges are in tenths: 0 to 120 is 0 to 12 s,
  // and 5 to 200 is 0.5 to 20 s.
  const struct {
    QSlider*& slider;
    QLabel*& label;
    int textNo, min, max;
    const char *caption, *name, *labelName;
    QString tip;
  } rows[] = {
      {fadeUp_, fadeUpLabel_, 20, 0, 120, "Aufblendzeit", "DefFadeUp", "DefFadeUpLabel",
       QStringLiteral("Aufblendzeit neuer Dia-Events (0 bis 12 s)")},
      {top_, topLabel_, 21, 5, 200, "Standzeit", "DefTop", "DefTopLabel",
       QStringLiteral("Standzeit neuer Dia-Events (0,5 bis 20 s)")},
      {fadeDown_, fadeDownLabel_, 22, 0, 120, "Abblendzeit", "DefFadeDown", "DefFadeDownLabel",
       QStringLiteral("Abblendzeit neuer Dia-Events (0 bis 12 s)")},
  };
  grid->setVerticalSpacing(12);
  int row = 0;
  // Rows land in grid rows 0, 1 and 2 in table order: fade-up, standing time, fade-down.
  for (const auto& r : rows) {
    const QString caption = Text(r.textNo, r.caption);
    r.slider = Slider(page, r.min, r.max, r.name, caption, r.tip);
    r.label = ValueLabel(page, r.labelName, longest);
    grid->addWidget(new QLabel(caption, page), row, 0);
    grid->addWidget(r.slider, row, 1);
    grid->addWidget(r.label, row, 2);
    // The lambda captures the label pointer itself, not r, which refers into the local table that
    // is gone once this method returns.
    QLabel* label = r.label;
    connect(r.slider, &QSlider::valueChanged, this,
            [label](int V) { label->setText(OptionsTimeText(V)); });
    ++row;
  }
  // The cue group takes the row after the sliders (row 3), and the row below it stretches.
  auto* cues = new QGroupBox(Padded(231, "Eigenschaften neu erzeugter Cues"), page);
  auto* cuesLayout = new QVBoxLayout(cues);
  connect_ = CheckBox(cues, 232, "an linken Nachbar anschliessen (Connect)", "DefConnect",
                      QStringLiteral("Neue Dia-Events schließen an ihren linken Nachbarn an"));
  nextLeft_ = CheckBox(cues, 233, "Werte des linken Nachbars übernehmen", "DefNextLeft",
                       QStringLiteral("Neue Dia-Events übernehmen die Zeiten ihres linken "
                                      "Nachbarn"));
  cuesLayout->addWidget(connect_);
  cuesLayout->addWidget(nextLeft_);
  grid->addWidget(cues, row, 0, 1, 3);
  grid->setRowStretch(row + 1, 1);
  grid->setColumnStretch(1, 1);
  return page;
}

// Builds the serial port, homing, tolerance and AVI controls. Only the AVI spin box reports bad
// input, and it does so while the user types.
QWidget* TOptionsForm::CreateAVHardwarePage() {
  QWidget* page = OptionsPage(this, "PageAVHardware");
  auto* grid = new QGridLayout(page);
  // comPort_ ids 0 to 3 stand for COM 1 to COM 4. The group spans two grid rows beside the homing
  // and tolerance boxes.
  grid->addWidget(RadioGroup(page, comPort_, Padded(235, "Verw. Serielle Schnittstelle"),
                             {QStringLiteral("COM 1"), QStringLiteral("COM 2"),
                              QStringLiteral("COM 3"), QStringLiteral("COM 4")},
                             "ComPort", QStringLiteral("Serielle Schnittstelle zum Steuergerät")),
                  0, 0, 2, 1);
  // homeMode_ id 0 is "aus", 1 is "Projektoren einzeln" and 2 is "Alle, nach letzem Dia-Event", in
  // list order.
  grid->addWidget(RadioGroup(page, homeMode_, Padded(236, "autom. Nullstellung 5 sec nach Ende"),
                             {Text(25, "aus"), Text(239, "Projektoren einzeln"),
                              Text(238, "Alle, nach letzem Dia-Event")},
                             "HomeMode",
                             QStringLiteral("Projektoren 5 Sekunden nach dem Ende auf Null "
                                            "stellen")),
                  0, 1);
  auto* tolBox = new QGroupBox(Padded(237, "TimeCode Toleranz"), page);
  auto* tol = new QHBoxLayout(tolBox);
  // The range is 0 to 60, and Slider gives it a page step of 6.
  tcTol_ = Slider(tolBox, 0, 60, "TcTol", QStringLiteral("TimeCode-Toleranz"),
                  QStringLiteral("Erlaubte Abweichung des TimeCodes, bevor nachgeführt wird"));
  tcTolLabel_ = ValueLabel(tolBox, "TcTolLabel", QStringLiteral("60 s"));
  tol->addWidget(tcTol_);
  tol->addWidget(tcTolLabel_);
  grid->addWidget(tolBox, 1, 1);

  autoPlay_ = CheckBox(page, 200, "Auto Play bei TimeCode", "AutoPlay",
                       QStringLiteral("Wiedergabe starten, sobald TimeCode ankommt"));
  ignoreStop_ = CheckBox(page, 257, "kein Autom. Stop", "IgnoreStop",
                         QStringLiteral("Die Wiedergabe am Ende nicht automatisch anhalten"));
  grid->addWidget(autoPlay_, 2, 0, 1, 2);
  grid->addWidget(ignoreStop_, 3, 0, 1, 2);

  auto* avi = new QHBoxLayout;
  // The derived type is kept in spin so that OnChecked can be set below. The member holds it only
  // as a QSpinBox.
  auto* spin = new TOptionsSpinBox(page);
  aviRate_ = Described(static_cast<QSpinBox*>(spin), "AviRate",
                       QStringLiteral("Bilder pro Sekunde bei AVI-Erzeugung"),
                       QStringLiteral("Bilder pro Sekunde des AVI-Films beim Abmischen "
                                      "(2 bis 25)"));
  // With the range 2 to 25, typing "30" is Invalid and the key is refused. Typing "1" on the way
  // to "12" is Intermediate, so the error shows until the second digit makes the text Acceptable.
  aviRate_->setRange(2, 25);
  aviRateError_ = ReasonLabel("AviRateError", page);
  // An empty text clears the word as soon as the typed number fits again.
  spin->OnChecked = [this](bool Fits) {
    aviRateError_->setText(Fits ? QString() : QStringLiteral("nur 2 bis 25 Bilder/s erlaubt"));
  };
  avi->addWidget(new QLabel(QStringLiteral("Bilder/sec. bei  AVI-Erzeugung"), page));
  avi->addWidget(aviRate_);
  avi->addWidget(aviRateError_, 1);
  grid->addLayout(avi, 4, 0, 1, 2);
  grid->setRowStretch(5, 1);
  grid->setColumnStretch(1, 1);

  // Zero is shown as "0.3 s". Other values are padded to two places, so 5 shows " 5 s".
  connect(tcTol_, &QSlider::valueChanged, this, [this](int V) {
    tcTolLabel_->setText(V == 0 ? QStringLiteral("0.3 s") : QString::asprintf("%2d s", V));
  });
  // Leaving the field puts back the last allowed number: nothing left to say.
  connect(aviRate_, &QSpinBox::editingFinished, aviRateError_, &QLabel::clear);
  return page;
}

}  // namespace kadrin
