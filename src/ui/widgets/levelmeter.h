#pragma once
// A horizontal level meter of lit spots: green for the low and middle part,
// red at the top, grey for unlit spots. Values are peaks of 16-bit audio.

#include <QColor>
#include <QWidget>

namespace kadrin {

class TLevelMeter : public QWidget {
  Q_OBJECT

 public:
  explicit TLevelMeter(QWidget* parent = nullptr);

  // A new peak (0..32768); the display falls by at most Decay percent of the
  // scale per update, so short peaks stay readable.
  void SetValue(int32_t V);
  void Clear();
  // Lit fraction of the scale, 0..1000 per mille (what is drawn).
  int LitPerMille() const { return lit_; }

  int Sensitivity() const { return sensitivity_; }  // dB at the left end, < 0
  void SetSensitivity(int Db);
  int Decay() const { return decay_; }
  void SetDecay(int V) { decay_ = std::max(V, 1); }
  int SpotWidth() const { return spotWidth_; }
  void SetSpotWidth(int V);

  QColor LowColor = QColor(0, 255, 0);
  QColor MidColor = QColor(0, 255, 0);
  QColor HighColor = QColor(255, 0, 0);
  QColor InactiveColor = QColor(128, 128, 128);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int PerMilleOf(int32_t V) const;

  int sensitivity_ = -24;
  int decay_ = 7;
  int spotWidth_ = 2;
  int lit_ = 0;
  int peak_ = 0;
  int peakHold_ = 0;
};

}  // namespace kadrin
