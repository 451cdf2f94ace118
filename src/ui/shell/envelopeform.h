#pragma once
// The curve editor ("Envelope-Editor"): the fifteen dissolve curves of the
// show on fifteen tabs, each shaped on an envelope panel of twelve points.
// It edits a copy of the curve table; the caller writes it back when the
// dialog closes with OK (or with "Ja" to the question on leaving with
// changes).

#include <QDialog>
#include <QMessageBox>
#include <functional>
#include <optional>

#include "show/curveedit.h"
#include "show/curves.h"

class QLineEdit;
class QPushButton;
class QTabBar;
class QToolButton;

namespace kadrin {

class TEnvelope;
class TShow;

class TEnvelopeForm : public QDialog {
  Q_OBJECT

 public:
  // ViewFrom..ViewTo is the arranger's visible range, where the event of the
  // live preview is looked for.
  TEnvelopeForm(const TShow& Show, int32_t ViewFrom, int32_t ViewTo, QWidget* Parent = nullptr);
  ~TEnvelopeForm() override;

  // The edited table, with every curve stored.
  const TCurveTable& Curves() const { return curves_; }
  // Something was edited (a button, a point drag, a double click, the name).
  bool Changed() const { return changed_; }
  // The curves are to be written back.
  bool Applied() const { return applied_; }
  // The curve 1..15 on the current tab.
  int CurrentCurve() const { return current_; }
  void SelectCurve(int Number);
  // The event whose dissolve follows a dragged point, when there is one.
  const std::optional<TCuePreview>& Preview() const { return preview_; }

  TEnvelope* Panel() const { return panel_; }
  QTabBar* Tabs() const { return tabs_; }

  // Asks text 144 with Ja, Nein and Abbrechen; a plain message box when unset.
  std::function<QMessageBox::StandardButton(const QString&)> AskClose;
  // Sets the locator to Time for the live preview.
  std::function<void(int32_t Time)> OnPreview;

  void accept() override;
  void reject() override;

 private:
  void CreateControls();
  void LoadCurrent();
  void StoreCurrent();
  void FindPreview();
  void ShowPreview();
  void TabChanged(int Index);

  const TShow& show_;
  int32_t viewFrom_;
  int32_t viewTo_;
  TCurveTable curves_;
  int current_ = 1;
  bool changed_ = false;
  bool applied_ = false;
  bool loading_ = false;
  std::optional<TCuePreview> preview_;

  QTabBar* tabs_ = nullptr;
  TEnvelope* panel_ = nullptr;
  QToolButton* btnUp_ = nullptr;
  QToolButton* btnDown_ = nullptr;
  QPushButton* btnZero_ = nullptr;
  QLineEdit* editName_ = nullptr;
  QPushButton* btnOk_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
};

}  // namespace kadrin
