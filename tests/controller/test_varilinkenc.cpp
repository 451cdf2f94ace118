// The "Varilink" packets in the left channel: the CRC, the slot layout, the
// packet contents, the lamp curve and the slot schedules of playback and of
// the SYNC output.

#include "controller/varilinkenc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/lampcurve.h"
#include "controller/signalreader.h"
#include "platform/markerlist.h"

namespace kadrin {
namespace {

using test::Noise;
using test::VarilinkSlotAt;

// The packets of a buffer slot by slot (empty vector: idle slot), without
// the CRC bytes, which are checked here.
std::vector<std::vector<uint8_t>> ReadSlots(const std::vector<int16_t>& B) {
  // Walks the interleaved stereo buffer in whole slots of 441 frames and ignores a shorter tail; 2
  // × 8820 frames give 40 slots. Every slot must decode, even an idle one.
  std::vector<std::vector<uint8_t>> got;
  for (int f = 0; f + 441 <= static_cast<int>(B.size() / 2); f += 441) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(VarilinkSlotAt(B, f, bytes)) << "slot at " << f;
    if (bytes.size() >= 2) {
      // The CRC follows the payload low byte first.
      const uint16_t crc = static_cast<uint16_t>(bytes[bytes.size() - 2] | bytes.back() << 8);
      bytes.resize(bytes.size() - 2);
      // The CRC skips the first two payload bytes. A CD packet {5, 9, 3} is checked over the
      // single byte 3, and a payload shorter than two bytes is checked over nothing.
      const int covered = static_cast<int>(bytes.size()) - 2;
      EXPECT_EQ(crc, VarilinkCrc(bytes.data() + 2, std::max(covered, 0))) << "slot at " << f;
    }
    got.push_back(bytes);
  }
  return got;
}

// Kind letters of a slot sequence: S state, A aux, I kind 7, T time, C CD,
// - idle.
std::string Kinds(const std::vector<std::vector<uint8_t>>& Got) {
  // A kind byte not listed here becomes '?', so an unexpected packet breaks the schedule string
  // instead of hiding in it.
  std::string s;
  for (const auto& p : Got) {
    if (p.empty()) {
      s += '-';
      continue;
    }
    switch (p[0]) {
      case 0:
        s += 'S';
        break;
      case 4:
        s += 'A';
        break;
      case 5:
        s += 'C';
        break;
      case 7:
        s += 'I';
        break;
      case 8:
        s += 'T';
        break;
      default:
        s += '?';
    }
  }
  return s;
}

// FirstB counts from 1, like TVarilinkPacket::B. BigEndian(P, 25) reads P[24..27], which is
// B[25..28] of the packet, high byte first.
uint32_t BigEndian(const std::vector<uint8_t>& P, int FirstB) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | P[static_cast<size_t>(FirstB - 1 + i)];
  return v;
}

// "123456789" is the standard check input, and 0x31C3 is its CRC-16/XMODEM value. Empty input
// gives 0, so the register starts at 0.
TEST(Varilink, CrcIsXmodem) {
  const std::string check = "123456789";
  EXPECT_EQ(VarilinkCrc(reinterpret_cast<const uint8_t*>(check.data()), 9), 0x31C3);
  EXPECT_EQ(VarilinkCrc(nullptr, 0), 0);
}

TEST(Varilink, LampCurve) {
  const TLampCurve& curve = TLampCurve::Instance();
  // (y + 0.5) / 4 rounded: y(250) = 302.5, y(500) = 570, y(1000) = 1000.
  EXPECT_EQ(curve[0], 0);
  EXPECT_EQ(curve[250], 76);
  EXPECT_EQ(curve[500], 143);
  EXPECT_EQ(curve[1000], 250);
  // Brightness outside 0..1000 is clamped to the ends of the curve.
  EXPECT_EQ(curve[-5], 0);
  EXPECT_EQ(curve[2000], 250);
  // The curve never falls, so a brighter setting never gives a dimmer lamp.
  for (int b = 1; b <= 1000; ++b) EXPECT_LE(curve[b - 1], curve[b]) << b;
}

