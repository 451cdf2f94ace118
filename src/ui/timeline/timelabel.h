#pragma once
// A flicker-free label showing one time value, drawn into a back buffer and
// copied to the screen in one step.

#include <QPixmap>
#include <QWidget>

namespace kadrin {

class TTimeLabel : public QWidget {
  Q_OBJECT

 public:
  explicit TTimeLabel(QWidget* parent = nullptr);

  int32_t Value() const { return value_; }
  void SetValue(int32_t V);
  bool SecMode() const { return secMode_; }
  void SetSecMode(bool V);
  bool MilliSec() const { return milliSec_; }
  void SetMilliSec(bool V);
  QColor Color() const { return color_; }
  void SetColor(const QColor& C);
  const QString& Text() const { return text_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Refresh();

  QPixmap buffer_;
  QString text_ = QStringLiteral(" 0:00.00");
  bool secMode_ = false;
  bool milliSec_ = false;
  int32_t value_ = 0;
  QColor color_;
};

}  // namespace kadrin
