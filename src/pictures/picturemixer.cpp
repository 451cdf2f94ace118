#include "pictures/picturemixer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "show/show.h"

namespace kadrin {

namespace {

struct TSharedMixer {
  TPictureMixer* Mixer = nullptr;
  int Users = 0;
};

TSharedMixer& Shared() {
  static TSharedMixer shared;
  return shared;
}

}  // namespace

TPictureMixer* TPictureMixer::Acquire(const TVirtualScreenValues& Screen, const TAreas& Areas) {
  TSharedMixer& s = kadrin::Shared();
  if (s.Users++ == 0) {
    s.Mixer = new TPictureMixer(Screen, Areas);
    s.Mixer->Render();
  }
  return s.Mixer;
}

void TPictureMixer::Release() {
  TSharedMixer& s = kadrin::Shared();
  if (s.Users == 0) return;
  if (--s.Users == 0) {
    delete s.Mixer;
    s.Mixer = nullptr;
  }
}

TPictureMixer* TPictureMixer::Shared() {
  return kadrin::Shared().Mixer;
}

TPictureMixer::TPictureMixer(const TVirtualScreenValues& Screen, const TAreas& Areas)
    : accu_(0, 0) {
  ApplySettings(Screen, Areas);
}

void TPictureMixer::ApplySettings(const TVirtualScreenValues& Screen, const TAreas& Areas) {
  sourceBitmaps_ = Screen.PicMixBigMode;
  scale_ = sourceBitmaps_ ? std::clamp(Screen.PicMixScale, 2, 4) : 1;
  areas_ = Areas;
  // The screen is at least one picture and, like the settings, a multiple
  // of 4 wide; absurd values are cut to what the screen designer offers.
  const int w = std::clamp(Screen.RealSizeX, 4, 4096);
  const int h = std::clamp(Screen.RealSizeY, 4, 4096);
  screenW_ = w;
  screenH_ = h;
  if (outputSize_.isEmpty()) {
    ResizeScreen(w * scale_, h * scale_);
    ResizeSlots(kPictureWidth * scale_, kPictureHeight * scale_);
  } else {
    FitScreen();
  }
  changed_ = true;
}

void TPictureMixer::SetOutputSize(QSize Size) {
  if (Size.isEmpty()) {
    if (outputSize_.isEmpty()) return;
    outputSize_ = QSize();
    scaled_.Resize(0, 0);
    screenRect_ = QRect();
    ResizeScreen(screenW_ * scale_, screenH_ * scale_);
    ResizeSlots(kPictureWidth * scale_, kPictureHeight * scale_);
    return;
  }
  outputSize_ = QSize(std::clamp(Size.width(), kMinOutputSide, kMaxOutputWidth),
                      std::clamp(Size.height(), kMinOutputSide, kMaxOutputHeight));
  FitScreen();
}

void TPictureMixer::FitScreen() {
  const int W = outputSize_.width();
  const int H = outputSize_.height();
  // The largest scale at which the whole screen fits.
  fit_ = std::min(double(W) / screenW_, double(H) / screenH_);
  const int w = std::clamp(static_cast<int>(std::lround(screenW_ * fit_)), 1, W);
  const int h = std::clamp(static_cast<int>(std::lround(screenH_ * fit_)), 1, H);
  screenRect_ = QRect((W - w) / 2, (H - h) / 2, w, h);
  ResizeScreen(W, H);
  scaled_.Resize(std::max(1, static_cast<int>(std::lround(kPictureWidth * fit_))),
                 std::max(1, static_cast<int>(std::lround(kPictureHeight * fit_))));
  changed_ = true;
}

void TPictureMixer::SetSingleSlide(int Tray, int Position) {
  singleSlide_ = true;
  singleTray_ = Tray;
  singlePosition_ = Position;
}

void TPictureMixer::SetList(const TVisibleList& List) {
  const bool same = List.SameAs(current_);
  // The source names are taken over even for an unchanged list: a slide
  // may have got its source bitmap since.
  for (int i = 0; i < List.Count; ++i) {
    const size_t k = static_cast<size_t>(i);
    current_.Entries[k] = List.Entries[k];
  }
  current_.Count = List.Count;
  if (!same) changed_ = true;
}

void TPictureMixer::Update(int32_t T) {
  scratch_.Count = 0;
  if (show_) {
    if (singleSlide_)
      BuildSingleSlideList(show_->Dias(), singleTray_, singlePosition_, scratch_);
    else if (!outputSize_.isEmpty())
      BuildVisibleList(*show_, T, TPictureSource::Either, scratch_);
    else
      BuildVisibleList(*show_, T, sourceBitmaps_, scratch_);
  }
  SetList(scratch_);
}

const TAVPicture& TPictureMixer::SlotFor(const TVisiblePicture& Entry, unsigned& Pinned) {
  size_t k = 0;
  while (k < slots_.size() && slotIDs_[k] != Entry.ID) ++k;
  if (k == slots_.size()) {
    // The smallest stamp (the first of equal ones; empty slots have 0).
    for (size_t j = 0; j < slots_.size(); ++j) {
      if ((Pinned & (1u << j)) == 0 && (k == slots_.size() || slotStamps_[j] < slotStamps_[k]))
        k = j;
    }
    TAVPicture& slot = slots_[k];
    // Missing or damaged files give black: the lit slide shows as a dark
    // area rather than stopping the preview.
    if (slot.Width() == kPictureWidth)
      slot.LoadByID(Entry.ID);
    else
      slot.LoadFromBitmapFile(Entry.SourceName);
    slotStamps_[k] = ++useCounter_;
    slotIDs_[k] = Entry.ID;
  }
  Pinned |= 1u << k;
  return slots_[k];
}

void TPictureMixer::RenderSized() {
  const int n = current_.Count;
  std::array<TAVPictureAccu::TAddition, kMaxVisiblePictures> adds;
  // Every picture of the frame stays in the cache until the frame is mixed.
  scaled_.BeginFrame();
  for (int i = 0; i < n; ++i) {
    const TVisiblePicture& e = current_.Entries[static_cast<size_t>(i)];
    const TScreenValues& area = areas_[static_cast<size_t>(std::clamp(e.Area, 0, 7))];
    TAVPictureAccu::TAddition& a = adds[static_cast<size_t>(i)];
    // Edges rounded alike, so areas side by side meet without a gap.
    a.X = screenRect_.x() + static_cast<int>(std::lround(area.OffsetX * fit_));
    a.Y = screenRect_.y() + static_cast<int>(std::lround(area.OffsetY * fit_));
    a.Weight = e.Weight;
    a.Picture = &scaled_.Get(e.ID, e.SourceName);
    // Rounding may take a picture one pixel past the screen into a bar.
    a.Cols = screenRect_.x() + screenRect_.width() - a.X;
    a.Rows = screenRect_.y() + screenRect_.height() - a.Y;
  }
  accu_.Mix(adds.data(), n);
}

bool TPictureMixer::Render() {
  if (!changed_.exchange(false)) return false;
  if (!outputSize_.isEmpty()) {
    RenderSized();
    return true;
  }
  const int n = current_.Count;
  int distinct = 0;
  for (int i = 0; i < n; ++i) {
    bool seen = false;
    for (int j = 0; j < i && !seen; ++j)
      seen = current_.Entries[size_t(j)].ID == current_.Entries[size_t(i)].ID;
    if (!seen) ++distinct;
  }
  std::array<TAVPictureAccu::TAddition, kMaxVisiblePictures> adds;
  unsigned pinned = 0;
  if (distinct > kSlots) accu_.Clear();
  for (int i = 0; i < n; ++i) {
    const TVisiblePicture& e = current_.Entries[static_cast<size_t>(i)];
    const TScreenValues& area = areas_[static_cast<size_t>(std::clamp(e.Area, 0, 7))];
    TAVPictureAccu::TAddition& a = adds[static_cast<size_t>(i)];
    a.X = scale_ * area.OffsetX;
    a.Y = scale_ * area.OffsetY;
    a.Weight = e.Weight;
    if (distinct > kSlots) {
      // More pictures than slots: each is added as soon as it is loaded,
      // before a later one may take its slot.
      unsigned none = 0;
      accu_.Add(a.X, a.Y, SlotFor(e, none), a.Weight);
    } else {
      // All fit: load them first, keeping the slots this frame uses, then
      // mix them band by band.
      a.Picture = &SlotFor(e, pinned);
    }
  }
  if (distinct > kSlots)
    accu_.Render();
  else
    accu_.Mix(adds.data(), n);
  return true;
}

void TPictureMixer::ResizeScreen(int Width, int Height) {
  accu_.Resize(Width, Height);
  changed_ = true;
}

void TPictureMixer::ResizeSlots(int Width, int Height) {
  for (size_t k = 0; k < slots_.size(); ++k) {
    if (slots_[k].Resize(Width, Height)) {
      slotIDs_[k] = 0;
      slotStamps_[k] = 0;
      changed_ = true;
    }
  }
}

void TPictureMixer::Forget(uint32_t ID) {
  scaled_.Forget(ID);
  for (size_t k = 0; k < slots_.size(); ++k) {
    if (slotIDs_[k] == ID) {
      slotIDs_[k] = 0;
      slotStamps_[k] = 0;
    }
  }
  changed_ = true;
}

void TPictureMixer::ForgetAll() {
  scaled_.Clear();
  slotIDs_.fill(0);
  slotStamps_.fill(0);
  changed_ = true;
}

bool TPictureMixer::RenderAt(const TShow& Show, int64_t Ms, QImage& Frame) {
  const auto t = static_cast<int32_t>(std::clamp<int64_t>(Ms, std::numeric_limits<int32_t>::min(),
                                                          std::numeric_limits<int32_t>::max()));
  if (outputSize_.isEmpty())
    BuildVisibleList(Show, t, sourceBitmaps_, scratch_);
  else
    BuildVisibleList(Show, t, TPictureSource::Either, scratch_);
  SetList(scratch_);
  const bool rendered = Render();
  const QImage& image = accu_.Bitmap();
  // The accumulator is a multiple of 4 pixels wide; a chosen size is not.
  if (!outputSize_.isEmpty() && image.width() != outputSize_.width()) {
    if (rendered || Frame.size() != outputSize_)
      Frame = image.copy(0, 0, outputSize_.width(), outputSize_.height());
  } else {
    Frame = image;
  }
  return rendered;
}

}  // namespace kadrin