// Lengths 0 and 39 lie outside 1..38 and must give an idle slot, but every slot still spans 441
// frames. Bytes i × 37 differ from their neighbours, so a shifted byte shows.
TEST(Varilink, SlotLayoutOfEveryPacketLength) {
  for (const int length : {0, 1, 3, 4, 20, 36, 38, 39}) {
    SCOPED_TRACE(length);
    TVarilinkPacket p;
    p.Length = length;
    for (int i = 1; i <= TVarilinkPacket::kMaxLength; ++i)
      p.B[static_cast<size_t>(i)] = uint8_t(i * 37);
    TSignalBits unit;
    WriteVarilinkSlot(p, unit);
    EXPECT_EQ(unit.Length(), 441);
    std::vector<int16_t> b = Noise(441);
    // The no-op callback only lets Write finish; Write puts the bits into the left channel of the
    // noise.
    unit.Write(b.data(), 441, kLeftChannel, [](TSignalBits&) {});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(VarilinkSlotAt(b, 0, bytes));
    if (length < 1 || length > 38) {
      EXPECT_TRUE(bytes.empty());
      continue;
    }
    // The decoded bytes still hold the two CRC bytes here, hence length + 2.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(length + 2));
    for (int i = 0; i < length; ++i) EXPECT_EQ(bytes[size_t(i)], uint8_t((i + 1) * 37));
  }
  // A state packet: 40 sync, 21 idle, 360 bytes, 20 CRC frames.
  std::vector<int16_t> b = Noise(441);
  TSignalState s;
  TVarilinkPacket p;
  MakeStatePacket(s, {}, p);
  TSignalBits unit;
  WriteVarilinkSlot(p, unit);
  unit.Write(b.data(), 441, kLeftChannel, [](TSignalBits&) {});
  int idle = 0;
  // Counts the left-channel frames after the 40 sync frames whose low bit is 1. The total 40 + 21
  // + 36 × 10 + 20 makes exactly 441.
  for (int f = 40; test::Lsb(b, f, 0) == 1; ++f) ++idle;
  EXPECT_EQ(idle, 21);
}

// Snaps goes out low byte first. Brightness goes through the lamp curve: 1000 → 250, 500 → 143,
// 250 → 76. Positions are taken modulo the tray's DiaMax + 1.
TEST(Varilink, PacketContents) {
  TSignalState s;
  s.Snaps = 0x8102;
  s.Brightness = {0, 1000, 500, 250};
  s.Position = {85, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 300};
  s.Relays = 0x7771;
  s.Dimmers = {1000, 500, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 999};
  std::array<int32_t, kTrayCount> diaMax;
  diaMax.fill(80);
  diaMax[15] = 139;

  TVarilinkPacket p;
  MakeStatePacket(s, diaMax, p);
  EXPECT_EQ(p.Length, 36);
  EXPECT_EQ(p.B[2], 42);
  EXPECT_EQ(p.B[3], 0x02);
  EXPECT_EQ(p.B[4], 0x81);
  EXPECT_EQ((std::vector<int>{p.B[5], p.B[6], p.B[7], p.B[8], p.B[9]}),
            (std::vector<int>{0, 250, 143, 76, 0}));
  EXPECT_EQ(p.B[21], 4);  // 85 mod 81
  EXPECT_EQ(p.B[22], 3);
  EXPECT_EQ(p.B[36], 20);  // 300 mod 140

  // Relays 0x7771 goes out low byte first as 0x71, 0x77. Dimmers are divided by 4 and rounded
  // down: 1000 → 250, 500 → 125, 3 → 0, and Dimmers[15] = 999 → 249 in B[20].
  MakeAuxPacket(s, p);
  EXPECT_EQ(
      (std::vector<int>{p.B[1], p.B[2], p.Length, p.B[3], p.B[4], p.B[5], p.B[6], p.B[7], p.B[20]}),
      (std::vector<int>{4, 26, 20, 0x71, 0x77, 250, 125, 0, 249}));

  // B[3..6] hold the time high byte first, and B[7..10] hold its bitwise complement: ~0x01 = 0xFE,
  // ~0x04 = 0xFB. The rest of the 36 bytes stay 0.
  MakeTimePacket(0x01020304, p);
  EXPECT_EQ((std::vector<int>{p.B[1], p.B[2], p.Length, p.B[3], p.B[6], p.B[7], p.B[10], p.B[11],
                              p.B[36]}),
            (std::vector<int>{8, 42, 36, 1, 4, 0xFE, 0xFB, 0, 0}));

  TVarilinkInfo info;
  info.DiaMax = diaMax;
  info.Day = 19800;
  info.TimeOfDayMs = 3600000;
  info.TimerAtStart = 0xA1B2C3D4;
  info.Sequence = 0x0102;
  MakeInfoPacket(info, p);
  // Sequence 0x0102 goes out high byte first in B[7], B[8]. B[9..24] hold DiaMax of the 16 trays:
  // 80 for each, 139 for the last.
  EXPECT_EQ((std::vector<int>{p.B[1], p.B[2], p.Length, p.B[3], p.B[4], p.B[5], p.B[6], p.B[7],
                              p.B[8], p.B[9], p.B[24]}),
            (std::vector<int>{7, 42, 36, 1, 0, 5, 16, 1, 2, 80, 139}));
  // Copies B[1..36], so the BigEndian indices below match the B numbering.
  const std::vector<uint8_t> bytes(p.B.begin() + 1, p.B.begin() + 37);
  EXPECT_EQ(BigEndian(bytes, 25), 19800u);
  EXPECT_EQ(BigEndian(bytes, 29), 3600000u);
  EXPECT_EQ(BigEndian(bytes, 33), 0xA1B2C3D4u);
}

