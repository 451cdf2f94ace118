/*
 * Runs a modal editor over a copy of the show's curve table, with one tab per curve and one
 * envelope panel that holds only the curve on the current tab. Switching tabs first stores the
 * panel and the name field into the copy, then loads the next curve, so the copy is complete only
 * after a store; accept and reject both store first for that reason. Edits set changed_, which
 * reject uses to decide whether to ask before closing, and applied_ records that the caller should
 * write the table back. While a point is dragged, OnPreview moves the locator to the matching time
 * of the event found for the current curve.
 */
#include "ui/shell/envelopeform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "show/diatrack.h"
#include "show/envelope.h"
#include "show/show.h"
#include "strings/gettext.h"
#include "ui/timeline/envelope.h"

namespace kadrin {

namespace {

// Library text number of the question reject asks when curves were changed.
constexpr int kCloseQuestion = 144;

// Returns library text N, or Default when that text is empty, so a control never gets an empty
// caption.
QString CurveFormText(int N, const char* Default) {
  const QString t = GetText(N);
  return t.isEmpty() ? QString::fromUtf8(Default) : t;
}

// Every control is told in words: a tooltip and a name for assistive tools.
template <typename W>
W* CurveFormDescribed(W* Widget, const char* Name, const char* Tip) {
  // The tip serves as both tooltip and accessible name, so a screen reader says what the tooltip
  // shows.
  Widget->setObjectName(QLatin1String(Name));
  Widget->setToolTip(QString::fromUtf8(Tip));
  Widget->setAccessibleName(QString::fromUtf8(Tip));
  return Widget;
}

}  // namespace

TEnvelopeForm::TEnvelopeForm(const TShow& Show, int32_t ViewFrom, int32_t ViewTo, QWidget* Parent)
    : QDialog(Parent), show_(Show), viewFrom_(ViewFrom), viewTo_(ViewTo), curves_(Show.Curves()) {
  setObjectName(QStringLiteral("TEnvelopeForm"));
  setWindowTitle(QStringLiteral("Envelope-Editor"));
  setModal(true);
  // Names pass through CurveName with their number before the tabs exist, so the tab captions
  // start out in the same form that the name field's edits later produce.
  for (int c = 1; c <= kCurveCount; ++c)
    curves_.Curve(c)->Name = CurveName(curves_.Curve(c)->Name, c);
  // The controls must exist before LoadCurrent, which fills panel_ and editName_.
  CreateControls();
  LoadCurrent();
}

TEnvelopeForm::~TEnvelopeForm() = default;

void TEnvelopeForm::CreateControls() {
  tabs_ = CurveFormDescribed(new QTabBar(this), "TabCurves",
                             "Die Blendkurve wählen, die bearbeitet wird");
  tabs_->setExpanding(false);
  tabs_->setUsesScrollButtons(true);
  // Tab index is curve number minus one: curve 1 sits on tab 0, curve 15 on tab 14.
  for (int c = 1; c <= kCurveCount; ++c) tabs_->addTab(curves_.Curve(c)->Name);

  panel_ = CurveFormDescribed(new TEnvelope(this), "Envelope",
                              "Der Verlauf der Blendkurve: Punkte ziehen, Doppelklick fügt einen "
                              "Punkt ein oder löscht ihn");
  panel_->setMinimumSize(360, 200);
  panel_->SetBevelOuter(TBevel::Lowered);
  SetupCurveEnvelope(panel_->Data());
  panel_->SetDisplay(0, kCurvePoints - 1, kCurveMax, 0);
  panel_->SetDrawBaseLine(false);
  panel_->SetSelectedColor(Qt::red);
  panel_->SetColor(Qt::white);

  btnUp_ = CurveFormDescribed(new QToolButton(this), "BtnUp",
                              "Die Zwischenpunkte anheben (um ein Zehntel, höchstens bis 250)");
  btnUp_->setArrowType(Qt::UpArrow);
  btnDown_ = CurveFormDescribed(new QToolButton(this), "BtnDown",
                                "Die Zwischenpunkte absenken (um ein Zehntel)");
  btnDown_->setArrowType(Qt::DownArrow);
  btnZero_ = CurveFormDescribed(new QPushButton(QStringLiteral("0"), this), "BtnZero",
                                "Die Kurve auf die gerade Linie von 0 bis 250 zurücksetzen");
  btnZero_->setFixedWidth(32);
  editName_ = CurveFormDescribed(new QLineEdit(this), "EditName", "Der Name der Kurve");
  btnOk_ = CurveFormDescribed(new QPushButton(QStringLiteral("OK"), this), "BtnOK",
                              "Alle Kurven übernehmen");
  btnOk_->setDefault(true);
  btnCancel_ = CurveFormDescribed(new QPushButton(CurveFormText(19, "Abbrechen"), this),
                                  "BtnCancel", "Schließen, ohne die Kurven zu übernehmen");

  auto* root = new QVBoxLayout(this);
  root->addWidget(tabs_);
  root->addWidget(panel_, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(btnUp_);
  row->addWidget(btnDown_);
  row->addWidget(btnZero_);
  row->addSpacing(12);
  row->addWidget(new QLabel(QStringLiteral("Name"), this));
  row->addWidget(editName_, 1);
  row->addSpacing(12);
  row->addWidget(btnOk_);
  row->addWidget(btnCancel_);
  root->addLayout(row);

  // Connected only after the tabs are added, so the first tab becoming current during addTab does
  // not store the still-empty panel over curve 1.
  connect(tabs_, &QTabBar::currentChanged, this, &TEnvelopeForm::TabChanged);
  // The buttons change the panel's data directly, so they set changed_ themselves instead of
  // waiting for OnEdited.
  connect(btnUp_, &QToolButton::clicked, this, [this] {
    panel_->Data().Scale(1.1);
    changed_ = true;
  });
  connect(btnDown_, &QToolButton::clicked, this, [this] {
    panel_->Data().Scale(0.9);
    changed_ = true;
  });
  connect(btnZero_, &QPushButton::clicked, this, [this] {
    StraightCurve(panel_->Data());
    changed_ = true;
  });
  // textEdited fires only for typing, not for setText in LoadCurrent, so loading a curve does not
  // rename its tab; the curve's own name changes only when StoreCurrent runs.
  connect(editName_, &QLineEdit::textEdited, this, [this](const QString& Text) {
    tabs_->setTabText(current_ - 1, CurveName(Text, current_));
  });
  connect(panel_, &TEnvelope::OnEdited, this, [this] { changed_ = true; });
  // The live preview follows the dragged point: at the press, then with
  // every change while it is dragged.
  connect(panel_, &TEnvelope::OnLocatorChanged, this, [this] { ShowPreview(); });
  connect(panel_, &TEnvelope::OnChange, this, [this] { ShowPreview(); });
  connect(btnOk_, &QPushButton::clicked, this, &TEnvelopeForm::accept);
  connect(btnCancel_, &QPushButton::clicked, this, &TEnvelopeForm::reject);
}

void TEnvelopeForm::LoadCurrent() {
  // While loading_ is set, ShowPreview does nothing, so refilling the panel cannot move the
  // locator.
  loading_ = true;
  const TDissolveCurve& curve = *curves_.Curve(current_);
  LoadCurve(curve, panel_->Data());
  editName_->setText(curve.Name);
  editName_->setModified(false);
  loading_ = false;
  // The preview event depends on the curve number, so it is looked up again after every load.
  FindPreview();
}

void TEnvelopeForm::StoreCurrent() {
  TDissolveCurve& curve = *curves_.Curve(current_);
  // The panel's points and the typed name go into the table entry; the tab then shows the name as
  // StoreCurve stored it.
  StoreCurve(panel_->Data(), editName_->text(), current_, curve);
  tabs_->setTabText(current_ - 1, curve.Name);
  // A name counts as an edit only if it was typed; clearing the flag keeps the next store from
  // counting the same edit again.
  if (editName_->isModified()) changed_ = true;
  editName_->setModified(false);
}

void TEnvelopeForm::FindPreview() {
  preview_ = FindCuePreview(show_, current_, viewFrom_, viewTo_);
}

void TEnvelopeForm::ShowPreview() {
  // No preview while loading, when no event uses this curve in the visible range, or when no
  // callback is set.
  if (loading_ || !preview_ || !OnPreview) return;
  const int i = panel_->DragIndex();
  // A negative index means no point is being dragged, so the locator stays where it is.
  if (i < 0) return;
  // The cue is fetched again on every call and skipped if the track no longer holds it at that
  // index.
  const TCue* cue = show_.DiaTrack(preview_->Track).Cue(preview_->Index);
  if (!cue) return;
  // The time comes from the cue, whether the curve shapes its fade-in, and the X of the dragged
  // point.
  OnPreview(CuePreviewTime(*cue, preview_->FadeIn, panel_->Points()[i].X));
}

void TEnvelopeForm::TabChanged(int Index) {
  // The tab bar reports -1 when it has no current tab; there is nothing to store or load then.
  if (Index < 0) return;
  // The store must happen before current_ changes, or the shown edits would be written into the
  // newly chosen curve.
  StoreCurrent();
  current_ = Index + 1;
  LoadCurrent();
}

void TEnvelopeForm::SelectCurve(int Number) {
  // Numbers outside 1..kCurveCount are ignored; choosing the tab already shown triggers no
  // TabChanged.
  if (Number >= 1 && Number <= kCurveCount) tabs_->setCurrentIndex(Number - 1);
}

void TEnvelopeForm::accept() {
  // Stores the curve on the shown tab so Curves() holds its edits too.
  StoreCurrent();
  applied_ = true;
  QDialog::accept();
}

void TEnvelopeForm::reject() {
  // Storing first lets a name typed on the shown tab count in changed_ before the question is
  // decided.
  StoreCurrent();
  if (changed_) {
    const QString text = CurveFormText(
        kCloseQuestion, "Die Kurven wurden geändert. Sollen die Änderungen übernommen werden?");
    // When AskClose is set, it answers in place of the message box, which defaults to Ja.
    const QMessageBox::StandardButton answer =
        AskClose ? AskClose(text)
                 : QMessageBox::question(this, windowTitle(), text,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                         QMessageBox::Yes);
    // Ja applies and closes as accepted, Nein closes without applying, and Abbrechen or any other
    // answer keeps the dialog open.
    if (answer == QMessageBox::Yes) {
      applied_ = true;
      QDialog::accept();
      return;
    }
    if (answer != QMessageBox::No) return;  // the dialog stays open
  }
  QDialog::reject();
}

}  // namespace kadrin
