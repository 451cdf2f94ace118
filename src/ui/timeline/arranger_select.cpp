// The arranger as the owner of the track panels' gestures: selection and
// moves over all tracks, the rubber band, clicks beside the elements, and what
// follows the end of an edit.

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>
#include <algorithm>

#include "show/audiotrack.h"
#include "show/auxcue.h"
#include "show/auxtrack.h"
#include "show/cue.h"
#include "show/dia.h"
#include "show/diatrack.h"
#include "show/markeredit.h"
#include "show/sample.h"
#include "show/show.h"
#include "strings/gettext.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/buttonpanel.h"
#include "ui/timeline/locatorpanel.h"
#include "ui/timeline/mediapanel.h"
#include "ui/timeline/timepanel.h"

namespace kadrin {

// Tried in order: the drag filter, then the wheel redirected to the form's own handler, then left
// presses on the status label and the source panels, then any press on the four strip panels,
// whose result StripPress decides. Returning true consumes the event.
bool TArrangerForm::eventFilter(QObject* watched, QEvent* event) {
  if (DragEventFilter(watched, event)) return true;
  // The wheel means the same over every panel of the window.
  if (event->type() == QEvent::Wheel) {
    wheelEvent(static_cast<QWheelEvent*>(event));
    return true;
  }
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == status_[0]) {
      emit OnStatusClick();
      return true;
    }
    if (watched == diaSource_) {
      DiaQuelleStartDrag();
      return true;
    }
    if (watched == auxSource_) {
      AuxQuelleStartDrag();
      return true;
    }
    if (watched == audioSource_) {
      AudioQuelleMouseDown();
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonPress) {
    for (TBasePanel* p : {static_cast<TBasePanel*>(locator1_), static_cast<TBasePanel*>(timePanel_),
                          static_cast<TBasePanel*>(locator2_), static_cast<TBasePanel*>(dummy_)})
      if (watched == p) return StripPress(p, static_cast<QMouseEvent*>(event));
  } else if (event->type() == QEvent::MouseMove && watched == locator1_) {
    // Over the marker strip the status names the marker under the mouse.
    const auto* e = static_cast<QMouseEvent*>(event);
    // The hover text changes only while no button is held.
    if (e->buttons() == Qt::NoButton)
      status_[0]->setText(MarkerHoverText(e->position().toPoint().x()));
  } else if (event->type() == QEvent::Leave) {
    // Leaving a track panel or the marker strip clears the hover text.
    if (qobject_cast<TMediaPanel*>(watched) || watched == locator1_) status_[0]->clear();
  }
  return QWidget::eventFilter(watched, event);
}

// Buttons count as held only for a press; the modifiers are the live keyboard state, so a
// synthetic event keeps Shift or Ctrl as the user holds them.
void TArrangerForm::SendMouse(TMediaPanel* Target, QEvent::Type Type, Qt::MouseButton Button,
                              QPoint Pos) {
  const Qt::MouseButtons held =
      Type == QEvent::MouseButtonPress ? Qt::MouseButtons(Button) : Qt::MouseButtons(Qt::NoButton);
  QMouseEvent e(Type, QPointF(Pos), QPointF(Target->mapToGlobal(Pos)), Button, held,
                QApplication::keyboardModifiers());
  QApplication::sendEvent(Target, &e);
}

// A left press moves the locator, then replays release, move and press on the panel so it sees a
// fresh press at the new locator. inMouseDown_ stops that synthetic press from re-entering here. A
// right press clears every selection and anchors a rubber band at the pointer's time, point and
// row.
void TArrangerForm::TrackPanelMouseDown(TMediaPanel* Sender, Qt::MouseButton Button, QPoint Pos) {
  if (Button == Qt::LeftButton && !band_.active) {
    if (inMouseDown_) return;
    inMouseDown_ = true;
    // The locator jumps under the pointer, and a fresh press picks it up, so
    // the user can drag on from the click.
    MoveLocator(Sender->PixelToTime(Pos.x()));
    SendMouse(Sender, QEvent::MouseButtonRelease, Qt::LeftButton, Pos);
    SendMouse(Sender, QEvent::MouseMove, Qt::NoButton, Pos);
    SendMouse(Sender, QEvent::MouseButtonPress, Qt::LeftButton, Pos);
    inMouseDown_ = false;
    return;
  }
  if (Button == Qt::RightButton && !band_.active && !editLocked_) {
    for (TMediaPanel* p : tracks_) p->SelectAll(false, -1);
    band_.active = true;
    band_.anchorTime = Sender->PixelToTime(Pos.x());
    band_.anchor = Pos;
    band_.firstRow = band_.lastRow = BandRow(Sender, Pos);
    const QPoint c = Sender->mapTo(centre_, Pos);
    bandShape_->setGeometry(QRect(c, c));
    bandShape_->show();
    return;
  }
  // Any other press ends a rubber band in progress.
  if (band_.active)
    TrackPanelMouseUp(Sender, Qt::RightButton, Sender->mapFromGlobal(QCursor::pos()));
}

