#pragma once
// The picture mixer: what the audience would see on the projection screen at
// one moment, as one image. Every lit slide is added at its brightness onto
// its screen area (linear light, 16.16 fixed point); the image is recomputed
// only when the visible pictures, their areas or weights change. Five slots
// keep the last pictures decoded, least recently loaded replaced first.
//
// Two picture sources: the slides' picture files (192 x 128, scale 1) or the
// slides' source bitmaps at scale s = 2..4 (pictures up to 768 x 512). The
// image is RealSizeX * s by RealSizeY * s pixels.
//
// For a video of a chosen size (SetOutputSize) the image has that size
// instead: the screen is scaled into it with its proportions kept, centred,
// black bars where they differ, and each slide's photo is scaled once to the
// size its area has there (TScaledPictures) and kept while the size stays.
//
// One instance serves the program (Acquire/Release); the virtual screen and
// the video writer share it. Update may run on a timer thread while Render
// runs on the GUI thread: a list read half-way through an edit shows one
// wrong frame at worst.

#include <QImage>
#include <QRect>
#include <QSize>
#include <array>
#include <atomic>
#include <cstdint>

#include "pictures/avpicture.h"
#include "pictures/pictureaccu.h"
#include "pictures/pictureusers.h"
#include "pictures/scaledpictures.h"
#include "pictures/visiblelist.h"
#include "settings/settings.h"

namespace kadrin {

class TShow;

class TPictureMixer : public TPictureUser {
 public:
  static constexpr int kSlots = 5;
  using TAreas = std::array<TScreenValues, TSettings::kScreens>;

  // The shared instance: the first call creates it from the settings and
  // renders once, later calls only count. Release frees it after the last.
  static TPictureMixer* Acquire(const TVirtualScreenValues& Screen, const TAreas& Areas);
  static void Release();
  // The shared instance or nullptr.
  static TPictureMixer* Shared();

  // A mixer of its own (a test, a second export); most users Acquire.
  TPictureMixer(const TVirtualScreenValues& Screen, const TAreas& Areas);

  // New screen settings: picture source, scale, screen size and areas. Sizes
  // the image (ResizeScreen) and the slots (ResizeSlots) to match.
  void ApplySettings(const TVirtualScreenValues& Screen, const TAreas& Areas);
  // 1 in picture-file mode, 2..4 in source-bitmap mode.
  int Scale() const { return scale_; }
  bool SourceBitmaps() const { return sourceBitmaps_; }

  // Frames of exactly this size from now on (16 x 16 .. 3840 x 2160),
  // showing the slides' source photos (their picture files where they have
  // none); an empty size returns to the scale of the settings.
  void SetOutputSize(QSize Size);
  // Empty on the scale of the settings.
  QSize OutputSize() const { return outputSize_; }
  // Where the screen lies in the image of a chosen size.
  QRect ScreenRect() const { return screenRect_; }
  static constexpr int kMinOutputSide = 16;
  static constexpr int kMaxOutputWidth = 3840;
  static constexpr int kMaxOutputHeight = 2160;

  // What Update looks at: the show (show mode) or one slide of its store
  // (single-slide mode, while the tray editor or the light table is active).
  void SetShow(const TShow* Show) { show_ = Show; }
  void SetSingleSlide(int Tray, int Position);
  void SetShowMode() { singleSlide_ = false; }

  // Rebuilds the visible-picture list for show time T (ms) and marks the
  // image for recomputing when it differs from the last one.
  void Update(int32_t T);
  // The same with a list built elsewhere (a window that mixes on a thread of
  // its own builds the list on the thread that edits the show).
  void SetVisible(const TVisibleList& List) { SetList(List); }
  // Recomputes the image when the list changed since the last render; true
  // when it did, false when the image was still current.
  bool Render();
  // The image size in pixels; marks the image for recomputing.
  void ResizeScreen(int Width, int Height);
  // Slot picture size; a slot whose size changes is emptied.
  void ResizeSlots(int Width, int Height);
  // Every slot holding the picture of this slide is emptied (its file was
  // replaced); the next render reads it again.
  void Forget(uint32_t ID) override;
  void ForgetAll() override;

  const QImage& OutputBitmap() const { return accu_.Bitmap(); }

  // The entry for the video writer: renders the virtual screen of Show at
  // show time Ms in show mode, whatever mode the window uses, and puts the
  // image (RealSizeX * s by RealSizeY * s, or the output size;
  // QImage::Format_BGR888) into
  // Frame, sharing its pixels until either side writes. True when the image
  // had to be recomputed; on a still picture Frame is the previous image.
  bool RenderAt(const TShow& Show, int64_t Ms, QImage& Frame);

  const TVisibleList& Visible() const { return current_; }
  bool Changed() const { return changed_; }
  uint32_t SlotID(int k) const { return slotIDs_[static_cast<size_t>(k)]; }
  // Slot loads so far (the use counter).
  int32_t UseCounter() const { return useCounter_; }
  // Photos decoded and scaled for the output size so far.
  int32_t ScaledLoads() const { return scaled_.Loads(); }

 private:
  // The slot holding the entry's picture, loaded into the least recently
  // loaded one if none; slots in the Pinned bit mask are not taken.
  const TAVPicture& SlotFor(const TVisiblePicture& Entry, unsigned& Pinned);
  void SetList(const TVisibleList& List);
  // The screen's place and the area size in the image of the output size.
  void FitScreen();
  void RenderSized();

  QSize outputSize_;
  int screenW_ = 0;  // RealSizeX, RealSizeY
  int screenH_ = 0;
  QRect screenRect_;
  double fit_ = 1.0;  // image pixels per screen pixel
  TScaledPictures scaled_;

  const TShow* show_ = nullptr;
  bool singleSlide_ = false;
  int singleTray_ = 0;
  int singlePosition_ = 0;
  bool sourceBitmaps_ = false;
  int scale_ = 1;
  TAreas areas_;

  TVisibleList current_;
  TVisibleList scratch_;
  std::array<TAVPicture, kSlots> slots_;
  std::array<uint32_t, kSlots> slotIDs_{};
  std::array<int32_t, kSlots> slotStamps_{};
  int32_t useCounter_ = 0;
  TAVPictureAccu accu_;
  std::atomic<bool> changed_{true};
};

// RAII for the shared mixer.
class TPictureMixerUse {
 public:
  TPictureMixerUse(const TVirtualScreenValues& Screen, const TPictureMixer::TAreas& Areas)
      : mixer_(TPictureMixer::Acquire(Screen, Areas)) {}
  ~TPictureMixerUse() { TPictureMixer::Release(); }
  TPictureMixerUse(const TPictureMixerUse&) = delete;
  TPictureMixerUse& operator=(const TPictureMixerUse&) = delete;
  TPictureMixer& operator*() const { return *mixer_; }
  TPictureMixer* operator->() const { return mixer_; }

 private:
  TPictureMixer* mixer_;
};

}  // namespace kadrin
