#pragma once
// A picture in a raised panel, as the arranger's event sources and recycler
// show: an icon of ours on top and an optional short word below it, both
// drawn at the screen's pixel ratio.

#include <QLabel>

#include "ui/widgets/icons.h"

namespace kadrin {

class TIconLabel : public QLabel {
  Q_OBJECT

 public:
  TIconLabel(TIconKind Kind, const QString& Caption, QWidget* parent = nullptr);

  TIconKind Kind() const { return kind_; }
  QString Caption() const { return caption_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TIconKind kind_;
  QString caption_;
};

}  // namespace kadrin
