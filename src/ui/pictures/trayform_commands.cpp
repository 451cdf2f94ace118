// The tray editor's mouse, drag and drop and popup commands.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "pictures/pictureimport.h"
#include "show/show.h"
#include "show/showedit.h"
#include "show/trayplanning.h"
#include "strings/gettext.h"
#include "ui/pictures/pictureimportdialog.h"
#include "ui/pictures/trayform.h"
#include "ui/timeline/diagrid.h"

namespace kadrin {

namespace {

// The popup's items: object name, text number, tooltip.
const struct {
  // A null name marks a separator; otherwise the name becomes the action's object name, which
  // PopupItem and the connections in CreatePopup look up, so every name must stay unique within
  // the table.
  const char* name;
  // The number handed to GetText for the item's caption; DiaCreateDestroy starts with the same
  // text as kTrayTextCreate.
  int text;
  const char* tip;
} kTrayPopupItems[] = {
    {"Diainsert", 1, "An diesem Platz eine Lücke öffnen und ein neues Dia hineinsetzen"},
    {"Diaremove", 2, "Das Dia löschen; die folgenden Dias rücken einen Platz nach vorn"},
    {"GapInsert", 299, "Eine Lücke öffnen: die Dias ab hier rücken einen Platz nach hinten"},
    {"DiaFixed", 295, "Das Dia fixieren: die Planung lässt es an seinem Platz"},
    {"DiaCreateDestroy", 280, "Ein neues Dia erzeugen bzw. das Dia löschen"},
    {"DiaDuplicate", 282, "Eine Kopie des Dias auf einen freien Platz ziehen"},
    {nullptr, 0, nullptr},
    {"SelectAll", 284, "Alle Dias der Magazine auswählen"},
    {"SelectFixed", 285, "Die fixierten Dias auswählen, die anderen abwählen"},
    {"SelectUnfixed", 286, "Die nicht fixierten Dias auswählen, die anderen abwählen"},
    {"SelectTray", 287, "Alle Dias dieses Magazins dazu auswählen"},
    {nullptr, 0, nullptr},
    {"FixSelected", 288, "Die ausgewählten Dias fixieren"},
    {"UnfixSelected", 289, "Die Fixierung der ausgewählten Dias aufheben"},
    {"DeleteSelected", 290, "Die ausgewählten Dias löschen"},
    {"SetStandardTitle", 298, "Den ausgewählten Dias ihren Standard-Titel geben"},
    {nullptr, 0, nullptr},
    {"DiaToPult", 283, "Alle nicht fixierten Dias der Magazine auf das Leuchtpult legen"},
    {"PultToTray", 303, "Die Dias des Leuchtpults, die Events zeigen, in die Magazine verteilen"},
    {"DiaRealign", 294, "Die nicht fixierten Dias neu auf die Magazine verteilen"},
    {nullptr, 0, nullptr},
    {"BildImport", 7, "Bilder ab diesem Platz importieren (wie Doppelklick)"},
};

// Text numbers for GetText in the questions and messages below; kTrayTextCreate and
// kTrayTextDestroy swap the DiaCreateDestroy caption in PreparePopup.
constexpr int kTrayTextNoRoom = 11;
constexpr int kTrayTextCreate = 280;
constexpr int kTrayTextDestroy = 281;
constexpr int kTrayTextSlideInUse = 291;
constexpr int kTrayTextRealignQuestion = 292;
constexpr int kTrayTextToPoolQuestion = 293;
constexpr int kTrayTextStandardTitleQuestion = 297;
constexpr int kTrayTextDeleteQuestion = 279;
constexpr int kTrayTextDeleteUsed = 300;
constexpr int kTrayTextNotPlaced = 301;
constexpr int kTrayTextFromPoolQuestion = 304;

}  // namespace

void TTrayForm::CreatePopup() {
  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("TrayPopup"));
  popup_->setAccessibleName(QStringLiteral("Befehle des Magazinplatzes"));
  popup_->setToolTipsVisible(true);
  // The menu is built strictly in table order, so moving an entry moves it in the menu; each null
  // entry becomes a separator.
  for (const auto& item : kTrayPopupItems) {
    if (!item.name) {
      popup_->addSeparator();
      continue;
    }
    QAction* a = popup_->addAction(GetText(item.text));
    a->setObjectName(QString::fromLatin1(item.name));
    a->setToolTip(QString::fromUtf8(item.tip));
  }
  // DiaFixed is the only checkable item; PreparePopup sets its check mark from the current slot
  // each time the menu opens.
  PopupItem(QStringLiteral("DiaFixed"))->setCheckable(true);
  // Connects the action found by object name, so each name passed here must match an entry of
  // kTrayPopupItems.
  const auto on = [this](const char* Name, auto&& Do) {
    connect(PopupItem(QString::fromLatin1(Name)), &QAction::triggered, this, Do);
  };
  on("Diainsert", [this] { DiainsertClick(); });
  on("Diaremove", [this] { DiaremoveClick(); });
  on("GapInsert", [this] { GapInsertClick(); });
  on("DiaFixed", [this] { DiaFixedClick(); });
  on("DiaCreateDestroy", [this] { DiaCreateDestroyClick(); });
  // Duplicate starts a copy drag straight from the menu; StartDrag does nothing when the current
  // slot is outside the grid or empty.
  on("DiaDuplicate", [this] { StartDrag(CurrentSlot(), true); });
  on("SelectAll", [this] { SelectAllIn(show_, TSlideScope::Trays); });
  on("SelectFixed", [this] { SelectByFixed(show_, TSlideScope::Trays, true); });
  on("SelectUnfixed", [this] { SelectByFixed(show_, TSlideScope::Trays, false); });
  on("SelectTray", [this] { SelectTray(show_, CurrentSlot().Tray); });
  // Fixing and unfixing only change flags, so the tracks are redrawn but the projector lists are
  // not rebuilt.
  on("FixSelected", [this] {
    SetSelectedFixed(show_, TSlideScope::Trays, true);
    emit OnSlidesChanged();
  });
  on("UnfixSelected", [this] {
    SetSelectedFixed(show_, TSlideScope::Trays, false);
    emit OnSlidesChanged();
  });
  on("DeleteSelected", [this] { DeleteSelectedClick(); });
  on("SetStandardTitle", [this] { SetStandardTitleClick(); });
  // The three planning commands share PlanClick, which asks, optionally saves and reports slides
  // that could not be placed.
  on("DiaToPult", [this] { PlanClick(TPlan::ToPool); });
  on("PultToTray", [this] { PlanClick(TPlan::FromPool); });
  on("DiaRealign", [this] { PlanClick(TPlan::Realign); });
  on("BildImport", [this] { ImportClick(); });
}