TEST(Varilink, CDMarkerPackets) {
  struct TCase {
    int mode, type, track;
    std::vector<int> bytes;  // B[1..L]; empty: no packet
  };
  const TCase cases[] = {
      {2, 0, 7, {5, 9, 7}},          // "ESI": base 0, track
      {1, 0, 7, {5, 9, 135}},        // "RC5": base 128
      {1, 1, 7, {5, 9, 229}},        // 128 + 101
      {2, 2, 7, {5, 9, 102}},        //
      {1, 3, 7, {5, 9, 228}},        // 128 + 100
      {2, 4, 12, {5, 10, 12, 20}},   //
      {1, 4, 12, {5, 10, 140, 20}},  //
      {1, 9, 12, {5, 9, 128}},       // an unknown type: the base only
      {0, 0, 7, {}},                 // no CD mode
  };
  for (const TCase& c : cases) {
    TMarker m;
    // Flag 16 marks a CD marker. CDControl packs the mode into bits 24 and up, the type into bits
    // 16–23 and the track into the low bits.
    m.Flags = c.mode ? 16 : 0;
    m.CDControl = (c.mode << 24) + (c.type << 16) + c.track;
    TVarilinkPacket p;
    MakeCDPacket(m, p);
    EXPECT_EQ(std::vector<int>(p.B.begin() + 1, p.B.begin() + 1 + p.Length), c.bytes)
        << c.mode << " " << c.type;
  }
}

