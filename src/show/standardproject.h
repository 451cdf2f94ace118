#pragma once
// The standard show: a given number of slides one after another on slide
// track 0, each held for the same time with equal dissolves between them,
// going round two, three or four projectors.

#include <QString>
#include <cstdint>

namespace kadrin {

class TShow;

struct TStandardProject {
  int32_t StartMs = 10000;    // when the first slide has faded in
  int32_t HoldMs = 5000;      // how long each slide stands
  int32_t DissolveMs = 2000;  // each dissolve
  int Count = 36;             // slides
  int Projectors = 2;         // 2..4
};

constexpr int kMinStandardSlides = 3;
constexpr int kMaxStandardSlides = 800;
// What the count field gives for a text that is no number.
constexpr int kStandardSlidesFallback = 10;

// The slide count of the count field's text: no number counts as 10, other
// values are limited to 3..800.
int StandardSlideCount(const QString& Text);
// How many slides the trays of that many projectors take: positions 1..250.
int StandardSlideRoom(int Projectors);

// Builds the show into Show (meant for a new, empty one) as one undo step:
// slide i goes to tray i mod P, position i div P + 1 (a new slide with its
// standard title when the slot is empty), and its event joins the one
// before. Projectors outside 2..4 are limited to it, and the count to what
// the trays take. Returns the number of events made.
int MakeStandardProject(TShow& Show, const TStandardProject& Values);

}  // namespace kadrin
