#pragma once
// The choices of a video mixdown before its file is named: the container
// with its codecs, the picture size and the frame rate. Codecs whose encoder
// this libavcodec lacks are shown but cannot be chosen; their tooltip says
// why.

#include <QDialog>
#include <QSize>
#include <array>
#include <functional>

#include "platform/videowriter.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace kadrin {

struct TVideoOptions {
  TVideoContainer Container = TVideoContainer::Mp4;
  TVideoCodec Video = TVideoCodec::Auto;  // chosen for an AVI
  TAudioCodec Audio = TAudioCodec::Auto;
  QSize Size;  // empty: the virtual screen's size
  int32_t FrameRate = 5;

  // What the writer gets: an MP4 holds H.264 and AAC.
  TVideoCodec VideoCodec() const {
    return Container == TVideoContainer::Avi ? Video : TVideoCodec::Auto;
  }
  TAudioCodec AudioCodec() const {
    return Container == TVideoContainer::Avi ? Audio : TAudioCodec::Auto;
  }
};

// Which encoders there are; tests hand in a libavcodec that lacks some.
struct TVideoEncoders {
  std::function<bool(TVideoCodec)> Video = [](TVideoCodec C) { return TVideoWriter::CanEncode(C); };
  std::function<bool(TAudioCodec)> Audio = [](TAudioCodec C) { return TVideoWriter::CanEncode(C); };
};

class TVideoOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  // The sizes offered besides the virtual screen's.
  static constexpr std::array<QSize, 3> kSizes = {QSize(1920, 1080), QSize(1280, 720),
                                                  QSize(3840, 2160)};

  // Screen: the virtual screen's size. Start: the choices shown first (the
  // frame rate is put into the video writer's range).
  TVideoOptionsDialog(QSize Screen, const TVideoOptions& Start, QWidget* Parent = nullptr,
                      const TVideoEncoders& Encoders = {});
  ~TVideoOptionsDialog() override;

  TVideoOptions Options() const;

  QRadioButton* Mp4Button() const { return rbMp4_; }
  QRadioButton* AviButton() const { return rbAvi_; }
  QComboBox* VideoCodecBox() const { return cbVideo_; }
  QComboBox* AudioCodecBox() const { return cbAudio_; }
  QComboBox* SizeBox() const { return cbSize_; }
  QSpinBox* RateSpin() const { return spinRate_; }
  QPushButton* OkButton() const { return okBtn_; }
  QPushButton* CancelButton() const { return btnCancel_; }

 private:
  void ShowContainer();

  QSize screen_;
  QRadioButton* rbMp4_ = nullptr;
  QRadioButton* rbAvi_ = nullptr;
  QComboBox* cbVideo_ = nullptr;
  QComboBox* cbAudio_ = nullptr;
  QComboBox* cbSize_ = nullptr;
  QSpinBox* spinRate_ = nullptr;
  QPushButton* okBtn_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
};

}  // namespace kadrin
