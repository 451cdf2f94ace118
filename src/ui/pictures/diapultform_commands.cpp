// The light table's popup menu and its commands, each on the grid's current
// cell or on the selected pool slides, and the picture import.

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QTimer>

#include "show/show.h"
#include "strings/gettext.h"
#include "ui/pictures/diapultform.h"
#include "ui/pictures/pictureimportdialog.h"

namespace kadrin {

namespace {

// Falls back to the built-in caption when GetText has no text for N.
QString PultText(int N, const char* Default) {
  const QString t = GetText(N);
  return t.isEmpty() ? QString::fromUtf8(Default) : t;
}

// Object names of the screen items for the current slide; index i stands for screen i. PopupItem
// and tests find the items by these names.
constexpr const char* kScreenItems[8] = {"SingleScreen", "S21", "S31", "S41",
                                         "S51",          "S61", "S71", "S81"};
// Object names of the screen items for the selection, indexed the same way as kScreenItems.
constexpr const char* kSelectedItems[8] = {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8"};

}  // namespace

// With a TextNo of 0, the caption is used as given; otherwise PultText looks it up. The status tip
// repeats the tooltip.
QAction* TDiaPultForm::AddItem(QMenu* Menu, const char* Name, int TextNo, const char* Caption,
                               const char* Hint) {
  // Example: AddItem(popup_, "Pack", 346, ...) shows GetText(346), or "Leuchtpult packen" when
  // that text is empty.
  QAction* a = Menu->addAction(TextNo ? PultText(TextNo, Caption) : QString::fromUtf8(Caption));
  a->setObjectName(QLatin1String(Name));
  a->setToolTip(QString::fromUtf8(Hint));
  a->setStatusTip(a->toolTip());
  return a;
}

void TDiaPultForm::CreatePopup() {
  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("PultPopup"));
  popup_->setAccessibleName(QStringLiteral("Menü des Leuchtpults"));
  popup_->setToolTipsVisible(true);
  connect(popup_, &QMenu::aboutToShow, this, &TDiaPultForm::PreparePopup);
  // Connects an item to a member function that takes no arguments. Items with a bool or screen
  // argument get lambdas instead.
  const auto on = [this](QAction* A, void (TDiaPultForm::*Slot)()) {
    connect(A, &QAction::triggered, this, Slot);
  };

  on(AddItem(popup_, "Diainsert", 1, "Dia einfügen",
             "Die Dias ab hier einen Platz weiterrücken und hier ein neues Dia anlegen"),
     &TDiaPultForm::DiainsertClick);
  on(AddItem(popup_, "Diaremove", 2, "Dia entfernen",
             "Das Dia entfernen; die folgenden Dias rücken einen Platz nach vorn"),
     &TDiaPultForm::DiaremoveClick);

  assignScreen_ = popup_->addMenu(PultText(379, "Bildfläche zuweisen"));
  assignScreen_->setObjectName(QStringLiteral("AssignScreen"));
  assignScreen_->menuAction()->setObjectName(QStringLiteral("AssignScreen"));
  assignScreen_->menuAction()->setToolTip(QStringLiteral("Dem Dia eine Bildfläche zuweisen"));
  assignScreen_->setAccessibleName(QStringLiteral("Bildfläche des Dias"));
  assignScreen_->setToolTipsVisible(true);
  screenGroup_ = new QActionGroup(assignScreen_);
  // ExclusiveOptional allows at most one checked screen but also none, which PreparePopup relies
  // on when the slide's screen is outside 0 to 7 or there is no slide.
  screenGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (int i = 0; i < 8; ++i) {
    QAction* a =
        AddItem(assignScreen_, kScreenItems[i], 0, "", "Dem Dia diese Bildfläche zuweisen");
    // The number is only a starting caption; PreparePopup replaces it with the screen's name when
    // one is set.
    a->setText(QString::number(i + 1));
    a->setCheckable(true);
    screenGroup_->addAction(a);
    // i is captured by value, so each item passes its own screen index from 0 to 7.
    connect(a, &QAction::triggered, this, [this, i] { AssignScreenClick(i); });
    screenItems_[static_cast<size_t>(i)] = a;
  }

