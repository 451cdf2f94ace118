// The wave cutter, asked for by the arranger ("Eigenschaften" of an audio
// event, a double click on one outside the edit mode).

#include <QGuiApplication>
#include <QScreen>
#include <QToolButton>
#include <vector>

#include "playback/showplayer.h"
#include "playback/transport.h"
#include "settings/layoutpresets.h"
#include "show/show.h"
#include "show/showedit.h"
#include "show/wavecut.h"
#include "ui/shell/mainform.h"
#include "ui/shell/wavecutter.h"
#include "ui/timeline/arranger.h"
#include "ui/widgets/windowplace.h"

namespace kadrin {

namespace {

std::vector<QRect> CutterScreens() {
  std::vector<QRect> all;
  for (const QScreen* s : QGuiApplication::screens()) all.push_back(s->availableGeometry());
  return all;
}

}  // namespace

void TMainForm::ConnectWaveCutter() {
  connect(arranger_, &TArrangerForm::OnEditorRequested, this,
          [this](TArrangerForm::TEditorKind Kind, int Track, int Index) {
            if (Kind == TArrangerForm::ekWaveCutter) ShowWaveCutter(Track, Index);
          });
}

bool TMainForm::RunWaveCutter(TWaveCutterForm& Form) {
  return Form.exec() == QDialog::Accepted;
}

void TMainForm::ShowWaveCutter(int Track, int Index) {
  // While the show plays nothing of it may change.
  if (player_->Transport().Playing()) return;
  const int t = Track - kFirstAudioTrackIndex;
  if (t < 0 || t >= kAudioTracks) return;
  const TAudioTrack& track = show_->AudioTrack(t);
  if (!track.Sample(Index)) return;
  TWaveCut cut;
  if (const QString problem = cut.Load(track, Index); !problem.isEmpty()) {
    ShowError(QStringLiteral("Der Wave-Cutter kann dieses Ereignis nicht öffnen.\n") + problem);
    return;
  }

  // The cutter plays on the sound card itself: the preview output (the
  // SYNC output's signal) makes room while it is open.
  TTransport& transport = player_->Transport();
  if (transport.SyncOutput()) transport.SetSync(false);

  TWaveCutterForm form(cut, peaks_.get(), transport.Settings().DeviceId, track.Sample(Index)->Title,
                       this);
  TWindowPlace& place = layout_.Cutter;
  if (place.Width > 0 && place.Height > 0) {
    const QMargins m = FrameMargins(&form, FrameMargins(this));
    const QRect frame(place.Left, place.Top, place.Width, place.Height);
    SetFrameRect(&form, PullOntoScreen(frame, CutterScreens()), m);
  }
  const bool ok = RunWaveCutter(form);
  const QRect r = form.frameGeometry();
  place.Left = r.left();
  place.Top = r.top();
  place.Width = r.width();
  place.Height = r.height();

  if (ok) ApplyWaveCut(*show_, t, Index, cut);
  if (ToolButton("BtnSync")->isChecked() && settings_.General.CueSignalMode != 0)
    transport.SetSync(true);
}

}  // namespace kadrin
