#pragma once
// The main window with a user who answers from a script: the questions, the
// file and folder dialogs, the settings dialog, the screen designer, and what
// the window tells, for the tests of the commands.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <vector>

#include "ui/playback/karodlg.h"
#include "ui/playback/memform.h"
#include "ui/playback/recordform.h"
#include "ui/shell/audiotrackdialog.h"
#include "ui/shell/auxeventeditor.h"
#include "ui/shell/diaeventeditor.h"
#include "ui/shell/envelopeform.h"
#include "ui/shell/mainform.h"
#include "ui/shell/optionsform.h"
#include "ui/shell/printform.h"
#include "ui/shell/screendesigner.h"
#include "ui/shell/stproform.h"
#include "ui/shell/videooptions.h"
#include "ui/shell/wavecutter.h"
#include "ui/timeline/markereditor.h"

namespace kadrin::test {

class TScriptedForm : public TMainForm {
 public:
  std::deque<QMessageBox::StandardButton> answers;
  std::deque<QString> fileNames;  // file and folder dialogs; "" = cancelled
  std::deque<int> choices;        // questions with buttons of their own
  QStringList questions, errors, infos;
  std::vector<QStringList> choiceButtons;  // the buttons each of those offered
  // The button each question offered as its default, in order.
  std::vector<QMessageBox::StandardButton> defaults;
  // Questions go to the real message box (the test answers it there).
  bool realQuestions = false;
  // Works the settings dialog, shown on the screen, and closes it with one
  // of its buttons.
  std::function<void(TOptionsForm&)> options;
  int optionsShown = 0;
  // Works the marker editor, shown on the screen, and closes it with OK or
  // Abbrechen.
  std::function<void(TMarkerEditor&)> markerEditor;
  int markerEditorShown = 0;
  // Works the screen designer, shown on the screen, and closes it.
  std::function<void(TScreenDesigner&)> designer;
  int designerShown = 0;
  // Works the slide event editor, shown on the screen, and closes it.
  std::function<void(TDiaEventEditor&)> eventEditor;
  int eventEditorShown = 0;
  // Works the aux event editor while it is shown; it must close it.
  std::function<void(TAuxEventEditor&)> auxEditor;
  int auxEditorShown = 0;
  // Works the audio track dialog, shown on the screen, and closes it.
  std::function<void(TAudioTrackDialog&)> trackDialog;
  int trackDialogShown = 0;
  // Works the curve editor, shown on the screen, and closes it.
  std::function<void(TEnvelopeForm&)> envelopeForm;
  int envelopeFormShown = 0;
  // Works the wave cutter, shown on the screen, and closes it.
  std::function<void(TWaveCutterForm&)> waveCutter;
  int waveCutterShown = 0;
  // The pages of the manual asked for; with realHelp they are also shown in
  // the help window.
  QList<QUrl> helpOpened;
  bool realHelp = false;
  void OpenHelp(const QUrl& Url) override {
    helpOpened << Url;
    if (realHelp) TMainForm::OpenHelp(Url);
  }
  // Works the memory dialog and the card export dialog, shown on the screen;
  // they must close them.
  std::function<void(TMemForm&)> memForm;
  int memFormShown = 0;
  std::function<void(TKaroDlg&)> karoDlg;
  int karoDlgShown = 0;
  // Works the wave recorder, shown on the screen, and closes it.
  std::function<void(TRecordForm&)> recordForm;
  // Works the dialog of the standard show, shown on the screen, and closes it.
  std::function<void(TStProForm&)> stProForm;
  int stProFormShown = 0;
  // Works the print dialog, shown on the screen, and closes it; its PDF file
  // names come from fileNames, its errors go to errors.
  std::function<void(TPrintForm&)> printForm;
  int printFormShown = 0;
  // Works the choices of a video mixdown, shown on the screen, and closes them.
  std::function<void(TVideoOptionsDialog&)> videoOptions;
  int videoOptionsShown = 0;

