#pragma once
// The marker list window: a small tool window, always on top, listing every
// marker of the show with its name, start and kinds. A click moves the
// locator to a marker, a press on a row's icon plays from there (any press
// while playing stops), a double click edits it, Delete removes it with its
// partner, and the arranger's marker menu works on the selected marker.

#include <QWidget>
#include <cstdint>
#include <functional>

class QHeaderView;
class QKeyEvent;
class QLabel;
class QTreeWidget;

namespace kadrin {

class TShow;
class TArrangerForm;

class TFindMarkerForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIconWidth = 16;
  static constexpr int kRowHeight = 13;

  TFindMarkerForm(TShow& Show, TArrangerForm& Arranger, QWidget* parent = nullptr);

  // Rebuilds the rows from the marker list and selects row SelIndex (none
  // for -1).
  void Fill(int SelIndex);
  // The selected row (= marker index), -1 when none.
  int Selected() const;
  QTreeWidget* List() const { return list_; }
  QLabel* Comment() const { return comment_; }

  // Whether the show is playing now; the owner answers.
  std::function<bool()> Playing;

 signals:
  // The marker at Index is to be edited.
  void OnEditMarker(int Index);
  // Playback is to start at the locator, or to stop.
  void OnStartRequested();
  void OnStopRequested();
  // Keys the window does not use itself go to the main window.
  void OnKeyPressed(QKeyEvent* Event);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void Press(QMouseEvent* E);
  void ShowComment(int Index);
  void DeleteSelected();
  // After a change of the markers: the same marker stays selected where it
  // still exists.
  void Refresh();

  TShow& show_;
  TArrangerForm& arranger_;
  QTreeWidget* list_ = nullptr;
  QLabel* comment_ = nullptr;
  bool sized_ = false;
};

}  // namespace kadrin
