#pragma once
// A track under test with its count-changed and repaint callbacks recorded.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "show/mediatrack.h"

namespace kadrin::test {

using TRanges = std::vector<std::pair<int32_t, int32_t>>;

template <class TTrack>
class TTrackFixture : public ::testing::Test {
 protected:
  explicit TTrackFixture(int TrackNumber = 0) : track(TrackNumber) {
    track.OnCountChanged = [this](TMediaTrack* Sender) {
      EXPECT_EQ(Sender, &track);
      ++countChanged;
    };
    track.OnRepaintRange = [this](TMediaTrack* Sender, int32_t From, int32_t To) {
      EXPECT_EQ(Sender, &track);
      repaints.emplace_back(From, To);
    };
  }

  // Forgets what was recorded so far (after building the fixture's events).
  void ClearRecords() {
    countChanged = 0;
    repaints.clear();
  }

  // Some repaint covered From..To.
  bool Repainted(int32_t From, int32_t To) const {
    for (const auto& r : repaints)
      if (r.first <= From && r.second >= To) return true;
    return false;
  }

  // Declared before the track: its destructor may still report.
  int countChanged = 0;
  TRanges repaints;
  TTrack track;
};

}  // namespace kadrin::test
