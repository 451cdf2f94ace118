/*
 * Builds the video export dialog from the encoders that the system's libavcodec offers: an MP4
 * choice, an AVI choice with its own picture and sound codec lists, a picture size and a frame
 * rate. Codecs without an encoder stay listed but greyed, with the reason as tooltip, and a
 * container whose codecs are all missing is disabled. Start values are kept where they can be
 * chosen and replaced otherwise. ShowContainer enables the codec lists only for AVI, and Options
 * reads the controls back into a TVideoOptions.
 */
#include "ui/shell/videooptions.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>

#include "playback/videomixdown.h"

namespace kadrin {

namespace {

// Sets object name, tooltip and accessible name in one call and returns Widget, so creation and
// description fit in one expression.
template <typename W>
W* VideoOptionDescribed(W* Widget, const char* Name, const QString& Tip) {
  Widget->setObjectName(QLatin1String(Name));
  Widget->setToolTip(Tip);
  Widget->setAccessibleName(Tip);
  return Widget;
}

QString MissingEncoder(const QString& What) {
  return QStringLiteral(
             "Nicht verfügbar: die FFmpeg-Bibliothek (libavcodec) dieses Systems hat keinen "
             "Encoder für %1")
      .arg(What);
}

// Adds an entry for Value; one without an encoder stays in the list, greyed,
// with the reason as its tooltip.
void AddCodec(QComboBox* Box, const QString& Text, int Value, bool Available) {
  Box->addItem(Text, Value);
  const int i = Box->count() - 1;
  if (Available) return;
  // Greying goes through the items of the QStandardItemModel that QComboBox uses by default; with
  // another model the entry stays enabled and only gets the tooltip.
  if (auto* model = qobject_cast<QStandardItemModel*>(Box->model()))
    model->item(i)->setEnabled(false);
  Box->setItemData(i, MissingEncoder(Text), Qt::ToolTipRole);
}

// The entry of Wanted when it can be chosen, else the first that can; -1
// when none can.
int ChoosableIndex(const QComboBox* Box, int Wanted, int Fallback) {
  const auto* model = qobject_cast<const QStandardItemModel*>(Box->model());
  // An index is usable when it exists and, with a standard model, its item is enabled; findData
  // gives -1 for a value not in the list.
  const auto usable = [&](int I) { return I >= 0 && (!model || model->item(I)->isEnabled()); };
  // For example, a start codec of MPEG-4 without an encoder, with Motion JPEG available, gives
  // Motion JPEG's index; failing both, the first usable entry is taken.
  for (const int value : {Wanted, Fallback}) {
    const int i = Box->findData(value);
    if (usable(i)) return i;
  }
  for (int i = 0; i < Box->count(); ++i)
    if (usable(i)) return i;
  return -1;
}

QString SizeText(QSize Size) {
  return QStringLiteral("%1 × %2").arg(Size.width()).arg(Size.height());
}

}  // namespace

TVideoOptionsDialog::TVideoOptionsDialog(QSize Screen, const TVideoOptions& Start, QWidget* Parent,
                                         const TVideoEncoders& Encoders)
    : QDialog(Parent), screen_(Screen) {
  setObjectName(QStringLiteral("TVideoOptionsForm"));
  setWindowTitle(QStringLiteral(" KADRIN  Video schreiben"));

  // --- Container ---
  const bool h264 = Encoders.Video(TVideoCodec::H264);
  // MP4 needs AAC, plus H.264 or, in its place, MPEG-4 video; the button's label names which video
  // codec is used.
  const bool mp4 = (h264 || Encoders.Video(TVideoCodec::Mpeg4)) && Encoders.Audio(TAudioCodec::Aac);
  rbMp4_ = VideoOptionDescribed(
      new QRadioButton(h264 ? QStringLiteral("MP4 (H.264-Video, AAC-Ton)")
                            : QStringLiteral("MP4 (MPEG-4-Video statt H.264, AAC-Ton)"),
                       this),
      "RBMp4",
      mp4 ? QStringLiteral("Ein MP4-Video, wie es fast jedes Gerät abspielt")
          : MissingEncoder(Encoders.Audio(TAudioCodec::Aac) ? QStringLiteral("H.264 und MPEG-4")
                                                            : QStringLiteral("AAC")));
  rbMp4_->setEnabled(mp4);
  rbAvi_ = VideoOptionDescribed(new QRadioButton(QStringLiteral("AVI"), this), "RBAvi",
                                QStringLiteral("Ein AVI-Video mit dem Bild- und Tonformat, das "
                                               "darunter gewählt ist"));

  cbVideo_ = VideoOptionDescribed(new QComboBox(this), "CBVideoCodec",
                                  QStringLiteral("Bildformat des AVI-Videos"));
  AddCodec(cbVideo_, QStringLiteral("unkomprimiert (24-Bit-RGB)"),
           static_cast<int>(TVideoCodec::Raw), Encoders.Video(TVideoCodec::Raw));
  AddCodec(cbVideo_, QStringLiteral("Motion JPEG"), static_cast<int>(TVideoCodec::Mjpeg),
           Encoders.Video(TVideoCodec::Mjpeg));
  AddCodec(cbVideo_, QStringLiteral("MPEG-4-Video"), static_cast<int>(TVideoCodec::Mpeg4),
           Encoders.Video(TVideoCodec::Mpeg4));
  cbAudio_ = VideoOptionDescribed(new QComboBox(this), "CBAudioCodec",
                                  QStringLiteral("Tonformat des AVI-Videos"));
  AddCodec(cbAudio_, QStringLiteral("PCM (16 Bit, unkomprimiert)"),
           static_cast<int>(TAudioCodec::Pcm), Encoders.Audio(TAudioCodec::Pcm));
  AddCodec(cbAudio_, QStringLiteral("MP3"), static_cast<int>(TAudioCodec::Mp3),
           Encoders.Audio(TAudioCodec::Mp3));
  const int video =
      ChoosableIndex(cbVideo_, static_cast<int>(Start.Video), static_cast<int>(TVideoCodec::Mjpeg));
  const int audio =
      ChoosableIndex(cbAudio_, static_cast<int>(Start.Audio), static_cast<int>(TAudioCodec::Pcm));
  cbVideo_->setCurrentIndex(video);
  cbAudio_->setCurrentIndex(audio);
  // AVI can be chosen only when both lists have a usable entry; an index of -1 leaves that list
  // with no current entry.
  const bool avi = video >= 0 && audio >= 0;
  rbAvi_->setEnabled(avi);
  if (!avi) rbAvi_->setToolTip(MissingEncoder(QStringLiteral("die Bild- oder Tonformate von AVI")));
  const bool startAvi = Start.Container == TVideoContainer::Avi;
  (avi && (startAvi || !mp4) ? rbAvi_ : rbMp4_)->setChecked(true);

  // --- Size and rate ---
  cbSize_ = VideoOptionDescribed(
      new QComboBox(this), "CBSize",
      QStringLiteral("Bildgröße des Videos; die Bilder der Leinwand werden hineingerechnet"));
  // The first entry stores an empty QSize to mean the screen's own size, and Options returns that
  // empty size.
  cbSize_->addItem(QStringLiteral("wie die Leinwand (%1)").arg(SizeText(Screen)), QSize());
  for (const QSize& s : kSizes) cbSize_->addItem(SizeText(s), s);
  // An empty start size, or one not in kSizes (findData gives -1), selects the first entry.
  const int size = Start.Size.isEmpty() ? 0 : cbSize_->findData(Start.Size);
  cbSize_->setCurrentIndex(std::max(size, 0));
  spinRate_ = VideoOptionDescribed(new QSpinBox(this), "SpinRate",
                                   QStringLiteral("Bilder je Sekunde im Video"));
  spinRate_->setRange(TVideoMixdown::kMinFrameRate, TVideoMixdown::kMaxFrameRate);
  spinRate_->setSuffix(QStringLiteral(" Bilder/s"));
  // A start rate outside the mixdown's range is clamped by the spin box.
  spinRate_->setValue(Start.FrameRate);

  okBtn_ = VideoOptionDescribed(new QPushButton(QStringLiteral("OK"), this), "OKBtn",
                                QStringLiteral("Weiter zur Wahl des Dateinamens"));
  okBtn_->setDefault(true);
  // OK is off when neither container has its encoders.
  okBtn_->setEnabled(mp4 || avi);
  btnCancel_ = VideoOptionDescribed(new QPushButton(QStringLiteral("Abbrechen"), this), "BtnCancel",
                                    QStringLiteral("Kein Video schreiben"));

  auto* format = new QGroupBox(QStringLiteral("Format"), this);
  auto* formatGrid = new QGridLayout(format);
  formatGrid->addWidget(rbMp4_, 0, 0, 1, 2);
  formatGrid->addWidget(rbAvi_, 1, 0, 1, 2);
  auto* videoLabel = new QLabel(QStringLiteral("Bild:"), format);
  videoLabel->setBuddy(cbVideo_);
  auto* audioLabel = new QLabel(QStringLiteral("Ton:"), format);
  audioLabel->setBuddy(cbAudio_);
  formatGrid->addWidget(videoLabel, 2, 0);
  formatGrid->addWidget(cbVideo_, 2, 1);
  formatGrid->addWidget(audioLabel, 3, 0);
  formatGrid->addWidget(cbAudio_, 3, 1);
  formatGrid->setColumnMinimumWidth(0, 40);

  auto* picture = new QGroupBox(QStringLiteral("Bild"), this);
  auto* pictureGrid = new QGridLayout(picture);
  auto* sizeLabel = new QLabel(QStringLiteral("Größe:"), picture);
  sizeLabel->setBuddy(cbSize_);
  auto* rateLabel = new QLabel(QStringLiteral("Bildrate:"), picture);
  rateLabel->setBuddy(spinRate_);
  pictureGrid->addWidget(sizeLabel, 0, 0);
  pictureGrid->addWidget(cbSize_, 0, 1);
  pictureGrid->addWidget(rateLabel, 1, 0);
  pictureGrid->addWidget(spinRate_, 1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okBtn_);
  buttons->addWidget(btnCancel_);
  auto* main = new QVBoxLayout(this);
  main->addWidget(format);
  main->addWidget(picture);
  main->addLayout(buttons);

  // Called once before the connect, to set the lists for the start container. Since the two radio
  // buttons are exclusive, rbAvi_'s toggled also fires when MP4 is chosen.
  ShowContainer();
  connect(rbAvi_, &QRadioButton::toggled, this, [this] { ShowContainer(); });
  connect(okBtn_, &QPushButton::clicked, this, &TVideoOptionsDialog::accept);
  connect(btnCancel_, &QPushButton::clicked, this, &TVideoOptionsDialog::reject);
}

TVideoOptionsDialog::~TVideoOptionsDialog() = default;

void TVideoOptionsDialog::ShowContainer() {
  // An MP4's codecs are fixed; the lists are the AVI's.
  const bool avi = rbAvi_->isChecked();
  cbVideo_->setEnabled(avi);
  cbAudio_->setEnabled(avi);
}

TVideoOptions TVideoOptionsDialog::Options() const {
  TVideoOptions o;
  o.Container = rbAvi_->isChecked() ? TVideoContainer::Avi : TVideoContainer::Mp4;
  // The codecs are read whatever the container; with no current entry, currentData is an invalid
  // QVariant and toInt gives 0.
  o.Video = static_cast<TVideoCodec>(cbVideo_->currentData().toInt());
  o.Audio = static_cast<TAudioCodec>(cbAudio_->currentData().toInt());
  o.Size = cbSize_->currentData().toSize();
  o.FrameRate = spinRate_->value();
  return o;
}

}  // namespace kadrin