 protected:
  QString AskOpenFileName(const QString&, const QString&, const QString&) override {
    return Next();
  }
  QString AskSaveFileName(const QString&, const QString&, const QString&) override {
    return Next();
  }
  QString AskFolder(const QString&) override { return Next(); }
  QMessageBox::StandardButton Ask(const QString& Text, QMessageBox::StandardButtons Buttons,
                                  QMessageBox::StandardButton Default) override {
    questions << Text;
    defaults.push_back(Default);
    if (realQuestions) return TMainForm::Ask(Text, Buttons, Default);
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << Text.toStdString();
      return QMessageBox::Cancel;
    }
    const auto a = answers.front();
    answers.pop_front();
    return a;
  }
  int AskChoice(const QString& Text, const QStringList& Buttons) override {
    questions << Text;
    choiceButtons.push_back(Buttons);
    if (choices.empty()) {
      ADD_FAILURE() << "unexpected question: " << Text.toStdString();
      return -1;
    }
    const int c = choices.front();
    choices.pop_front();
    return c;
  }
  TOptionsResult RunOptionsForm(TOptionsForm& Form) override {
    ++optionsShown;
    if (!options) {
      ADD_FAILURE() << "unexpected settings dialog";
      return TOptionsResult::Cancelled;
    }
    Form.show();
    options(Form);
    EXPECT_FALSE(Form.isVisible()) << "the settings dialog was left open";
    return Form.Result();
  }
  bool RunMarkerEditor(TMarkerEditor& Form) override {
    ++markerEditorShown;
    if (!markerEditor) {
      ADD_FAILURE() << "unexpected marker editor";
      return false;
    }
    Form.show();
    markerEditor(Form);
    EXPECT_FALSE(Form.isVisible()) << "the marker editor was left open";
    return Form.result() == QDialog::Accepted;
  }
  int RunScreenDesigner(TScreenDesigner& Designer) override {
    ++designerShown;
    if (!designer) {
      ADD_FAILURE() << "unexpected screen designer";
      return QDialog::Rejected;
    }
    Designer.show();
    designer(Designer);
    EXPECT_FALSE(Designer.isVisible()) << "the screen designer was left open";
    return Designer.result();
  }
  bool RunEventEditor(TDiaEventEditor& Editor) override {
    ++eventEditorShown;
    if (!eventEditor) {
      ADD_FAILURE() << "unexpected slide event editor";
      return false;
    }
    Editor.show();
    eventEditor(Editor);
    EXPECT_FALSE(Editor.isVisible()) << "the slide event editor was left open";
    return Editor.Applied();
  }
  bool RunAuxEditor(TAuxEventEditor& Editor) override {
    ++auxEditorShown;
    if (!auxEditor) {
      ADD_FAILURE() << "unexpected aux event editor";
      return false;
    }
    Editor.show();
    auxEditor(Editor);
    EXPECT_FALSE(Editor.isVisible()) << "the aux event editor was left open";
    return Editor.Applied();
  }
  bool RunAudioTrackDialog(TAudioTrackDialog& Dialog) override {
    ++trackDialogShown;
    if (!trackDialog) {
      ADD_FAILURE() << "unexpected audio track dialog";
      return false;
    }
    Dialog.show();
    trackDialog(Dialog);
    EXPECT_FALSE(Dialog.isVisible()) << "the audio track dialog was left open";
    return Dialog.Applied();
  }
  bool RunEnvelopeForm(TEnvelopeForm& Form) override {
    ++envelopeFormShown;
    if (!envelopeForm) {
      ADD_FAILURE() << "unexpected curve editor";
      return false;
    }
    Form.show();
    envelopeForm(Form);
    EXPECT_FALSE(Form.isVisible()) << "the curve editor was left open";
    return Form.Applied();
  }
  bool RunWaveCutter(TWaveCutterForm& Form) override {
    ++waveCutterShown;
    if (!waveCutter) {
      ADD_FAILURE() << "unexpected wave cutter";
      return false;
    }
    Form.show();
    waveCutter(Form);
    EXPECT_FALSE(Form.isVisible()) << "the wave cutter was left open";
    return Form.result() == QDialog::Accepted;
  }
  int RunMemForm(TMemForm& Form) override {
    ++memFormShown;
    if (!memForm) {
      ADD_FAILURE() << "unexpected memory dialog";
      return QDialog::Rejected;
    }
    Form.show();
    memForm(Form);
    EXPECT_FALSE(Form.isVisible()) << "the memory dialog was left open";
    return Form.result();
  }
  int RunKaroDlg(TKaroDlg& Dialog) override {
    ++karoDlgShown;
    if (!karoDlg) {
      ADD_FAILURE() << "unexpected card export dialog";
      return QDialog::Rejected;
    }
    Dialog.show();
    karoDlg(Dialog);
    EXPECT_FALSE(Dialog.isVisible()) << "the card export dialog was left open";
    return Dialog.result();
  }
  bool RunRecordForm(TRecordForm& Form) override {
    if (!recordForm) {
      ADD_FAILURE() << "unexpected recorder";
      return false;
    }
    Form.show();
    recordForm(Form);
    EXPECT_FALSE(Form.isVisible()) << "the recorder was left open";
    return Form.InsertChosen();
  }
  bool RunStProForm(TStProForm& Form) override {
    ++stProFormShown;
    if (!stProForm) {
      ADD_FAILURE() << "unexpected standard project dialog";
      return false;
    }
    Form.show();
    stProForm(Form);
    EXPECT_FALSE(Form.isVisible()) << "the standard project dialog was left open";
    return Form.result() == QDialog::Accepted;
  }
  void RunPrintForm(TPrintForm& Form) override {
    ++printFormShown;
    if (!printForm) {
      ADD_FAILURE() << "unexpected print dialog";
      return;
    }
    Form.AskPdfFile = [this](const QString&) { return Next(); };
    Form.ShowError = [this](const QString& Text) { errors << Text; };
    Form.show();
    printForm(Form);
    EXPECT_FALSE(Form.isVisible()) << "the print dialog was left open";
  }
  bool RunVideoOptions(TVideoOptionsDialog& Dialog) override {
    ++videoOptionsShown;
    if (!videoOptions) {
      ADD_FAILURE() << "unexpected video options";
      return false;
    }
    Dialog.show();
    videoOptions(Dialog);
    EXPECT_FALSE(Dialog.isVisible()) << "the video options were left open";
    return Dialog.result() == QDialog::Accepted;
  }
  void ShowError(const QString& Text) override { errors << Text; }
  void ShowInfo(const QString& Text) override { infos << Text; }

 private:
  QString Next() {
    if (fileNames.empty()) {
      ADD_FAILURE() << "unexpected file dialog";
      return QString();
    }
    const QString n = fileNames.front();
    fileNames.pop_front();
    return n;
  }
};

}  // namespace kadrin::test