  on(AddItem(popup_, "GapInsert", 299, "Lücke einfügen",
             "Die Dias ab hier einen Platz weiterrücken, so dass hier ein Platz frei wird"),
     &TDiaPultForm::GapInsertClick);
  QAction* fixed = AddItem(popup_, "DiaFixed", 295, "Fixiert",
                           "Das Dia fixieren: die automatische Magazinplanung lässt es liegen");
  fixed->setCheckable(true);
  on(fixed, &TDiaPultForm::DiaFixedClick);
  on(AddItem(popup_, "DiaCreateDestroy", 280, "Dia erzeugen",
             "Auf dem leeren Platz ein neues Dia anlegen oder das Dia hier löschen"),
     &TDiaPultForm::DiaCreateDestroyClick);
  on(AddItem(popup_, "DiaDuplicate", 282, "Dia duplizieren",
             "Eine Kopie des Dias auf einen freien Platz ziehen"),
     &TDiaPultForm::DiaDuplicateClick);
  popup_->addSeparator();
  on(AddItem(popup_, "SelectAll", 284, "Alle auswählen", "Alle Dias des Leuchtpults auswählen"),
     &TDiaPultForm::SelectAllClick);

  assignSelected_ = popup_->addMenu(PultText(378, "Auswahl einer Bildfläche zuweisen"));
  assignSelected_->setObjectName(QStringLiteral("AssignSelected"));
  assignSelected_->menuAction()->setObjectName(QStringLiteral("AssignSelected"));
  assignSelected_->menuAction()->setToolTip(
      QStringLiteral("Allen ausgewählten Dias eine Bildfläche zuweisen"));
  assignSelected_->setAccessibleName(QStringLiteral("Bildfläche der Auswahl"));
  assignSelected_->setToolTipsVisible(true);
  selectedGroup_ = new QActionGroup(assignSelected_);
  selectedGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (int i = 0; i < 8; ++i) {
    QAction* a = AddItem(assignSelected_, kSelectedItems[i], 0, "",
                         "Allen ausgewählten Dias diese Bildfläche zuweisen");
    a->setText(QString::number(i + 1));
    a->setCheckable(true);
    selectedGroup_->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { AssignSelectedClick(i); });
    selectedItems_[static_cast<size_t>(i)] = a;
  }

  connect(AddItem(popup_, "SelectFixed", 285, "Fixierte Dias auswählen",
                  "Genau die fixierten Dias auswählen"),
          &QAction::triggered, this, [this] { SelectFixedClick(true); });
  connect(AddItem(popup_, "SelectUnFixed", 286, "Nicht fixierte Dias auswählen",
                  "Genau die nicht fixierten Dias auswählen"),
          &QAction::triggered, this, [this] { SelectFixedClick(false); });
  connect(
      AddItem(popup_, "FixSelected", 288, "Auswahl fixieren", "Alle ausgewählten Dias fixieren"),
      &QAction::triggered, this, [this] { FixSelectedClick(true); });
  connect(AddItem(popup_, "UnFixSelected", 289, "Fixierung der Auswahl aufheben",
                  "Die Fixierung aller ausgewählten Dias aufheben"),
          &QAction::triggered, this, [this] { FixSelectedClick(false); });
  on(AddItem(popup_, "DeleteSelected", 290, "Auswahl löschen", "Alle ausgewählten Dias löschen"),
     &TDiaPultForm::DeleteSelectedClick);
  on(AddItem(popup_, "SetStandardTitle", 298, "Standard-Titel vergeben",
             "Allen ausgewählten Dias ihren Standard-Titel geben"),
     &TDiaPultForm::SetStandardTitleClick);
  popup_->addSeparator();
  on(AddItem(popup_, "Pack", 346, "Leuchtpult packen",
             "Alle Dias lückenlos an den Anfang rücken, in ihrer Reihenfolge"),
     &TDiaPultForm::PackClick);
  on(AddItem(popup_, "BildImport", 7, "Bilder importieren...",
             "Bilder ab diesem Platz importieren (wie ein Doppelklick)"),
     &TDiaPultForm::BildImportClick);
}

// findChild searches recursively, so the items in the two screen submenus are found too, since the
// submenus are children of popup_.
QAction* TDiaPultForm::PopupItem(const QString& Name) const {
  return popup_->findChild<QAction*>(Name);
}