QAction* TTrayForm::PopupItem(const QString& Name) const {
  // findChild returns nullptr when no action carries Name.
  return popup_->findChild<QAction*>(Name);
}

TSlotRef TTrayForm::CurrentSlot() const {
  // Without a current cell the grid reports -1, so the clamp makes the commands act on cell (0,
  // 0); SlotAt may still answer Tray -2, which every command checks.
  const int r = std::max(grid_->currentRow(), 0);
  const int c = std::max(grid_->currentColumn(), 0);
  return SlotAt(r, c);
}

void TTrayForm::PreparePopup() {
  const TSlotRef s = CurrentSlot();
  const TDias& dias = show_.Dias();
  // A slot counts as a slide only inside the grid and when occupied; duplicate, fix and the
  // destroy caption depend on it.
  const bool slide = s.Tray >= 0 && !dias.IsEmpty(s.Tray, s.Position);
  const bool any = AnySelected(show_, TSlideScope::Trays);
  // Inserting pushes the following slides back one place, so it is offered only while the tray's
  // last slot is free.
  PopupItem(QStringLiteral("Diainsert"))->setEnabled(s.Tray >= 0 && dias.LastSlotFree(s.Tray));
  PopupItem(QStringLiteral("DiaDuplicate"))->setEnabled(slide);
  QAction* fixed = PopupItem(QStringLiteral("DiaFixed"));
  fixed->setEnabled(slide);
  fixed->setChecked(slide && dias.GetFixed(s.Tray, s.Position));
  PopupItem(QStringLiteral("DiaCreateDestroy"))
      ->setText(GetText(slide ? kTrayTextDestroy : kTrayTextCreate));
  // Commands on the selection are enabled when any tray slide is selected, whatever the current
  // cell.
  for (const char* n : {"FixSelected", "UnfixSelected", "DeleteSelected", "SetStandardTitle"})
    PopupItem(QString::fromLatin1(n))->setEnabled(any);
}

