// The encoders run in the audio callback: once started they allocate nothing
// per buffer. Counted by replacing the global allocation functions of this
// test program; only allocations while armed are counted.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "controller/digitalenc.h"
#include "controller/kdx3list.h"
#include "controller/lampcurve.h"
#include "controller/showstatesource.h"
#include "controller/signalreader.h"
#include "controller/timecodeenc.h"
#include "controller/varilinkenc.h"
#include "platform/markerlist.h"
#include "show/show.h"

namespace {
std::atomic<bool> armed{false};
std::atomic<int> allocations{0};
}  // namespace

namespace {
void* Allocate(std::size_t n) noexcept {
  if (armed.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* AllocateOrThrow(std::size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
}  // namespace

// Every plain form is replaced, so that what one form allocates another may
// free (the sanitizer checks that pairs match). The aligned forms stay.
void* operator new(std::size_t n) {
  return AllocateOrThrow(n);
}
void* operator new[](std::size_t n) {
  return AllocateOrThrow(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return Allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return Allocate(n);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace kadrin {
namespace {

TEST(SignalEncoders, AllocateNothingPerBuffer) {
  // A show with a slide event, an aux event and markers of every kind.
  TShow show;
  show.Dias().SetDia(1, 3, new TDia(1));
  TCue c;
  c.Start = 1000;
  c.FadeInEnd = 2000;
  c.FadeOutStart = 3000;
  c.FadeOutEnd = 4000;
  c.Dia = show.Dias().GetDia(1, 3);
  show.DiaTrack(0).InsertCopy(c);
  TAuxCue a;
  a.SetTime(1500);
  a.Command = 1;
  a.RelayMask = 1;
  a.DimmerMask = 1;
  a.Level = 800;
  show.AuxTrack(0).Add(a);
  for (const auto& [time, flags] : {std::pair{100, 4}, {300, 16}, {2500, 8}}) {
    TMarker m;
    m.Time = time;
    m.Flags = flags;
    m.CDControl = (1 << 24) + 5;
    show.Markers().Add(m);
  }
  show.BuildAllCueLists();
  show.BuildAuxList();
  TKdx3List list(show);
  TShowStateSource source(show);

  TTimecodeEncoder timecode;
  TDigitalEncoder digital, digitalSync;
  TVarilinkEncoder varilink, varilinkSync;
  TVarilinkStart start;
  start.Source = &source;
  start.Markers = &show.Markers();
  ASSERT_TRUE(timecode.Start(0, &show.Markers()));
  ASSERT_TRUE(digital.Start(0, list));
  ASSERT_TRUE(varilink.Start(start));
  ASSERT_TRUE(digitalSync.StartPositioning(source));
  ASSERT_TRUE(varilinkSync.StartPositioning(source, 200));
  TLampCurve::Instance();  // built once, before the callback needs it

  std::vector<int16_t> b = test::Noise(8820);
  armed = true;
  for (int k = 0; k < 30; ++k) {
    timecode.Encode(b.data(), 8820);
    digital.Encode(b.data(), 8820);
    varilink.Encode(b.data(), 8820);
    digitalSync.SetLocator(150 * k);
    digitalSync.Encode(b.data(), 8820);
    varilinkSync.SetLocator(150 * k);
    varilinkSync.Encode(b.data(), 8820);
  }
  armed = false;
  EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
}  // namespace kadrin
