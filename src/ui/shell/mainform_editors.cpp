// The editors the arranger asks for: the slide event editor.

#include <QToolButton>

#include "pictures/diacache.h"
#include "playback/showplayer.h"
#include "playback/transport.h"
#include "show/show.h"
#include "show/showedit.h"
#include "ui/shell/diaeventeditor.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"

namespace kadrin {

void TMainForm::ConnectEventEditor() {
  // Only the slide event editor is handled here; the other kinds have
  // handlers of their own.
  connect(arranger_, &TArrangerForm::OnEditorRequested, this,
          [this](TArrangerForm::TEditorKind Kind, int Track, int Index) {
            if (Kind == TArrangerForm::ekDiaEvent) ShowEventEditor(Track, Index);
          });
}

bool TMainForm::RunEventEditor(TDiaEventEditor& Editor) {
  Editor.exec();
  return Editor.Applied();
}

void TMainForm::ShowEventEditor(int Track, int Index) {
  // While the show plays nothing of it may change.
  if (player_->Transport().Playing()) return;
  const int t = Track - kFirstSlideTrackIndex;
  if (t < 0 || t >= kSlideTracks || !show_->DiaTrack(t).Cue(Index)) return;
  TDiaEventEditor editor(*show_, t, Index, settingsModel_.Values(), diaCache_.get(), this);
  editor.AskPictureFile = [this](const QString& Title, const QString& Filter) {
    return AskOpenFileName(Title, Filter, QString());
  };
  editor.Confirm = [this](const QString& Text) {
    return Ask(Text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  };
  // The curve editor, once the program has one behind its button.
  if (QToolButton* curves = ToolButton("BtnKurvenEditor"); curves && curves->isEnabled())
    editor.SetCurveEditor([curves] { curves->click(); });
  const bool applied = RunEventEditor(editor);
  // The picture buttons act at once, also when the dialog is cancelled.
  if (!applied) {
    RedrawTracks(false);
    return;
  }
  arranger_->EditorAccepted(TArrangerForm::ekDiaEvent);
}

}  // namespace kadrin
