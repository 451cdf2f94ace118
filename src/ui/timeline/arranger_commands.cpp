// The arranger's commands beyond the track panels: the chef button's tray
// planning, new samples from the audio source (converted to the show's rate
// on request), waveforms built with progress, and the headers brought in
// line with the show.

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <algorithm>

#include "audio/rateconvert.h"
#include "platform/wavepeaks.h"
#include "show/audiotrack.h"
#include "show/auxtrack.h"
#include "show/diatrack.h"
#include "show/sample.h"
#include "show/show.h"
#include "show/trayplanning.h"
#include "strings/filefilters.h"
#include "strings/gettext.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/audiopanel.h"
#include "ui/timeline/scrollpanel.h"
#include "ui/timeline/statuspanel.h"
#include "ui/timeline/timepanel.h"

namespace kadrin {

namespace {

constexpr int kTextPlanQuestion = 292;
constexpr int kTextNotPlaced = 301;
constexpr int kTextRateDiffers = 138;
constexpr int kTextRateQuestion = 139;
constexpr int kTextSameName = 140;
constexpr int kTextConvertFailed = 141;
constexpr int kTextBuildingWave = 129;
constexpr int kTextConverting = 130;
constexpr int kWavesPollMs = 100;

}  // namespace

// Cancel, or the box closed without a choice, leaves the trays as they are. Yes first asks for a
// save and No plans without one. Planning then runs as one gesture under the wait cursor. It uses
// the projectors from the event defaults and the horizontal scroll panel's RangeMax as the end of
// the time axis.
void TArrangerForm::ChefButtonClick() {
  const int answer =
      Ask(GetText(kTextPlanQuestion), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer != QMessageBox::Yes && answer != QMessageBox::No) return;
  // Yes keeps the show as it was in the project file before the trays change.
  if (answer == QMessageBox::Yes) emit OnSaveRequested();
  BeginGesture(QStringLiteral("Magazine planen"));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // PlanTrays returns how many slides it could not place. For example, 3 gives the message "3 "
  // followed by the text kTextNotPlaced, and 0 gives no message.
  const int notPlaced = PlanTrays(show_, defaults_.projectors, horScroll_->RangeMax());
  QApplication::restoreOverrideCursor();
  // Slide events show tray positions, so the cue lists are rebuilt before each slide track
  // repaints its displayed range.
  BuildAllCueLists();
  for (int i = 0; i < kSlideTracks; ++i) {
    TMediaPanel* p = tracks_[static_cast<size_t>(kAudioTracks + i)];
    p->RepaintRange(p->DispMin(), p->DispMax());
  }
  EndGesture();
  if (notPlaced > 0)
    Inform(QStringLiteral("%1 %2").arg(notPlaced).arg(GetText(kTextNotPlaced)),
           QMessageBox::Information);
}

// Save chooses a save dialog with the wave save filter, otherwise an open dialog with the open
// filter. Current preselects the path. An empty result means cancelled, which every caller treats
// as giving up.
QString TArrangerForm::AskWaveFile(const QString& Title, bool Save, const QString& Current) {
  return Save ? QFileDialog::getSaveFileName(this, Title, Current, WaveSaveFilter())
              : QFileDialog::getOpenFileName(this, Title, Current, WaveOpenFilter());
}

void TArrangerForm::Inform(const QString& Text, QMessageBox::Icon Icon) {
  QMessageBox box(Icon, QStringLiteral("KADRIN"), Text, QMessageBox::Ok, this);
  box.exec();
}

// Writes "Percent% text" into status panel 0; for example, 40 gives "40% " followed by the text.
// The repaint paints at once. Processing events without user input lets paint and timer events run
// during the work, while keys and clicks wait.
void TArrangerForm::Progress(int Percent, int Text) {
  status_[0]->setText(QStringLiteral("%1% %2").arg(Percent).arg(GetText(Text)));
  // Painted now; the work goes on on this thread.
  status_[0]->repaint();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Suggests NAME_RATE.wav beside the source: /x/take.wav at 48000 gives /x/take_48000.wav. Choosing
// the source itself would overwrite it during conversion, so it is refused and the same name is
// offered again. Cancel returns empty.
QString TArrangerForm::ConvertForShow(const QString& File, int32_t Rate) {
  const QFileInfo source(File);
  QString suggestion = source.absolutePath() + QLatin1Char('/') + source.completeBaseName() +
                       QStringLiteral("_%1.wav").arg(Rate);
  for (;;) {
    const QString target =
        AskWaveFile(QStringLiteral("Umgerechnete Datei speichern"), true, suggestion);
    if (target.isEmpty()) return {};
    if (QFileInfo(target).absoluteFilePath() == source.absoluteFilePath()) {
      Inform(GetText(kTextSameName), QMessageBox::Warning);
      suggestion = target;
      continue;
    }
    QString error;
    const bool ok = ConvertWaveRate(
        File, target, Rate, [this](int P) { Progress(P, kTextConverting); }, &error);
    // Cleared after success and failure alike, so the last percent does not stay.
    status_[0]->clear();
    if (ok) return target;
    Inform(GetText(kTextConvertFailed) + QLatin1Char('\n') + error, QMessageBox::Critical);
    return {};
  }
}

// A file is chosen and loaded into a fresh sample; a load error is reported and nothing is
// dragged. A rate other than sampleFreq_ needs a Yes and a converted copy, which the sample is
// then loaded from. Only a sample that passed every step becomes the audio template that the drag
// carries.
void TArrangerForm::AudioQuelleMouseDown() {
  QString file = AskWaveFile(audioSource_->toolTip(), false, QString());
  if (file.isEmpty()) return;
  auto sample = std::make_unique<TSample>();
  try {
    sample->SetFileName(file);
  } catch (const EWaveError& e) {
    Inform(e.Message(), QMessageBox::Critical);
    return;
  }
  // Taken all the same (a recording whose header was never finished).
  if (!sample->Warning().isEmpty()) Inform(sample->Warning(), QMessageBox::Information);
  // For example, a 48000 Hz file with the mixer at 44100: No ends here and Yes converts.
  if (sample->Format().SampleRate != sampleFreq_) {
    if (Ask(GetText(kTextRateDiffers) + QLatin1Char('\n') + GetText(kTextRateQuestion),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      return;
    file = ConvertForShow(file, sampleFreq_);
    if (file.isEmpty()) return;
    try {
      // Loaded again from the copy, so its format and length are those of the converted file.
      sample->SetFileName(file);
    } catch (const EWaveError& e) {
      Inform(e.Message(), QMessageBox::Critical);
      return;
    }
  }
  // A fresh sample: the whole file, named after it, in no group, active.
  audioTemplate_ = std::move(sample);
  dragSource_ = dsAudioQuelle;
  // No panel: DragKind takes the kind from dsAudioQuelle, and a drop removes no original.
  dragPanel_ = nullptr;
  // The dialogs are gone from the screen before the drag begins.
  QApplication::processEvents();
  ExecDrag(audioSource_);
}

// Asks nothing: a file at another rate is converted at once under a free name. The result is -1
// when edits are locked, the file or its copy cannot be read, conversion fails, no track has room,
// or AddSample refuses.
int TArrangerForm::InsertWaveAtLocator(const QString& File) {
  if (editLocked_) return -1;
  auto sample = std::make_unique<TSample>();
  try {
    sample->SetFileName(File);
    if (sample->Format().SampleRate != sampleFreq_) {
      // The copy gets a free name beside the file: "NAME_48000.wav", "NAME_48000-2.wav" ...
      const QFileInfo source(File);
      const QString stem = source.absolutePath() + QLatin1Char('/') + source.completeBaseName() +
                           QStringLiteral("_%1").arg(sampleFreq_);
      QString target = stem + QStringLiteral(".wav");
      // For example, take_48000.wav already existing leads to take_48000-2.wav, then -3, until a
      // name is free.
      for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + QStringLiteral("-%1.wav").arg(n);
      QString error;
      const bool ok = ConvertWaveRate(
          File, target, sampleFreq_, [this](int P) { Progress(P, kTextConverting); }, &error);
      status_[0]->clear();
      if (!ok) {
        Inform(GetText(kTextConvertFailed) + QLatin1Char('\n') + error, QMessageBox::Critical);
        return -1;
      }
      sample->SetFileName(target);
    }
  } catch (const EWaveError& e) {
    Inform(e.Message(), QMessageBox::Critical);
    return -1;
  }
  if (!sample->Warning().isEmpty()) Inform(sample->Warning(), QMessageBox::Information);
  // Moves the sample so it starts at the locator: a start of 0 with the locator at 12000 shifts it
  // by 12000.
  sample->ShiftBy(timePanel_->Locator() - sample->StartTime());
  int track = 0;
  while (track < kAudioTracks && !show_.AudioTrack(track).CanInsert(*sample)) ++track;
  if (track == kAudioTracks) {
    Inform(QStringLiteral("Auf keiner Tonspur ist am Locator Platz für „%1“.").arg(sample->Title),
           QMessageBox::Warning);
    return -1;
  }
  // The gesture opens only after every check passed, so a refusal leaves no empty undo step.
  BeginGesture(QStringLiteral("Aufnahme einfügen"));
  TAudioTrack& target = show_.AudioTrack(track);
  int index = -1;
  // When AddSample refuses, index stays -1. Otherwise the new sample is found again as the first
  // at or after its start time.
  if (target.AddSample(*sample)) index = target.FirstAtOrAfter(sample->StartTime());
  if (index >= 0 && static_cast<TAudioPanel*>(tracks_[static_cast<size_t>(track)])->WaveForm())
    BuildWaveDisplay(*target.Sample(index));
  // The inserted sample becomes the element the popup commands act on.
  currentTrack_ = track;
  currentElement_ = index;
  RepaintTracks();
  EndGesture();
  return index >= 0 ? track : -1;
}

// ShowWaveform is set even when there is no peak source or no file name. A file already pending is
// not requested again. The poll timer is created once. The first tick runs at once, so peaks
// already built finish without the timer ever starting.
void TArrangerForm::BuildWaveDisplay(TSample& S) {
  S.ShowWaveform = true;
  if (!wavePeaks_ || S.FileName().isEmpty()) return;
  const QString file = S.FileName();
  if (std::find(wavesPending_.begin(), wavesPending_.end(), file) != wavesPending_.end()) return;
  // Held until it is built; the panels ask for it themselves to draw it.
  wavePeaks_->Request(file);
  wavesPending_.push_back(file);
  if (!wavesTimer_) {
    wavesTimer_ = new QTimer(this);
    wavesTimer_->setInterval(kWavesPollMs);
    connect(wavesTimer_, &QTimer::timeout, this, &TArrangerForm::WavesTick);
  }
  WavesTick();
  if (!wavesPending_.empty()) wavesTimer_->start();
}

// Each pending file is polled through Fill with no output buffer. A file that is done, or that
// threw, is released and removed. Status panel 0 shows the progress of the first unfinished file.
// Once none remain, the timer stops and every track repaints with its waveforms.
void TArrangerForm::WavesTick() {
  QString shown;
  int percent = 0;
  for (auto it = wavesPending_.begin(); it != wavesPending_.end();) {
    // Starts true, so a file whose peaks throw also ends its wait instead of being polled forever.
    bool done = true;
    try {
      done = wavePeaks_->Fill(*it, 0, 0, nullptr, 0);
    } catch (const EWaveError&) {
      // The panel reports the file when it draws it.
    }
    if (done) {
      wavePeaks_->Release(*it);
      it = wavesPending_.erase(it);
      continue;
    }
    if (shown.isEmpty()) {
      shown = *it;
      percent = wavePeaks_->Progress(*it);
    }
    ++it;
  }
  if (!wavesPending_.empty()) {
    status_[0]->setText(QStringLiteral("%1% %2").arg(percent).arg(GetText(kTextBuildingWave)));
    return;
  }
  if (wavesTimer_) wavesTimer_->stop();
  // Cleared only while it still shows the build text, so a message written there meanwhile stays.
  if (status_[0]->text().endsWith(GetText(kTextBuildingWave))) status_[0]->clear();
  RepaintTracks();
}

// Each of the 28 headers is reset to its defaults, then given its kind's state and title from the
// show. An empty title keeps the header's default. The signal blocker lives for one iteration and
// covers only that header.
void TArrangerForm::ShowTrackStates() {
  for (int i = 0; i < kArrangerTracks; ++i) {
    TStatusPanel* h = headerPanels_[static_cast<size_t>(i)];
    // Showing the show's state is no change of it.
    const QSignalBlocker quiet(h);
    h->SetDefaults();
    QString title;
    switch (KindOf(i)) {
      case tkAudio: {
        const TAudioTrack& t = show_.AudioTrack(i);
        auto* a = static_cast<TAudioStatusPanel*>(h);
        a->SetVolume(t.Volume());
        a->SetMuted(t.Muted());
        title = t.Title();
        break;
      }
      case tkDia: {
        // Slide tracks count from 0 after the audio tracks: header 8 is slide track 0.
        const TDiaTrack& t = show_.DiaTrack(i - kAudioTracks);
        static_cast<TSelectStatusPanel*>(h)->SetInActive(t.InActive());
        title = t.Title();
        break;
      }
      case tkAux: {
        // Aux tracks count from 0 after the slide tracks: header 24 is aux track 0.
        const TAuxTrack& t = show_.AuxTrack(i - kAudioTracks - kSlideTracks);
        static_cast<TSelectStatusPanel*>(h)->SetInActive(t.InActive());
        title = t.Title();
        break;
      }
      case tkNone:
        break;
    }
    if (!title.isEmpty()) h->SetTitle(title);
  }
}

}  // namespace kadrin
