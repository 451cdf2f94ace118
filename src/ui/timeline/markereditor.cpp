/*
 * Builds a modal dialog for one marker's fields, loads them from the list entry EditedMarker picks
 * or from defaults at MarkerTime, and checks input while it is typed. CheckPosition writes a
 * reason next to the position field and Valid reads that label back, so both the OK button's
 * enabled state and the OK click depend on CheckPosition having run after the latest edit. Fields
 * and Time read the widgets back, and Store hands them with current_ to StoreMarker, which changes
 * the list. The name is capped by the line edit's maximum length and the comment by CheckComment.
 */
#include "ui/timeline/markereditor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "strings/gettext.h"
#include "ui/widgets/reasonlabel.h"

namespace kadrin {

namespace {

// Returns GetText's text for N, or the built-in default when the lookup returns an empty string.
QString EditorText(int N, const char* Default) {
  const QString t = GetText(N);
  return t.isEmpty() ? QString::fromUtf8(Default) : t;
}

// Sets object name, tool tip and accessible name together, so each widget passed here gets all
// three.
void Describe(QWidget* W, const char* Name, const QString& Tip, const QString& Accessible) {
  W->setObjectName(QLatin1String(Name));
  W->setToolTip(Tip);
  W->setAccessibleName(Accessible);
}

// A group of three radio buttons, numbered 0..2 in the button group.
QGroupBox* RadioGroup(const char* Name, const QString& Title, const QString (&Items)[3],
                      QButtonGroup*& Group, const QString& Tip) {
  // The title is padded with one space on each side for the frame, while accessible names use the
  // trimmed title, so defaults with a trailing space such as "Merge Typ " reach screen readers
  // without it.
  auto* box = new QGroupBox(QLatin1Char(' ') + Title + QLatin1Char(' '));
  Describe(box, Name, Tip, Title.trimmed());
  auto* lay = new QVBoxLayout(box);
  // The button group is a child of the box and is deleted with it.
  Group = new QButtonGroup(box);
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(Items[i]);
    r->setObjectName(QLatin1String(Name) + QString::number(i));
    r->setToolTip(Tip);
    r->setAccessibleName(Title.trimmed() + QStringLiteral(": ") + Items[i]);
    // Id i is what checkedId returns in Fields and what button() looks up when loading, so the
    // stored Merge and TimeCode values are 0 to 2.
    Group->addButton(r, i);
    lay->addWidget(r);
  }
  // The first button starts checked, so checkedId has a button to report before any value is
  // loaded.
  Group->button(0)->setChecked(true);
  return box;
}

}  // namespace

