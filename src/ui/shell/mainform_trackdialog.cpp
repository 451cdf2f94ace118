// The audio track dialog, asked for from the audio track headers' menu.

#include "playback/showplayer.h"
#include "playback/transport.h"
#include "show/show.h"
#include "show/showedit.h"
#include "ui/shell/audiotrackdialog.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"

namespace kadrin {

void TMainForm::ConnectAudioTrackDialog() {
  connect(arranger_, &TArrangerForm::OnEditorRequested, this,
          [this](TArrangerForm::TEditorKind Kind, int Track, int) {
            if (Kind == TArrangerForm::ekAudioTrack) ShowAudioTrackDialog(Track);
          });
}

bool TMainForm::RunAudioTrackDialog(TAudioTrackDialog& Dialog) {
  Dialog.exec();
  return Dialog.Applied();
}

void TMainForm::ShowAudioTrackDialog(int Track) {
  // While the show plays nothing of it may change.
  if (player_->Transport().Playing()) return;
  const int t = Track - kFirstAudioTrackIndex;
  if (t < 0 || t >= kAudioTracks) return;
  TAudioTrackDialog dialog(*show_, t, this);
  if (!RunAudioTrackDialog(dialog)) return;
  arranger_->ShowTrackStates();
  RedrawTracks(false);
}

}  // namespace kadrin
