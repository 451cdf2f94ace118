#pragma once
// The slide grid of the tray editor and the light table: the platform's
// owner-drawn grid under a name of its own. Those windows do all its drawing
// and handling through the grid's delegate and signals.

#include <QTableWidget>

namespace kadrin {

class TDiaGrid : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;
};

}  // namespace kadrin
