/*
 * Builds the standard-show dialog: three sliders in tenths of a second for start, hold and
 * dissolve time, a slide-count field, and an exclusive group of buttons for 2 to 4 projectors.
 * Every change to a control runs ReadValues, which turns all controls into values_ in milliseconds
 * and writes the count in force back into the field. accept reads them once more before closing,
 * so Values() matches what was shown. Texts come from GetText, with the German words as fallback.
 */
#include "ui/shell/stproform.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "strings/gettext.h"

namespace kadrin {

namespace {

// Gives the translated text number N, or Default when GetText gives nothing.
QString StProText(int N, const char* Default) {
  const QString t = GetText(N);
  return t.isEmpty() ? QString::fromUtf8(Default) : t;
}

// Every control is told in words: a tooltip and a name for assistive tools.
template <typename W>
W* StProDescribed(W* Widget, const char* Name, const QString& Tip) {
  Widget->setObjectName(QLatin1String(Name));
  Widget->setToolTip(Tip);
  Widget->setAccessibleName(Tip);
  return Widget;
}

// Tenths of a second as the dialog shows them: "10.0 s".
QString StProSeconds(int Tenths) {
  // For example, 55 tenths gives "5.5 s" and 200 gives "20.0 s"; the sliders' minimums keep values
  // from going negative.
  return QStringLiteral("%1.%2 s").arg(Tenths / 10).arg(Tenths % 10);
}

}  // namespace

TStProForm::TStProForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("StProForm"));
  setWindowTitle(QStringLiteral(" KADRIN ") + StProText(163, " Standard Projekt erzeugen"));

  // Each slider has an object name, a text number, a fallback caption, and a lowest and starting
  // value in tenths; all share the top value of 200 (20 s).
  const struct {
    const char* name;
    int textNo;
    const char* caption;
    int min, value;
    const char* tip;
  } sliders[] = {
      {"TBStart", 164, "Start bei", 20, 100, "Zeitpunkt, zu dem das erste Dia eingeblendet ist"},
      {"TBStand", 165, "Standzeit", 10, 50, "Wie lange jedes Dia steht"},
      {"TBFade", 166, "Überblendzeit", 0, 20, "Dauer jeder Überblendung"},
  };
  auto* grid = new QGridLayout(this);
  for (int i = 0; i < 3; ++i) {
    const auto& s = sliders[i];
    const QString caption = StProText(s.textNo, s.caption);
    QSlider* slider = StProDescribed(
        new QSlider(Qt::Horizontal, this), s.name,
        QStringLiteral("%1: %2 (in Zehntelsekunden)").arg(caption, QString::fromUtf8(s.tip)));
    // Start ranges from 2.0 to 20.0 s and begins at 10.0 s, hold from 1.0 s and begins at 5.0 s,
    // dissolve from 0 and begins at 2.0 s; a page step is one second.
    slider->setRange(s.min, 200);
    slider->setValue(s.value);
    slider->setSingleStep(1);
    slider->setPageStep(10);
    slider->setMinimumWidth(200);
    sliders_[i] = slider;
    auto* label = new QLabel(caption, this);
    label->setBuddy(slider);
    valueLabels_[i] =
        StProDescribed(new QLabel(this), "", caption + QStringLiteral(" in Sekunden"));
    // This replaces the empty name given by StProDescribed with an indexed one, LblValue0 to
    // LblValue2.
    valueLabels_[i]->setObjectName(QStringLiteral("LblValue%1").arg(i));
    valueLabels_[i]->setMinimumWidth(50);
    grid->addWidget(label, i, 0);
    grid->addWidget(slider, i, 1);
    grid->addWidget(valueLabels_[i], i, 2);
    // Any move reads every control again, not just this slider.
    connect(slider, &QSlider::valueChanged, this, [this] { ReadValues(); });
  }

  const QString countCaption = StProText(167, "Anzahl Dias");
  // The field starts at 36; its text is not limited while typing, and ReadValues settles the
  // count.
  editCount_ = StProDescribed(new QLineEdit(QStringLiteral("36"), this), "EditCount",
                              QStringLiteral("%1 (%2 bis %3)")
                                  .arg(countCaption)
                                  .arg(kMinStandardSlides)
                                  .arg(kMaxStandardSlides));
  editCount_->setMaximumWidth(80);
  auto* countLabel = new QLabel(countCaption, this);
  countLabel->setBuddy(editCount_);
  grid->addWidget(countLabel, 3, 0);
  grid->addWidget(editCount_, 3, 1, Qt::AlignLeft);
  // Uses editingFinished rather than textChanged, so a half-typed number is not clamped and
  // rewritten under the cursor.
  connect(editCount_, &QLineEdit::editingFinished, this, [this] { ReadValues(); });

  const QString projectorsCaption = StProText(162, "Projektoren");
  projectorGroup_ = new QButtonGroup(this);
  projectorGroup_->setExclusive(true);
  auto* projectors = new QHBoxLayout;
  // Button ids are the projector counts 2 to 4, so checkedId is the count itself; the button for 2
  // starts checked.
  for (int p = 2; p <= 4; ++p) {
    auto* b = new QToolButton(this);
    b->setText(QString::number(p));
    b->setCheckable(true);
    b->setChecked(p == 2);
    b->setFixedSize(28, 24);
    StProDescribed(b, "", QStringLiteral("Dias auf %1 Projektoren verteilen").arg(p));
    b->setObjectName(QStringLiteral("Btn%1Projectors").arg(p));
    projectorGroup_->addButton(b, p);
    projectorButtons_[p - 2] = b;
    projectors->addWidget(b);
  }
  projectors->addWidget(new QLabel(projectorsCaption, this));
  projectors->addStretch();
  grid->addLayout(projectors, 4, 0, 1, 3);
  // Only the button turned on triggers a read; the one turned off also fires idToggled and is
  // skipped.
  connect(projectorGroup_, &QButtonGroup::idToggled, this, [this](int, bool On) {
    if (On) ReadValues();
  });

  btnStart_ = StProDescribed(new QPushButton(StProText(17, "Start"), this), "BtnStart",
                             QStringLiteral("Neues Projekt mit dieser Diaschau erzeugen"));
  btnStart_->setDefault(true);
  btnEsc_ = StProDescribed(new QPushButton(StProText(19, "Abbrechen"), this), "BtnEsc",
                           QStringLiteral("Ohne Diaschau beim leeren Projekt bleiben"));
  btnHelp_ = StProDescribed(new QPushButton(StProText(18, "&Hilfe"), this), "BtnHelp",
                            QStringLiteral("Hilfe"));
  btnHelp_->hide();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnStart_);
  buttons->addWidget(btnEsc_);
  buttons->addWidget(btnHelp_);
  grid->addLayout(buttons, 5, 0, 1, 3);
  connect(btnStart_, &QPushButton::clicked, this, &TStProForm::accept);
  connect(btnEsc_, &QPushButton::clicked, this, &TStProForm::reject);

  // Fills values_ and the seconds labels before the dialog is first shown.
  ReadValues();
}

TStProForm::~TStProForm() = default;

void TStProForm::ReadValues() {
  for (int i = 0; i < 3; ++i) valueLabels_[i]->setText(StProSeconds(sliders_[i]->value()));
  // Tenths become milliseconds: a slider value of 100 gives StartMs 10000.
  values_.StartMs = sliders_[0]->value() * 100;
  values_.HoldMs = sliders_[1]->value() * 100;
  values_.DissolveMs = sliders_[2]->value() * 100;
  const int id = projectorGroup_->checkedId();
  // checkedId is -1 when no button is checked; 2 is used then.
  values_.Projectors = id >= 2 ? id : 2;
  // The trays of fewer projectors take fewer slides.
  values_.Count =
      std::min(StandardSlideCount(editCount_->text()), StandardSlideRoom(values_.Projectors));
  // The field then shows the clamped count. Because of this, choosing fewer projectors lowers the
  // count, and choosing more afterwards does not raise it again.
  const QString count = QString::number(values_.Count);
  if (editCount_->text() != count) editCount_->setText(count);
}

void TStProForm::accept() {
  // Reads again so that Values() holds the controls as they stand at closing.
  ReadValues();
  QDialog::accept();
}

}  // namespace kadrin
