#include "pictures/pictureimport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "pictures/pictureusers.h"
#include "show/dia.h"
#include "show/dias.h"
#include "show/show.h"
#include "show/showedit.h"
#include "strings/gettext.h"

namespace kadrin {

namespace {

// One file of an import as a worker converted it. The picture waits in a side
// file under a fresh ID; which slide takes it is decided only at the end.
struct TImportJob {
  QString File;
  uint32_t ID = 0;
  QString Side;          // empty when the conversion failed or did not run
  QString Title;         // the title a slide without one takes
  QString Source;        // SourcePath for a bitmap, empty for a slide picture file
  QString Error;         // why it failed (German), empty when it is no picture type
  bool Skipped = false;  // not converted: the slots were already full
};

int LastImportSlot(int t) {
  return t < 0 ? kPoolSlots - 1 : kTraySlots - 1;
}

// How many pictures the placement can take at most.
int ImportSlotCapacity(const TDias& Dias, int t, int p, TImportPlacement Placement) {
  if (p < 0) p = 0;
  const int last = LastImportSlot(t);
  if (p > last) return 0;
  if (Placement == TImportPlacement::Consecutive) return last - p + 1;
  int free = 0;
  for (int k = p; k <= last; ++k) free += Dias.IsEmpty(t, k);
  return free;
}

void ConvertImportJob(TImportJob& Job) {
  TDia temp(Job.ID);
  // A title the file gives; the slide that takes it keeps its own if it has one.
  Job.Side = temp.StagePicture(Job.File);
  if (Job.Side.isEmpty()) {
    Job.Error = TDia::ImportError();
    return;
  }
  Job.Title = temp.Title;
  Job.Source = temp.SourcePath;
}

QString ImportFailureText(const TImportJob& Job) {
  const QString name = QFileInfo(Job.File).fileName();
  if (!Job.Error.isEmpty()) return QStringLiteral("%1: %2").arg(name, Job.Error);
  if (QFileInfo(Job.File).isDir()) return QStringLiteral("%1: ein Ordner, kein Bild").arg(name);
  return QStringLiteral("%1: kein Bild, das sich importieren lässt").arg(name);
}

// Runs the conversions on worker threads, calls Progress on this thread and
// stops early once Capacity pictures are converted or Progress says cancel.
// False when cancelled.
bool ConvertImportJobs(std::vector<TImportJob>& Jobs, int Capacity,
                       const std::function<bool(int Done, int Total)>& Progress) {
  const int total = static_cast<int>(Jobs.size());
  std::mutex mutex;
  std::condition_variable wake;
  std::atomic<int> next{0};
  std::atomic<int> converted{0};
  std::atomic<bool> stop{false};
  int finished = 0;  // guarded by mutex; jobs done or skipped

  QThreadPool pool;
  const int workers = std::clamp(QThread::idealThreadCount(), 1, std::max(1, total));
  pool.setMaxThreadCount(workers);
  auto work = [&] {
    for (;;) {
      const int i = next.fetch_add(1);
      if (i >= total) return;
      TImportJob& job = Jobs[static_cast<size_t>(i)];
      if (stop.load() || converted.load() >= Capacity) {
        job.Skipped = true;
      } else {
        ConvertImportJob(job);
        if (!job.Side.isEmpty()) converted.fetch_add(1);
      }
      {
        std::lock_guard lock(mutex);
        ++finished;
      }
      wake.notify_all();
    }
  };
  for (int w = 0; w < workers; ++w) pool.start(work);

  bool cancelled = false;
  int reported = -1;
  std::unique_lock lock(mutex);
  while (finished < total) {
    // Woken by every finished file, and now and then anyway so that the
    // caller's window stays responsive while a large photo is decoded.
    wake.wait_for(lock, std::chrono::milliseconds(40));
    const int done = finished;
    if (!Progress || cancelled) continue;
    lock.unlock();
    if (!Progress(done, total)) {
      cancelled = true;
      stop.store(true);
    }
    reported = done;
    lock.lock();
  }
  lock.unlock();
  pool.waitForDone();
  if (Progress && !cancelled && reported != total) cancelled = !Progress(total, total);
  return !cancelled;
}

}  // namespace

QStringList ExpandDroppedPaths(const QStringList& Paths) {
  QStringList files;
  for (const QString& path : Paths) {
    const QFileInfo info(path);
    if (!info.isDir()) {
      files << path;
      continue;
    }
    const QFileInfoList inside =
        QDir(path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : inside) files << file.filePath();
  }
  return files;
}

TPictureImportResult ImportPictures(TShow& Show, int t, int p, const QStringList& Files,
                                    TImportPlacement Placement,
                                    const std::function<bool(int Done, int Total)>& Progress) {
  TPictureImportResult result;
  if (Files.isEmpty() || t < -1 || t >= kTrayCount) return result;
  TDias& dias = Show.Dias();
  p = std::max(p, 0);

  std::vector<TImportJob> jobs(static_cast<size_t>(Files.size()));
  for (qsizetype i = 0; i < Files.size(); ++i) {
    jobs[static_cast<size_t>(i)].File = Files[i];
    jobs[static_cast<size_t>(i)].ID = TDia::NewID();
  }
  const bool finished =
      ConvertImportJobs(jobs, ImportSlotCapacity(dias, t, p, Placement), Progress);
  if (!finished) {
    for (const TImportJob& job : jobs) {
      if (!job.Side.isEmpty()) QFile::remove(job.Side);
    }
    result.Cancelled = true;
    return result;
  }

  // The slides take their pictures in file order, all in one undo step.
  TShowEdit edit(Show, GetText(296));
  edit.Slides();
  const int last = LastImportSlot(t);
  int slot = p;
  bool anyTray = false;
  for (TImportJob& job : jobs) {
    if (job.Skipped) {
      ++result.NotPlaced;
      continue;
    }
    if (job.Side.isEmpty()) {
      result.Failed << ImportFailureText(job);
      continue;
    }
    if (Placement == TImportPlacement::FreeSlots) {
      while (slot <= last && !dias.IsEmpty(t, slot)) ++slot;
    }
    if (slot > last) {
      QFile::remove(job.Side);
      ++result.NotPlaced;
      continue;
    }
    TDia* dia = dias.GetDia(t, slot);
    const bool fresh = dia == nullptr;
    if (fresh)
      dia = new TDia(job.ID);
    else
      dias.KeepSavedPicture(*dia);
    if (!dia->PlacePicture(job.Side)) {
      result.Failed << QStringLiteral("%1: %2").arg(QFileInfo(job.File).fileName(),
                                                    TDia::ImportError());
      if (fresh) delete dia;
      continue;
    }
    if (!job.Source.isEmpty()) dia->SourcePath = job.Source;
    if (dia->Title.isEmpty()) dia->Title = job.Title;
    if (fresh) {
      dias.SetDia(t, slot, dia);
    } else {
      ForgetPicture(dia->ID);
      dias.Changed(t, slot);
    }
    dias.NoteNewPicture(dia->ID);
    result.Slots.push_back({t, slot});
    anyTray = anyTray || t >= 0;
    ++slot;
  }
  if (anyTray) Show.BuildAllCueLists();
  // The same picture imported again changes no slide data, but still a file.
  if (!edit.Commit() && !result.Slots.empty()) Show.SetModified(true);
  return result;
}

}  // namespace kadrin