TEST(VarilinkEncoder, PlaybackSchedule) {
  test::TFakeState source;
  TSignalState s;
  s.Brightness[0] = 1000;
  s.Dimmers[0] = 1000;
  // No Rate argument is given, and 441 frames at 44100 Hz are 10 ms. Slot k of the first buffer
  // therefore stands at 1000 + 10 k ms, and the state switches at slot 10.
  source.States = {{0, TSignalState{}}, {1100, s}};
  TMarkerList markers;
  const auto addMarker = [&](int32_t time, int32_t flags, int32_t cd) {
    TMarker m;
    m.Time = time;
    m.Flags = flags;
    m.CDControl = cd;
    markers.Add(m);
  };
  addMarker(500, 16, (2 << 24) + 3);    // before the play start: never sent
  addMarker(1090, 16, (2 << 24) + 3);   // slot 9
  addMarker(1095, 4, 0);                // a timecode marker: slot 11 stays empty
  addMarker(1240, 16, (1 << 24) + 12);  // due at slot 5 of the next buffer: waits for 7

  TVarilinkStart start;
  start.PlayStartMs = 1000;
  start.Source = &source;
  start.Markers = &markers;
  // The clock gives the day, the milliseconds of the day and a timer, taken at the play start.
  // Slot 1 at 1010 ms shows 86400000 − 150 + 10. Slot 21 at 1210 ms passes midnight: day 19801 and
  // 60 ms.
  start.Clock = {19800, 86400000 - 150, 777};
  TVarilinkEncoder enc;
  ASSERT_TRUE(enc.Start(start));
  std::vector<int16_t> b = Noise(8820 * 2);
  const std::vector<int16_t> before = b;
  enc.Encode(b.data(), 8820);
  enc.Encode(b.data() + 2 * 8820, 8820);

  const auto got = ReadSlots(b);
  ASSERT_EQ(got.size(), 40u);
  EXPECT_EQ(Kinds(got),
            "SISASTSASCS-S-SAS-SA"
            "SISASTSCS-SAS-SAS-SA");
  EXPECT_EQ(got[9], (std::vector<uint8_t>{5, 9, 3}));
  EXPECT_EQ(got[27], (std::vector<uint8_t>{5, 9, 140}));
  // The state follows the slot time: lamp A lights at 1100 (slot 10).
  EXPECT_EQ(got[8][4], 0);
  EXPECT_EQ(got[10][4], 250);
  EXPECT_EQ(got[7][4], 0);       // aux at 1070: dimmer A still 0
  EXPECT_TRUE(got[11].empty());  // the timecode marker's turn
  EXPECT_EQ(got[15][0], 4);      // aux at 1150
  EXPECT_EQ(got[15][4], 250);
  // Time packets carry the slot time: slot 5 is 1050 and slot 25 is 1250.
  EXPECT_EQ(BigEndian(got[5], 3), 1050u);
  EXPECT_EQ(BigEndian(got[25], 3), 1250u);
  // Kind 7: the clock runs on with the show past midnight; the timer stays.
  EXPECT_EQ(BigEndian(got[1], 25), 19800u);
  EXPECT_EQ(BigEndian(got[1], 29), 86400000u - 140);
  EXPECT_EQ(BigEndian(got[21], 25), 19801u);
  EXPECT_EQ(BigEndian(got[21], 29), 60u);
  EXPECT_EQ(BigEndian(got[21], 33), 777u);
  EXPECT_EQ(got[21][7], 1);  // second kind-7 packet

  // Only bit 0 of the left samples (even indices) may change; the right samples must stay exactly
  // as they were.
  for (size_t i = 0; i < b.size(); ++i)
    EXPECT_EQ(b[i] & ~(i % 2 ? 0 : 1), before[i] & ~(i % 2 ? 0 : 1)) << i;
}

// Without a play start there are no kind-7 and no CD packets. Time packets and state follow the
// locator rather than a running clock.
TEST(VarilinkEncoder, PositioningScheduleFollowsTheLocator) {
  test::TFakeState source;
  TSignalState s;
  s.Position[2] = 9;
  source.States = {{3000, s}};
  TVarilinkEncoder enc;
  ASSERT_TRUE(enc.StartPositioning(source, 200));
  enc.SetLocator(2000);
  std::vector<int16_t> b = Noise(8820);
  enc.Encode(b.data(), 8820);
  auto got = ReadSlots(b);
  EXPECT_EQ(Kinds(got), "S-SASTSAS-SAS-SAS-SA");
  EXPECT_EQ(BigEndian(got[5], 3), 2000u);
  // The only state starts at 3000, so at locator 2000 projector C still shows 0.
  EXPECT_EQ(got[0][22], 0);

  enc.SetLocator(3000);
  enc.Encode(b.data(), 8820);
  got = ReadSlots(b);
  EXPECT_EQ(BigEndian(got[5], 3), 3000u);
  EXPECT_EQ(got[0][22], 9);  // B[23]: projector C
}

// A missing Source and any rate other than the default are refused. Encode after a refused start
// leaves the buffer untouched.
TEST(VarilinkEncoder, RefusesOtherRatesOrNoSource) {
  test::TFakeState source;
  TVarilinkEncoder enc;
  TVarilinkStart start;
  EXPECT_FALSE(enc.Start(start));
  start.Source = &source;
  EXPECT_FALSE(enc.Start(start, 48000));
  EXPECT_FALSE(enc.StartPositioning(source, 200, 96000));
  std::vector<int16_t> b = Noise(500), copy = b;
  enc.Encode(b.data(), 500);
  EXPECT_EQ(b, copy);
}

}  // namespace
}  // namespace kadrin
