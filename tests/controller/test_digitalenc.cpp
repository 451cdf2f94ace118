// The "Tonlink Digital" stream in the left channel: bit shapes and frame
// layout, the words of playback (the event list's sequence, refresh words
// when nothing is due) and the positioning cycle of the SYNC output.

#include "controller/digitalenc.h"

#include <gtest/gtest.h>

#include <vector>

#include "controller/controlwords.h"
#include "controller/kdx3list.h"
#include "controller/signalreader.h"
#include "show/show.h"

namespace kadrin {
namespace {

using test::DigitalWordAt;
using test::KeptFrames;
using test::Noise;

constexpr int kWord = TDigitalEncoder::kFramesPerWord;

// The words of the frames in a buffer encoded from a start on the 50-ms grid.
std::vector<uint32_t> Words(const std::vector<int16_t>& B) {
  std::vector<uint32_t> words;
  for (int f = 0; f + kWord <= static_cast<int>(B.size() / 2); f += kWord) {
    uint32_t w = 0;
    EXPECT_TRUE(DigitalWordAt(B, f, w)) << "frame at " << f;
    words.push_back(w);
  }
  return words;
}

TEST(DigitalEncoder, EmptyListCyclesTwelveRefreshWordsEvery600Ms) {
  TKdx3List list;
  TDigitalEncoder enc;
  ASSERT_TRUE(enc.Start(0, list));
  std::vector<int16_t> b = Noise(8820 * 7);  // 1400 ms, 28 words
  const std::vector<int16_t> before = b;
  for (int f = 0; f < 8820 * 7; f += 8820) enc.Encode(b.data() + 2 * f, 8820);

  const uint32_t cycle[] = {0xE2010100, 0xE3010100, 0xE4010100, 0xE5010100, 0xE6010100, 0xE7010100,
                            0xE0010100, 0xE1010100, 0xC0E0C000, 0xF0000000, 0x9000A000, 0xDFDFDF0F};
  const std::vector<uint32_t> words = Words(b);
  ASSERT_EQ(words.size(), 28u);
  for (size_t k = 0; k < words.size(); ++k)
    EXPECT_EQ(words[k], WithCheckNibble(cycle[k % 12])) << k;
  EXPECT_EQ(words[11], 0xDFDFDFAFu);  // the empty pulse word with its check nibble

  for (size_t i = 0; i < b.size(); ++i)
    EXPECT_EQ(b[i] & ~(i % 2 ? 0 : 1), before[i] & ~(i % 2 ? 0 : 1)) << i;
}

TEST(DigitalEncoder, ExtraFramesKeep441FramesPer10Ms) {
  const auto encode = [](std::vector<int16_t>& b) {
    TKdx3List list;
    TDigitalEncoder enc;
    enc.Start(0, list);
    enc.Encode(b.data(), static_cast<int>(b.size() / 2));
  };
  // Before the frame's first bit and before each start bit; the next frame's
  // first kept frame is 2205.
  EXPECT_EQ(KeptFrames(kWord + 1, kLeftChannel, encode),
            (std::vector<int>{0, 441, 882, 1323, 1764, 2205}));
}

TEST(DigitalEncoder, PlaybackSendsTheEventListWords) {
  // Projector B at position 3: fades in from 300 to full at index 4 at 10 s.
  TShow show;
  show.Dias().SetDia(1, 3, new TDia(1));
  TCue c;
  c.Start = 10000;
  c.FadeInEnd = 11400;
  c.FadeOutStart = 20000;
  c.FadeOutEnd = 22000;
  c.StartLevel = 300;
  c.Dia = show.Dias().GetDia(1, 3);
  ASSERT_GE(show.DiaTrack(0).InsertCopy(c), 0);
  show.BuildAllCueLists();
  show.BuildAuxList();

  // From a start off the 50-ms grid: the first 30 ms idle with ones.
  const int32_t start = 9020;
  TKdx3List list(show), expected(show);
  TDigitalEncoder enc;
  ASSERT_TRUE(enc.Start(start, list));
  std::vector<int16_t> b = Noise(8820 * 6);
  for (int f = 0; f < 8820 * 6; f += 8820) enc.Encode(b.data() + 2 * f, 8820);

  const int lead = 30 * 44 + 3;  // ms 9020..9049, three of them with an extra frame
  const std::vector<int16_t> rest(b.begin() + 2 * lead, b.end());
  const std::vector<uint32_t> words = Words(rest);
  ASSERT_GE(words.size(), 22u);
  std::vector<uint32_t> wanted;
  for (size_t k = 0; k < words.size(); ++k)
    wanted.push_back(WithCheckNibble(expected.CodeAt(9050 + 50 * static_cast<int32_t>(k))));
  EXPECT_EQ(words, wanted);
  // The J for projector B at level 10, index 4 goes out at 10050 ms.
  EXPECT_EQ(words[20], WithCheckNibble(0x32A02000));
  EXPECT_EQ(words[19], WithCheckNibble(0x32309000));
}

TEST(DigitalEncoder, PositioningCyclesTheStateAtTheLocator) {
  test::TFakeState source;
  TSignalState s;
  s.Position[0] = 85;  // past the tray length: 85 mod 81
  s.Position[1] = 7;
  s.Position[15] = 80;
  s.Snaps = 0x0001;
  s.Brightness[0] = 1000;
  s.Brightness[1] = 449;  // rounds to 400
  s.Brightness[2] = 450;  // rounds to 500
  s.Brightness[3] = 30;   // rounds to dark
  s.Relays = 0x0011;      // relays A and E
  source.States = {{5000, s}};

  TDigitalEncoder enc;
  ASSERT_TRUE(enc.StartPositioning(source));
  enc.SetLocator(6000);
  std::vector<int16_t> b = Noise(kWord * 22);
  enc.Encode(b.data(), kWord * 22);

  std::vector<uint32_t> wanted = {0xE2050800, 0xE3010100,          0xE4010100, 0xE5010100,
                                  0xE6010100, 0xE7010100,          0xE0010100, 0xE1015100,
                                  0xC1E0C000, 0xF4040000 + 0x1000, 0x9700A000};
  for (uint32_t level = 1; level <= 10; ++level) {
    uint32_t mask = 0;
    if (level == 4) mask = 0x02000000;   // B
    if (level == 5) mask = 0x04000000;   // C
    if (level == 10) mask = 0x01000000;  // A
    wanted.push_back(0x30001000 + level * 0x100000 + mask);
  }
  wanted.push_back(0xDFDFDF0F);
  for (auto& w : wanted) w = WithCheckNibble(w);
  EXPECT_EQ(Words(b), wanted);

  // The locator moves: the next cycle sends the state there.
  enc.SetLocator(0);
  std::vector<int16_t> next = Noise(kWord);
  enc.Encode(next.data(), kWord);
  EXPECT_EQ(Words(next), (std::vector<uint32_t>{WithCheckNibble(0xE2010100)}));
}

TEST(DigitalEncoder, RefusesOtherRates) {
  TKdx3List list;
  test::TFakeState source;
  TDigitalEncoder enc;
  EXPECT_FALSE(enc.Start(0, list, 48000));
  EXPECT_FALSE(enc.StartPositioning(source, 22050));
  std::vector<int16_t> b = Noise(500), copy = b;
  enc.Encode(b.data(), 500);
  EXPECT_EQ(b, copy);
}

}  // namespace
}  // namespace kadrin
