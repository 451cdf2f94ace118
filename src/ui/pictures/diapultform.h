#pragma once
// The light table: the pool of loose slides, the slides no projector has yet,
// as a grid of small pictures. Pictures are imported into pool slots, slides
// are made, deleted, duplicated, given a screen, moved between pool slots and
// to and from the tray editor's trays by drag and drop, and the pool is
// packed. Every change goes through the slide-store commands (show/trayedit.h);
// the window only maps gestures onto them.

#include <QMessageBox>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "pictures/pictureimport.h"
#include "settings/settingsmodel.h"
#include "show/trayedit.h"

class QAction;
class QActionGroup;
class QDropEvent;
class QKeyEvent;
class QMenu;
class QMimeData;
class QMouseEvent;
class QPainter;

namespace kadrin {

class TDiaGrid;
class TShow;

class TDiaPultForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCellWidth = 50;
  static constexpr int kCellHeight = 34;

  explicit TDiaPultForm(TShow& Show, QWidget* parent = nullptr);
  ~TDiaPultForm() override;

  // The grid of pool slots ("PultGrid") and its popup menu ("PultPopup");
  // the menu's items are found by name (Diainsert, Pack, S21, ...).
  TDiaGrid* PultGrid() const { return grid_; }
  QMenu* PultPopup() const { return popup_; }
  QAction* PopupItem(const QString& Name) const;

  // The eight screen names of the settings; an empty one shows as the
  // screen's number.
  void SetScreenNames(const QStringList& Names);
  const QStringList& ScreenNames() const { return screenNames_; }
  // Takes the screen names from the settings now and whenever they change.
  void ListenTo(TSettingsModel& Model);

  int Columns() const { return columns_; }
  // The pool slot a cell shows; kPoolSlots and above lie past the pool.
  int SlotOf(int Row, int Column) const { return Row * columns_ + Column; }
  // The grid's current cell as a pool slot; -1 for a cell past the pool.
  int CurrentSlot() const;
  void SetCurrentSlot(int P);
  // The pool index of the last press in the grid, the other end of a Shift
  // range.
  int AnchorIndex() const { return anchor_; }

  // Redraws the cell of pool slot P, or every cell.
  void RefreshSlot(int P);
  void RefreshAll();

  // The window's size from a size its frame was dragged to: whole cells and
  // the scroll bar. Cells gives the columns and rows that fit.
  QSize SnappedClientSize(const QSize& Client, QSize* Cells = nullptr) const;

  // Draws the cell of pool slot P into Rect (a cell of 50 x 34).
  void DrawCell(QPainter& Canvas, const QRect& Rect, int P) const;

  // The popup's state for the current cell: captions, enabled items, check
  // marks and the screens' radio marks. Runs when the menu opens.
  void PreparePopup();

  // Every command of the popup menu, on the current cell's pool slot.
  void DiainsertClick();
  void DiaremoveClick();
  void GapInsertClick();
  void DiaFixedClick();
  void DiaCreateDestroyClick();
  void DiaDuplicateClick();
  void SelectAllClick();
  void SelectFixedClick(bool Fixed);
  void FixSelectedClick(bool Fixed);
  void DeleteSelectedClick();
  void SetStandardTitleClick();
  void PackClick();
  void AssignScreenClick(int Screen);
  void AssignSelectedClick(int Screen);
  // The picture open dialog; the k-th file goes into the slot current + k.
  void BildImportClick();

 signals:
  // The three status texts of the slot under the mouse (all empty over an
  // empty slot and when the mouse leaves); the tray editor's status bar
  // shows them while it is open.
  void SlotStatus(const QString& Label, const QString& Screen, const QString& Use);
  // Slides changed places or went: the arranger repaints its slide tracks.
  void OnSlidesMoved();
  // Keys the light table does not use itself go to the main window.
  void OnKeyPressed(QKeyEvent* Event);
  // Alt+F4: the program is to end, as from the main window.
  void OnCloseRequested();

 protected:
  // Questions and messages to the user; tests answer them.
  virtual QMessageBox::StandardButton Ask(const QString& Text,
                                          QMessageBox::StandardButtons Buttons);
  virtual void Inform(const QString& Text);
  // The picture open dialog; empty when cancelled.
  virtual QStringList AskPictureFileNames();
  // Runs the platform's drag of Data from the grid; returns when it was
  // dropped or given up. Tests drop it by hand.
  virtual void ExecDrag(QMimeData* Data);

  bool event(QEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;
  void resizeEvent(QResizeEvent* E) override;
  void showEvent(QShowEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;

 private:
  void CreateGrid();
  void CreatePopup();
  QAction* AddItem(QMenu* Menu, const char* Name, int TextNo, const char* Caption,
                   const char* Hint);
  void SetTexts();
  void PrepareCellBackground();

  // The cell under a point of the grid's viewport: -1 outside the cells or
  // past the pool.
  int SlotAt(const QPoint& ViewportPos) const;
  void Press(QMouseEvent* E);
  void MouseMove(QMouseEvent* E);
  void ShowStatus(int P);
  bool ArrowKey(QKeyEvent* E);
  // Drag and drop onto the grid.
  bool AcceptsDrop(const QDropEvent* E, int& Target) const;
  void Drop(QDropEvent* E);
  void StartDrag(int P, bool Copy);
  // After a command: the show's cue lists are rebuilt by the command; the
  // arranger repaints, the grid too.
  void SlidesChanged();
  void ApplyGridSize();
  void ThumbLoaded(uint32_t ID);
  // Imports picture files from pool slot P on; the slots that received one.
  std::vector<TSlotRef> ImportFiles(const QStringList& Files, int P, TImportPlacement Placement);

  TShow& show_;
  TDiaGrid* grid_ = nullptr;
  QMenu* popup_ = nullptr;
  QMenu* assignScreen_ = nullptr;
  QMenu* assignSelected_ = nullptr;
  std::array<QAction*, 8> screenItems_{};
  std::array<QAction*, 8> selectedItems_{};
  QActionGroup* screenGroup_ = nullptr;
  QActionGroup* selectedGroup_ = nullptr;
  QStringList screenNames_;
  TSettingsModel::TSubscription settings_;

  int columns_ = 1;
  int fitRows_ = 1;
  int anchor_ = 0;
  // A plain left press on a slide arms a drag; it starts once the mouse
  // has moved far enough.
  int dragSlot_ = -1;
  QPoint dragFrom_;
  int statusSlot_ = -2;
  bool snapping_ = false;
  // This window has the focus: it is the active tray window.
  bool active_ = false;
  mutable QPixmap cellBackground_;
  int thumbSubscription_ = 0;
  int slotSubscription_ = 0;
};

}  // namespace kadrin
