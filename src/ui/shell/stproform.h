#pragma once
// The dialog of the standard show: start time, hold time, dissolve time, the
// number of slides and of projectors. It only collects the values; the show
// is built by MakeStandardProject.

#include <QDialog>

#include "show/standardproject.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

namespace kadrin {

class TStProForm : public QDialog {
  Q_OBJECT

 public:
  explicit TStProForm(QWidget* Parent = nullptr);
  ~TStProForm() override;

  // The values as last read from the controls.
  const TStandardProject& Values() const { return values_; }

  QSlider* StartSlider() const { return sliders_[0]; }
  QSlider* HoldSlider() const { return sliders_[1]; }
  QSlider* DissolveSlider() const { return sliders_[2]; }
  QLabel* ValueLabel(int i) const { return valueLabels_[i]; }
  QLineEdit* CountEdit() const { return editCount_; }
  QToolButton* ProjectorButton(int Projectors) const { return projectorButtons_[Projectors - 2]; }
  QPushButton* StartButton() const { return btnStart_; }
  QPushButton* EscButton() const { return btnEsc_; }

  void accept() override;

 private:
  // The controls into values_; the count field shows the count in force.
  void ReadValues();

  TStandardProject values_;
  QSlider* sliders_[3] = {};
  QLabel* valueLabels_[3] = {};
  QLineEdit* editCount_ = nullptr;
  QToolButton* projectorButtons_[3] = {};
  QButtonGroup* projectorGroup_ = nullptr;
  QPushButton* btnStart_ = nullptr;
  QPushButton* btnEsc_ = nullptr;
  QPushButton* btnHelp_ = nullptr;
};

}  // namespace kadrin
