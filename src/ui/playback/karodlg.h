#pragma once
// The card export dialog: writes a show for the standalone players onto a
// memory card. The fields (temporary wave file, conversion program, card
// folder) are kept in the settings; "Start" writes the controller event list
// onto the card, mixes the whole arrangement with its control signal into
// the temporary wave file and then starts the conversion program, which is
// not waited for.
//
// The mixdown runs on a worker thread; the dialog shows its progress and
// keeps answering, and "Abbrechen" (or Escape, or the window's close button)
// stops it. The list already on the card stays there.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "playback/cardexport.h"
#include "settings/settings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kadrin {

class TShow;

class TKaroDlg : public QDialog {
  Q_OBJECT

 public:
  // Show must outlive the dialog and stay unchanged while it mixes.
  TKaroDlg(TShow& Show, const TMP3ToolValues& Values, QWidget* Parent = nullptr);
  ~TKaroDlg() override;

  // The control signal of "CueSignalMode" and the timecode of "TcBit16".
  void SetSignal(TMixdownSignal Signal, bool Timecode);

  // The three fields as the settings keep them ("TempWavName",
  // "MP3ToolFileName", "MP3OutPath").
  TMP3ToolValues Values() const;

  bool Running() const { return running_; }
  // What the last "Start" did.
  const TCardExportResult& Result() const { return result_; }

  // "Start" and "Schließen" store the fields here.
  std::function<void(const TMP3ToolValues&)> OnStore;
  // The "..." buttons' file dialogs ("" = cancelled) and the messages; the
  // platform's dialogs unless the owner answers.
  std::function<QString(const QString& Title, const QString& Filter, const QString& Current)>
      AskWaveFile;
  std::function<QString(const QString& Title, const QString& Filter, const QString& Current)>
      AskProgram;
  std::function<void(const QString& Text, bool Failed)> ShowMessage;

  QLineEdit* WaveEdit() const { return waveEdit_; }
  QLineEdit* ProgramEdit() const { return programEdit_; }
  QComboBox* DriveBox() const { return driveBox_; }
  QPushButton* WaveButton() const { return waveBtn_; }
  QPushButton* ProgramButton() const { return programBtn_; }
  QPushButton* StartButton() const { return startBtn_; }
  QPushButton* CancelButton() const { return cancelBtn_; }
  QPushButton* CloseButton() const { return closeBtn_; }
  QProgressBar* Progress() const { return progress_; }
  QLabel* StatusLabel() const { return status_; }

  // While the export runs: a request to stop it; otherwise closes without
  // storing the fields.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* E) override;

 private:
  void StartClick();
  void CloseClick();
  void ChooseWaveFile();
  void ChooseProgram();
  void Store();
  void Report();
  void SetRunning(bool On);

  TShow& show_;
  TMixdownSignal signal_ = TMixdownSignal::None;
  bool timecode_ = false;
  bool running_ = false;
  std::unique_ptr<TCardExport> exporter_;
  TCardExportResult result_;
  struct TShared;
  std::shared_ptr<TShared> shared_;

  QLineEdit* waveEdit_ = nullptr;
  QLineEdit* programEdit_ = nullptr;
  QComboBox* driveBox_ = nullptr;
  QPushButton* waveBtn_ = nullptr;
  QPushButton* programBtn_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* startBtn_ = nullptr;
  QPushButton* cancelBtn_ = nullptr;
  QPushButton* closeBtn_ = nullptr;
};

}  // namespace kadrin
