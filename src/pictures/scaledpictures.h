#pragma once
// Slide pictures at the size of a screen area in frames of a chosen size (a
// video at 1920 x 1080, say): each slide's photo is decoded and scaled once,
// with Qt's smooth scaling, and kept while the size stays. The pictures of
// the frame being made are kept even beyond the memory budget; older ones go
// least recently used first.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "pictures/avpicture.h"

namespace kadrin {

class TScaledPictures {
 public:
  // About 24 pictures of an area at 3840 x 2160, 100 at 1920 x 1080.
  static constexpr int64_t kDefaultBudget = int64_t{512} << 20;

  explicit TScaledPictures(int64_t BudgetBytes = kDefaultBudget) : budget_(BudgetBytes) {}

  // The size of every picture; a change empties the cache.
  void Resize(int Width, int Height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Starts a frame: the pictures handed out from now on stay until the next.
  void BeginFrame() { frameStart_ = clock_ + 1; }
  // The slide's picture from its source photo (Source), or from its slide
  // picture file when it has none, scaled to the size. A picture that cannot
  // be read is black, and stays so until forgotten.
  const TAVPicture& Get(uint32_t ID, const QString& Source);

  // The slide's picture is read again next time (its file was replaced).
  void Forget(uint32_t ID);
  void Clear() { entries_.clear(); }

  // Pictures decoded and scaled so far.
  int32_t Loads() const { return loads_; }
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  struct TEntry {
    uint32_t ID = 0;
    QString Source;
    std::unique_ptr<TAVPicture> Picture;
    int64_t LastUse = 0;
  };
  // Drops least recently used pictures not used in this frame until Extra
  // more bytes fit into the budget.
  void MakeRoom(int64_t Extra);

  int64_t budget_;
  int width_ = 0;
  int height_ = 0;
  int64_t clock_ = 0;
  int64_t frameStart_ = 1;
  int32_t loads_ = 0;
  std::vector<TEntry> entries_;
};

}  // namespace kadrin
