/*
 * Keeps one picture per slide at a single size, each counted as width * height * 3 bytes against
 * the budget. Get finds a picture by ID and source path, or else makes room and loads one.
 * Pictures stamped at or after the frame's start are never evicted.
 */
#include "pictures/scaledpictures.h"

#include <algorithm>

namespace kadrin {

void TScaledPictures::Resize(int Width, int Height) {
  Width = std::max(0, Width);
  Height = std::max(0, Height);
  // A change of size drops every picture, since all of them are the old size.
  if (Width == width_ && Height == height_) return;
  width_ = Width;
  height_ = Height;
  entries_.clear();
}

void TScaledPictures::MakeRoom(int64_t Extra) {
  const int64_t each = int64_t{width_} * height_ * 3;
  int64_t held = each * static_cast<int64_t>(entries_.size());
  while (held + Extra > budget_) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->LastUse < frameStart_ && (oldest == entries_.end() || it->LastUse < oldest->LastUse))
        oldest = it;
    // The budget may be overrun rather than drop a picture already handed out in the current
    // frame.
    if (oldest == entries_.end()) return;  // all belong to this frame
    entries_.erase(oldest);
    held -= each;
  }
}

const TAVPicture& TScaledPictures::Get(uint32_t ID, const QString& Source) {
  // The clock ticks once per call. After BeginFrame sets the start to clock + 1, the next Get's
  // stamp falls inside the frame.
  ++clock_;
  for (TEntry& e : entries_) {
    if (e.ID == ID && e.Source == Source) {
      e.LastUse = clock_;
      return *e.Picture;
    }
  }
  // A slide whose photo changed name has an outdated picture here.
  Forget(ID);
  MakeRoom(int64_t{width_} * height_ * 3);
  auto picture = std::make_unique<TAVPicture>(width_, height_);
  if (!Source.isEmpty()) {
    // Missing or damaged photos leave the picture black.
    picture->LoadFromBitmapFile(Source);
  } else {
    TAVPicture small;
    if (small.LoadByID(ID)) picture->AssignFromGraphic(small.ToImage());
  }
  ++loads_;
  entries_.push_back({ID, Source, std::move(picture), clock_});
  return *entries_.back().Picture;
}

void TScaledPictures::Forget(uint32_t ID) {
  std::erase_if(entries_, [ID](const TEntry& e) { return e.ID == ID; });
}

}  // namespace kadrin
