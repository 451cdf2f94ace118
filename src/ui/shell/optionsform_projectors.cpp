// The settings dialog's projector page: one tab for all sixteen projectors
// and one per projector. The controls edit the dialog's copy of the
// settings directly; on "Alle" a change goes to every projector.

#include <QComboBox>
#include <QGridLayout>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>

#include "ui/shell/optionsform.h"
#include "ui/shell/optionsform_parts.h"

namespace kadrin {

using options::Described;
using options::Padded;
using options::RadioGroup;
using options::Slider;
using options::Text;
using options::ValueLabel;

namespace {

// Maps 0 to "A" and 15 to "P" by adding the index to the character 'A'.
QString ProjectorLetter(int I) {
  return QString(QChar(u'A' + I));
}

}  // namespace

// Tab 0 is "Alle" and tab i + 1 is projector i. Index 0 becomes -1 (all), and index 1 ("A")
// becomes 0.
int TOptionsForm::ProjectorTab() const {
  return projectorTabs_->currentIndex() - 1;
}

// Does nothing while filling_ is set, so that the values ShowProjectorTab pushes into the controls
// (the averages included) are not written back. On "Alle" every projector is changed; otherwise
// only the shown one.
template <typename F>
void TOptionsForm::ForProjectors(F&& Change) {
  if (filling_) return;
  const int tab = ProjectorTab();
  for (int i = 0; i < TSettings::kProjectors; ++i)
    if (tab < 0 || tab == i) Change(values_.Projectors[static_cast<size_t>(i)]);
}

// Builds the tab bar over one shared set of controls. The signals are connected only after every
// tab has been added.
QWidget* TOptionsForm::CreateProjectorPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("PageProjectors"));
  auto* outer = new QVBoxLayout(page);

  projectorTabs_ = Described(new QTabBar(page), "ProjectorTabs", QStringLiteral("Projektor"),
                             QStringLiteral("„Alle“ ändert alle 16 Projektoren zugleich, ein "
                                            "Buchstabe nur diesen Projektor"));
  // Adding "Alle" first is what makes ProjectorTab's minus one correct.
  projectorTabs_->addTab(QStringLiteral("Alle"));
  for (int i = 0; i < TSettings::kProjectors; ++i) projectorTabs_->addTab(ProjectorLetter(i));
  projectorTabs_->setExpanding(false);
  projectorTabs_->setUsesScrollButtons(true);
  outer->addWidget(projectorTabs_);

  auto* frame = new QFrame(page);
  frame->setFrameShape(QFrame::StyledPanel);
  auto* grid = new QGridLayout(frame);
  // Id 0 ("RundMagazin") stands for Carousel true and id 1 for false, as the handler below writes
  // it.
  grid->addWidget(RadioGroup(frame, carousel_, Padded(221, "Magazin Typ"),
                             {Text(225, "RundMagazin"), Text(226, "Stange")}, "Carousel",
                             QStringLiteral("Art des Magazins")),
                  0, 0);
  // The ids 0 to 2 are stored unchanged as TrayMode.
  grid->addWidget(
      RadioGroup(frame, trayMode_, Padded(222, "Präferenzen  Dia-Transport"),
                 {Text(227, "Möglichst früh"), Text(228, "Optimal"), Text(229, "Möglichst spät")},
                 "TrayMode", QStringLiteral("Wann der Projektor zum nächsten Dia weiterschaltet")),
      0, 1);
  randomAccess_ =
      options::CheckBox(frame, 230, "Random Access (10/s)", "RandomAccess",
                        QStringLiteral("Der Projektor fährt jedes Dia direkt an (10 Dias/s)"));
  grid->addWidget(randomAccess_, 1, 0, 1, 2);

  auto* sliders = new QGridLayout;
  // TenthsText(25) is the cycle slider's maximum, so both labels get the same width.
  const QString longest = TenthsText(25);
  const QString cycleText = Padded(223, "Cyclus-Zeit d. Proj.");
  const QString delayText = Padded(224, "Nachglühdauer");
  // The steps are 100 ms, giving 0.5 to 2.5 s. A step value of 12 is stored as CyclusTime 1200.
  cyclusTime_ = Slider(frame, 5, 25, "CyclusTime", cycleText.trimmed(),
                       QStringLiteral("Zeit, die der Projektor für einen Diawechsel braucht"));
  cyclusTime_->setPageStep(1);
  // The range is 0 to 15 steps of 100 ms, which are stored as 0 to 1500.
  stepDelay_ = Slider(frame, 0, 15, "StepDelay", delayText.trimmed(),
                      QStringLiteral("Wie lange die Lampe nach dem Abblenden nachglüht"));
  stepDelay_->setPageStep(1);
  cyclusLabel_ = ValueLabel(frame, "CyclusTimeLabel", longest);
  stepDelayLabel_ = ValueLabel(frame, "StepDelayLabel", longest);
  sliders->addWidget(new QLabel(cycleText, frame), 0, 0);
  sliders->addWidget(cyclusTime_, 0, 1);
  sliders->addWidget(cyclusLabel_, 0, 2);
  sliders->addWidget(new QLabel(delayText, frame), 1, 0);
  sliders->addWidget(stepDelay_, 1, 1);
  sliders->addWidget(stepDelayLabel_, 1, 2);
  sliders->setColumnStretch(1, 1);
  grid->addLayout(sliders, 2, 0, 1, 2);

  auto* screenRow = new QHBoxLayout;
  proScreen_ = Described(new QComboBox(frame), "ProScreen", Text(373, "Bildfläche"),
                         QStringLiteral("Bildfläche der virtuellen Leinwand, auf die der "
                                        "Projektor wirft"));
  // A row's index equals its screen number and is stored directly as ProScreen.
  for (int i = 0; i < TSettings::kScreens; ++i) proScreen_->addItem(QString::number(i));
  proScreen_->setMinimumContentsLength(3);
  screenRow->addWidget(new QLabel(Text(373, "Bildfläche"), frame));
  screenRow->addWidget(proScreen_);
  screenRow->addStretch(1);
  // Kept for the files; the trays' length is no user setting.
  diaMax_ = Described(new QSpinBox(frame), "DiaMax", Text(258, "Magazinlänge"),
                      QStringLiteral("Anzahl der Plätze im Magazin"));
  // None of diaMax_'s signals is connected, so DiaMax is only shown here and never written.
  // setValue clamps any value outside 0 to 250.
  diaMax_->setRange(0, 250);
  diaMax_->setReadOnly(true);
  diaMax_->hide();
  screenRow->addWidget(diaMax_);
  grid->addLayout(screenRow, 3, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  outer->addWidget(frame);

  auto* defBox = new QGroupBox(Padded(234, "Verwendete Projektoren für Standard Dia Events"), page);
  auto* defRow = new QHBoxLayout(defBox);
  defRow->setSpacing(2);
  // These buttons ignore the tab. Button i always edits projector i's DefProjector, and
  // ShowProjectorTab does not set them.
  for (int i = 0; i < TSettings::kProjectors; ++i) {
    auto* b = new QToolButton(defBox);
    const QByteArray name = "DefProjector" + ProjectorLetter(i).toLatin1();
    Described(b, name.constData(), QStringLiteral("Standard-Projektor %1").arg(ProjectorLetter(i)),
              QStringLiteral("Neue Standard-Dia-Events auch für Projektor %1 anlegen")
                  .arg(ProjectorLetter(i)));
    b->setText(ProjectorLetter(i));
    b->setCheckable(true);
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("W")) + 14);
    defProjector_[static_cast<size_t>(i)] = b;
    defRow->addWidget(b);
    // i is captured by value, so each button keeps its own projector.
    connect(b, &QToolButton::toggled, this, [this, i](bool On) {
      if (!filling_) values_.Projectors[static_cast<size_t>(i)].DefProjector = On;
    });
  }
  defRow->addStretch(1);
  // The style's own pressed look is faint; a chosen projector must stand out.
  defBox->setStyleSheet(QStringLiteral(
      "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text); "
      "border: 1px solid palette(dark); border-radius: 2px; font-weight: bold; }"));
  outer->addWidget(defBox);
  outer->addStretch(1);

  // Every change of tab refills the shared controls from values_.
  connect(projectorTabs_, &QTabBar::currentChanged, this, [this] { ShowProjectorTab(); });
  // The button groups, the check box and the combo use signals that only user actions emit. The
  // sliders use valueChanged, which setValue fires too; filling_ catches those calls.
  connect(carousel_, &QButtonGroup::idClicked, this,
          [this](int Id) { ForProjectors([Id](TProjectorValues& P) { P.Carousel = Id == 0; }); });
  connect(trayMode_, &QButtonGroup::idClicked, this,
          [this](int Id) { ForProjectors([Id](TProjectorValues& P) { P.TrayMode = Id; }); });
  connect(randomAccess_, &QCheckBox::clicked, this,
          [this](bool On) { ForProjectors([On](TProjectorValues& P) { P.RandomAccess = On; }); });
  // The label follows even while filling, and the write is left to ForProjectors' filling_ check.
  connect(cyclusTime_, &QSlider::valueChanged, this, [this](int V) {
    UpdateProjectorLabels();
    ForProjectors([V](TProjectorValues& P) { P.CyclusTime = V * 100; });
  });
  connect(stepDelay_, &QSlider::valueChanged, this, [this](int V) {
    UpdateProjectorLabels();
    ForProjectors([V](TProjectorValues& P) { P.StepDelay = V * 100; });
  });
  // activated passes the row index, which is also the screen number.
  connect(proScreen_, &QComboBox::activated, this,
          [this](int I) { ForProjectors([I](TProjectorValues& P) { P.ProScreen = I; }); });
  return page;
}

