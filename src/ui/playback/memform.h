#pragma once
// The memory dialog: the controller's table of stored shows, a slot to pick
// and the transfer of the show's controller event list into it.
//
// The owner reads the directory first (ReadDirectory) and shows the dialog
// only when that worked; without a directory the dialog stands empty, with
// nothing to start. "Übertragen" checks the slot's room, asks before it
// overwrites, writes with a progress bar and closes the dialog. While the
// records go out the dialog keeps answering: "Abbrechen", Escape and the
// window's close button stop the transfer after the record under way.

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>

#include "controller/kdx3list.h"
#include "controller/memtransfer.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace kadrin {

class TShow;

class TMemForm : public QDialog {
  Q_OBJECT

 public:
  // Port must outlive the dialog. The controller event list of Show is built
  // here and goes with the dialog.
  TMemForm(TMemoryPort& Port, const TShow& Show, QWidget* Parent = nullptr);
  ~TMemForm() override;

  // What the show header names: the project file and the timecode tolerance
  // (the setting "TcTol").
  void SetShowInfo(const QString& ProjectFile, int Tolerance);

  // Connects and reads the directory into the grid. False when it is not
  // valid: the controller is disconnected again and DirectoryError() holds
  // the message.
  bool ReadDirectory();
  const TMemoryDirectory& Directory() const { return transfer_->Directory(); }
  QString DirectoryError() const { return transfer_->Directory().Error; }
  int ListCount() const { return list_.Count(); }

  bool Transferring() const { return transferring_; }
  // The outcome of the last "Übertragen".
  const TMemoryWriteResult& Result() const { return result_; }

  // The question before a slot is overwritten (yes, no, cancel; only yes
  // writes) and the messages; message boxes unless the owner answers.
  std::function<QMessageBox::StandardButton(const QString& Text)> AskOverwrite;
  std::function<void(const QString& Text)> ShowError;

  QTableWidget* Grid() const { return grid_; }
  QCheckBox* IntClockBox() const { return intClock_; }
  QPushButton* StartButton() const { return startBtn_; }
  QPushButton* CancelButton() const { return cancelBtn_; }
  QProgressBar* Progress() const { return progress_; }
  QLabel* StatusLabel() const { return status_; }

  // During a transfer only a request to stop it.
  void reject() override;
  // Disconnects the controller.
  void done(int Result) override;

 protected:
  void closeEvent(QCloseEvent* E) override;

 private:
  class TResponsivePort;

  void FillGrid();
  void StartClick();
  void Transfer(int Slot);
  QString Outcome(int Slot) const;

  std::unique_ptr<TResponsivePort> port_;
  std::unique_ptr<TMemoryTransfer> transfer_;
  TKdx3List list_;
  TMemoryShowInfo info_;
  TMemoryWriteResult result_;
  bool transferring_ = false;
  bool cancelled_ = false;

  QLabel* oldContents_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QCheckBox* intClock_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* startBtn_ = nullptr;
  QPushButton* cancelBtn_ = nullptr;
};

}  // namespace kadrin
