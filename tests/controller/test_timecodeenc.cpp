// Linear timecode in the right channel: the frame layout, the bits of a
// frame, the start rule, the markers, and a check with an independent
// decoder (libltc).

#include "controller/timecodeenc.h"

#include <gtest/gtest.h>
#include <ltc.h>

#include <vector>

#include "controller/signalreader.h"
#include "platform/markerlist.h"

namespace kadrin {
namespace {

using test::KeptFrames;
using test::Lsb;
using test::Noise;

// Reads the 80 cells of the timecode frame whose pair 0 is sent at ms 0 of
// a buffer encoded from a multiple of 40 ms; checks that each cell starts
// with a change and is 22 frames long.
std::vector<int> FrameBits(const std::vector<int16_t>& B, int First, int& Level) {
  std::vector<int> bits;
  int f = First;
  for (int pair = 0; pair < 40; ++pair) {
    if (pair == 0 || pair == 9 || pair == 20 || pair == 28) ++f;
    for (int c = 0; c < 2; ++c, f += 22) {
      const int first = Lsb(B, f, 1), second = Lsb(B, f + 11, 1);
      EXPECT_NE(first, Level) << "cell at frame " << f << " starts without a change";
      for (int i = 1; i < 11; ++i) {
        EXPECT_EQ(Lsb(B, f + i, 1), first) << f + i;
        EXPECT_EQ(Lsb(B, f + 11 + i, 1), second) << f + 11 + i;
      }
      bits.push_back(first != second);
      Level = second;
    }
  }
  return bits;
}

int Field(const std::vector<int>& Bits, int First, int Count) {
  int v = 0;
  for (int i = 0; i < Count; ++i) v |= Bits[static_cast<size_t>(First + i)] << i;
  return v;
}

TEST(TimecodeEncoder, FirstFrameFromZeroIsAllZeroThenSyncIn1764Frames) {
  const auto encode = [](std::vector<int16_t>& b) {
    TTimecodeEncoder enc;
    ASSERT_TRUE(enc.Start(0, nullptr));
    enc.Encode(b.data(), static_cast<int>(b.size() / 2));
  };
  // The audio keeps one frame before pairs 0, 9, 20 and 28, so the next
  // frame's first kept frame is frame 1764.
  EXPECT_EQ(KeptFrames(1764 + 1, kRightChannel, encode),
            (std::vector<int>{0, 1 + 9 * 44, 2 + 20 * 44, 3 + 28 * 44, 1764}));

  std::vector<int16_t> b = Noise(1764);
  const std::vector<int16_t> before = b;
  encode(b);
  int level = 0;  // the stream starts low, so the first cell goes high
  const std::vector<int> bits = FrameBits(b, 0, level);
  std::vector<int> expected(80, 0);
  expected[27] = 1;  // all words zero: even parity, made odd in bit 11 of the seconds
  for (int i = 66; i < 78; ++i) expected[static_cast<size_t>(i)] = 1;
  expected[79] = 1;
  EXPECT_EQ(bits, expected);
  // Nothing but bit 0 of the right channel changes.
  for (size_t i = 0; i < b.size(); ++i)
    EXPECT_EQ(b[i] & ~(i % 2 ? 1 : 0), before[i] & ~(i % 2 ? 1 : 0)) << i;
}

TEST(TimecodeEncoder, FramesCarryTheShowTimeWithOddParity) {
  struct TCase {
    int32_t start;
    int h, m, s, f;
  };
  const TCase cases[] = {
      {0, 0, 0, 0, 0},
      {123440, 0, 2, 3, 11},            // 3086 frames
      {3723200, 1, 2, 3, 5},            //
      {86400000 - 40, 23, 59, 59, 24},  // the last frame of the day
      {5 * 3600000 + 59 * 60000 + 59960, 5, 59, 59, 24},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.start);
    TTimecodeEncoder enc;
    ASSERT_TRUE(enc.Start(c.start, nullptr));
    EXPECT_EQ((std::vector<int>{enc.Hour(), enc.Minute(), enc.Second(), enc.Frame()}),
              (std::vector<int>{c.h, c.m, c.s, c.f}));
    std::vector<int16_t> b = Noise(2 * 1764);
    enc.Encode(b.data(), 2 * 1764);
    int level = 0;
    for (int frame = 0; frame < 2; ++frame) {
      const std::vector<int> bits = FrameBits(b, frame * 1764, level);
      const int total = c.f + frame + 25 * (c.s + 60 * (c.m + 60 * c.h));
      const int ff = total % 25, ss = total / 25 % 60, mm = total / 1500 % 60,
                hh = total / 90000 % 24;
      EXPECT_EQ(Field(bits, 0, 4) + 10 * Field(bits, 8, 2), ff);
      EXPECT_EQ(Field(bits, 16, 4) + 10 * Field(bits, 24, 3), ss);
      EXPECT_EQ(Field(bits, 32, 4) + 10 * Field(bits, 40, 3), mm);
      EXPECT_EQ(Field(bits, 48, 4) + 10 * Field(bits, 56, 2), hh);
      int parity = 0;
      for (int i = 0; i < 64; ++i) parity ^= bits[static_cast<size_t>(i)];
      EXPECT_EQ(parity, 1) << "frame " << frame;
      EXPECT_EQ(Field(bits, 64, 16), 0xBFFC) << "sync word";
    }
  }
}

TEST(TimecodeEncoder, MarkersSwitchItOnAndOffAtFrameEnds) {
  struct TMark {
    int32_t time;
    int32_t flags;
  };
  struct TCase {
    const char* name;
    std::vector<TMark> marks;
    int32_t start;
    std::vector<std::pair<int32_t, bool>> onAt;  // frame start (ms) -> on
  };
  const int32_t S = kMarkerTimecodeStart, E = kMarkerTimecodeEnd;
  const TCase cases[] = {
      {"no markers: on", {}, 0, {{0, true}, {2000, true}}},
      {"only an end marker: on until it", {{400, E}}, 0, {{0, true}, {400, true}, {440, false}}},
      {"a start marker: off until it", {{400, S}}, 0, {{0, false}, {400, false}, {440, true}}},
      {"start and end before the play start", {{100, S}, {300, E}}, 400, {{400, false}}},
      {"start before the play start", {{100, S}, {800, E}}, 400, {{400, true}, {840, false}}},
      {"marker at the play start counts at the frame end",
       {{400, S}},
       400,
       {{400, false}, {440, true}}},
      {"other markers do nothing", {{200, 16}, {300, 1}}, 0, {{0, true}, {400, true}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMarkerList markers;
    for (const TMark& m : c.marks) {
      TMarker mk;
      mk.Time = m.time;
      mk.Flags = m.flags;
      markers.Add(mk);
    }
    TTimecodeEncoder enc;
    ASSERT_TRUE(enc.Start(c.start, &markers));
    int32_t at = c.start;
    for (const auto& [time, on] : c.onAt) {
      while (at < time) {
        std::vector<int16_t> b = Noise(1764);
        enc.Encode(b.data(), 1764);
        at += 40;
      }
      EXPECT_EQ(enc.On(), on) << "at " << time;
      // Off means bit 0 stays 1 for the whole frame.
      std::vector<int16_t> b = Noise(1764, static_cast<uint32_t>(time));
      enc.Encode(b.data(), 1764);
      at += 40;
      int ones = 0;
      for (int f = 0; f < 1764; ++f) ones += Lsb(b, f, 1);
      if (on)
        EXPECT_LT(ones, 1764) << "at " << time;
      else
        EXPECT_EQ(ones, 1764) << "at " << time;
    }
  }
}

TEST(TimecodeEncoder, RefusesOtherRatesAndAnyBufferLengthGivesTheSameStream) {
  TTimecodeEncoder refused;
  EXPECT_FALSE(refused.Start(0, nullptr, 48000));
  std::vector<int16_t> b = Noise(100), copy = b;
  refused.Encode(b.data(), 100);
  EXPECT_EQ(b, copy);

  // 200-ms buffers and odd pieces make the same signal.
  const int frames = 8820 * 2;
  std::vector<int16_t> whole = Noise(frames), pieces = whole;
  TTimecodeEncoder a, c;
  a.Start(1230, nullptr);
  c.Start(1230, nullptr);
  a.Encode(whole.data(), 8820);
  a.Encode(whole.data() + 2 * 8820, 8820);
  for (int f = 0; f < frames;) {
    const int n = std::min(frames - f, 37 + f % 1000);
    c.Encode(pieces.data() + 2 * f, n);
    f += n;
  }
  EXPECT_EQ(whole, pieces);
}

// libltc reads the signal the way a player would: as audio.
TEST(TimecodeEncoder, LibltcDecodesConsecutiveFramesFromTheStartTime) {
  for (const int32_t start : {0, 3723200, 86400000 - 2000}) {
    SCOPED_TRACE(start);
    constexpr int kFrames = 44100 * 3;
    std::vector<int16_t> b = Noise(kFrames, 7);
    TTimecodeEncoder enc;
    ASSERT_TRUE(enc.Start(start, nullptr));
    for (int f = 0; f < kFrames; f += 8820) enc.Encode(b.data() + 2 * f, 8820);

    std::vector<ltcsnd_sample_t> audio(kFrames);
    for (int f = 0; f < kFrames; ++f) audio[static_cast<size_t>(f)] = Lsb(b, f, 1) ? 228 : 28;
    LTCDecoder* decoder = ltc_decoder_create(1764, 128);
    ASSERT_NE(decoder, nullptr);
    ltc_decoder_write(decoder, audio.data(), audio.size(), 0);

    LTCFrameExt frame;
    int decoded = 0;
    int64_t previous = -1;
    while (ltc_decoder_read(decoder, &frame)) {
      // The decoder learns the bit rate from the first frame's cells.
      if (frame.off_start < 1764 / 2) continue;
      SMPTETimecode tc;
      ltc_frame_to_time(&tc, &frame.ltc, 0);
      const int64_t total = tc.frame + 25 * (tc.secs + 60 * (tc.mins + 60 * int64_t{tc.hours}));
      // The frame that starts at this sample belongs to this show time.
      const int64_t expected =
          (start / 40 + (frame.off_start + 1764 / 2) / 1764) % (int64_t{25} * 86400);
      EXPECT_EQ(total, expected) << "frame at sample " << frame.off_start;
      if (previous >= 0) {
        EXPECT_EQ(total, (previous + 1) % (25 * 86400));
      }
      previous = total;
      ++decoded;
    }
    ltc_decoder_free(decoder);
    // 75 frames in 3 s, less the first.
    EXPECT_GE(decoded, 73);
  }
}

}  // namespace
}  // namespace kadrin
