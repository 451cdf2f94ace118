// The main window's mixdown ("Merge") commands: the whole show with the
// control signal, the selected samples, the show cut at markers, and the
// video. The engines block while they mix, so they run on a worker thread
// behind a modal progress dialog; the dialog also keeps every window from
// editing the show the mixer is reading.

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "pictures/picturemixer.h"
#include "playback/mixdown.h"
#include "playback/projectdocument.h"
#include "playback/showplayer.h"
#include "playback/videomixdown.h"
#include "show/show.h"
#include "strings/filefilters.h"
#include "ui/shell/apptitle.h"
#include "ui/shell/mainform.h"
#include "ui/shell/videooptions.h"
#include "ui/timeline/arranger.h"

namespace kadrin {

// One mixdown as the progress dialog runs it.
struct TMergeJob {
  QString Title;
  std::function<QString()> Label;  // asked again while it runs (the part changes)
  int32_t From = 0;                // the show time the progress runs over
  int32_t To = 0;
  std::function<void()> Work;    // on the worker thread
  std::function<void()> Cancel;  // on the GUI thread
  // Shared with the worker thread.
  std::atomic<int32_t> Reached{0};
  std::atomic<int> Part{0};
  std::atomic<bool> CancelRequested{false};

  // Binds an engine (TMixdown, TVideoMixdown) to the job: its progress comes
  // here, a cancel goes to it, and the work runs Mix into Result.
  template <class TEngine, class TResult, class TMix>
  void Bind(TEngine& Engine, TResult& Result, TMix Mix) {
    // On the worker thread. The engine forgets a cancel that comes before it
    // has started; this repeats it.
    Engine.OnProgress = [this, &Engine](int32_t Ms) {
      Reached.store(Ms, std::memory_order_relaxed);
      if (CancelRequested.load(std::memory_order_relaxed)) Engine.Cancel();
    };
    Work = [&Result, Mix = std::move(Mix)] { Result = Mix(); };
    Cancel = [&Engine] { Engine.Cancel(); };
  }
};

namespace {

constexpr int kPollMs = 50;

// QProgressDialog hides itself on cancel; this one stays until the worker has
// ended, because until then the show must not change. Cancel only asks.
class TMergeProgress : public QProgressDialog {
 public:
  explicit TMergeProgress(QWidget* Parent) : QProgressDialog(Parent) {
    disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
  }

 protected:
  void reject() override { emit canceled(); }
  void closeEvent(QCloseEvent* E) override {
    E->ignore();
    emit canceled();
  }
};

TMixdownSignal SignalOf(int CueSignalMode) {
  switch (CueSignalMode) {
    case 1:
      return TMixdownSignal::Digital;
    case 2:
      return TMixdownSignal::Varilink;
    default:
      return TMixdownSignal::None;
  }
}

QString Seconds(int32_t Ms) {
  return QLocale(QLocale::German).toString(Ms / 1000.0, 'f', 1) + QStringLiteral(" s");
}

QString FileOnly(const QString& Name) {
  return QFileInfo(Name).fileName();
}

// The result message: the files, the engine's reason, the warnings once.
template <class TResult>
QString Report(const QStringList& Files, const TResult& R) {
  QStringList lines;
  if (!Files.isEmpty()) lines << QStringLiteral("Geschrieben:") << Files;
  if (!R.Message.isEmpty()) lines << R.Message;
  if (!R.Warnings.isEmpty()) lines << QString() << QStringLiteral("Hinweise:") << R.Warnings;
  return lines.join(QLatin1Char('\n'));
}

// The wave files of a mixdown with their length, or for marker parts with
// where they lie in the show.
QStringList Written(const TMixdownResult& R, bool Parts) {
  QStringList written;
  for (const TMixdownFile& f : R.Files)
    written << (Parts
                    ? QStringLiteral("%1 (%2 bis %3)")
                          .arg(FileOnly(f.FileName), Seconds(f.From), Seconds(f.To))
                    : QStringLiteral("%1 (%2)").arg(FileOnly(f.FileName), Seconds(f.To - f.From)));
  return written;
}

}  // namespace

void TMainForm::ConnectMergeCommands() {
  connect(MenuAction("MergeArrangementCueTc1"), &QAction::triggered, this,
          &TMainForm::MergeAllClick);
  connect(MenuAction("MergeSelectedSamples1"), &QAction::triggered, this,
          &TMainForm::MergeSelectNoCueClick);
  connect(MenuAction("MergeArrangementMarker1"), &QAction::triggered, this,
          &TMainForm::MergeMarkersItemClick);
  connect(MenuAction("MergeToAvi1"), &QAction::triggered, this, &TMainForm::MergetoAVIClick);
}

bool TMainForm::CanMerge(bool SomethingToMix, const QString& Nothing) {
  QLabel* status = arranger_->StatusPanel(0);
  if (player_->Transport().Playing()) {
    status->setText(QStringLiteral("Während der Wiedergabe wird nicht abgemischt"));
    return false;
  }
  status->setText(SomethingToMix ? QString() : Nothing);
  return SomethingToMix;
}

QString TMainForm::AskMergeFileName(const char* Action, const QString& Filter,
                                    const QString& Extension) {
  // The project's name is the first offer.
  QString current;
  if (!document_->FileName().isEmpty()) {
    const QFileInfo project(document_->FileName());
    current = project.path() + QLatin1Char('/') + project.completeBaseName() + QLatin1Char('.') +
              Extension;
  }
  QString name = AskSaveFileName(MenuAction(QString::fromLatin1(Action))->text(), Filter, current);
  if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += QLatin1Char('.') + Extension;
  return name;
}

void TMainForm::RunMerge(TMergeJob& Job) {
  // Autosave would read the show while the mixer does.
  slowTimer_.stop();
  TMergeProgress dialog(this);
  dialog.setWindowTitle(Job.Title);
  dialog.setLabelText(Job.Label());
  dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(0);
  const int span = std::max(Job.To - Job.From, 1);
  dialog.setRange(0, span);
  dialog.setValue(0);
  connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
    if (Job.CancelRequested.exchange(true)) return;
    Job.Cancel();
    dialog.setLabelText(QStringLiteral("Wird abgebrochen …"));
    if (auto* b = dialog.findChild<QPushButton*>()) b->setEnabled(false);
  });
  QTimer poll;
  poll.setInterval(kPollMs);
  connect(&poll, &QTimer::timeout, &dialog, [&] {
    const int32_t reached = Job.Reached.load(std::memory_order_relaxed);
    dialog.setValue(std::clamp(reached - Job.From, 0, span));
    if (!Job.CancelRequested.load()) dialog.setLabelText(Job.Label());
  });
  QEventLoop loop;
  std::unique_ptr<QThread> worker(QThread::create(Job.Work));
  connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
  dialog.show();
  poll.start();
  worker->start();
  loop.exec();
  worker->wait();
  poll.stop();
  dialog.hide();
  if (!closing_) slowTimer_.start();
}