// All widgets are built before any value is loaded, because the slots connected below touch ok_,
// startReason_ and the CD widgets as soon as a loaded value fires a change signal.
TMarkerEditor::TMarkerEditor(const TMarkerList& List, int Current, int32_t MarkerTime, bool SecMode,
                             QWidget* parent)
    : QDialog(parent), secMode_(SecMode) {
  setObjectName(QStringLiteral("MarkerEditor"));
  setWindowTitle(QStringLiteral(" KADRIN ") + EditorText(243, "Marker bearbeiten"));
  setAccessibleName(QStringLiteral("Marker bearbeiten"));

  name_ = new QLineEdit;
  Describe(name_, "editName", QStringLiteral("Name des Markers (höchstens 80 Zeichen)"),
           QStringLiteral("Name"));
  // Typing past the limit is refused by the line edit, which emits inputRejected and shows the
  // reason; the next accepted edit clears it.
  name_->setMaxLength(kMarkerNameMax);
  name_->setMinimumWidth(209);
  nameReason_ = ReasonLabel("NameReason");
  connect(name_, &QLineEdit::inputRejected, this,
          [this] { nameReason_->setText(QStringLiteral("Der Name hat höchstens 80 Zeichen.")); });
  connect(name_, &QLineEdit::textEdited, this, [this] { nameReason_->clear(); });

  start_ = new QLineEdit;
  // The literal characters are not part of the text: it holds the digits.
  start_->setInputMask(SecMode ? QStringLiteral("99999.99;_") : QStringLiteral("99:99.99;_"));
  Describe(start_, "meStart",
           SecMode ? QStringLiteral("Zeit des Markers: Sekunden und Hundertstel")
                   : QStringLiteral("Zeit des Markers: Minuten, Sekunden und Hundertstel"),
           QStringLiteral("Position"));
  startReason_ = ReasonLabel("StartReason");
  // Every change of the position text reruns the check, so the reason label and the OK button
  // follow the typing.
  connect(start_, &QLineEdit::textChanged, this, &TMarkerEditor::CheckPosition);

  // The same "none" text is entry 0 of both radio groups and of the CD mode box, so index 0 means
  // no value in each.
  const QString none = EditorText(251, "(nichts)");
  const QString mergeItems[3] = {none, EditorText(249, "Begin WAV-Datei"),
                                 EditorText(250, "Ende WAV-Datei")};
  QGroupBox* mergeBox = RadioGroup("grpMerge", EditorText(247, "Merge Typ "), mergeItems, merge_,
                                   QStringLiteral("Beginnt oder beendet hier eine Wave-Datei "
                                                  "beim Abmischen mit Markern?"));
  const QString tcItems[3] = {none, EditorText(252, "Start TimeCode"),
                              EditorText(253, "Ende TimeCode")};
  QGroupBox* tcBox = RadioGroup("grpTimeCode", EditorText(248, "TimeCode Typ "), tcItems, timeCode_,
                                QStringLiteral("Beginnt oder endet hier der TimeCode?"));

  auto* cdBox = new QGroupBox(QLatin1Char(' ') + EditorText(335, "CD-Player") + QLatin1Char(' '));
  Describe(cdBox, "GroupBoxCD", QStringLiteral("Befehl an einen CD-Spieler bei diesem Marker"),
           QStringLiteral("CD-Player"));
  cdMode_ = new QComboBox;
  Describe(cdMode_, "CBoxMode", QStringLiteral("Fernbedienungsart des CD-Spielers"),
           QStringLiteral("CD-Fernbedienung"));
  // The combo index is stored as CDMode directly: 0 none, 1 and 2 the two remote kinds.
  cdMode_->addItems({none, QStringLiteral("RC5"), QStringLiteral("ESI")});
  cdType_ = new QComboBox;
  Describe(cdType_, "CBoxType", QStringLiteral("Befehl an den CD-Spieler"),
           QStringLiteral("CD-Befehl"));
  cdType_->addItems({EditorText(337, "Titel"), EditorText(338, "Play"), EditorText(339, "Pause"),
                     EditorText(340, "Stop"), EditorText(347, "Direktwahl")});
  cdTrack_ = new QSpinBox;
  Describe(cdTrack_, "SpinTrack", QStringLiteral("Titelnummer auf der CD (1 bis 99)"),
           QStringLiteral("CD-Titel"));
  // The spin box clamps the track to kCDTrackMin..kCDTrackMax; empty prefix and special-value text
  // keep the bare number.
  cdTrack_->setRange(kCDTrackMin, kCDTrackMax);
  cdTrack_->setPrefix(QString());
  cdTrack_->setSpecialValueText(QString());
  auto* cdLay = new QVBoxLayout(cdBox);
  cdLay->addWidget(cdMode_);
  cdLay->addWidget(cdType_);
  cdLay->addWidget(cdTrack_);
  // Both combos call CDModeChanged because whether the track number applies depends on the mode
  // and on the command.
  connect(cdMode_, &QComboBox::currentIndexChanged, this, &TMarkerEditor::CDModeChanged);
  connect(cdType_, &QComboBox::currentIndexChanged, this, &TMarkerEditor::CDModeChanged);

  comment_ = new QPlainTextEdit;
  Describe(comment_, "memoComment", QStringLiteral("Kommentar zum Marker (höchstens 255 Zeichen)"),
           QStringLiteral("Kommentar"));
  // Tab leaves the comment field instead of inserting a tab character.
  comment_->setTabChangesFocus(true);
  commentReason_ = ReasonLabel("CommentReason");
  // Each change runs CheckComment, which cuts text beyond kMarkerCommentMax.
  connect(comment_, &QPlainTextEdit::textChanged, this, &TMarkerEditor::CheckComment);

  fixed_ = new QCheckBox(EditorText(15, "&Freezed"));
  Describe(fixed_, "ckbFixed", QStringLiteral("Der Marker lässt sich nicht verschieben"),
           QStringLiteral("Eingefroren"));

  ok_ = new QPushButton(QStringLiteral("OK"));
  Describe(ok_, "btnOk", QStringLiteral("Den Marker so übernehmen"), QStringLiteral("OK"));
  // As the default button, OK is triggered by Enter in the line edits.
  ok_->setDefault(true);
  auto* cancel = new QPushButton(EditorText(19, "Abbrechen"));
  Describe(cancel, "btnCancel", QStringLiteral("Nichts ändern"), QStringLiteral("Abbrechen"));
  // Accepts only while no position reason is shown; otherwise the dialog stays open.
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (Valid()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The ampersand in each label sets its mnemonic; the buddy makes Alt plus that letter focus the
  // field.
  auto* nameLabel = new QLabel(EditorText(244, "&Name:"));
  nameLabel->setBuddy(name_);
  auto* startLabel = new QLabel(EditorText(245, "&Position :"));
  startLabel->setBuddy(start_);
  auto* commentLabel = new QLabel(EditorText(246, "&Kommentar:"));
  commentLabel->setBuddy(comment_);

  // Three columns: the name reason sits under the name, the position reason beside the position,
  // and the CD box spans rows 3 and 4 next to both radio groups.
  auto* grid = new QGridLayout(this);
  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(name_, 0, 1, 1, 2);
  grid->addWidget(nameReason_, 1, 1, 1, 2);
  grid->addWidget(startLabel, 2, 0);
  grid->addWidget(start_, 2, 1);
  grid->addWidget(startReason_, 2, 2);
  grid->addWidget(mergeBox, 3, 0, 1, 2);
  grid->addWidget(cdBox, 3, 2, 2, 1);
  grid->addWidget(tcBox, 4, 0, 1, 2);
  grid->addWidget(commentLabel, 5, 0, 1, 3);
  grid->addWidget(comment_, 6, 0, 1, 3);
  grid->addWidget(commentReason_, 7, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(fixed_);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 8, 0, 1, 3);
  resize(332, 344);

  // What the fields show: a new marker's defaults or the edited one.
  current_ = EditedMarker(List, Current);
  // For a new marker oldTime_ is MarkerTime; it is also handed to MarkerPositionTime in Time.
  oldTime_ = current_ >= 0 ? List[current_].Time : MarkerTime;
  // A new marker shows a default-constructed TMarkerFields.
  const TMarkerFields f = current_ >= 0 ? MarkerFieldsOf(List[current_]) : TMarkerFields{};
  start_->setText(MarkerPositionDigits(oldTime_, SecMode));
  name_->setText(f.Name);
  fixed_->setChecked(f.Frozen);
  // f.Merge and f.TimeCode are used as the button ids 0 to 2 that RadioGroup assigned.
  merge_->button(f.Merge)->setChecked(true);
  timeCode_->button(f.TimeCode)->setChecked(true);
  cdMode_->setCurrentIndex(f.CDMode);
  cdType_->setCurrentIndex(f.CDType);
  cdTrack_->setValue(f.CDTrack);
  comment_->setPlainText(f.Comment);
  // Called directly so the enabled states and the position reason match the loaded values even
  // where a setter emitted no change signal because the value was already the same.
  CDModeChanged();
  CheckPosition();
  // The dialog opens with the name field focused.
  name_->setFocus();
}

// The command box is enabled by the mode alone, the track box by the mode together with the
// current command.
void TMarkerEditor::CDModeChanged() {
  const int mode = cdMode_->currentIndex();
  cdType_->setEnabled(CDTypeApplies(mode));
  cdTrack_->setEnabled(CDTrackApplies(mode, cdType_->currentIndex()));
}

void TMarkerEditor::CheckPosition() {
  // Every digit must be there, and a minute has 60 seconds.
  QString reason;
  // hasAcceptableInput is false while any blank of the mask remains unfilled.
  if (!start_->hasAcceptableInput())
    reason = QStringLiteral("Bitte alle Ziffern der Position eingeben.");
  else if (!secMode_ && start_->text().mid(3, 2).toInt() >= 60)
    reason = QStringLiteral("Die Sekunden gehen nur bis 59.");
  // An empty reason clears the label, which is what Valid treats as valid.
  startReason_->setText(reason);
  ok_->setEnabled(Valid());
}

void TMarkerEditor::CheckComment() {
  const QString text = comment_->toPlainText();
  // Text at or under the limit is left alone.
  if (text.size() <= kMarkerCommentMax) return;
  // Longer text is refused: what was typed or pasted beyond the end goes.
  QSignalBlocker block(comment_);
  QTextCursor c = comment_->textCursor();
  // The cursor is kept where it was, but not past the kept text: a cursor at 300 ends at
  // kMarkerCommentMax.
  const int pos = std::min<int>(c.position(), kMarkerCommentMax);
  // setPlainText moves the cursor, so a fresh cursor is fetched and repositioned afterwards.
  comment_->setPlainText(text.left(kMarkerCommentMax));
  c = comment_->textCursor();
  c.setPosition(pos);
  comment_->setTextCursor(c);
  commentReason_->setText(QStringLiteral("Der Kommentar hat höchstens 255 Zeichen."));
}

TMarkerFields TMarkerEditor::Fields() const {
  TMarkerFields f;
  // Both texts are cut to their limits again, so Fields never returns an over-long value.
  f.Name = name_->text().left(kMarkerNameMax);
  f.Comment = comment_->toPlainText().left(kMarkerCommentMax);
  f.Frozen = fixed_->isChecked();
  // checkedId gives the ids 0 to 2 set in RadioGroup.
  f.Merge = merge_->checkedId();
  f.TimeCode = timeCode_->checkedId();
  f.CDMode = cdMode_->currentIndex();
  f.CDType = cdType_->currentIndex();
  f.CDTrack = cdTrack_->value();
  return f;
}

int32_t TMarkerEditor::Time() const {
  QString digits = start_->text();
  // Separators are removed before conversion, so "01:23.45" becomes "012345".
  digits.remove(QLatin1Char(':')).remove(QLatin1Char('.'));
  return MarkerPositionTime(digits, secMode_, oldTime_);
}

bool TMarkerEditor::Valid() const {
  // Only the position is checked here; name and comment lengths are held by their widgets.
  return startReason_->text().isEmpty();
}

int TMarkerEditor::Store(TMarkerList& List) const {
  // current_ is -1 for a new marker; StoreMarker returns the index the marker ends up at.
  return StoreMarker(List, current_, Time(), Fields());
}

}  // namespace kadrin
