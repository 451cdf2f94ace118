#pragma once
// What the mixing thread sees of the audio tracks: a copy made on the user
// interface's thread, never changed once published. Each sample carries a
// wave object of its own, set up here but not opened: the mixing thread opens
// it when the sample starts to play and closes it when it ends, so that the
// decoders and rate converters alive at any time are those of the samples
// playing then, however many samples the show holds. Wave objects of
// unchanged samples pass on from one snapshot to the next.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/wavefile.h"

namespace kadrin {

class TAudioTrack;
class TSample;

struct TMixSample {
  int64_t Start = 0;  // frames at the mixer's rate
  int64_t End = 0;
  bool Muted = false;
  bool Selected = false;
  const TSample* Source = nullptr;  // identity only, never read by the mixer
  // Null when the file cannot be read or the sample ended before the
  // position at publishing: it plays silence. Only the mixing thread opens,
  // positions, reads and closes it.
  std::shared_ptr<TWaveFile> Reader;
};

struct TMixTrack {
  int Tag = 0;
  bool Muted = false;
  std::vector<TMixSample> Samples;
};

struct TMixSnapshot {
  std::vector<TMixTrack> Tracks;

  // Copies the tracks. Rate is the mixer's; samples ending before From
  // (frames) get no reader. Previous lends its readers where the file, its
  // cuts, in/out and gains are unchanged. Each file is checked once (it opens
  // and still has the format and length the sample knows); Warn receives the
  // message of each sample whose file fails that.
  static std::unique_ptr<TMixSnapshot> Build(const std::vector<TAudioTrack*>& Tracks, int32_t Rate,
                                             int64_t From, const TMixSnapshot* Previous,
                                             const std::function<void(const QString&)>& Warn);
};

// Frames at Rate of a time in ms, rounded; 64-bit so that long shows at high
// rates cannot wrap.
int64_t FramesAt(int64_t Ms, int32_t Rate);

}  // namespace kadrin