// filling_ stays set for the whole method, which has no early return, so no setValue below writes
// into values_.
void TOptionsForm::ShowProjectorTab() {
  filling_ = true;
  const int tab = ProjectorTab();
  const auto& all = values_.Projectors;
  const auto bounded = [](const QSlider* S, int V) {
    return qBound(S->minimum(), V, S->maximum());
  };
  // Values are clamped to the slider ranges. For example, CyclusTime 3000 becomes 30 and then 25.
  if (tab >= 0) {
    const TProjectorValues& p = all[static_cast<size_t>(tab)];
    options::CheckRadio(carousel_, p.Carousel ? 0 : 1);
    // A TrayMode outside 0 to 2 leaves every button unchecked.
    options::CheckRadio(trayMode_, p.TrayMode);
    randomAccess_->setChecked(p.RandomAccess);
    cyclusTime_->setValue(bounded(cyclusTime_, p.CyclusTime / 100));
    stepDelay_->setValue(bounded(stepDelay_, p.StepDelay / 100));
    diaMax_->setValue(p.DiaMax);
    proScreen_->setCurrentIndex(qBound(0, p.ProScreen, TSettings::kScreens - 1));
  } else {
    // The common value where all agree, nothing where they differ.
    int carousels = 0, randoms = 0;
    // The sums are 64-bit so that sixteen large millisecond values cannot overflow.
    int64_t cycles = 0, delays = 0;
    bool sameMode = true, sameScreen = true;
    for (const TProjectorValues& p : all) {
      // The bools add as 0 or 1, so each counter holds how many projectors have the flag.
      carousels += p.Carousel;
      randoms += p.RandomAccess;
      cycles += p.CyclusTime;
      delays += p.StepDelay;
      sameMode &= p.TrayMode == all[0].TrayMode;
      sameScreen &= p.ProScreen == all[0].ProScreen;
    }
    // All sixteen carousels check id 0 and none checks id 1. A mix passes -1, which unchecks both
    // buttons.
    options::CheckRadio(carousel_, carousels == TSettings::kProjectors ? 0
                                   : carousels == 0                    ? 1
                                                                       : -1);
    options::CheckRadio(trayMode_, sameMode ? all[0].TrayMode : -1);
    // The box is checked when at least 8 of 16 projectors use random access. Clicking it on "Alle"
    // then sets every projector to the new state.
    randomAccess_->setChecked(randoms > 7);
    // The average, in the sliders' steps of 100 ms.
    cyclusTime_->setValue(bounded(cyclusTime_, static_cast<int>(cycles / 1600)));
    stepDelay_->setValue(bounded(stepDelay_, static_cast<int>(delays / 1600)));
    // Projector A's value stands for all.
    diaMax_->setValue(all[0].DiaMax);
    // Index -1 leaves the combo blank when the screens differ.
    proScreen_->setCurrentIndex(sameScreen ? qBound(0, all[0].ProScreen, TSettings::kScreens - 1)
                                           : -1);
  }
  // The labels are set explicitly because setValue does not emit valueChanged when the value stays
  // the same.
  UpdateProjectorLabels();
  filling_ = false;
}

// For example, a slider value of 12 shows as TenthsText(12).
void TOptionsForm::UpdateProjectorLabels() {
  cyclusLabel_->setText(TenthsText(cyclusTime_->value()));
  stepDelayLabel_->setText(TenthsText(stepDelay_->value()));
}

}  // namespace kadrin
