// The aux event editor: its buttons, sliders and OK.

#include "ui/shell/auxeventeditor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "show/auxtrack.h"
#include "show/show.h"
#include "strings/gettext.h"
#include "ui/widgets/reasonlabel.h"

namespace kadrin {

namespace {

// Side of the square relay and dimmer buttons, in pixels.
constexpr int kAuxButtonSize = 25;

QString AuxEditorText(int N, const char* Default) {
  // An empty text from the string table falls back to the built-in default.
  const QString t = GetText(N);
  return t.isEmpty() ? QString::fromUtf8(Default) : t;
}

template <typename W>
W* AuxDescribed(W* Widget, const QString& Name, const QString& Tip) {
  Widget->setObjectName(Name);
  Widget->setToolTip(Tip);
  // The tooltip text doubles as the accessible name.
  Widget->setAccessibleName(Tip);
  return Widget;
}

QToolButton* AuxToggle(const QString& Name, QChar Letter, const QString& Tip) {
  // Made without a parent; the layout it is added to gives it one.
  auto* b = AuxDescribed(new QToolButton, Name, Tip);
  b->setText(QString(Letter));
  b->setCheckable(true);
  b->setFixedSize(kAuxButtonSize, kAuxButtonSize);
  // A checked button is shown with a grey background.
  b->setStyleSheet(QStringLiteral("QToolButton:checked { background: #c0c0c0; }"));
  return b;
}

QSlider* AuxSlider(const QString& Name, int Max, const QString& Tip) {
  auto* s = AuxDescribed(new QSlider(Qt::Vertical), Name, Tip);
  s->setRange(0, Max);
  // A vertical slider from 0 to Max at a fixed height of 88 pixels.
  s->setFixedHeight(88);
  return s;
}

}  // namespace

TAuxEventEditor::TAuxEventEditor(TShow& Show, int Track, int Index, int CueSignalMode,
                                 QWidget* parent)
    : QDialog(parent), show_(Show), track_(Track) {
  setObjectName(QStringLiteral("AuxEditor"));
  setWindowTitle(QStringLiteral(" ") + AuxEditorText(392, "Aux-Event bearbeiten"));
  setModal(true);
  // For a track out of range Load is never called and loaded_ keeps its initial value.
  if (Track >= 0 && Track < kAuxTracks) loaded_ = edit_.Load(show_.AuxTrack(Track), Index);
  // The controls and their handlers exist before any value is set, so filling them below also
  // writes the same values back into edit_ through those handlers.
  CreateControls();
  // The dimmer part belongs to the controller that has dimmers.
  const bool dimmers = CueSignalMode == 2;
  // Only mode 2 enables the dimmer buttons, both sliders and the 10 V label; in other modes they
  // are greyed but still filled from the event.
  for (QToolButton* b : dimmers_) b->setEnabled(dimmers);
  slider10V_->setEnabled(dimmers);
  sliderRate_->setEnabled(dimmers);
  label3_->setEnabled(dimmers);
  if (!loaded_) {
    // With no event loaded OK stays disabled and the controls keep their defaults; accept refuses
    // as well.
    btnOk_->setEnabled(false);
    return;
  }
  const TAuxCue& c = edit_.Copy();
  for (int i = 0; i < kRelayCount; ++i) relays_[static_cast<size_t>(i)]->setChecked(edit_.Relay(i));
  for (int j = 0; j < kDimmerCount; ++j)
    dimmers_[static_cast<size_t>(j)]->setChecked(edit_.Dimmer(j));
  (c.Command != 0 ? rbOn_ : rbOff_)->setChecked(true);
  edit1_->setText(c.Title);
  cbFreezed_->setChecked(c.Freezed);
  // The reasons from loading stay in sight until the slider is moved.
  const QString levelWhy = edit_.LevelReason(), rateWhy = edit_.RateReason();
  // setValue emits valueChanged only when the value differs, and its handler calls SetTenths and
  // ShowLevels, which can replace the reasons; that is why they were read first and are written
  // back afterwards.
  slider10V_->setValue(edit_.Tenths());
  sliderRate_->setValue(edit_.Rate());
  // Needed when both values are 0: then neither slider emits and the labels would stay empty.
  ShowLevels();
  levelReason_->setText(levelWhy);
  rateReason_->setText(rateWhy);
}

TAuxEventEditor::~TAuxEventEditor() = default;

void TAuxEventEditor::CreateControls() {
  auto* relayBox =
      AuxDescribed(new QGroupBox(AuxEditorText(389, "Relais")), QStringLiteral("Bevel1"),
                   QStringLiteral("Die Relais, die das Event schaltet"));
  auto* relayGrid = new QGridLayout;
  relayGrid->setSpacing(0);
  for (int i = 0; i < kRelayCount; ++i) {
    const QChar letter = RelayLetter(i);
    QToolButton* b = AuxToggle(QStringLiteral("Relay%1").arg(letter), letter,
                               QStringLiteral("Relais %1 schalten").arg(letter));
    relays_[static_cast<size_t>(i)] = b;
    // Three buttons per row: relay 4 goes to row 1, column 1.
    relayGrid->addWidget(b, i / 3, i % 3);
    // Each toggle writes into edit_ at once; the show itself is changed only in accept.
    connect(b, &QToolButton::toggled, this, [this, i](bool On) { edit_.SetRelay(i, On); });
  }
  auto* command = AuxDescribed(
      new QGroupBox(QStringLiteral(" ") + AuxEditorText(390, "Befehl") + QStringLiteral(" ")),
      QStringLiteral("RGCommand"), QStringLiteral("Ob das Event die Relais ein- oder ausschaltet"));
  rbOn_ = AuxDescribed(new QRadioButton(AuxEditorText(24, "Ein")), QStringLiteral("RBOn"),
                       QStringLiteral("Die gewählten Relais einschalten"));
  rbOff_ = AuxDescribed(new QRadioButton(AuxEditorText(25, "Aus")), QStringLiteral("RBOff"),
                        QStringLiteral("Die gewählten Relais ausschalten"));
  // Only On is connected: choosing Off unchecks On in the same group, which emits toggled(false).
  connect(rbOn_, &QRadioButton::toggled, this, [this](bool On) { edit_.SetOn(On); });
  auto* commandLayout = new QVBoxLayout(command);
  commandLayout->addWidget(rbOn_);
  commandLayout->addWidget(rbOff_);
  auto* relayLayout = new QVBoxLayout(relayBox);
  relayLayout->addLayout(relayGrid);
  relayLayout->addWidget(command);

  label3_ = new QLabel(QStringLiteral("10 V"));
  label3_->setObjectName(QStringLiteral("Label3"));
  auto* dimmerBox = AuxDescribed(new QGroupBox, QStringLiteral("Bevel2"),
                                 QStringLiteral("Die Dimmerkanäle, ihre Zielspannung und Rampe"));
  auto* dimmerGrid = new QGridLayout;
  dimmerGrid->setSpacing(0);
  // Four buttons per row, rows counted from the bottom: channel 5 goes to row 3 - 5 / 4 = 2,
  // column 5 % 4 = 1.
  for (int j = 0; j < kDimmerCount; ++j) {
    const QChar letter = DimmerLetter(j);
    QToolButton* b = AuxToggle(QStringLiteral("Dimmer%1").arg(letter), letter,
                               QStringLiteral("Dimmerkanal %1 ansteuern").arg(letter));
    dimmers_[static_cast<size_t>(j)] = b;
    // A..D at the bottom, M..P at the top.
    dimmerGrid->addWidget(b, 3 - j / 4, j % 4);
    connect(b, &QToolButton::toggled, this, [this, j](bool On) { edit_.SetDimmer(j, On); });
  }
  sliderRate_ = AuxSlider(QStringLiteral("SliderRate"), TAuxEdit::kMaxRate,
                          QStringLiteral("Rampenzeit für 0 bis 10 V in Sekunden (0 bis 60)"));
  slider10V_ = AuxSlider(QStringLiteral("Slider10V"), TAuxEdit::kMaxTenths,
                         QStringLiteral("Zielspannung der Dimmerkanäle (0,0 bis 10,0 V)"));
  lblRate_ = AuxDescribed(new QLabel, QStringLiteral("LblRate"), QStringLiteral("Rampenzeit"));
  lbl10V_ = AuxDescribed(new QLabel, QStringLiteral("Lbl10V"), QStringLiteral("Zielspannung"));
  lblRate_->setAlignment(Qt::AlignCenter);
  lbl10V_->setAlignment(Qt::AlignCenter);
  // The two reason labels sit under the dimmer controls, filled by ShowLevels.
  levelReason_ = ReasonLabel("LevelReason");
  rateReason_ = ReasonLabel("RateReason");
  // Each slider writes into edit_ first, then ShowLevels refreshes all four labels, so both
  // reasons follow either slider.
  connect(sliderRate_, &QSlider::valueChanged, this, [this](int V) {
    edit_.SetRate(V);
    ShowLevels();
  });
  connect(slider10V_, &QSlider::valueChanged, this, [this](int V) {
    edit_.SetTenths(V);
    ShowLevels();
  });
  auto* sliders = new QGridLayout;
  sliders->addWidget(sliderRate_, 0, 0, Qt::AlignHCenter);
  sliders->addWidget(slider10V_, 0, 1, Qt::AlignHCenter);
  sliders->addWidget(lblRate_, 1, 0);
  sliders->addWidget(lbl10V_, 1, 1);
  auto* dimmerLayout = new QHBoxLayout;
  dimmerLayout->addLayout(dimmerGrid);
  dimmerLayout->addLayout(sliders);
  auto* dimmerOuter = new QVBoxLayout(dimmerBox);
  dimmerOuter->addLayout(dimmerLayout);
  dimmerOuter->addWidget(rateReason_);
  dimmerOuter->addWidget(levelReason_);

  auto* label2 = new QLabel(AuxEditorText(151, "Titel"));
  label2->setObjectName(QStringLiteral("Label2"));
  edit1_ = AuxDescribed(new QLineEdit, QStringLiteral("Edit1"), QStringLiteral("Titel des Events"));
  // The title label's shortcut moves focus to the title field.
  label2->setBuddy(edit1_);
  cbFreezed_ =
      AuxDescribed(new QCheckBox(AuxEditorText(15, "Fixiert")), QStringLiteral("CBFreezed"),
                   QStringLiteral("Fixiert: das Event lässt sich nicht verschieben"));
  // Title and the fixed state are written into edit_ on each change, like the other controls.
  connect(edit1_, &QLineEdit::textChanged, this, [this](const QString& T) { edit_.SetTitle(T); });
  connect(cbFreezed_, &QCheckBox::toggled, this, [this](bool V) { edit_.SetFreezed(V); });
  btnOk_ = AuxDescribed(new QPushButton(QStringLiteral("Ok")), QStringLiteral("BtnOk"),
                        QStringLiteral("Änderungen übernehmen"));
  btnCancel_ =
      AuxDescribed(new QPushButton(AuxEditorText(19, "Abbrechen")), QStringLiteral("BtnCancel"),
                   QStringLiteral("Schließen, ohne etwas zu ändern"));
  btnOk_->setDefault(true);
  // OK runs the overridden accept; Cancel rejects and the show keeps the event as it was.
  connect(btnOk_, &QPushButton::clicked, this, &TAuxEventEditor::accept);
  connect(btnCancel_, &QPushButton::clicked, this, &TAuxEventEditor::reject);

  auto* bottom = new QGridLayout;
  bottom->addWidget(label2, 0, 0);
  bottom->addWidget(edit1_, 1, 0);
  bottom->addWidget(cbFreezed_, 2, 0);
  bottom->addWidget(btnOk_, 1, 1);
  bottom->addWidget(btnCancel_, 2, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(label3_);
  right->addWidget(dimmerBox);
  right->addLayout(bottom);
  // The relay box sits on the left; the right column stacks the 10 V label, the dimmer box and the
  // title with the buttons.
  auto* top = new QHBoxLayout(this);
  top->addWidget(relayBox);
  top->addLayout(right);
}

void TAuxEventEditor::ShowLevels() {
  // The value labels come from the slider positions through TAuxEdit's text helpers, the reasons
  // from edit_.
  lbl10V_->setText(TAuxEdit::VoltText(slider10V_->value()));
  lblRate_->setText(TAuxEdit::RateText(sliderRate_->value()));
  levelReason_->setText(edit_.LevelReason());
  rateReason_->setText(edit_.RateReason());
}

void TAuxEventEditor::accept() {
  // Nothing happens without a loaded event, even when OK is triggered by the keyboard.
  if (!loaded_) return;
  // When ApplyAuxEdit fails the dialog closes as rejected but with gone_ set, which tells this
  // case apart from a plain Cancel.
  if (!ApplyAuxEdit(show_, track_, edit_)) {
    gone_ = true;
    reject();
    return;
  }
  // Set before QDialog::accept, so a caller checking applied_ after exec returns sees true.
  applied_ = true;
  QDialog::accept();
}

}  // namespace kadrin
