#pragma once
// The spectrum display: one vertical bar per band on black, green at the
// bottom, yellow above, red at the top like the level meters, with a short
// peak hold. Bars fall gently so a short sound stays readable.

#include <QWidget>
#include <span>
#include <vector>

namespace kadrin {

class TSpectrum : public QWidget {
  Q_OBJECT

 public:
  explicit TSpectrum(QWidget* parent = nullptr);

  // New levels, 0..1 per band from the lowest; the number of bands follows
  // the span.
  void SetBands(std::span<const float> Levels);
  void Clear();

  // What is drawn, 0..1 per band.
  std::span<const float> Levels() const { return levels_; }
  std::span<const float> Peaks() const { return peaks_; }

  QColor LowColor = QColor(0, 255, 0);
  QColor MidColor = QColor(255, 255, 0);
  QColor HighColor = QColor(255, 0, 0);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor ColorAt(double Level) const;

  std::vector<float> levels_;
  std::vector<float> peaks_;
  std::vector<int> holds_;  // updates the peak still stays
};

}  // namespace kadrin