void TMainForm::ReportMergeResult(const QString& Text, bool Failed) {
  if (Failed)
    QMessageBox::warning(this, QString::fromUtf8(kAppTitle), Text);
  else
    QMessageBox::information(this, QString::fromUtf8(kAppTitle), Text);
}

void TMainForm::MergeAllClick() {
  const int32_t end = TMixdown::ShowEnd(*show_);
  if (!CanMerge(end > 0, QStringLiteral("Die Show hat keine Länge; nichts abzumischen"))) return;
  const QString file = AskMergeFileName("MergeArrangementCueTc1", WaveSaveFilter(), "wav");
  if (file.isEmpty()) return;
  TMixdown mixdown(*show_);
  mixdown.SampleRate = settings_.Audio.SampleFreq;
  mixdown.IgnoreVolume = settings_.Audio.IgnoreVolume;
  mixdown.Signal = SignalOf(settings_.General.CueSignalMode);
  mixdown.Timecode = settings_.AVHardware.TcBit16;
  TMergeJob job;
  job.Title = QStringLiteral("Abmischen");
  job.Label = [&] {
    return QStringLiteral("Die Show wird in „%1“ abgemischt …").arg(FileOnly(file));
  };
  job.To = end;
  TMixdownResult result;
  job.Bind(mixdown, result, [&] { return mixdown.MixAll(file, 0, end); });
  RunMerge(job);
  ReportMergeResult(Report(Written(result, false), result), !result.Ok && !result.Cancelled);
}

void TMainForm::MergeSelectNoCueClick() {
  TMixdownRange range;
  const bool any = TMixdown::SelectedRange(*show_, range);
  if (!CanMerge(any, QStringLiteral("Keine ausgewählten Samples; nichts abzumischen"))) return;
  const QString file = AskMergeFileName("MergeSelectedSamples1", WaveSaveFilter(), "wav");
  if (file.isEmpty()) return;
  TMixdown mixdown(*show_);
  mixdown.SampleRate = settings_.Audio.SampleFreq;
  mixdown.IgnoreVolume = settings_.Audio.IgnoreVolume;
  TMergeJob job;
  job.Title = QStringLiteral("Abmischen");
  job.Label = [&] {
    return QStringLiteral("Die ausgewählten Samples werden in „%1“ abgemischt …")
        .arg(FileOnly(file));
  };
  job.From = range.From;
  job.To = range.To;
  TMixdownResult result;
  job.Bind(mixdown, result, [&] { return mixdown.MixSelected(file); });
  RunMerge(job);
  ReportMergeResult(Report(Written(result, false), result), !result.Ok && !result.Cancelled);
}

