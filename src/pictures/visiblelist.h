#pragma once
// Which slide pictures the audience sees at one moment: per slide track the
// slide dissolving out and the one dissolving in, each with its brightness.

#include <QString>
#include <array>
#include <cstdint>

namespace kadrin {

class TShow;
class TDias;

constexpr int kMaxVisiblePictures = 32;

struct TVisiblePicture {
  uint32_t ID = 0;
  int32_t Area = 0;    // screen area 0..7
  int32_t Weight = 0;  // brightness in per mille, 0..1000
  QString SourceName;  // the slide's source bitmap
};

struct TVisibleList {
  int Count = 0;
  std::array<TVisiblePicture, kMaxVisiblePictures> Entries;

  // Same count and, entry by entry, the same ID, area and weight (the source
  // name does not count).
  bool SameAs(const TVisibleList& Other) const;
};

// Show mode at time T (ms): for each slide track that is not switched off,
// the event whose span holds T, preceded by its coupled predecessor while
// that still dissolves out. A slide counts only when its picture exists: the
// picture file, or in source-bitmap mode (SourceBitmaps) the source bitmap.
void BuildVisibleList(const TShow& Show, int32_t T, bool SourceBitmaps, TVisibleList& List);

// Where a slide's picture comes from.
enum class TPictureSource {
  PictureFiles,   // the slide picture file only
  SourceBitmaps,  // the source bitmap only
  Either,         // the source bitmap, else the picture file
};
void BuildVisibleList(const TShow& Show, int32_t T, TPictureSource Source, TVisibleList& List);

// Single-slide mode: the slide at Tray (-1 for the pool) and Position alone
// at full brightness; empty when there is none or its ID is 0.
void BuildSingleSlideList(const TDias& Dias, int Tray, int Position, TVisibleList& List);

}  // namespace kadrin
