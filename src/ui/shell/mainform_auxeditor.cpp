// The editors the arranger asks for: the aux event editor.

#include "playback/showplayer.h"
#include "playback/transport.h"
#include "show/show.h"
#include "show/showedit.h"
#include "ui/shell/auxeventeditor.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"

namespace kadrin {

void TMainForm::ConnectAuxEditor() {
  connect(arranger_, &TArrangerForm::OnEditorRequested, this,
          [this](TArrangerForm::TEditorKind Kind, int Track, int Index) {
            if (Kind == TArrangerForm::ekAuxEvent) ShowAuxEditor(Track, Index);
          });
}

bool TMainForm::RunAuxEditor(TAuxEventEditor& Editor) {
  Editor.exec();
  return Editor.Applied();
}

void TMainForm::ShowAuxEditor(int Track, int Index) {
  // While the show plays nothing of it may change.
  if (player_->Transport().Playing()) return;
  const int t = Track - kFirstAuxTrackIndex;
  if (t < 0 || t >= kAuxTracks || !show_->AuxTrack(t).Element(Index)) return;
  TAuxEventEditor editor(*show_, t, Index, settingsModel_.Values().General.CueSignalMode, this);
  if (!RunAuxEditor(editor)) return;
  arranger_->EditorAccepted(TArrangerForm::ekAuxEvent);
}

}  // namespace kadrin
