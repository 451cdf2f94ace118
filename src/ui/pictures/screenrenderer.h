#pragma once
// The virtual screen's picture work on a thread of its own. The GUI thread
// builds the visible-picture list (it is the thread that edits the show, so
// the list is always read from a consistent show) and hands it over with the
// sizes it wants; the worker loads the slide pictures, mixes them with a
// picture mixer of its own and scales the result. A finished frame travels
// back whole, as QImages in a queued signal: nothing is shared half-written.
// Only the newest request counts; older ones still waiting are dropped.

#include <QImage>
#include <QObject>
#include <QSize>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "pictures/picturemixer.h"
#include "pictures/visiblelist.h"
#include "settings/settings.h"

namespace kadrin {

// One request: what is lit, and the picture sizes wanted (an empty size:
// that picture is not wanted).
struct TScreenRequest {
  TVisibleList List;
  QSize Window;
  QSize Full;
  int32_t Time = 0;
};

class TScreenRenderer : public QObject {
  Q_OBJECT

 public:
  TScreenRenderer(const TVirtualScreenValues& Screen, const TPictureMixer::TAreas& Areas,
                  QObject* parent = nullptr);
  ~TScreenRenderer() override;

  // From the GUI thread; none of them waits for the worker.
  void Request(const TScreenRequest& R);
  void ApplySettings(const TVirtualScreenValues& Screen, const TPictureMixer::TAreas& Areas);
  // Waits until every request made so far is done and its frame sent (for
  // tests and measurements; the window itself never waits).
  void WaitIdle();

 signals:
  // Emitted on the worker thread, delivered queued: the mixer's image at
  // its own size (RGB32), and the window's and full-screen pictures scaled.
  void FrameReady(QImage Mixed, QImage Window, QImage Full, int32_t Time);
  // A slide picture that cannot be read (it shows black): once per slide
  // until its picture is replaced.
  void PictureUnreadable(QString Text);

 private:
  // The mixer's picture users are told on the GUI thread when a picture file
  // is replaced; the worker takes the news before its next frame.
  class TWorkerMixer : public TPictureMixer {
   public:
    TWorkerMixer(TScreenRenderer& Owner, const TVirtualScreenValues& Screen, const TAreas& Areas)
        : TPictureMixer(Screen, Areas), owner_(Owner) {}
    void Forget(uint32_t ID) override;
    void ForgetAll() override;
    void ForgetNow(uint32_t ID) { TPictureMixer::Forget(ID); }
    void ForgetAllNow() { TPictureMixer::ForgetAll(); }

   private:
    TScreenRenderer& owner_;
  };

  struct TSettingsChange {
    TVirtualScreenValues Screen;
    TPictureMixer::TAreas Areas;
  };

  void Run();
  void CheckPictures(const TVisibleList& List);

  std::unique_ptr<TWorkerMixer> mixer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  // Under mutex_: what waits for the worker.
  std::optional<TScreenRequest> pending_;
  std::optional<TSettingsChange> settings_;
  std::vector<uint32_t> forget_;
  bool forgetAll_ = false;
  bool busy_ = false;
  bool stop_ = false;
  // The worker's own.
  TScreenRequest last_;
  QSize lastWindow_, lastFull_;
  std::set<uint32_t> checked_;
  std::thread thread_;
};

}  // namespace kadrin
