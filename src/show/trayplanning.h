#pragma once
// Automatic tray planning: the slides in the pool that active events use are
// given tray positions on the projectors where their events fit best, so that
// a show can be laid out on the timeline first and put into trays later.

#include <array>
#include <cstdint>
#include <vector>

#include "show/dias.h"

namespace kadrin {

class TShow;
class TCue;
class TCueList;

// Time left around an event of Start S and end E if its slide stood at
// position M of a projector whose events (sorted by Start) are Events; Timing
// gives that projector's transport times. Negative when the transports to and
// from M do not fit. MaxTime stands in for the next event after the last.
int64_t Slack(const TCueList& Timing, const std::vector<const TCue*>& Events, int32_t S, int32_t E,
              int32_t M, int32_t MaxTime);

// Puts every pool slide that active events on active tracks use (and that is
// not Fixed) into the free tray position of an enabled projector, with the
// projector's screen area, where the slack around its event is largest. A
// projector is only a candidate when every remaining use of the slide falls
// into free time on it. Rebuilds the projector lists; returns how many slides
// found no place and stayed in the pool.
int AssignPoolSlides(TShow& Show, const std::array<bool, kTrayCount>& Projectors, int32_t MaxTime);

// The whole planning: every tray slide that is not Fixed goes to the pool
// first, then AssignPoolSlides.
int PlanTrays(TShow& Show, const std::array<bool, kTrayCount>& Projectors, int32_t MaxTime);

}  // namespace kadrin