// exec returns the clicked standard button, which the callers compare with QMessageBox::Yes, No or
// Ok.
int TTrayForm::Ask(const QString& Text, QMessageBox::StandardButtons Buttons) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("KADRIN"), Text, Buttons, this);
  return box.exec();
}

void TTrayForm::Inform(const QString& Text) {
  QMessageBox box(QMessageBox::Information, QStringLiteral("KADRIN"), Text, QMessageBox::Ok, this);
  box.exec();
}

QStringList TTrayForm::AskFiles() {
  return AskPictureFiles(this);
}

void TTrayForm::ExecDrag(QMimeData* Data) {
  // The drag is parented to the viewport; exec blocks until the drop or cancel, and without a
  // modifier the move action is proposed.
  auto* drag = new QDrag(grid_->viewport());
  drag->setMimeData(Data);
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// --- the mouse -----------------------------------------------------------------

bool TTrayForm::eventFilter(QObject* Watched, QEvent* E) {
  // Returning true keeps the grid from handling keys itself; the main window gets them through
  // OnKeyPressed.
  if (Watched == grid_ && E->type() == QEvent::KeyPress) {
    // Keys are the main window's.
    emit OnKeyPressed(static_cast<QKeyEvent*>(E));
    return true;
  }
  // Only the viewport receives mouse and drag events, so every other object goes to the base
  // filter.
  if (Watched != grid_->viewport()) return QWidget::eventFilter(Watched, E);
  switch (E->type()) {
    // Mouse events are consumed so the grid's own selection and current-cell handling never run.
    case QEvent::MouseButtonPress:
      GridPress(static_cast<QMouseEvent*>(E));
      return true;
    case QEvent::MouseButtonDblClick:
      GridDoubleClick(static_cast<QMouseEvent*>(E));
      return true;
    case QEvent::MouseMove:
      GridMove(static_cast<QMouseEvent*>(E));
      return true;
    case QEvent::MouseButtonRelease:
      // A release ends any pending drag start, so a later move with the button up cannot begin a
      // drag.
      pressed_ = false;
      return true;
    case QEvent::Leave:
      // Returning false lets the viewport still see the leave after the status is cleared.
      ShowSlotStatus({});
      return false;
    case QEvent::ContextMenu: {
      auto* c = static_cast<QContextMenuEvent*>(E);
      int r = 0, col = 0;
      // Outside every cell the menu is suppressed but the event is still consumed.
      if (!CellAt(c->pos(), r, col)) return true;
      PreparePopup();
      popup_->popup(c->globalPos());
      return true;
    }
    case QEvent::DragEnter:
    // Enter and move share one test, so the cursor follows the drop target cell by cell.
    case QEvent::DragMove: {
      auto* d = static_cast<QDragMoveEvent*>(E);
      if (AcceptDrag(d))
        d->accept();
      else
        d->ignore();
      return true;
    }
    case QEvent::Drop:
      DropOnGrid(static_cast<QDropEvent*>(E));
      return true;
    default:
      break;
  }
  return QWidget::eventFilter(Watched, E);
}

void TTrayForm::GridPress(QMouseEvent* E) {
  int r = 0, c = 0;
  // Presses beside the cells change nothing, neither focus nor selection nor anchor.
  if (!CellAt(E->position().toPoint(), r, c)) return;
  grid_->setFocus(Qt::MouseFocusReason);
  grid_->setCurrentCell(r, c);
  const TSlotRef s = SlotAt(r, c);
  if (E->button() == Qt::LeftButton) {
    // Ctrl toggles one slot, Shift selects a rectangle from the anchor, and a plain press selects
    // only this slot and prepares a drag.
    if (E->modifiers() & Qt::ControlModifier) {
      show_.Dias().SetSelected(s.Tray, s.Position, !show_.Dias().GetSelected(s.Tray, s.Position));
    } else if (E->modifiers() & Qt::ShiftModifier) {
      ShiftSelect(r, c);
    } else {
      SelectOnly(show_, TSlideScope::Trays, s.Tray, s.Position);
      // The shared instance keeps the drag source that GridMove reads once the mouse has moved far
      // enough.
      TSlideShare& share = TSlideShare::Instance();
      share.SetLastClicked(s);
      share.DragSource = s;
      share.CopyFlag = false;
      pressed_ = true;
      pressPos_ = E->position().toPoint();
    }
  }
  // The right button also moves the anchor, so a Shift press after a context menu starts from that
  // cell.
  if (E->button() == Qt::LeftButton || E->button() == Qt::RightButton) {
    anchorRow_ = r;
    // The anchor is stored as an absolute position per row: a row showing position 20 in column 0,
    // pressed in column 3, anchors at 23, and later scrolling does not move it.
    for (int i = 0; i < kMaxRows; ++i) anchorPos_[static_cast<size_t>(i)] = RowOffset(i) + c;
  }
}

void TTrayForm::ShiftSelect(int R, int C) {
  // The rectangle from the anchor cell to (R, C), each row with its own
  // offset. A tray that two rows show keeps what either row selects.
  std::array<std::array<bool, kTraySlots>, kTrayCount> want{};
  std::array<bool, kTrayCount> touched{};
  // Example: anchor row 0 column 2 with offset 0, Shift press on row 1 column 5 with offset 10:
  // row 0 wants 2..5, row 1 wants 12..15 (its anchor 10 + 2 to 10 + 5).
  const int r0 = std::min(anchorRow_, R);
  const int r1 = std::max(anchorRow_, R);
  // Every row up to kMaxRows marks its tray as touched, even rows outside the rectangle.
  for (int r = 0; r < kMaxRows; ++r) {
    const int t = RowTray(r);
    touched[static_cast<size_t>(t)] = true;
    if (r < r0 || r > r1) continue;
    const int a = anchorPos_[static_cast<size_t>(r)];
    const int b = RowOffset(r) + C;
    // The range is clamped to 0..kTraySlots-1, so offsets plus columns beyond the tray select
    // nothing extra.
    for (int p = std::max(0, std::min(a, b)); p <= std::min(kTraySlots - 1, std::max(a, b)); ++p)
      want[static_cast<size_t>(t)][static_cast<size_t>(p)] = true;
  }
  TDias& dias = show_.Dias();
  for (int t = 0; t < kTrayCount; ++t) {
    // Every slide of a touched tray is set to its wanted state, so selections outside the
    // rectangle are dropped there; untouched trays keep theirs.
    if (!touched[static_cast<size_t>(t)]) continue;
    for (int p = 0; p < kTraySlots; ++p) {
      const bool v = want[static_cast<size_t>(t)][static_cast<size_t>(p)];
      // Empty slots are skipped and only differing flags are written, keeping change reports to
      // real changes.
      if (!dias.IsEmpty(t, p) && dias.GetSelected(t, p) != v) dias.SetSelected(t, p, v);
    }
  }
}

void TTrayForm::GridMove(QMouseEvent* E) {
  int r = 0, c = 0;
  const QPoint pos = E->position().toPoint();
  // The status bar follows the mouse whether or not a button is held.
  if (CellAt(pos, r, c)) {
    const TSlotRef s = SlotAt(r, c);
    ShowSlotStatus(SlotStatusTexts(show_, screenNames_, s.Tray, s.Position));
  } else {
    ShowSlotStatus({});
  }
  if (!pressed_ || !(E->buttons() & Qt::LeftButton)) return;
  // The drag begins only after the platform's start distance, measured in Manhattan length from
  // the press.
  if ((pos - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
  // Clearing the flag first gives one drag per press, even though ExecDrag blocks until the drop.
  pressed_ = false;
  const TSlotRef source = TSlideShare::Instance().DragSource;
  if (source.Tray >= 0 && !show_.Dias().IsEmpty(source.Tray, source.Position))
    StartDrag(source, false);
}

void TTrayForm::GridDoubleClick(QMouseEvent* E) {
  int r = 0, c = 0;
  // Only a left double click on a cell imports; it also cancels the pending drag of the press
  // before it.
  if (E->button() != Qt::LeftButton || !CellAt(E->position().toPoint(), r, c)) return;
  pressed_ = false;
  grid_->setCurrentCell(r, c);
  ImportClick();
}

void TTrayForm::StartDrag(TSlotRef Source, bool Copy) {
  // Empty slots and cells outside the grid cannot be dragged.
  if (Source.Tray < 0 || show_.Dias().IsEmpty(Source.Tray, Source.Position)) return;
  TSlideShare& share = TSlideShare::Instance();
  share.DragSource = Source;
  share.CopyFlag = Copy;
  ExecDrag(NewSlotMimeData(Source, Copy));
  // ExecDrag has returned by now, so the copy flag is reset for the next plain press.
  share.CopyFlag = false;
}

bool TTrayForm::AcceptDrag(QDragMoveEvent* E) {
  int r = 0, c = 0;
  if (!CellAt(E->position().toPoint(), r, c)) return false;
  const QMimeData* data = E->mimeData();
  TSlotRef from;
  bool copy = false;
  // Slot data from a tray or light-table drag is checked by CanDropSlot for the target; a copy
  // shows as a copy action.
  if (ReadSlotMimeData(data, from, copy)) {
    if (!CanDropSlot(show_, from, copy, SlotAt(r, c))) return false;
    E->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    return true;
  }
  // Pictures from the desktop.
  if (data && data->hasUrls())
    for (const QUrl& u : data->urls())
      if (u.isLocalFile()) {
        // One local file among the URLs is enough to accept; the files themselves are read only on
        // the drop.
        E->setDropAction(Qt::CopyAction);
        return true;
      }
  return false;
}

void TTrayForm::DropOnGrid(QDropEvent* E) {
  int r = 0, c = 0;
  // Ignoring tells the drag source that nothing was dropped.
  if (!CellAt(E->position().toPoint(), r, c)) return E->ignore();
  const TSlotRef to = SlotAt(r, c);
  TSlotRef from;
  bool copy = false;
  if (ReadSlotMimeData(E->mimeData(), from, copy)) {
    if (!DropSlot(show_, from, copy, to)) return E->ignore();
    E->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    E->accept();
    // A copy leaves the source where it was, so only a redraw is needed; a move needs rebuilt
    // projector lists.
    if (copy)
      emit OnSlidesChanged();
    else
      emit OnSlidesMoved();
    return;
  }
  // Only local files are imported; other URLs are dropped silently, and without any the drop is
  // ignored.
  QStringList paths;
  if (E->mimeData())
    for (const QUrl& u : E->mimeData()->urls())
      if (u.isLocalFile()) paths << u.toLocalFile();
  if (paths.isEmpty()) return E->ignore();
  E->setDropAction(Qt::CopyAction);
  E->accept();
  // Dropped pictures fill free slots from the target, while the import command places them
  // consecutively.
  const TPictureImportResult result = ImportPicturesInteractive(
      this, show_, to.Tray, to.Position, ExpandDroppedPaths(paths), TImportPlacement::FreeSlots);
  // Nothing is reported when the import placed no picture, for example when the user cancelled it.
  if (!result.Slots.empty()) emit OnSlidesMoved();
}

// --- the popup's commands ------------------------------------------------------

bool TTrayForm::ConfirmSlideDelete(TSlotRef S) {
  // The question is asked only when an event uses the slot; any answer other than Ok keeps the
  // slide.
  if (EventsUsingSlot(show_, S.Tray, S.Position) > 0 &&
      Ask(GetText(kTrayTextSlideInUse), QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
    return false;
  return true;
}

void TTrayForm::DiainsertClick() {
  const TSlotRef s = CurrentSlot();
  if (s.Tray < 0) return;
  // The same test that enables the menu item; here it also covers a call while the tray is full.
  if (!show_.Dias().LastSlotFree(s.Tray)) {
    Inform(GetText(kTrayTextNoRoom));
    return;
  }
  if (InsertSlideAt(show_, s.Tray, s.Position)) emit OnSlidesMoved();
}

void TTrayForm::DiaremoveClick() {
  const TSlotRef s = CurrentSlot();
  if (s.Tray < 0) return;
  // On an empty slot only the following slides move down.
  if (!show_.Dias().IsEmpty(s.Tray, s.Position) && !ConfirmSlideDelete(s)) return;
  // Runs also on an empty slot, where it only pulls the following slides forward.
  RemoveTraySlide(show_, s.Tray, s.Position);
  emit OnSlidesMoved();
}

void TTrayForm::GapInsertClick() {
  const TSlotRef s = CurrentSlot();
  // Only a gap that was really opened is reported.
  if (s.Tray >= 0 && InsertGapAt(show_, s.Tray, s.Position)) emit OnSlidesMoved();
}

void TTrayForm::DiaFixedClick() {
  const TSlotRef s = CurrentSlot();
  // An empty slot has no fixed flag to toggle, so nothing happens there.
  if (s.Tray < 0 || show_.Dias().IsEmpty(s.Tray, s.Position)) return;
  ToggleFixed(show_, s.Tray, s.Position);
  emit OnSlidesChanged();
}

void TTrayForm::DiaCreateDestroyClick() {
  const TSlotRef s = CurrentSlot();
  if (s.Tray < 0) return;
  // An empty slot gets a new slide; an occupied one is deleted after the same events check as
  // Diaremove.
  if (show_.Dias().IsEmpty(s.Tray, s.Position)) {
    if (CreateSlideAt(show_, s.Tray, s.Position)) emit OnSlidesMoved();
    return;
  }
  if (!ConfirmSlideDelete(s)) return;
  DeleteSlideAt(show_, s.Tray, s.Position);
  emit OnSlidesMoved();
}

void TTrayForm::DeleteSelectedClick() {
  // A first general question; a second one follows only when selected slides are used by events.
  if (Ask(GetText(kTrayTextDeleteQuestion), QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  bool withUsed = true;
  const int used = SelectedInUse(show_, TSlideScope::Trays);
  if (used > 0) {
    // The count leads the text, as in "3 " followed by the message.
    const int answer = Ask(QStringLiteral("%1 %2").arg(used).arg(GetText(kTrayTextDeleteUsed)),
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Cancel, or any answer but Yes or No, stops; Yes deletes the used slides with their events,
    // No deletes only the unused ones.
    if (answer != QMessageBox::Yes && answer != QMessageBox::No) return;
    withUsed = answer == QMessageBox::Yes;
  }
  if (DeleteSelectedSlides(show_, TSlideScope::Trays, withUsed) > 0) emit OnSlidesMoved();
}

void TTrayForm::SetStandardTitleClick() {
  if (Ask(GetText(kTrayTextStandardTitleQuestion), QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  SetSelectedStandardTitles(show_, TSlideScope::Trays);
  emit OnSlidesChanged();
}

void TTrayForm::PlanClick(TPlan Plan) {
  // Each plan has its own question; Yes saves before planning, No plans without saving, anything
  // else cancels.
  const int question = Plan == TPlan::ToPool     ? kTrayTextToPoolQuestion
                       : Plan == TPlan::FromPool ? kTrayTextFromPoolQuestion
                                                 : kTrayTextRealignQuestion;
  const int answer =
      Ask(GetText(question), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer != QMessageBox::Yes && answer != QMessageBox::No) return;
  // Yes keeps the show as it was in the project file before the trays change.
  if (answer == QMessageBox::Yes) emit OnSaveRequested();
  // The edit is labelled with the same text as the popup item that started the plan.
  const int caption = Plan == TPlan::ToPool ? 283 : Plan == TPlan::FromPool ? 303 : 294;
  TShowEdit edit(show_, GetText(caption));
  edit.Slides();
  // The wait cursor covers only the planning and is restored before the edit is committed.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  int notPlaced = 0;
  if (Plan == TPlan::ToPool) {
    // Moving to the light table places every slide, so notPlaced stays 0; the cue lists are
    // rebuilt because the trays changed.
    show_.Dias().MoveUnfixedToPool();
    show_.BuildAllCueLists();
  } else if (Plan == TPlan::FromPool) {
    // Both planners return the number of slides they could not place on the enabled projectors
    // within maxTime_.
    notPlaced = AssignPoolSlides(show_, projectors_, maxTime_);
  } else {
    notPlaced = PlanTrays(show_, projectors_, maxTime_);
  }
  QApplication::restoreOverrideCursor();
  edit.Commit();
  // Moved is reported even when nothing changed, since the planners report only unplaced slides.
  emit OnSlidesMoved();
  if (notPlaced > 0)
    Inform(QStringLiteral("%1 %2").arg(notPlaced).arg(GetText(kTrayTextNotPlaced)));
}

void TTrayForm::ImportClick() {
  const TSlotRef s = CurrentSlot();
  if (s.Tray < 0) return;
  const QStringList files = AskFiles();
  // An empty list, as after a cancelled file dialog, imports nothing.
  if (files.isEmpty()) return;
  const TPictureImportResult result = ImportPicturesInteractive(
      this, show_, s.Tray, s.Position, files, TImportPlacement::Consecutive);
  if (!result.Slots.empty()) emit OnSlidesMoved();
}

}  // namespace kadrin