// Example: with vertOffset_ at three rows, visibleCount_ 10 and RowsForHeight 4, first is 3 and
// the result is min(5, 7) = 5; it is never negative.
int TArrangerForm::VisibleRows() const {
  const int first = vertOffset_ / kRowHeight;
  return std::max(0, std::min(RowsForHeight(height()) + 1, visibleCount_ - first));
}

// The row is measured in centre_ coordinates and clamped to the visible rows, so a point above or
// below the band area still maps to an edge row.
int TArrangerForm::BandRow(TMediaPanel* Sender, QPoint Pos) const {
  const int row = Sender->mapTo(centre_, Pos).y() / kRowHeight;
  return std::clamp(row, 0, std::max(0, VisibleRows() - 1));
}

// Returns the title of the element under time T, or an empty string. For aux cues, Level 1234
// shows as "12.3 V".
QString TArrangerForm::HoverText(int Track, int32_t T) const {
  const int i = show_.Track(Track).ElementAtTime(T);
  if (i < 0) return {};
  switch (KindOf(Track)) {
    case tkAudio:
      return show_.AudioTrack(Track).Sample(i)->Title;
    case tkDia: {
      const TCue* c = show_.DiaTrack(Track - kAudioTracks).Cue(i);
      return c->Dia ? c->Dia->Title : QString();
    }
    case tkAux: {
      const TAuxCue* c = show_.AuxTrack(Track - kAudioTracks - kSlideTracks).Element(i);
      QString text;
      if (c->RelayMask != 0)
        text = c->Title + QStringLiteral("  ") + GetText(389) + QLatin1Char(' ') +
               RelayLetters(c->RelayMask) + QLatin1Char('=') + GetText(c->IsOn() ? 24 : 25) +
               QStringLiteral("   ");
      if (c->DimmerMask != 0)
        text += DimmerLetters(c->DimmerMask) +
                QStringLiteral("=%1.%2 V").arg(c->Level / 100).arg((c->Level / 10) % 10);
      return text;
    }
    case tkNone:
      break;
  }
  return {};
}

QString TArrangerForm::MarkerHoverText(int X) const {
  const int i = locator1_->ListMarkerAt(X);
  if (i < 0) return {};
  const TMarker& m = show_.Markers()[i];
  return m.Name + QStringLiteral("  ") + MarkerTypeText(m);
}

// Without a band only the hover text changes. With a band, the anchor x is clamped to the panel,
// because scrolling may move the anchor time off screen. The rows are ordered so first <= last,
// rows inside select the time range, and rows outside are cleared.
void TArrangerForm::TrackPanelMouseMove(TMediaPanel* Sender, QPoint Pos) {
  if (!band_.active) {
    status_[0]->setText(HoverText(TrackIndexOf(Sender), Sender->PixelToTime(Pos.x())));
    return;
  }
  const int32_t t = Sender->PixelToTime(Pos.x());
  CheckScroll(Sender, t, false);
  const int ax = static_cast<int>(
      std::clamp<int64_t>(Sender->TimeToPixel(band_.anchorTime), 0, Sender->width()));
  const QPoint a = Sender->mapTo(centre_, QPoint(ax, band_.anchor.y()));
  const QPoint b = Sender->mapTo(centre_, QPoint(Sender->TimeToPixelClamped(t), Pos.y()));
  bandShape_->setGeometry(QRect(a, b).normalized());
  band_.firstRow = BandRow(Sender, band_.anchor);
  band_.lastRow = BandRow(Sender, Pos);
  if (band_.firstRow > band_.lastRow) std::swap(band_.firstRow, band_.lastRow);
  for (int row = 0; row < VisibleRows(); ++row) {
    TMediaPanel* p = PanelOfRow(row);
    if (!p) continue;
    if (row >= band_.firstRow && row <= band_.lastRow)
      p->SelectTimeRange(band_.anchorTime, t);
    else
      p->SelectAll(false, -1);
    p->update();
  }
}