void TMainForm::MergeMarkersItemClick() {
  const std::vector<TMixdownRange> parts =
      TMixdown::MarkerParts(show_->Markers(), TMixdown::ShowEnd(*show_));
  const bool begin = TMixdown::FindMarker(show_->Markers(), -1, kMarkerWaveBegin) >= 0;
  if (!CanMerge(!parts.empty(),
                begin ? QStringLiteral("Kein Marker liegt vor dem Showende; nichts abzumischen")
                      : QStringLiteral("Kein Marker für den Beginn einer Wave-Datei; nichts "
                                       "abzumischen")))
    return;
  const QString file = AskMergeFileName("MergeArrangementMarker1", WaveSaveFilter(), "wav");
  if (file.isEmpty()) return;
  TMixdown mixdown(*show_);
  mixdown.SampleRate = settings_.Audio.SampleFreq;
  mixdown.IgnoreVolume = settings_.Audio.IgnoreVolume;
  TMergeJob job;
  job.Title = QStringLiteral("Abmischen");
  const int count = static_cast<int>(parts.size());
  job.Label = [&] {
    const int part = std::clamp(job.Part.load(), 0, count - 1);
    return QStringLiteral("Teil %1 von %2 wird in „%3“ abgemischt …")
        .arg(part + 1)
        .arg(count)
        .arg(FileOnly(TMixdown::PartFileName(file, part + 1)));
  };
  job.From = parts.front().From;
  job.To = parts.back().To;
  TMixdownResult result;
  mixdown.OnPart = [&](int Index, const QString&, const TMixdownRange&) { job.Part = Index; };
  job.Bind(mixdown, result, [&] { return mixdown.MixMarkers(file); });
  RunMerge(job);
  ReportMergeResult(Report(Written(result, true), result), !result.Ok && !result.Cancelled);
}

bool TMainForm::RunVideoOptions(TVideoOptionsDialog& Dialog) {
  return Dialog.exec() == QDialog::Accepted;
}

void TMainForm::MergetoAVIClick() {
  const int32_t end = TMixdown::ShowEnd(*show_);
  if (!CanMerge(end > 0, QStringLiteral("Die Show hat keine Länge; kein Video zu schreiben")))
    return;
  // A picture mixer of its own: from here on only the worker thread uses it.
  TPictureMixer pictures(settings_.VirtualScreen, settings_.Screens);
  // The choices of this session, else an MP4 at "AviRate".
  TVideoOptions start;
  if (videoOptions_) start = *videoOptions_;
  if (!videoOptions_ || videoAviRate_ != settings_.AVHardware.AviRate)
    start.FrameRate = settings_.AVHardware.AviRate;
  start.FrameRate =
      std::clamp(start.FrameRate, TVideoMixdown::kMinFrameRate, TVideoMixdown::kMaxFrameRate);
  TVideoOptionsDialog options(pictures.OutputBitmap().size(), start, this);
  if (!RunVideoOptions(options)) return;
  const TVideoOptions chosen = options.Options();
  videoOptions_ = std::make_shared<TVideoOptions>(chosen);
  videoAviRate_ = settings_.AVHardware.AviRate;
  const bool avi = chosen.Container == TVideoContainer::Avi;
  const QString extension = TVideoWriter::Extension(chosen.Container);
  QString file = AskMergeFileName(
      "MergeToAvi1", avi ? AviFilter() : QStringLiteral("MP4-Videos (*.mp4)"), extension);
  if (file.isEmpty()) return;
  // The format chosen decides the extension: a name given with the other
  // video extension gets this one instead.
  TVideoContainer named;
  if (TVideoWriter::ContainerOf(file, named) && named != chosen.Container)
    file.chop(QFileInfo(file).suffix().size() + 1);
  if (QFileInfo(file).suffix().compare(extension, Qt::CaseInsensitive) != 0)
    file += QLatin1Char('.') + extension;
  if (!chosen.Size.isEmpty()) pictures.SetOutputSize(chosen.Size);
  QImage first;
  pictures.RenderAt(*show_, 0, first);
  TVideoMixdown video(
      *show_, [&](int64_t Ms, QImage& Frame) { pictures.RenderAt(*show_, Ms, Frame); },
      first.size());
  video.FrameRate = chosen.FrameRate;
  video.Codec = chosen.VideoCodec();
  video.AudioCodec = chosen.AudioCodec();
  video.SampleRate = settings_.Audio.SampleFreq;
  video.IgnoreVolume = settings_.Audio.IgnoreVolume;
  TMergeJob job;
  job.Title = QStringLiteral("Video schreiben");
  job.Label = [&] {
    return QStringLiteral("Das Video „%1“ wird geschrieben …").arg(FileOnly(file));
  };
  job.To = end;
  TVideoMixdownResult result;
  job.Bind(video, result, [&] { return video.Mix(file, 0, end); });
  RunMerge(job);
  QStringList written;
  if (result.Ok && !result.FileName.isEmpty())
    written << QStringLiteral("%1 (%2, %3 Bilder)")
                   .arg(FileOnly(result.FileName), Seconds(result.To - result.From))
                   .arg(result.VideoFrames);
  ReportMergeResult(Report(written, result), !result.Ok && !result.Cancelled);
}

}  // namespace kadrin
