// The slide event editor's fields: what they show of the working copy, how
// typing in them edits it, and what they refuse.

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <algorithm>

#include "show/dia.h"
#include "ui/shell/diaeventeditor.h"

namespace kadrin {

namespace {

// The longest time "MM:SS.CC" can show.
constexpr int32_t kMaxClockTime = 99 * 60000 + 59990;

// Start and hold use the clock or seconds format from the display settings; the fade fields always
// use seconds and hundredths.
bool IsClockField(TDiaEventEditor::TTimeField F) {
  return F == TDiaEventEditor::tfStart || F == TDiaEventEditor::tfHold;
}

// setChecked still emits toggled, but Refresh sets refreshing_ first, so the handlers ignore it.
void SetChecked(QCheckBox* Box, bool V) {
  Box->setChecked(V);
}

}  // namespace

// Index 0 and below show 0.05 s; 1..9 show tenths, and anything above 9 shows as 9. For example, 4
// gives " 0.4".
QString TDiaEventEditor::PulseLabel(int Index) {
  if (Index <= 0) return QStringLiteral(" .05");
  return QStringLiteral(" 0.%1").arg(std::min(Index, 9));
}

QLineEdit* TDiaEventEditor::MakeTimeEdit(TTimeField F, const char* Name, int, const char*,
                                         const QString& Tip) {
  auto* e = new QLineEdit;
  e->setObjectName(QLatin1String(Name));
  e->setToolTip(Tip);
  e->setAccessibleName(Tip);
  // Digits only; a blank counts as 0.
  if (!IsClockField(F))
    e->setInputMask(QStringLiteral("00.00; "));
  else if (settings_.Display.SecMode)
    e->setInputMask(QStringLiteral("00000.00; "));
  else
    e->setInputMask(QStringLiteral("00:00.00; "));
  e->setFixedWidth(90);
  e->installEventFilter(this);
  times_[F] = e;
  // textEdited fires only for user edits, not for setText, so ShowTime writing a field does not
  // start TimeEdited again.
  connect(e, &QLineEdit::textEdited, this, [this, F] { TimeEdited(F); });
  connect(e, &QLineEdit::editingFinished, this, [this, F] { TimeLeft(F); });
  return e;
}

QString TDiaEventEditor::Reason(TTimeField F) const {
  return reasons_[F]->text();
}

// With no digit typed, Ok is false and a fallback is returned. Start falls back to the fade-in end
// when the copy is tied, otherwise to its current start; the other fields fall back to the
// settings' defaults. Otherwise each mask '0' position gives one digit of hundredths.
int32_t TDiaEventEditor::ReadTime(TTimeField F, bool* Ok) const {
  const QLineEdit* e = times_[F];
  const QString text = e->text();
  const bool typed = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
  if (Ok) *Ok = typed;
  if (!typed) {
    const TCue& c = edit_.Copy();
    switch (F) {
      case tfStart:
        return edit_.Tied() ? c.FadeInEnd : c.Start;
      case tfFadeIn:
        return settings_.Events.DefFadeUp;
      case tfHold:
        return settings_.Events.DefTop;
      case tfFadeOut:
        return settings_.Events.DefFadeDown;
    }
  }
  // The mask's literals are skipped, blanks count as 0.
  const QString shown = e->displayText();
  const QString mask = e->inputMask();
  int64_t digits = 0;
  // Positions are matched between the display text and the mask, so ':' and '.' are skipped by
  // their mask characters.
  for (int i = 0; i < shown.size() && i < mask.size(); ++i) {
    if (mask[i] != QLatin1Char('0')) continue;
    digits = digits * 10 + (shown[i].isDigit() ? shown[i].digitValue() : 0);
  }
  int64_t ms = digits * 10;
  if (IsClockField(F) && !settings_.Display.SecMode)
    ms = ms % 100000 + (ms / 100000) * 60000;  // minutes and seconds
  return static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
}

QString TDiaEventEditor::TimeText(TTimeField F, int32_t Ms) const {
  // Negative times show as zero, and any remainder below 10 ms is dropped. For example, 2505 ms
  // shows as "02.50".
  const int32_t t = std::max(Ms, 0);
  if (!IsClockField(F)) {
    const int32_t cs = std::min(t, 99990) / 10;
    return QStringLiteral("%1.%2")
        .arg(cs / 100, 2, 10, QLatin1Char('0'))
        .arg(cs % 100, 2, 10, QLatin1Char('0'));
  }
  if (settings_.Display.SecMode) {
    const int32_t cs = std::min(t, 99999990) / 10;
    return QStringLiteral("%1.%2")
        .arg(cs / 100, 5, 10, QLatin1Char('0'))
        .arg(cs % 100, 2, 10, QLatin1Char('0'));
  }
  // Clamped to 99:59.99. For example, 90500 ms gives minute 1 and 9050 % 6000 = 3050, which shows
  // as "01:30.50".
  const int32_t c = std::min(t, kMaxClockTime);
  const int32_t inMinute = (c / 10) % 6000;
  return QStringLiteral("%1:%2.%3")
      .arg(c / 60000, 2, 10, QLatin1Char('0'))
      .arg(inMinute / 100, 2, 10, QLatin1Char('0'))
      .arg(inMinute % 100, 2, 10, QLatin1Char('0'));
}

// Start comes straight from the copy; the three durations are derived by the edit object. Showing
// a value clears the field's refusal.
void TDiaEventEditor::ShowTime(TTimeField F) {
  int32_t v = 0;
  switch (F) {
    case tfStart:
      v = edit_.Copy().Start;
      break;
    case tfFadeIn:
      v = edit_.FadeIn();
      break;
    case tfHold:
      v = edit_.Hold();
      break;
    case tfFadeOut:
      v = edit_.FadeOut();
      break;
  }
  times_[F]->setText(TimeText(F, v));
  refused_[F] = false;
}

// The reason is asked before the Edit call changes the copy, so it judges the typed value against
// the state it was typed into. The Edit call returns the value in force.
void TDiaEventEditor::TimeEdited(TTimeField F) {
  if (refreshing_) return;
  const int32_t v = ReadTime(F);
  QString reason;
  int32_t now = 0;
  switch (F) {
    case tfStart:
      reason = edit_.StartReason(v);
      now = edit_.EditStart(v);
      break;
    case tfFadeIn:
      reason = edit_.FadeInReason(v);
      now = edit_.EditFadeIn(v);
      break;
    case tfHold:
      reason = edit_.HoldReason(v);
      now = edit_.EditHold(v);
      break;
    case tfFadeOut:
      reason = edit_.FadeOutReason(v);
      now = edit_.EditFadeOut(v);
      break;
  }
  // What the field can show of the value in force: a typed value that
  // differs beyond that was refused.
  refused_[F] = TimeText(F, now) != TimeText(F, v);
  if (refused_[F] && reason.isEmpty())
    reason = QStringLiteral("Nicht möglich; gilt: %1").arg(TimeText(F, now));
  reasons_[F]->setText(refused_[F] ? reason : QString());
  // All other fields follow the new state, while this one keeps the text and caret the user is
  // typing in.
  Refresh(times_[F]);
}

// Rewrites every field, including this one, with the value in force, which clears its refusal and
// enables OK again. Its reason label is kept.
void TDiaEventEditor::TimeLeft(TTimeField F) {
  if (refreshing_) return;
  // Leaving shows what is in force; the reason stays as the note why.
  Refresh();
  (void)F;
}

void TDiaEventEditor::UpdateOk() {
  const bool refused = std::any_of(refused_.begin(), refused_.end(), [](bool r) { return r; });
  btnOk_->setEnabled(loaded_ && !refused);
}

// refreshing_ stays set until every control is written, so none of the value signals writes back
// into the copy. Except is left alone so typing is not overwritten.
void TDiaEventEditor::Refresh(QLineEdit* Except) {
  if (!loaded_) return;
  refreshing_ = true;
  const TCue& c = edit_.Copy();
  curveIn_->setCurrentIndex(std::clamp<int>(c.CurveIn, 0, 15));
  curveOut_->setCurrentIndex(std::clamp<int>(c.CurveOut, 0, 15));
  SetChecked(cbActive_, c.Active);
  SetChecked(cbFreezed_, c.Freezed);
  SetChecked(cbConnect_, c.Connect);
  SetChecked(cbUpSnap_, c.SnapIn);
  SetChecked(cbDownSnap_, c.SnapOut);
  SetChecked(cbWaitUp_, c.WaitIn);
  SetChecked(cbWaitDown_, c.WaitOut);
  SetChecked(cbPulse_, c.Pulse);
  cbDownSnap_->setEnabled(edit_.CanSnapOut());
  cbUpSnap_->setEnabled(edit_.CanSnapIn());
  for (int f = 0; f < kTimeFields; ++f) {
    if (times_[f] != Except) ShowTime(static_cast<TTimeField>(f));
  }
  times_[tfFadeIn]->setEnabled(!c.SnapIn);
  times_[tfFadeOut]->setEnabled(!c.SnapOut);
  const TDia* dia = c.Dia;
  // A negative tray shows "X", meaning the slide is not in a tray; no slide shows nothing.
  lblAdr_->setText(!dia              ? QString()
                   : dia->Tray() < 0 ? QStringLiteral("X")
                                     : QString(TrayLetter(dia->Tray())));
  lblPos_->setText(dia ? QStringLiteral("%1").arg(dia->Position(), 2, 10, QLatin1Char('0'))
                       : QString());
  maxHell_->setValue(c.Level / 100);
  startHell_->setValue(c.StartLevel / 100);
  endHell_->setValue(c.EndLevel / 100);
  for (QLineEdit* e : {pulsOn_, pulsOff_}) {
    e->setEnabled(c.Pulse);
    e->setText(c.Pulse ? PulseLabel(e == pulsOn_ ? c.PulseOn : c.PulseOff) : QString());
  }
  if (!c.Pulse) pulseReason_->clear();
  // Connect stays enabled when it is already on, even if it could no longer be set, so it can
  // still be switched off.
  cbConnect_->setEnabled(edit_.CanConnect() || c.Connect);
  btnMapNeu_->setEnabled(dia != nullptr);
  btnMapDel_->setEnabled(dia != nullptr);
  refreshing_ = false;
  // UpdateOk runs after refreshing_ is reset and after ShowTime has cleared the refusals of the
  // rewritten fields.
  UpdateOk();
}

// Writes the index into the working copy at once and shows its label with the caret after the
// third character.
void TDiaEventEditor::SetPulseIndex(QLineEdit* Field, int Index) {
  if (Field == pulsOn_)
    edit_.SetPulseOn(Index);
  else
    edit_.SetPulseOff(Index);
  Field->setText(PulseLabel(Index));
  Field->setCursorPosition(3);
  pulseReason_->clear();
}

// Returning true swallows the key. A single digit selects its index directly. Other keys that
// would change the text are swallowed with a notice. Caret movement, Tab and similar keys return
// false and reach the field.
bool TDiaEventEditor::PulseKey(QLineEdit* Field, QKeyEvent* Key) {
  // A disabled pulse field (pulse off) swallows every key.
  if (!Field->isEnabled()) return true;
  const QString text = Key->text();
  if (text.size() == 1 && text[0].isDigit()) {
    SetPulseIndex(Field, text[0].digitValue());
    return true;
  }
  // Moving the caret and leaving the field stay the field's; nothing else
  // may change the text.
  const bool edits = (!text.isEmpty() && text[0].isPrint()) || Key->key() == Qt::Key_Backspace ||
                     Key->key() == Qt::Key_Delete || Key->matches(QKeySequence::Paste) ||
                     Key->matches(QKeySequence::Cut);
  if (!edits) return false;
  pulseReason_->setText(
      QStringLiteral("Nur eine Ziffer wählt die Zeit: 0 = 0,05 s, 1 bis 9 = 0,1 bis 0,9 s."));
  return true;
}

// Offers the ten pulse times; each action sets its own index on the field that asked. The menu
// runs modally on the stack.
void TDiaEventEditor::PulseMenu(QLineEdit* Field, const QPoint& Pos) {
  if (!Field->isEnabled()) return;
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("PulseMenu"));
  for (int k = 0; k < 10; ++k) {
    QAction* a = menu.addAction(k == 0 ? QStringLiteral("0.05") : QStringLiteral("0.%1").arg(k));
    connect(a, &QAction::triggered, this, [this, Field, k] { SetPulseIndex(Field, k); });
  }
  menu.exec(Field->mapToGlobal(Pos));
}

// Only key presses are inspected; every other event goes to QDialog.
bool TDiaEventEditor::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::KeyPress) return QDialog::eventFilter(Watched, Event);
  auto* key = static_cast<QKeyEvent*>(Event);
  if (Watched == pulsOn_ || Watched == pulsOff_)
    return PulseKey(static_cast<QLineEdit*>(Watched), key);
  if (Watched == editTitle_) {
    // The notice appears when a printable key meets a full title with nothing selected to replace.
    // Typing or deleting otherwise clears it. The key is always passed on to the title field.
    const bool typing = !key->text().isEmpty() && key->text()[0].isPrint();
    if (typing && editTitle_->text().size() >= editTitle_->maxLength() &&
        !editTitle_->hasSelectedText())
      titleReason_->setText(QStringLiteral("Der Titel fasst höchstens 50 Zeichen."));
    else if (typing || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
      titleReason_->clear();
    return false;
  }
  // Enter in a field that refused its value shows what is in force instead
  // of closing the dialog with it.
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    for (int f = 0; f < kTimeFields; ++f) {
      if (Watched == times_[f] && refused_[f]) {
        Refresh();
        return true;
      }
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

}  // namespace kadrin