// Also called directly before the keyboard and right-press popups; aboutToShow runs it again as
// the menu opens.
void TDiaPultForm::PreparePopup() {
  const int p = CurrentSlot();
  const TDia* dia = show_.Dias().GetDia(-1, p);
  PopupItem(QStringLiteral("DiaCreateDestroy"))
      ->setText(dia ? PultText(281, "Dia löschen") : PultText(280, "Dia erzeugen"));
  // The pointer converts to bool: the item is enabled only when the current slot holds a slide.
  PopupItem(QStringLiteral("DiaDuplicate"))->setEnabled(dia);
  assignScreen_->menuAction()->setEnabled(dia);
  QAction* fixed = PopupItem(QStringLiteral("DiaFixed"));
  fixed->setEnabled(dia);
  fixed->setChecked(dia && dia->Fixed);
  const bool any = AnySelected(show_, TSlideScope::Pool);
  // These four items act on the selection, so they are enabled only when at least one pool slide
  // is selected.
  for (const char* name : {"FixSelected", "UnFixSelected", "DeleteSelected", "SetStandardTitle"})
    PopupItem(QLatin1String(name))->setEnabled(any);
  for (size_t i = 0; i < 8; ++i) {
    const QString& n = screenNames_[static_cast<int>(i)];
    const QString caption = n.isEmpty() ? QString::number(i + 1) : n;
    screenItems_[i]->setText(caption);
    selectedItems_[i]->setText(caption);
    // Both submenus mark the current slide's screen; the selection's screens are not looked at.
    const bool mine = dia && dia->Screen == static_cast<int32_t>(i);
    screenItems_[i]->setChecked(mine);
    selectedItems_[i]->setChecked(mine);
  }
}

// --- commands on the current slot ----------------------------------------------

void TDiaPultForm::DiainsertClick() {
  if (CurrentSlot() < 0) return;
  // A false result means the last slot was occupied, and the user is told so; nothing is refreshed
  // then.
  if (!InsertSlideAt(show_, -1, CurrentSlot())) {
    Inform(PultText(11, "Kein Platz frei: die letzte Position ist bereits belegt."));
    return;
  }
  SlidesChanged();
}

