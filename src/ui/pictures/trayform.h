#pragma once
// The tray editor: the projectors' trays as rows of slide pictures. Here the
// user fills the trays: imports pictures, creates, deletes and duplicates
// slides, moves them between positions, trays and the light table by drag and
// drop, fixes and selects them and starts the automatic tray planning.
//
// The window shows the slide store and hands every change to the engine
// (show/trayedit.h, show/trayplanning.h); what it keeps of its own is which
// tray each row shows and from which position.

#include <QFont>
#include <QMessageBox>
#include <QPixmap>
#include <QPoint>
#include <QStringList>
#include <QWidget>
#include <array>

#include "settings/settingsmodel.h"
#include "show/trayedit.h"

class QDrag;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QLabel;
class QMenu;
class QAction;
class QMimeData;
class QMouseEvent;
class QPainter;
class QToolButton;

namespace kadrin {

class TShow;
class TDiaGrid;
struct TWindowLayout;

class TTrayForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCellWidth = 52;
  static constexpr int kCellHeight = 38;
  static constexpr int kMaxRows = 12;
  static constexpr int kMinColumns = 5;
  static constexpr int kMaxColumns = 32;
  // Left of the grid: tray letter, tray buttons, scroll-left buttons; right:
  // the scroll-right buttons; below: the status bar.
  static constexpr int kLetterWidth = 14;
  static constexpr int kSpinWidth = 13;
  static constexpr int kHeaderWidth = kLetterWidth + 2 * kSpinWidth;
  static constexpr int kRightWidth = kSpinWidth;
  static constexpr int kStatusHeight = 20;
  static constexpr std::array<int, 3> kStatusWidths{130, 100, 120};
  static constexpr int kTextCaption = 8;

  // Show and Settings must outlive the window.
  TTrayForm(TShow& Show, TSettingsModel& Settings, QWidget* parent = nullptr);
  ~TTrayForm() override;

  // The size inside the frame for Rows rows and Columns columns of cells.
  static QSize ClientSizeFor(int Rows, int Columns);

  TDiaGrid* Grid() const { return grid_; }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // Sizes the window for Rows rows (1..12), keeping its columns.
  void SetRowCount(int Rows);

  // Which tray row R shows (0..15) and the position in its first column
  // (0..251 - columns).
  int RowTray(int R) const { return rowTray_[static_cast<size_t>(R)]; }
  int RowOffset(int R) const { return rowOffset_[static_cast<size_t>(R)]; }
  void SetRowTray(int R, int Tray);
  void SetRowOffset(int R, int Offset);
  // The slot of a cell; Tray -2 outside the grid.
  TSlotRef SlotAt(int R, int C) const;
  // A cell's rectangle in the grid's viewport.
  QRect CellRect(int R, int C) const;
  // The cell under a point of the grid's viewport; false when there is none.
  bool CellAt(const QPoint& P, int& R, int& C) const;

  // The rows' trays and offsets from and into a window layout (loading them
  // is no change of the user's).
  void LoadRows(const TWindowLayout& Layout);
  void StoreRows(TWindowLayout& Layout) const;

  // Redraws the cells that show tray t position p (the slide store's change
  // report), or every cell.
  void RefreshSlot(int t, int p);
  void RefreshAll();

  // The three panels of the status bar; the light table writes its slots
  // here too.
  void ShowSlotStatus(const std::array<QString, 3>& Texts);
  QLabel* StatusPanel(int i) const { return status_[static_cast<size_t>(i)]; }

  // The cell popup and its items by name (Diainsert, Diaremove, ...).
  QMenu* Popup() const { return popup_; }
  QAction* PopupItem(const QString& Name) const;
  // Enables and checks the items for the grid's current cell, as when the
  // menu opens.
  void PreparePopup();

  // Draws cell (R, C) into Rect of Canvas, as the grid does.
  void DrawCell(QPainter& Canvas, const QRect& Rect, int R, int C);

 signals:
  // Slides moved between slots or went with their events: the projector
  // lists are to be rebuilt and the slide tracks redrawn.
  void OnSlidesMoved();
  // Slides changed where they stand (pictures, titles): the slide tracks
  // are to be redrawn.
  void OnSlidesChanged();
  // The planning commands' "Yes": the project is to be saved first.
  void OnSaveRequested();
  // A key for the main window's keyboard handling.
  void OnKeyPressed(QKeyEvent* E);
  // The user changed the rows: their number, a row's tray or its offset.
  void OnRowsChanged();

 protected:
  // Questions and messages; tests answer them.
  virtual int Ask(const QString& Text, QMessageBox::StandardButtons Buttons);
  virtual void Inform(const QString& Text);
  virtual QStringList AskFiles();
  // Runs the platform's drag with Data; returns when it was dropped or
  // given up.
  virtual void ExecDrag(QMimeData* Data);

  bool eventFilter(QObject* Watched, QEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  void resizeEvent(QResizeEvent* E) override;
  void showEvent(QShowEvent* E) override;
  void changeEvent(QEvent* E) override;

 private:
  void CreateRowControls();
  void CreatePopup();
  void PlaceControls();
  void PrepareBackground();
  void ApplySettings(const TSettings& S);
  void ThumbLoaded(uint32_t ID);
  void StepTray(int R, int Delta);
  void Scroll(int R, int Delta);
  void UpdateRowHeader(int R);
  void RefreshRow(int R);

  // The mouse on the grid.
  void GridPress(QMouseEvent* E);
  void GridMove(QMouseEvent* E);
  void GridDoubleClick(QMouseEvent* E);
  void ShiftSelect(int R, int C);
  void StartDrag(TSlotRef Source, bool Copy);
  bool AcceptDrag(QDragMoveEvent* E);
  void DropOnGrid(QDropEvent* E);

  // The popup's commands on the current cell.
  TSlotRef CurrentSlot() const;
  void DiainsertClick();
  void DiaremoveClick();
  void GapInsertClick();
  void DiaFixedClick();
  void DiaCreateDestroyClick();
  void DeleteSelectedClick();
  void SetStandardTitleClick();
  enum class TPlan { ToPool, FromPool, Realign };
  void PlanClick(TPlan Plan);
  void ImportClick();
  // True when the slide in S may go: no event uses it, or the user agreed
  // that its events go with it.
  bool ConfirmSlideDelete(TSlotRef S);

  TShow& show_;
  TDiaGrid* grid_ = nullptr;
  std::array<QLabel*, 3> status_{};
  QMenu* popup_ = nullptr;
  struct TRowControls {
    QLabel* letter = nullptr;
    QToolButton* trayUp = nullptr;
    QToolButton* trayDown = nullptr;
    QToolButton* left = nullptr;
    QToolButton* pageLeft = nullptr;
    QToolButton* right = nullptr;
    QToolButton* pageRight = nullptr;
  };
  std::array<TRowControls, kMaxRows> rowControls_;
  std::array<int, kMaxRows> rowTray_{};
  std::array<int, kMaxRows> rowOffset_{};
  int rows_ = 3;
  int columns_ = kMinColumns;
  int anchorRow_ = 0;
  std::array<int, kMaxRows> anchorPos_{};
  QPixmap background_;
  QFont cellFont_;
  QStringList screenNames_;
  std::array<bool, kTrayCount> projectors_{};
  int32_t maxTime_ = 0;
  TSettingsModel::TSubscription subscription_;
  int slotSubscription_ = 0;
  int thumbSubscription_ = 0;
  // A left press that may become a drag.
  bool pressed_ = false;
  QPoint pressPos_;
  bool snapping_ = false;
};

}  // namespace kadrin
