/*
 * Builds the controls for one audio track in a grid, fills them from the track and keeps the gain
 * label in step with both sliders through ShowGains. Nothing is written while the dialog is open:
 * accept opens a TShowEdit for the track, writes volume, panning, mute and title, commits the edit
 * and sets applied_. Reset returns the sliders to unity volume and centred balance, and Cancel is
 * a plain reject.
 */
#include "ui/shell/audiotrackdialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "show/audiotrack.h"
#include "show/show.h"
#include "show/showedit.h"
#include "strings/gettext.h"
#include "ui/widgets/logslider.h"

namespace kadrin {

namespace {

// The volume position Reset sets, which the reset button's tooltip calls 0 dB.
constexpr int32_t kUnityVolume = 16384;

QString TrackDialogText(int N, const char* Default) {
  // An empty text from the string table falls back to the built-in default.
  const QString t = GetText(N);
  return t.isEmpty() ? QString::fromUtf8(Default) : t;
}

// Every control is told in words: a tooltip and a name for assistive tools.
template <typename W>
W* TrackDialogDescribed(W* Widget, const char* Name, const char* Tip) {
  Widget->setObjectName(QLatin1String(Name));
  Widget->setToolTip(QString::fromUtf8(Tip));
  // The tooltip text doubles as the accessible name.
  Widget->setAccessibleName(QString::fromUtf8(Tip));
  return Widget;
}

}  // namespace

TAudioTrackDialog::TAudioTrackDialog(TShow& Show, int Track, QWidget* Parent)
    : QDialog(Parent), show_(Show), track_(Track) {
  setObjectName(QStringLiteral("TAudioTrackForm"));
  const TAudioTrack& t = show_.AudioTrack(track_);
  setWindowTitle(QStringLiteral(" KADRIN  ") + TrackDialogText(266, "Audio Track") +
                 QLatin1Char(' ') + t.Letter());

  volSlider_ = TrackDialogDescribed(new TLogSlider(this), "VolSlider",
                                    "Lautstärke der ganzen Spur (Mitte: 0 dB)");
  volSlider_->setFocusPolicy(Qt::StrongFocus);
  volSlider_->setMinimumWidth(200);
  // Four pixels taller than the thumb so the thumb fits inside the slider.
  volSlider_->setMinimumHeight(volSlider_->ThumbHeight + 4);
  volSlider_->SetRange(0, kMaxVolume);
  panSlider_ = TrackDialogDescribed(new QSlider(Qt::Horizontal, this), "PanSlider",
                                    "Balance zwischen links und rechts");
  // Balance runs from -kMaxPanning to kMaxPanning - 1, with 0 as centre; arrow keys move it by
  // 256, page keys by 4096.
  panSlider_->setRange(-kMaxPanning, kMaxPanning - 1);
  panSlider_->setSingleStep(256);
  panSlider_->setPageStep(4096);
  cbMute_ = TrackDialogDescribed(new QCheckBox(QStringLiteral("Mute"), this), "CBMute",
                                 "Spur stummschalten");
  // The placeholder text is replaced by the track's title below.
  editTitle_ = TrackDialogDescribed(new QLineEdit(QStringLiteral("TrackName"), this), "EditTitle",
                                    "Titel der Spur");
  lblVolumes_ =
      TrackDialogDescribed(new QLabel(this), "LblVolumes", "Verstärkung links und rechts in dB");
  lblVolumes_->setAlignment(Qt::AlignCenter);
  btnReset_ = TrackDialogDescribed(new QPushButton(this), "BtnReset",
                                   "Lautstärke auf 0 dB und Balance auf Mitte zurücksetzen");
  btnReset_->setFixedSize(16, 16);
  okBtn_ = TrackDialogDescribed(new QPushButton(QStringLiteral("OK"), this), "OKBtn",
                                "Einstellungen für die Spur übernehmen");
  okBtn_->setDefault(true);
  btnCancel_ = TrackDialogDescribed(new QPushButton(TrackDialogText(19, "Abbrechen"), this),
                                    "BtnCancel", "Dialog schließen, ohne die Spur zu ändern");

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Lautstärke"), this), 0, 0, 1, 3);
  grid->addWidget(volSlider_, 1, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("L"), this), 2, 0);
  grid->addWidget(panSlider_, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("R"), this), 2, 2);
  grid->addWidget(lblVolumes_, 3, 1);
  auto* reset = new QHBoxLayout;
  reset->addWidget(btnReset_);
  reset->addWidget(new QLabel(QStringLiteral("Reset"), this));
  reset->addStretch();
  grid->addLayout(reset, 4, 0, 1, 3);
  grid->addWidget(cbMute_, 5, 0, 1, 3);
  grid->addWidget(editTitle_, 6, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okBtn_);
  buttons->addWidget(btnCancel_);
  grid->addLayout(buttons, 7, 0, 1, 3);

  // The controls start from the track.
  volSlider_->SetPosition(t.Volume());
  panSlider_->setValue(t.Panning());
  cbMute_->setChecked(t.Muted());
  editTitle_->setText(t.Title());
  // The handlers are connected only after the values are set, so the gain label has to be filled
  // once by hand.
  ShowGains();

  // Either slider moving recomputes the label from both current values.
  connect(volSlider_, &TLogSlider::Changed, this, [this] { ShowGains(); });
  connect(panSlider_, &QSlider::valueChanged, this, [this] { ShowGains(); });
  connect(btnReset_, &QPushButton::clicked, this, [this] { ResetClick(); });
  connect(okBtn_, &QPushButton::clicked, this, &TAudioTrackDialog::accept);
  connect(btnCancel_, &QPushButton::clicked, this, &TAudioTrackDialog::reject);
}

TAudioTrackDialog::~TAudioTrackDialog() = default;

void TAudioTrackDialog::ShowGains() {
  lblVolumes_->setText(TrackGainsText(volSlider_->Position(), panSlider_->value()));
}

void TAudioTrackDialog::ResetClick() {
  volSlider_->SetPosition(kUnityVolume);
  panSlider_->setValue(0);
  // The closing ShowGains leaves the label right whatever signals the two setters emit.
  ShowGains();
}

void TAudioTrackDialog::accept() {
  // Every write below lies between opening this edit and Commit, so all four changes form one undo
  // step.
  TShowEdit edit(show_, QStringLiteral("Spureigenschaften"));
  // The edit names the track as kFirstAudioTrackIndex plus track_, while AudioTrack takes track_
  // itself.
  edit.Track(kFirstAudioTrackIndex + track_);
  TAudioTrack& t = show_.AudioTrack(track_);
  t.SetVolume(volSlider_->Position());
  t.SetPanning(panSlider_->value());
  t.SetMuted(cbMute_->isChecked());
  t.SetTitle(editTitle_->text());
  edit.Commit();
  // Set before QDialog::accept, so a caller checking Applied after exec returns sees true.
  applied_ = true;
  QDialog::accept();
}

}  // namespace kadrin
