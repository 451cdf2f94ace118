#pragma once
// The base of the track panels that hold timed elements: the gesture protocol
// shared by slide, audio and aux tracks (press, select, drag, poly move across
// all tracks through the owner) on top of the cursors of TBasePanel.

#include <QImage>
#include <QPoint>
#include <cstdint>

#include "ui/timeline/basepanel.h"

namespace kadrin {

class TMediaTrack;

class TMediaPanel : public TBasePanel {
  Q_OBJECT

 public:
  explicit TMediaPanel(QWidget* parent = nullptr);
  ~TMediaPanel() override;

  // The grid is part of the panel's picture.
  void SetGridWidth(float V) override;
  void SetDrawGrid(bool V) override;

  // The element operations of the shown track; harmless without one.
  int GetCount() const;
  bool GetSelected(int Index) const;
  void SetSelected(int Index, bool Value);
  bool GetFreezed(int Index) const;
  void SetFreezed(int Index, bool Value);
  int GetGroup(int Index) const;
  void SetGroup(int Index, int Group);
  int GetActiveIndex() const;
  int GetSelCount() const;
  void SelectElement(int Index, bool Value);
  void SelectGroup(int Group, bool Value);
  void SelectAll(bool Value, int ExceptIndex);
  void SelectTimeRange(int32_t T1, int32_t T2);
  void AddTimeRange(int32_t T1, int32_t T2);
  void QueryPolyMove(int& Count, int32_t& MinDelta, int32_t& MaxDelta) const;
  void PolyMove(int32_t Delta, bool Moving);

  bool SnapToMarker() const { return snapToMarker_; }
  void SetSnapToMarker(bool V) { snapToMarker_ = V; }
  bool SnapToEvent() const { return snapToEvent_; }
  void SetSnapToEvent(bool V) { snapToEvent_ = V; }
  // A drag-and-drop started from this panel copies instead of moving.
  bool DragDuplicate() const { return dragDuplicate_; }
  void SetDragDuplicate(bool V) { dragDuplicate_ = V; }
  // 0 = no element drag.
  uint8_t DragMode() const { return dragMode_; }
  // Beyond the grid: an element being dragged snaps to the cursors (locator,
  // range markers, list markers) with SnapToMarker; otherwise, with
  // SnapToEvent, a time snaps to the elements' starts and ends.
  bool SnapPixel(int32_t X, int32_t& Time) const override;

  // Repaints the time span From..To: drawn into the panel's picture at once,
  // or, while the panel is hidden or scrolled out of view, the whole picture
  // at the next paint.
  virtual void RepaintRange(int32_t From, int32_t To);

 signals:
  void OnGroupElementSelected(TMediaPanel* Sender, int Group, bool Value);
  void OnGlobalSelect(TMediaPanel* Sender, bool Value, int Index);
  void OnPolyMoveQuery(TMediaPanel* Sender, int& Count, int32_t& MinDelta, int32_t& MaxDelta);
  void OnPolyMove(TMediaPanel* Sender, int32_t Delta, bool Moving);
  void OnCountChanged(TMediaPanel* Sender);
  void OnCheckRange(TMediaPanel* Sender, int32_t Time);
  void OnSolantPlay(TMediaPanel* Sender);
  void OnFinalChange(TMediaPanel* Sender);
  void OnTimeInfo(TMediaPanel* Sender, int32_t Time);
  // Hooks for the owner: the element's editor, the context menu, moving an
  // element to another track, and presses on no element (rubber band).
  void OnElementDblClick(TMediaPanel* Sender, int Index);
  void OnElementPopup(TMediaPanel* Sender, int Index, QPoint GlobalPos);
  void OnElementDragOut(TMediaPanel* Sender, int Index);
  void OnMouseDown(TMediaPanel* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Mods,
                   QPoint Pos);
  void OnMouseMove(TMediaPanel* Sender, Qt::MouseButtons Buttons, QPoint Pos);
  void OnMouseUp(TMediaPanel* Sender, Qt::MouseButton Button, QPoint Pos);

 protected:
  // Every track panel draws into a picture of its own at the screen's pixel
  // ratio and paints that, with the cursors on top.
  // Draws the time span From..To into the picture.
  virtual void RenderSlice(int32_t From, int32_t To) = 0;
  // The track's title across the picture, in the grid colour, where the
  // panel is tall enough for it.
  void DrawTrackTitle(QPainter& P, const QString& Title) const;
  // Called before the whole picture is drawn anew.
  virtual void BeforeFullRender() {}
  // The picture is out of date: the next paint draws it whole.
  void RepaintAll();
  // Makes the picture fit the panel at the painter's pixel ratio and draws it
  // whole when it is out of date.
  void PrepareBuffer(QPainter& P);
  QImage buffer_;
  bool bufferValid_ = false;

  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // A new slice: the picture is drawn anew, and the owner is told.
  void DoRangeChanged() override;

  // Hooks the track's callbacks to this panel; nullptr detaches.
  void AttachTrack(TMediaTrack* Track);
  TMediaTrack* MediaTrack() const { return track_; }
  // The shown track was destroyed (the picture is already out of date);
  // descendants forget their own pointer to it.
  virtual void TrackDestroyed() {}

  // Whether a press is meant for the elements rather than the cursors.
  virtual bool PressGoesToElements(const QMouseEvent* E) const;
  // The element under time T, -1 when none.
  virtual int ElementAt(int32_t T) const;
  // The drag mode of a left press on element Index, given the poly-move count;
  // narrows MinDelta/MaxDelta for a single-element drag. 0 = no drag.
  virtual uint8_t BeginDrag(int Index, QPoint P, int Count, int32_t& MinDelta,
                            int32_t& MaxDelta) = 0;
  virtual bool IsPolyMode(uint8_t Mode) const = 0;
  // One step of a single-element drag by D ms; returns the D applied.
  virtual int32_t DragStep(int32_t D) = 0;
  // What OnTimeInfo reports in the current drag mode.
  virtual int32_t TimeInfo() const = 0;
  virtual void EndDrag() {}
  // For DragStep: snaps time T + D; on a hit D becomes the snapped distance.
  bool SnapDrag(int64_t T, int32_t& D) const;
  // Whether the elements' ends catch a time, or only their starts.
  virtual bool SnapsToEnds() const { return true; }
  // Whether the panel hides its own help locator while an element moves.
  virtual bool HidesHelpLocator() const { return false; }
  virtual void RepaintElement(int Index);

  void DoHelpLocatorChanged(int32_t T);

  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  uint8_t dragMode_ = 0;
  int32_t anchor_ = 0;
  int32_t minDelta_ = 0;
  int32_t maxDelta_ = 0;

 private:
  void StopDrag();

  TMediaTrack* track_ = nullptr;
  bool snapToMarker_ = false;
  bool snapToEvent_ = false;
  bool dragDuplicate_ = false;
  bool selectOnRelease_ = false;
  bool savedUseHelpLocator_ = true;
  int polyCount_ = 0;
};

}  // namespace kadrin
