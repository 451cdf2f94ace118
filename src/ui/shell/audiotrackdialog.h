#pragma once
// The audio track dialog: volume, balance, mute and title of one whole audio
// track. The controls start from the track; only OK writes them back, as one
// undo step. Abbrechen (or Escape) leaves the track as it was.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace kadrin {

class TShow;
class TLogSlider;

class TAudioTrackDialog : public QDialog {
  Q_OBJECT

 public:
  // Track 0..7 is the audio track A..H.
  TAudioTrackDialog(TShow& Show, int Track, QWidget* Parent = nullptr);
  ~TAudioTrackDialog() override;

  int Track() const { return track_; }
  // True once OK has written the controls into the track.
  bool Applied() const { return applied_; }

  TLogSlider* VolSlider() const { return volSlider_; }
  QSlider* PanSlider() const { return panSlider_; }
  QLabel* GainLabel() const { return lblVolumes_; }

  void accept() override;

 private:
  void ShowGains();
  void ResetClick();

  TShow& show_;
  int track_;
  bool applied_ = false;
  TLogSlider* volSlider_ = nullptr;
  QSlider* panSlider_ = nullptr;
  QCheckBox* cbMute_ = nullptr;
  QLineEdit* editTitle_ = nullptr;
  QLabel* lblVolumes_ = nullptr;
  QPushButton* btnReset_ = nullptr;
  QPushButton* okBtn_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
};

}  // namespace kadrin