// A right release completes the band by adding the range once more on each band row, up to the
// release time.
void TArrangerForm::TrackPanelMouseUp(TMediaPanel* Sender, Qt::MouseButton Button, QPoint Pos) {
  if (Button == Qt::LeftButton) {
    // A press on an element that started no drag ends here.
    EndPressGesture();
    return;
  }
  if (Button != Qt::RightButton || !band_.active) return;
  const int32_t t = Sender->PixelToTime(Pos.x());
  // Adding the range once more lets groups complete the selection.
  for (int row = band_.firstRow; row <= band_.lastRow; ++row)
    if (TMediaPanel* p = PanelOfRow(row)) {
      p->AddTimeRange(band_.anchorTime, t);
      p->update();
    }
  bandShape_->hide();
  band_.active = false;
}

// Keeps only Index selected in Sender and clears every other panel.
void TArrangerForm::GlobalSelect(TMediaPanel* Sender, int Index) {
  for (TMediaPanel* p : tracks_) p->SelectAll(false, p == Sender ? Index : -1);
}

void TArrangerForm::GroupSelect(int Group, bool Value) {
  for (TMediaPanel* p : tracks_) p->SelectGroup(Group, Value);
}

// Each panel adds its share to Count, MinDelta and MaxDelta. The gesture opens only once per
// press, and EndPressGesture closes it.
void TArrangerForm::PolyMoveQuery(int& Count, int32_t& MinDelta, int32_t& MaxDelta) {
  // The panels ask this on every left press on an element: the gesture begins.
  if (!pressGesture_) {
    pressGesture_ = true;
    BeginGesture(QStringLiteral("Verschieben"));
  }
  for (TMediaPanel* p : tracks_) p->QueryPolyMove(Count, MinDelta, MaxDelta);
}

void TArrangerForm::PolyMoveAll(int32_t Delta, bool Moving) {
  for (TMediaPanel* p : tracks_) {
    p->PolyMove(Delta, Moving);
    p->update();
  }
}

// Safe to call repeatedly: only the first call after a press closes the gesture.
void TArrangerForm::EndPressGesture() {
  if (!pressGesture_) return;
  pressGesture_ = false;
  EndGesture();
}

// A negative T means no time was given, so the locator's time is shown.
void TArrangerForm::TimeInfo(int32_t T) {
  emit OnTimeDisplay(T >= 0 ? T : timePanel_->Locator());
}

int TArrangerForm::CountOf(TTrackKind Kind) const {
  switch (Kind) {
    case tkAudio:
      return counts_[0];
    case tkDia:
      return counts_[1];
    case tkAux:
      return counts_[2];
    case tkNone:
      break;
  }
  return 0;
}

// Sums the element counts over every track of the sender's kind and shows the total as four
// zero-padded digits, so 37 becomes "0037".
void TArrangerForm::CountChanged(TMediaPanel* Sender) {
  const TTrackKind kind = KindOf(TrackIndexOf(Sender));
  if (kind == tkNone) return;
  int sum = 0;
  for (int i = 0; i < kArrangerTracks; ++i)
    if (KindOf(i) == kind) sum += tracks_[static_cast<size_t>(i)]->GetCount();
  const QString n = QStringLiteral("%1").arg(sum, 4, 10, QLatin1Char('0'));
  switch (kind) {
    case tkAudio:
      counts_[0] = sum;
      status_[3]->setText(QStringLiteral("Samples :  ") + n);
      break;
    case tkDia:
      counts_[1] = sum;
      status_[2]->setText(QStringLiteral("Events :  ") + n);
      break;
    case tkAux:
      counts_[2] = sum;
      status_[4]->setText(QStringLiteral("Aux :  ") + n);
      break;
    case tkNone:
      break;
  }
}

// When a panel's edit ends, the lists are rebuilt first; then an open press gesture is closed, and
// only otherwise is ChangeDone called.
void TArrangerForm::FinalChange(TMediaPanel*) {
  BuildAllCueLists();
  BuildAuxList();
  if (pressGesture_)
    EndPressGesture();
  else
    ChangeDone();
}

// Does the same as FinalChange, and also commits the panel's locator before the gesture ends.
void TArrangerForm::DiaFinalChange(TMediaPanel* Sender) {
  BuildAllCueLists();
  BuildAuxList();
  CommitLocator(Sender->Locator());
  if (pressGesture_)
    EndPressGesture();
  else
    ChangeDone();
}

}  // namespace kadrin
