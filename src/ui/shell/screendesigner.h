#pragma once
// The screen designer "Leinwand/Flächen - Designer": the projection screen
// drawn one picture pixel to one screen pixel with its picture areas, which
// the user drags into place; the window's size is the screen's size. "Ok"
// hands the areas and the screen size to the settings; closing the window
// otherwise (Esc, the window's close button) changes nothing.

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <array>

#include "settings/screenlayout.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

namespace kadrin {

class TScreenDesigner : public QDialog {
  Q_OBJECT

 public:
  explicit TScreenDesigner(const TSettings& Settings, QWidget* Parent = nullptr);

  const TScreenLayout& Layout() const { return layout_; }
  // The selected area, or -1.
  int Selected() const { return selected_; }
  // The drawing panel; its size is the screen's size.
  QWidget* Panel() const { return panel_; }
  QMenu* Popup() const { return popup_; }
  // The screen as it stands now, drawn as the panel shows it.
  QImage Picture() const;

  // Puts the areas and the screen size into Settings (what "Ok" means).
  void WriteTo(TSettings& Settings) const;

  // "ScreenAdjust": the areas to the top-left corner, the screen around them.
  void AdjustScreen();
  // "ScreenReset": every area to (0, 0), the screen one picture large.
  void ResetScreen();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void CreateControls();
  void Select(int Area);
  void SetAreaUsed(int Area, bool Used);
  void MousePress(QMouseEvent* Event);
  void MouseMove(QMouseEvent* Event);
  void MouseRelease();
  void PanelResized();
  // Sizes the window so that the panel is Screen pixels large.
  void SizePanelTo(const QSize& Screen);
  void ShowPosition();

  TScreenLayout layout_;
  int selected_ = -1;
  bool dragging_ = false;
  bool fixingWidth_ = false;
  QPoint grip_;  // the pointer's place inside the dragged area
  QWidget* panel_ = nullptr;
  QComboBox* comboSel_ = nullptr;
  QPushButton* ok_ = nullptr;
  QLabel* position_ = nullptr;
  QLabel* size_ = nullptr;
  QMenu* popup_ = nullptr;
  std::array<QAction*, TScreenLayout::kAreas> areaItems_{};
};

}  // namespace kadrin
