#pragma once
// A panel that shows nothing but the time cursors: the strip with the locator
// handle above the ruler, the thin strip below it and the filler under the
// last track.

#include "ui/timeline/basepanel.h"

namespace kadrin {

class TLocatorPanel : public TBasePanel {
  Q_OBJECT

 public:
  explicit TLocatorPanel(QWidget* parent = nullptr) : TBasePanel(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kadrin
