/*
 * Runs the virtual screen's mixing on a worker thread that the constructor starts and the
 * destructor joins. The GUI-thread calls Request and ApplySettings, and the mixer's Forget and
 * ForgetAll overrides, only store work under mutex_ and wake the worker. Run takes all waiting
 * work in one step, applies settings and forgets, renders the newest request and emits FrameReady,
 * then probes the visible pictures. busy_ together with idle_ lets WaitIdle block until nothing is
 * queued or running.
 */
#include "ui/pictures/screenrenderer.h"

#include "pictures/avpicture.h"

namespace kadrin {

namespace {

// The mixer's picture at the wanted size, in the format the screen paints
// fastest. Smooth scaling: the virtual screen is judged by its looks.
QImage ScaledForScreen(const QImage& Mixed, const QSize& Size) {
  if (Size.isEmpty()) return {};
  // At the same size the mixed image itself is returned, without a copy step through scaling.
  if (Size == Mixed.size()) return Mixed;
  return Mixed.scaled(Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

void TScreenRenderer::TWorkerMixer::Forget(uint32_t ID) {
  {
    std::lock_guard lock(owner_.mutex_);
    // Only queued here: the mixer belongs to the worker, which calls ForgetNow when it takes the
    // ID.
    owner_.forget_.push_back(ID);
  }
  owner_.wake_.notify_one();
}

void TScreenRenderer::TWorkerMixer::ForgetAll() {
  {
    std::lock_guard lock(owner_.mutex_);
    owner_.forgetAll_ = true;
  }
  owner_.wake_.notify_one();
}

TScreenRenderer::TScreenRenderer(const TVirtualScreenValues& Screen,
                                 const TPictureMixer::TAreas& Areas, QObject* parent)
    : QObject(parent) {
  // Made here, on the GUI thread, where the picture users are registered.
  mixer_ = std::make_unique<TWorkerMixer>(*this, Screen, Areas);
  // Started after mixer_ exists, because Run uses it as soon as there is work.
  thread_ = std::thread([this] { Run(); });
}

TScreenRenderer::~TScreenRenderer() {
  {
    std::lock_guard lock(mutex_);
    // Run checks stop_ before taking work, so requests still waiting are dropped; join then
    // returns before the members are destroyed.
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void TScreenRenderer::Request(const TScreenRequest& R) {
  {
    std::lock_guard lock(mutex_);
    pending_ = R;  // an older request still waiting is dropped
  }
  wake_.notify_one();
}

void TScreenRenderer::ApplySettings(const TVirtualScreenValues& Screen,
                                    const TPictureMixer::TAreas& Areas) {
  {
    std::lock_guard lock(mutex_);
    settings_ = TSettingsChange{Screen, Areas};
  }
  wake_.notify_one();
}

void TScreenRenderer::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(
      lock, [this] { return !busy_ && !pending_ && !settings_ && forget_.empty() && !forgetAll_; });
}

void TScreenRenderer::Run() {
  for (;;) {
    std::optional<TScreenRequest> request;
    std::optional<TSettingsChange> settings;
    std::vector<uint32_t> forget;
    bool forgetAll = false;
    {
      std::unique_lock lock(mutex_);
      // The predicate guards against spurious wakeups and against notifications sent before the
      // worker started waiting.
      wake_.wait(lock, [this] {
        return stop_ || pending_ || settings_ || !forget_.empty() || forgetAll_;
      });
      if (stop_) return;
      request.swap(pending_);
      settings.swap(settings_);
      forget.swap(forget_);
      std::swap(forgetAll, forgetAll_);
      // Work is taken and busy_ set under one lock, so WaitIdle never sees empty queues while work
      // is still in hand.
      busy_ = true;
    }
    bool fresh = false;
    if (settings) {
      mixer_->ApplySettings(settings->Screen, settings->Areas);
      // Settings and forgets clear the probe record, so those pictures are checked again on their
      // next frame.
      checked_.clear();
      fresh = true;
    }
    if (forgetAll) {
      mixer_->ForgetAllNow();
      checked_.clear();
      fresh = true;
    }
    for (uint32_t id : forget) {
      mixer_->ForgetNow(id);
      checked_.erase(id);
      fresh = true;
    }
    // Without a new request, last_ is rendered again, e.g. after a forget, with the same list and
    // sizes.
    if (request) last_ = std::move(*request);
    mixer_->SetVisible(last_.List);
    const bool rendered = mixer_->Render();
    // A frame goes out when the mixer drew something new, after settings or forgets, when a wanted
    // size changed, or for any new request; a wakeup with nothing new sends none.
    if (rendered || fresh || last_.Window != lastWindow_ || last_.Full != lastFull_ || request) {
      const QImage mixed = mixer_->OutputBitmap().convertToFormat(QImage::Format_RGB32);
      lastWindow_ = last_.Window;
      lastFull_ = last_.Full;
      // An empty Window or Full size gives a null image for that picture.
      emit FrameReady(mixed, ScaledForScreen(mixed, last_.Window),
                      ScaledForScreen(mixed, last_.Full), last_.Time);
    }
    CheckPictures(last_.List);
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    // Notified after busy_ is cleared, so a waiting WaitIdle finds its condition true.
    idle_.notify_all();
  }
}

void TScreenRenderer::CheckPictures(const TVisibleList& List) {
  // The mixer draws a picture it cannot read as black and goes on; whether
  // that happened is found out here, once per slide, after the frame is out.
  for (int i = 0; i < List.Count; ++i) {
    const TVisiblePicture& e = List.Entries[static_cast<size_t>(i)];
    // insert fails for an ID already probed, so each ID is probed once until it is forgotten or
    // the settings change.
    if (!checked_.insert(e.ID).second) continue;
    TAVPicture probe(kPictureWidth * mixer_->Scale(), kPictureHeight * mixer_->Scale());
    // At scale 1 the picture is loaded by its ID; at any other scale it is read from its source
    // file at the scaled size.
    const bool read =
        mixer_->Scale() == 1 ? probe.LoadByID(e.ID) : probe.LoadFromBitmapFile(e.SourceName);
    if (!read)
      emit PictureUnreadable(
          QStringLiteral("Virtuelle Leinwand: das Bild des Dias %1 kann nicht gelesen werden und "
                         "bleibt schwarz. %2")
              .arg(e.ID, 8, 16, QLatin1Char('0'))
              .arg(probe.ErrorString()));
  }
}

}  // namespace kadrin
