#pragma once
// The tray title editor: the slots of one tray, or of the pool, as a table
// of position, title, fixed flag and source bitmap. The user types titles,
// sets the fixed flags (Shift for a run of rows), picks a slide's source
// bitmap and opens or closes gaps with Insert and Delete. It is the text view
// of the slide store the tray editor and the light table show as pictures.

#include <QWidget>

#include "show/trayedit.h"

class QLabel;
class QTabBar;
class QTableView;
class QToolButton;
class QModelIndex;

namespace kadrin {

class TShow;
class TTitleModel;

class TTrayTitleForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTextCaption = 159;
  static constexpr int kTextTitle = 151;
  static constexpr int kRowHeight = 15;
  static constexpr int kMinWidth = 166;
  static constexpr int kMaxWidth = 364;
  static constexpr int kMinHeight = 220;
  // The columns of the grid.
  enum TColumn { colNr, colTitle, colFixed, colSource, kColumns };

  // Show must outlive the window.
  explicit TTrayTitleForm(TShow& Show, QWidget* parent = nullptr);
  ~TTrayTitleForm() override;

  // The tray shown: 0..15, or -1 for the pool (tab "X").
  int ShownTray() const { return tray_; }
  // Selects the tab of Tray, as a click on it does.
  void SelectTray(int Tray);
  // The tab the window opens with: the one shown when a title editor was
  // last closed, program-wide.
  static int RememberedTray();
  static void SetRememberedTray(int Tray);

  QTabBar* Tabs() const { return tabs_; }
  QTableView* Grid() const { return grid_; }
  QToolButton* SourceButton() const { return sourceButton_; }
  QLabel* StatusPanel() const { return status_; }
  // The slot of the grid's current cell ({-2, 0} when there is none).
  TSlotRef CurrentSlot() const;
  // A changed title not yet told to the other views.
  bool TitlePending() const { return pending_; }

  // The slot changed in the store: its row is drawn anew when it is shown.
  void RefreshSlot(int t, int p);
  void RefreshAll();

 signals:
  // A changed title was told to the other views: the arranger repaints the
  // events that show the slide.
  void OnSlideChanged(int Tray, int Position);
  // Insert or Delete moved the slides of a tray (the projector lists are
  // rebuilt already) or of the pool.
  void OnSlotsMoved(int Tray);

 protected:
  // The picture dialog for a new source bitmap, opened in Dir; empty when
  // cancelled. Tests answer instead.
  virtual QString AskPictureFile(const QString& Dir);

  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  // Whether this window has the focus now; the tray windows' shared flag
  // follows.
  void FollowActivation();
  // The pending title goes to the other views.
  void AnnouncePending();
  void TabChanging(int Tab);
  void CurrentChanged(const QModelIndex& Current);
  void FixedPressed(int Row, bool Shift);
  void GapKey(bool Insert);
  void ChooseSource();
  void PlaceSourceButton();
  void SizeColumns();
  void ShowStatus(const QModelIndex& Index);
  void TitleStored(int Tray, int Position);

  TShow& show_;
  QTabBar* tabs_ = nullptr;
  QTableView* grid_ = nullptr;
  TTitleModel* model_ = nullptr;
  QToolButton* sourceButton_ = nullptr;
  QLabel* status_ = nullptr;
  int tray_ = -1;
  bool pending_ = false;
  TSlotRef pendingSlot_;
  int anchorRow_ = -1;  // the last press in the "F" column; -1 = none
  int slotSubscription_ = 0;
  bool switching_ = false;
  bool active_ = false;  // the tab is changing: the model follows
};

}  // namespace kadrin