void TDiaPultForm::DiaremoveClick() {
  const int p = CurrentSlot();
  // The question is asked only when events use the slide. Any answer other than Ok leaves
  // everything unchanged.
  if (EventsUsingSlot(show_, -1, p) > 0 &&
      Ask(QStringLiteral("Das Dia wird verwendet. Event(s) werden mitentfernt"),
          QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
    return;
  RemovePoolSlide(show_, p);
  SlidesChanged();
}

void TDiaPultForm::GapInsertClick() {
  // The views refresh only when InsertGapAt reports a change.
  if (InsertGapAt(show_, -1, CurrentSlot())) SlidesChanged();
}

void TDiaPultForm::DiaFixedClick() {
  ToggleFixed(show_, -1, CurrentSlot());
  // Only this cell repaints and OnSlidesMoved is not sent, since no slide changed place.
  RefreshSlot(CurrentSlot());
}

void TDiaPultForm::DiaCreateDestroyClick() {
  const int p = CurrentSlot();
  // An empty slot gets a new slide. A filled one is deleted, after the same confirmation as
  // DiaremoveClick when events use it.
  if (show_.Dias().IsEmpty(-1, p)) {
    CreateSlideAt(show_, -1, p);
  } else {
    if (EventsUsingSlot(show_, -1, p) > 0 &&
        Ask(PultText(291, "Das Dia wird von Events verwendet. Diese Events werden mitgelöscht."),
            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
      return;
    DeleteSlideAt(show_, -1, p);
  }
  SlidesChanged();
}

void TDiaPultForm::DiaDuplicateClick() {
  const int p = CurrentSlot();
  if (show_.Dias().IsEmpty(-1, p)) return;
  // Once the menu has gone, the copy hangs on the mouse.
  QTimer::singleShot(0, this, [this, p] {
    if (!show_.Dias().IsEmpty(-1, p)) StartDrag(p, true);
  });
}

void TDiaPultForm::AssignScreenClick(int Screen) {
  SetSlideScreen(show_, -1, CurrentSlot(), Screen);
  RefreshSlot(CurrentSlot());
}

// --- commands on the selection ---------------------------------------------------

void TDiaPultForm::SelectAllClick() {
  // Only selection flags change, so the cells repaint without OnSlidesMoved.
  SelectAllIn(show_, TSlideScope::Pool);
  RefreshAll();
}

void TDiaPultForm::SelectFixedClick(bool Fixed) {
  SelectByFixed(show_, TSlideScope::Pool, Fixed);
  RefreshAll();
}

void TDiaPultForm::FixSelectedClick(bool Fixed) {
  SetSelectedFixed(show_, TSlideScope::Pool, Fixed);
  RefreshAll();
}

void TDiaPultForm::AssignSelectedClick(int Screen) {
  SetSelectedScreens(show_, TSlideScope::Pool, Screen);
  RefreshAll();
}

void TDiaPultForm::DeleteSelectedClick() {
  if (Ask(PultText(279, "Sollen die markierten Dias gelöscht werden?"),
          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // withUsed stays false when no selected slide is in use, so DeleteSelectedSlides gets false in
  // that case.
  bool withUsed = false;
  if (const int used = SelectedInUse(show_, TSlideScope::Pool); used > 0) {
    // Example: 3 selected slides used by events give "3 " followed by the question text.
    const auto a = Ask(QStringLiteral("%1 %2").arg(used).arg(PultText(
                           300,
                           "markierte(s) Dia(s) werden von Events verwendet. Mit diesen "
                           "Events löschen (Ja) oder nur unbenutzte Dias löschen (Nein)?")),
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Yes deletes with the events, No deletes only the unused slides, and Cancel or closing the
    // box stops everything.
    if (a != QMessageBox::Yes && a != QMessageBox::No) return;
    withUsed = a == QMessageBox::Yes;
  }
  // Views refresh only when at least one slide was deleted.
  if (DeleteSelectedSlides(show_, TSlideScope::Pool, withUsed) > 0) SlidesChanged();
}

void TDiaPultForm::SetStandardTitleClick() {
  if (Ask(PultText(297, "Sollen die markierten Dias ihren Standard-Titel erhalten?"),
          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  SetSelectedStandardTitles(show_, TSlideScope::Pool);
  RefreshAll();
}

void TDiaPultForm::PackClick() {
  // Packing is always followed by a full refresh and OnSlidesMoved, whether or not anything moved.
  PackPool(show_);
  SlidesChanged();
}

// --- pictures ---------------------------------------------------------------------

void TDiaPultForm::BildImportClick() {
  // A current cell past the pool has no slot to import into.
  if (CurrentSlot() < 0) return;
  const QStringList files = AskPictureFileNames();
  if (files.isEmpty()) return;
  // Consecutive placement: the k-th chosen file goes into the current slot + k.
  const std::vector<TSlotRef> placed =
      ImportFiles(files, CurrentSlot(), TImportPlacement::Consecutive);
  // The current cell moves to the last slot that received a picture.
  if (!placed.empty()) SetCurrentSlot(placed.back().Position);
}

std::vector<TSlotRef> TDiaPultForm::ImportFiles(const QStringList& Files, int P,
                                                TImportPlacement Placement) {
  // An empty list imports nothing and skips the grid update and the signal.
  if (Files.isEmpty()) return {};
  const TPictureImportResult r = ImportPicturesInteractive(this, show_, -1, P, Files, Placement);
  // After the import, the grid is fitted to the window size again and every cell is repainted.
  ApplyGridSize();
  SlidesChanged();
  return r.Slots;
}

QStringList TDiaPultForm::AskPictureFileNames() {
  return AskPictureFiles(this);
}

QMessageBox::StandardButton TDiaPultForm::Ask(const QString& Text,
                                              QMessageBox::StandardButtons Buttons) {
  // Tests override Ask and Inform so that no real message box opens.
  return QMessageBox::question(this, QStringLiteral("KADRIN"), Text, Buttons);
}

void TDiaPultForm::Inform(const QString& Text) {
  QMessageBox::information(this, QStringLiteral("KADRIN"), Text, QMessageBox::Ok);
}

}  // namespace kadrin
