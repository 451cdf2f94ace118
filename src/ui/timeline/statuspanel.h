#pragma once
// The track headers left of each track: title and controls. Audio headers
// carry mute, volume and a level display; slide and aux headers an inactive
// switch and two selection buttons, and rename their track on a click on the
// title.

#include <QLabel>

#include "ui/widgets/bevelpanel.h"

namespace kadrin {

class TLevelMeter;
class TLogSlider;
class TSpeedButton;

class TStatusPanel : public TBevelPanel {
  Q_OBJECT

 public:
  explicit TStatusPanel(QWidget* parent = nullptr);

  // Track index 0..27 of the header.
  int Tag() const { return tag_; }
  void SetTag(int V);
  QString Title() const { return title_->text(); }
  // The title also names the header for screen readers.
  void SetTitle(const QString& V) {
    title_->setText(V);
    setAccessibleName(V);
  }
  QLabel* TitleLabel() const { return title_; }
  // Title and controls as for a new project.
  virtual void SetDefaults() = 0;
  // While the show plays the switches that change the track are locked.
  bool EditLocked() const { return editLocked_; }
  virtual void SetEditLocked(bool V) { editLocked_ = V; }

 signals:
  void OnChange(TStatusPanel* Sender);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  virtual void LayoutControls() = 0;
  TSpeedButton* MakeButton(const QString& Caption, const QString& Hint, int W);

  QLabel* title_;
  int tag_ = 0;
  bool editLocked_ = false;
};

class TAudioStatusPanel : public TStatusPanel {
  Q_OBJECT

 public:
  static constexpr int kPeakHold = 100;  // updates the meter stays up after a peak

  explicit TAudioStatusPanel(QWidget* parent = nullptr, int Tag = 0);

  void SetDefaults() override;
  void SetEditLocked(bool V) override;
  int32_t Volume() const { return volume_; }
  void SetVolume(int32_t V);
  bool Muted() const { return muted_; }
  void SetMuted(bool V);
  int32_t Peak() const { return peak_; }
  void SetPeak(int32_t V);
  void ResetPeak();
  bool MeterShown() const;

  TSpeedButton* MuteButton() const { return mute_; }
  TLogSlider* VolumeSlider() const { return slider_; }
  TLevelMeter* Meter() const { return meter_; }

 protected:
  void LayoutControls() override;
  void ColorChanged() override;

 private:
  TSpeedButton* mute_;
  TLogSlider* slider_;
  TLevelMeter* meter_;
  int32_t volume_ = 16384;
  bool muted_ = false;
  int32_t peak_ = 0;
  int hold_ = 0;
};

// Slide and aux headers differ only in their texts and track numbering.
class TSelectStatusPanel : public TStatusPanel {
  Q_OBJECT

 public:
  bool InActive() const { return inActive_; }
  void SetInActive(bool V);
  void SetEditLocked(bool V) override;

  TSpeedButton* InActiveButton() const { return inactive_; }
  TSpeedButton* FromLocatorButton() const { return fromLocator_; }
  TSpeedButton* AllButton() const { return all_; }

 signals:
  // A selection button was pressed: Sender is the button (Tag 1 "|->", 2 "<-->").
  void OnClick(TSpeedButton* Sender, TSelectStatusPanel* Header);

 protected:
  TSelectStatusPanel(QWidget* parent, int Tag, int TitleText, int QueryText, int FirstTrack);
  void SetDefaults() override;
  void LayoutControls() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Asks for a new title; fires OnChange when the user confirms a different one.
  void Rename();

 private:
  TSpeedButton* inactive_;
  TSpeedButton* fromLocator_;
  TSpeedButton* all_;
  bool inActive_ = false;
  int titleText_;
  int queryText_;
  int firstTrack_;
};

class TDiaStatusPanel : public TSelectStatusPanel {
  Q_OBJECT

 public:
  explicit TDiaStatusPanel(QWidget* parent = nullptr, int Tag = 8);
};

class TAuxStatusPanel : public TSelectStatusPanel {
  Q_OBJECT

 public:
  explicit TAuxStatusPanel(QWidget* parent = nullptr, int Tag = 24);
};

}  // namespace kadrin
