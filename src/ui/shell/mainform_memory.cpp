// The controller memory dialog ("MemFuncs" and the memory speed button) and
// the card export dialog ("KARO/VANO").

#include <QAction>
#include <QApplication>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>

#include "controller/hardware.h"
#include "controller/hardwarememoryport.h"
#include "playback/projectdocument.h"
#include "playback/showplayer.h"
#include "playback/transport.h"
#include "show/show.h"
#include "ui/playback/karodlg.h"
#include "ui/playback/memform.h"
#include "ui/shell/mainform.h"

namespace kadrin {

namespace {

// The control signal the card's sound carries, as "CueSignalMode" chooses it.
TMixdownSignal CardSignalOf(int CueSignalMode) {
  switch (CueSignalMode) {
    case 1:
      return TMixdownSignal::Digital;
    case 2:
      return TMixdownSignal::Varilink;
    default:
      return TMixdownSignal::None;
  }
}

}  // namespace

void TMainForm::ConnectMemoryCommands() {
  connect(MenuAction("MemFuncs1"), &QAction::triggered, this, &TMainForm::ShowMemForm);
  connect(ToolButton("BtnMemFuncs"), &QToolButton::clicked, this, &TMainForm::ShowMemForm);
  connect(MenuAction("KaroVano1"), &QAction::triggered, this, &TMainForm::ShowKaroDlg);
}

int TMainForm::RunMemForm(TMemForm& Form) {
  return Form.exec();
}

int TMainForm::RunKaroDlg(TKaroDlg& Dialog) {
  return Dialog.exec();
}

void TMainForm::ShowMemForm() {
  if (player_->Transport().Playing()) return;
  THardware& hardware = player_->Hardware();
  THardwareMemoryPort port(hardware);
  TMemForm form(port, *show_, this);
  form.SetShowInfo(document_->FileName(),
                   std::clamp(settings_.AVHardware.TcTol, 0, THardware::kMaxTolerance));
  form.AskOverwrite = [this](const QString& Text) {
    return Ask(Text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
  };
  form.ShowError = [this](const QString& Text) { ShowError(Text); };
  // Connecting and reading the directory take about two seconds.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool valid = form.ReadDirectory();
  QApplication::restoreOverrideCursor();
  if (valid)
    RunMemForm(form);
  else
    ShowError(form.DirectoryError());
  // The dialog left the controller disconnected; SYNC says so.
  if (settings_.General.CueSignalMode == 0) {
    QToolButton* sync = ToolButton("BtnSync");
    const QSignalBlocker block(sync);
    sync->setChecked(hardware.GetConnected());
  }
}

void TMainForm::ShowKaroDlg() {
  if (player_->Transport().Playing()) return;
  TKaroDlg dialog(*show_, settings_.MP3Tool, this);
  dialog.SetSignal(CardSignalOf(settings_.General.CueSignalMode), settings_.AVHardware.TcBit16);
  dialog.OnStore = [this](const TMP3ToolValues& V) {
    TMP3ToolValues& s = settings_.MP3Tool;
    if (s.TempWavName == V.TempWavName && s.MP3ToolFileName == V.MP3ToolFileName &&
        s.MP3OutPath == V.MP3OutPath)
      return;
    s = V;
    // The settings travel in the project's layout file.
    show_->SetModified(true);
  };
  dialog.AskWaveFile = [this](const QString& Title, const QString& Filter, const QString& Current) {
    return AskSaveFileName(Title, Filter, Current);
  };
  dialog.AskProgram = [this](const QString& Title, const QString& Filter, const QString& Current) {
    return AskOpenFileName(Title, Filter, Current);
  };
  dialog.ShowMessage = [this](const QString& Text, bool Failed) {
    if (Failed)
      ShowError(Text);
    else
      ShowInfo(Text);
  };
  // Autosave would read the show while the mixer does.
  slowTimer_.stop();
  RunKaroDlg(dialog);
  if (!closing_) slowTimer_.start();
}

}  // namespace kadrin
