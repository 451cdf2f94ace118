// The compiled controller event list: compiling and normalising, seeking,
// commands, streaming with fill bytes, and the command words of the audio.

#include "controller/kdx3list.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "controller/controlwords.h"
#include "show/show.h"
#include "strings/gettext.h"

namespace kadrin {
namespace {

constexpr int kA = 0, kB = 1;

// An entry without its sequence number, which only orders the build. Steps
// that become toggles keep their direction or level in the param.
struct TExp {
  int32_t Time;
  int Type;
  int Mask;
  int Value = 0;
  int Param = 0;
  bool Stop = false;
  bool operator==(const TExp&) const = default;
};

void PrintTo(const TExp& E, std::ostream* Os) {
  *Os << "{t " << E.Time << ", type " << E.Type << ", mask " << E.Mask << ", value " << E.Value
      << ", param " << E.Param << (E.Stop ? ", stop}" : "}");
}

std::vector<TExp> Entries(const TKdx3List& List) {
  std::vector<TExp> v;
  for (int i = 0; i < List.Count(); ++i) {
    const TKdx3Entry e = List.Entry(i);
    v.push_back({e.Time, e.Type, e.Mask, e.Value, e.Param, e.Stop});
  }
  return v;
}

// Records what the list sends; nothing is transmitted unless a test drains
// the queue, and fill bytes are counted as the 9600-baud link counts them.
class TRecordingPort : public TControllerPort {
 public:
  void SendCommand(const QByteArray& Text) override {
    log.push_back("C:" + Text.toStdString());
    crAt.push_back(waiting + static_cast<int>(Text.size()));
    waiting += std::max(static_cast<int>(Text.size()) + 1, 50);
  }
  // Whole bytes, as the controller unit sends them.
  void SendFill(int Ms) override {
    log.push_back("F:" + std::to_string(Ms));
    waiting += std::max(0, Ms * baud / 10000);
  }
  int TxWaiting() override { return waiting; }

  std::vector<std::string> log;
  std::vector<int> crAt;  // byte index of each command's CR behind the queue
  int waiting = 0;
  int baud = 9600;
};

class Kdx3Test : public ::testing::Test {
 protected:
  // A slide event on a slide track; the slide at (tray, position) is made
  // when the slot is empty.
  TCue* AddEvent(int track, int tray, int pos, int32_t start, int32_t fadeInEnd,
                 int32_t fadeOutStart, int32_t fadeOutEnd,
                 const std::function<void(TCue&)>& tweak = {}) {
    if (!show.Dias().GetDia(tray, pos)) show.Dias().SetDia(tray, pos, new TDia(nextId++));
    TCue c;
    c.Start = start;
    c.FadeInEnd = fadeInEnd;
    c.FadeOutStart = fadeOutStart;
    c.FadeOutEnd = fadeOutEnd;
    c.Dia = show.Dias().GetDia(tray, pos);
    if (tweak) tweak(c);
    const int i = show.DiaTrack(track).InsertCopy(c);
    EXPECT_GE(i, 0) << "event at " << start << " does not fit";
    return show.DiaTrack(track).Cue(i);
  }

  void AddAux(int track, int32_t time, bool on, int32_t relays, int32_t dimmers = 0, int level = 0,
              int rate = 0) {
    TAuxCue a;
    a.SetTime(time);
    a.Command = on ? 1 : 0;
    a.RelayMask = relays;
    a.DimmerMask = dimmers;
    a.Level = static_cast<uint16_t>(level);
    a.Rate = rate;
    show.AuxTrack(track).Add(a);
  }

  void AddCDMarker(int32_t time, int mode, int type, int track) {
    TMarker m;
    m.Time = time;
    m.Flags = 16;
    m.CDControl = (mode << 24) + (type << 16) + track;
    show.Markers().Add(m);
  }

  TKdx3List& Build() {
    show.BuildAllCueLists();
    show.BuildAuxList();
    list.Build(show);
    return list;
  }

  // Projector A: a snap-in event at 20 s (position 0, no transport) that
  // waits for the user at its start, and fades out normally.
  void SnapInShow() {
    AddEvent(0, kA, 0, 20000, 20000, 25000, 27000, [](TCue& c) {
      c.SetSnapIn(true);
      c.WaitIn = true;
    });
  }

  // Projector B at position 3: fade in from 300 to full at index 4 (1400 ms
  // over 700), fade out to dark at index 4.
  void LevelShow() {
    AddEvent(0, kB, 3, 10000, 11400, 20000, 22000, [](TCue& c) { c.StartLevel = 300; });
  }

  TShow show;
  TKdx3List list;
  uint32_t nextId = 1;
};

// ---------------------------------------------------------------------------
// Compiling and normalising

TEST_F(Kdx3Test, SingleEventGivesPositionAndTwoToggles) {
  // Transport 0 -> 3 takes 4500 ms; optimal start 1500 + (10000 - 4500 - 1500) / 2.
  TCue* full = AddEvent(0, kB, 3, 10000, 12000, 15000, 17000);
  Build();
  ASSERT_EQ(full->TransportStart, 3500);
  // Index 4 = 2 * 2049 div 1000 both ways; the lamp-off at 17 s finds the lamp dark.
  EXPECT_EQ(Entries(list),
            (std::vector<TExp>{
                {70, kKdxPosition, 2, 3}, {200, kKdxLamp, 2, 4, 10}, {300, kKdxLamp, 2, 4}}));
  EXPECT_EQ(list.CommandFor(0), "P103");
  EXPECT_EQ(list.CommandFor(1), "H00023");
  EXPECT_EQ(list.LitLamps(), 2);
  EXPECT_EQ(list.CommandFor(2), "H00023");
  EXPECT_EQ(list.LitLamps(), 0);

  full->Level = 500;  // index 8 = 2 * 2049 div 500, a level below full
  Build();
  EXPECT_EQ(Entries(list),
            (std::vector<TExp>{
                {70, kKdxPosition, 2, 3}, {200, kKdxLevel, 2, 8, 5}, {300, kKdxLamp, 2, 8}}));
  EXPECT_EQ(list.CommandFor(1), "J000255");
}

TEST_F(Kdx3Test, LitLampStepsStayLevelsAndSlowIndexesArePreset) {
  // 300 -> 1000 at index 5 (2 * 2049 div 700), which has no speed character
  // of its own; then down to 300 at index 5 and dark at once.
  AddEvent(0, kA, 0, 10000, 12000, 20000, 22000, [](TCue& c) {
    c.StartLevel = 300;
    c.EndLevel = 300;
  });
  Build();
  EXPECT_EQ(Entries(list), (std::vector<TExp>{{200, kKdxLevel, 1, 0, 3},
                                              {200, kKdxLevel, 1, 5, 10},
                                              {400, kKdxLevel, 1, 5, 3},
                                              {440, kKdxLamp, 1, 0}}));
  const std::vector<std::pair<QByteArray, QByteArray>> expected = {
      {"", "J000113"}, {"N05", "J00010A"}, {"", "J000103"}, {"", "H00011"}};
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.PresetFor(i), expected[static_cast<size_t>(i)].first) << i;
    EXPECT_EQ(list.CommandFor(i), expected[static_cast<size_t>(i)].second) << i;
  }
  EXPECT_EQ(list.LastPreset(), 5);
}

TEST_F(Kdx3Test, ReplacedLampStepIsDropped) {
  // A 100 ms fade from full to half: both steps at the start have index 0,
  // so the first (to full) goes and the lamp only comes up to half.
  AddEvent(0, kA, 0, 10000, 10100, 20000, 20000, [](TCue& c) {
    c.StartLevel = 1000;
    c.Level = 500;
  });
  Build();
  ASSERT_GE(list.Count(), 1);
  EXPECT_EQ(Entries(list).front(), (TExp{200, kKdxLevel, 1, 0, 5}));
}

TEST_F(Kdx3Test, SnapInRampsTheLampAndKeepsTheStop) {
  SnapInShow();
  Build();
  // Transport at 18000 (no movement); ramp 18500 for 500 ms: index 1.
  EXPECT_EQ(Entries(list), (std::vector<TExp>{{360, kKdxSnap, 1, 0, 1},
                                              {370, kKdxLamp, 1, 1, 10},
                                              {400, kKdxSnap, 1, 0, 0, true},
                                              {500, kKdxLamp, 1, 4}}));
  EXPECT_EQ(list.CommandFor(0), "S0001");
  EXPECT_EQ(list.PresetFor(1), "N01");
  EXPECT_EQ(list.CommandFor(1), "H00010");
  EXPECT_EQ(list.CommandFor(2), "S0000");
}

TEST_F(Kdx3Test, SnapOutIntoSnapInKeepsSnapAndLamp) {
  TCue* first = AddEvent(0, kA, 1, 10000, 12000, 20000, 20000, [](TCue& c) { c.SetSnapOut(true); });
  TCue* second = AddEvent(0, kA, 2, 30000, 30000, 36000, 38000, [](TCue& c) { c.SetSnapIn(true); });
  Build();
  ASSERT_EQ(first->TransportStart, 5000);
  ASSERT_EQ(second->TransportStart, 25000);
  ASSERT_EQ(second->RampStart, 24000);
  ASSERT_EQ(second->RampLength, 2000);
  // At 24 s the first event's lamp-off and the second's lamp-on (same index)
  // meet: the lamp stays up. At 25 s snap off and on cancel out.
  EXPECT_EQ(Entries(list), (std::vector<TExp>{{100, kKdxPosition, 1, 1},
                                              {200, kKdxLamp, 1, 4, 10},
                                              {400, kKdxSnap, 1, 0, 1},
                                              {480, kKdxLevel, 1, 4, 10},
                                              {500, kKdxPosition, 1, 2},
                                              {600, kKdxSnap, 1},
                                              {720, kKdxLamp, 1, 4}}));
}

TEST_F(Kdx3Test, LastSnapOutFadesAfterTheEnd) {
  AddEvent(0, kA, 0, 20000, 20000, 30000, 30000, [](TCue& c) {
    c.SetSnapIn(true);
    c.SetSnapOut(true);
    c.WaitOut = true;
  });
  Build();
  EXPECT_EQ(Entries(list), (std::vector<TExp>{{360, kKdxSnap, 1, 0, 1},
                                              {370, kKdxLamp, 1, 1, 10},
                                              {400, kKdxSnap, 1},
                                              {600, kKdxSnap, 1, 0, 1, true},
                                              {610, kKdxLamp, 1, 2},
                                              {660, kKdxSnap, 1}}));
}

TEST_F(Kdx3Test, DarkEventWithStopKeepsAnEmptyStopEntry) {
  AddEvent(0, kA, 0, 10000, 12000, 20000, 22000, [](TCue& c) {
    c.Level = 0;
    c.WaitIn = true;
  });
  Build();
  EXPECT_EQ(Entries(list), (std::vector<TExp>{{200, kKdxNone, 0, 0, 0, true}}));
  EXPECT_EQ(list.CommandFor(0), "");
}

TEST_F(Kdx3Test, SimultaneousChangesMerge) {
  // A fades out while B fades in, both at index 4; both pulse from 20 s.
  const auto pulse = [](TCue& c) {
    c.Pulse = true;
    c.PulseOn = 4;   // 400 ms: code 3
    c.PulseOff = 0;  // 50 ms: code 10
  };
  AddEvent(0, kA, 1, 10000, 12000, 20000, 22000);
  AddEvent(1, kB, 2, 20000, 22000, 30000, 32000, pulse);
  AddEvent(2, 2, 0, 20000, 22000, 30000, 32000, pulse);
  Build();
  EXPECT_EQ(Entries(list), (std::vector<TExp>{{100, kKdxPosition, 1, 1},
                                              {185, kKdxPosition, 2, 2},
                                              {200, kKdxLamp, 1, 4, 10},
                                              {400, kKdxPulseStart, 6, 10, 3},
                                              {400, kKdxLamp, 7, 4, 10},
                                              {600, kKdxLamp, 6, 4},
                                              {640, kKdxPulseEnd, 6}}));
  EXPECT_EQ(list.CommandFor(2), "H00013");
  EXPECT_EQ(list.CommandFor(3), "K00063A");  // lit time first, as the controller reads it
  EXPECT_EQ(list.Pulsing(), 6);
  EXPECT_EQ(list.CommandFor(4), "H00073");
  EXPECT_EQ(list.LitLamps(), 6);
  EXPECT_EQ(list.CommandFor(6), "L0006");
  EXPECT_EQ(list.Pulsing(), 0);
}

TEST_F(Kdx3Test, AuxEventsAndCDMarkers) {
  AddAux(0, 1000, true, 0x0001);  // relay A on
  AddAux(0, 2000, true, 0x0001);  // already on: an empty change
  AddAux(0, 3000, true, 0x0002);  // relay B on, twice at once
  AddAux(1, 3000, true, 0x0002);
  AddAux(0, 4000, false, 0x0011);  // A and E off: only A is on
  AddAux(2, 5000, true, 0, 0x0005, 750, 3);
  AddCDMarker(7000, 1, 0, 12);  // RC5, play track 12
  AddCDMarker(7500, 2, 4, 7);   // ESI, command type 4, track 7
  AddCDMarker(8000, 1, 1, 0);
  TMarker plain;
  plain.Time = 9000;
  show.Markers().Add(plain);
  Build();
  EXPECT_EQ(Entries(list), (std::vector<TExp>{{20, kKdxRelay, 1},
                                              {40, kKdxRelay, 0},
                                              {60, kKdxRelay, 2},
                                              {80, kKdxRelay, 1},
                                              {100, kKdxLamp, 5, 6},
                                              {100, kKdxDimmer, 5, 75},
                                              {140, kKdxCD, 3, 0xCD, 0x12},
                                              {150, kKdxCD, 2, 0x14, 7},
                                              {160, kKdxCD, 3, 0xCD, 12}}));
  const std::vector<QByteArray> commands = {"M0001", "M0001",  "M0003",  "M0002", "H00054",
                                            "",      "Y3cd12", "Y21407", "Y3cd0c"};
  for (int i = 0; i < list.Count(); ++i)
    EXPECT_EQ(list.CommandFor(i), commands[static_cast<size_t>(i)]) << i;
}

TEST_F(Kdx3Test, OrderDoesNotDependOnHowFarTimesSpread) {
  // Many entries share times across sources and types; a marker before the
  // show and one far behind it change how the list is sorted, not the order.
  LevelShow();
  AddEvent(1, kA, 2, 10000, 10000, 20000, 22000, [](TCue& c) { c.Pulse = true; });
  AddAux(0, 10000, true, 0x0003, 0x0003, 400, 1);
  AddAux(1, 20000, false, 0x0001);
  AddCDMarker(10000, 1, 3, 1);
  AddCDMarker(-1000, 1, 2, 1);
  Build();
  std::vector<TExp> compact = Entries(list);
  ASSERT_EQ(compact.front(), (TExp{-20, kKdxCD, 3, 0xCD, 11}));
  AddCDMarker(2000000000, 2, 1, 1);
  Build();
  compact.push_back({40000000, kKdxCD, 2, 0xCD, 12});
  EXPECT_EQ(Entries(list), compact);
  for (int i = 1; i < list.Count(); ++i) EXPECT_LE(list.Entry(i - 1).Time, list.Entry(i).Time);
}

TEST_F(Kdx3Test, HomePositionAfterTheEnd) {
  AddEvent(0, kA, 3, 10000, 12000, 15000, 17000);
  AddEvent(1, kB, 2, 20000, 22000, 25000, 27000);
  const auto homes = [&](uint8_t mode) {
    show.ApplySettings(show.ProjectorSettings(), mode);
    Build();
    std::vector<TExp> v;
    for (const TExp& e : Entries(list))
      if (e.Type == kKdxPosition && e.Value == 0) v.push_back(e);
    return v;
  };
  EXPECT_EQ(homes(kHomeOff), std::vector<TExp>{});
  // Projectors without events are already home: their entries go.
  EXPECT_EQ(homes(kHomeEach), (std::vector<TExp>{{440, kKdxPosition, 1}, {640, kKdxPosition, 2}}));
  EXPECT_EQ(homes(kHomeAll), (std::vector<TExp>{{640, kKdxPosition, 1}, {640, kKdxPosition, 2}}));
}

TEST_F(Kdx3Test, LeavesOutWhatIsNotPlayed) {
  AddEvent(0, kA, 1, 10000, 12000, 15000, 17000, [](TCue& c) { c.Active = false; });
  AddEvent(1, kB, 1, 10000, 12000, 15000, 17000);
  show.DiaTrack(1).SetInActive(true);
  TCue pooled;
  pooled.Dia = new TDia(999);
  show.Dias().SetDia(-1, 0, pooled.Dia);
  show.DiaTrack(2).InsertCopy(pooled);
  TAuxCue off;
  off.RelayMask = 1;
  off.Active = false;
  show.AuxTrack(0).Add(off);
  Build();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Current(), -1);
  EXPECT_EQ(list.Entry(0), TKdx3Entry{});
  EXPECT_EQ(list.CommandFor(0), "");
  EXPECT_EQ(list.PresetFor(-1), "");
}

TEST_F(Kdx3Test, SlotOverflowGivesText353) {
  LevelShow();
  Build();
  ASSERT_EQ(list.Count(), 4);
  QString error;
  EXPECT_TRUE(list.FitsSlot(4, error));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_FALSE(list.FitsSlot(3, error));
  EXPECT_EQ(error, GetText(353));
  EXPECT_FALSE(error.isEmpty());
}

// ---------------------------------------------------------------------------
// Seeking and the initial state

TEST_F(Kdx3Test, SeekRebuildsTheSendingState) {
  AddEvent(0, kA, 1, 10000, 12000, 20000, 20000, [](TCue& c) { c.SetSnapOut(true); });
  AddEvent(0, kA, 2, 30000, 30000, 36000, 38000, [](TCue& c) { c.SetSnapIn(true); });
  AddAux(0, 21000, true, 0x0011);
  Build();
  ASSERT_EQ(list.Count(), 8);  // the seven entries of the snap test and a relay at 420
  struct Case {
    int32_t ms;
    int index;
    int position, lit, snap, relay;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0},        {4999, 0, 0, 0, 0, 0},      {5049, 0, 0, 0, 0, 0},
      {5050, 1, 1, 0, 0, 0},     {20000, 2, 1, 1, 0, 0},     {24049, 4, 1, 1, 1, 0x11},
      {24050, 5, 1, 1, 1, 0x11}, {25049, 5, 1, 1, 1, 0x11},  {25050, 6, 2, 1, 1, 0x11},
      {36050, 8, 2, 0, 0, 0x11}, {999999, 8, 2, 0, 0, 0x11},
  };
  for (const Case& c : cases) {
    list.Seek(c.ms);
    EXPECT_EQ(list.Current(), c.index) << c.ms;
    EXPECT_EQ(list.Position(kA), c.position) << c.ms;
    EXPECT_EQ(list.LitLamps(), c.lit) << c.ms;
    EXPECT_EQ(list.Snaps(), c.snap) << c.ms;
    EXPECT_EQ(list.Relays(), c.relay) << c.ms;
  }

  TKdx3List empty;
  empty.Seek(1000);
  EXPECT_EQ(empty.Current(), -1);
}

TEST_F(Kdx3Test, InitialState) {
  AddEvent(0, kB, 3, 10000, 12000, 15000, 17000);
  AddEvent(1, 15, 0x42, 10000, 12000, 15000, 17000, [](TCue& c) { c.SetSnapIn(true); });
  AddAux(0, 1000, true, 0x4000);
  Build();
  const auto initial = [&](int32_t ms) {
    list.Seek(ms);
    TRecordingPort port;
    list.SendInitialState(port);
    return port.log;
  };
  const std::string home =
      "C:O000\rO100\rO200\rO300\rO400\rO500\rO600\rO700\r"
      "O800\rO900\rOA00\rOB00\rOC00\rOD00\rOE00\rOF00";
  EXPECT_EQ(initial(0), (std::vector<std::string>{home, "C:S0000", "C:M0000", "C:R0000", "C:HFFFF7",
                                                  "C:R0000"}));
  const std::string placed =
      "C:O000\rO103\rO200\rO300\rO400\rO500\rO600\rO700\r"
      "O800\rO900\rOA00\rOB00\rOC00\rOD00\rOE00\rOF42";
  EXPECT_EQ(initial(12000), (std::vector<std::string>{placed, "C:S0000", "C:M4000", "C:R8002",
                                                      "C:HFFFF7", "C:R8002"}));
}

// ---------------------------------------------------------------------------
// Streaming

// Commands spread out and in bursts, fed every 100 ms behind queues of several
// depths and at several rates: every CR that can be on time ends within one
// byte (and the port's 1 ms fill step) of its entry time.
TEST_F(Kdx3Test, FeedPutsEveryCrAtItsTimeOnTheLinesRate) {
  for (int32_t t = 1000; t < 20000; t += 1900) {
    if (t > 7800 && t < 11200) continue;  // the burst's time
    AddAux(0, t, true, 0x0001);
    AddAux(0, t + 950, false, 0x0001);
  }
  // A burst as dense as 4800 baud can carry.
  for (int32_t t = 8000; t < 11000; t += 300) AddAux(0, t, true, 0x0002);
  for (int32_t t = 8150; t < 11000; t += 300) AddAux(0, t, false, 0x0002);
  Build();
  for (const int baud : {4800, 9600, 38400}) {
    for (const int backlog : {0, 600, 2400}) {
      SCOPED_TRACE(std::to_string(baud) + " baud behind " + std::to_string(backlog) + " bytes");
      list.Seek(0);
      TRecordingPort port;
      port.baud = baud;
      port.waiting = backlog;
      // The line drains baud / 10 bytes a second; sent counts the bytes gone
      // out before the tick.
      int64_t sent = 0;
      std::vector<std::pair<int64_t, int32_t>> crs;  // (absolute byte, entry time)
      for (int32_t now = 0; now < 20000 && list.Current() < list.Count(); now += 100) {
        const size_t before = port.crAt.size();
        const int first = list.Current();
        list.Feed(port, now, baud);
        int entry = first;
        for (size_t c = before; c < port.crAt.size(); ++c) {
          while (list.Entry(entry).Type == kKdxDimmer) ++entry;
          crs.emplace_back(sent + port.crAt[c], list.Entry(entry).Time * 50);
          ++entry;
        }
        const int64_t drained = std::min<int64_t>(port.waiting, int64_t{baud} * 100 / 10000);
        port.waiting -= static_cast<int>(drained);
        sent += drained;
      }
      ASSERT_EQ(list.Current(), list.Count());
      ASSERT_EQ(crs.size(), static_cast<size_t>(list.Count()));
      const double byteMs = 10000.0 / baud;
      int onTime = 0;
      for (const auto& [byte, due] : crs) {
        const double arrives = (byte + 1) * byteMs;
        // What the backlog makes late cannot be on time.
        if (due < (backlog + 60) * byteMs) continue;
        EXPECT_NEAR(arrives, due, std::max(byteMs, 1.0) + 0.01) << "entry due at " << due;
        ++onTime;
      }
      EXPECT_GT(onTime, list.Count() / 2);
    }
  }
}

TEST_F(Kdx3Test, FeedPadsEachCommandToItsTime) {
  AddAux(0, 1000, true, 0, 0x0001, 500, 0);  // H at once, then the silent level
  AddAux(0, 2000, true, 0x0001);
  AddAux(0, 2500, true, 0x0002);
  AddAux(0, 5000, false, 0x0001);
  Build();
  list.Seek(0);
  TRecordingPort port;
  list.Feed(port, 0);
  // 960 bytes to the CR at 1 s: 953 of fill (993 ms), six of text and the
  // CR; the level entry sends nothing; then 1920 - 1003 - 6 and
  // 2400 - 1964 - 6 bytes. The entry at 5 s is beyond the look-ahead.
  EXPECT_EQ(port.log, (std::vector<std::string>{"F:993", "C:H00011", "F:949", "C:M0001", "F:448",
                                                "C:M0003"}));
  EXPECT_EQ(port.crAt, (std::vector<int>{959, 1919, 2399}));
  EXPECT_EQ(port.waiting, 2444);
  EXPECT_EQ(list.Current(), 4);

  port.log.clear();
  list.Feed(port, 1000);  // nothing new is due within 3 s
  EXPECT_TRUE(port.log.empty());

  port.waiting = 0;  // the link has sent everything
  list.Feed(port, 2500);
  EXPECT_EQ(port.log, (std::vector<std::string>{"F:2494", "C:M0002"}));
  EXPECT_EQ(list.Current(), list.Count());
}

TEST_F(Kdx3Test, FeedOnIdleLinkAndFullQueue) {
  AddAux(0, 2000, true, 0x0001);
  Build();
  list.Seek(0);
  TRecordingPort full;
  full.waiting = 3000;
  list.Feed(full, 0);
  EXPECT_TRUE(full.log.empty());

  TRecordingPort idle;
  list.Feed(idle, 0);
  EXPECT_EQ(idle.log, (std::vector<std::string>{"F:1994", "C:M0001"}));
  EXPECT_EQ(idle.waiting, 1914 + 50);

  list.Seek(0);
  TRecordingPort late;
  list.Feed(late, 2600);  // already due: no fill
  EXPECT_EQ(late.log, (std::vector<std::string>{"F:0", "C:M0001"}));
}

TEST_F(Kdx3Test, FeedSendsThePresetFirst) {
  AddEvent(0, kA, 0, 10000, 12000, 20000, 22000, [](TCue& c) {
    c.StartLevel = 300;
    c.EndLevel = 300;
  });
  Build();
  list.Seek(9000);
  TRecordingPort port;
  list.Feed(port, 9000);
  // 960 - 8 bytes of fill; then behind 1002 queued bytes and the 50-byte
  // "N05" line, late.
  EXPECT_EQ(port.log,
            (std::vector<std::string>{"F:992", "C:J000113", "C:N05", "F:0", "C:J00010A"}));
}

// ---------------------------------------------------------------------------
// Command words

TEST(ControlWords, Layouts) {
  EXPECT_EQ(S4(0x0001), 0x01000000u);
  EXPECT_EQ(S4(0x8421), 0x01020408u);
  EXPECT_EQ(S3(0x4015), 0x05040001u);  // relays A, C, E, O
  EXPECT_EQ(S3(0x7777), 0x07070707u);
  EXPECT_EQ(PairWord(0, 0, 3), 0xE2010400u);
  EXPECT_EQ(PairWord(7, 81, 80), 0xE1015100u);
  EXPECT_EQ(RelayWord(0x4015, 0), 0xF5040001u);
  EXPECT_EQ(RelayWord(0, 5), 0xF0003000u);
  EXPECT_EQ(RelayWord(0, 15), 0xF0008000u);
  EXPECT_EQ(RelayWord(0, 16), 0xF0009000u);
  EXPECT_EQ(RelayWord(0, 33), 0xF0101000u);
  EXPECT_EQ(PulseWord(0), 0xDFDFDF0Fu);
  EXPECT_EQ(PulseWord(0x0003), 0xDCDFDF0Fu);
  EXPECT_EQ(LampWord(0x0100), 0x9000A100u);
  EXPECT_EQ(SnapWord(0x1000), 0xC0E0C001u);

  const std::pair<int, uint32_t> speeds[] = {{0, 9},  {1, 0xD},  {2, 0xA}, {4, 2},
                                             {9, 3},  {13, 0xC}, {17, 4},  {20, 0xD},
                                             {33, 5}, {34, 0xC}, {90, 0xC}};
  for (const auto& [index, code] : speeds) EXPECT_EQ(SpeedCode(index), code) << index;
  const std::pair<int, char> chars[] = {{0, '1'},  {1, '0'},  {4, '3'}, {5, '0'},
                                        {16, '6'}, {33, '7'}, {34, '0'}};
  for (const auto& [index, c] : chars) EXPECT_EQ(SpeedChar(index), c) << index;
  EXPECT_EQ(SpeedIndex(8), 8);
  EXPECT_EQ(SpeedIndex(9), 8);
  EXPECT_EQ(SpeedIndex(13), 12);
  EXPECT_EQ(PulseCode(0), 10);
  EXPECT_EQ(PulseCode(9), 8);
  EXPECT_EQ(PulseIndexOfCode(10), 0);
  EXPECT_EQ(PulseIndexOfCode(8), 9);
}

TEST(ControlWords, CheckNibble) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0xDFDFDF0F, 0xDFDFDFAF},  // s = 0xAC: (-12 - 10) mod 16 = 10
      {0x32A02000, 0x32A020F0},  // s = 0xF2: (-2 - 15) mod 16 = 15
      {0xE2010400, 0xE20104B0},  // s = 0xE7: (-7 - 14) mod 16 = 11
      {0x00000000, 0x00000000},
      {0xF00010F0, 0xF0001000},  // bits 4..7 are replaced; s = 0x100 mod 256 = 0
  };
  for (const auto& [word, checked] : cases) EXPECT_EQ(WithCheckNibble(word), checked) << word;
}

TEST_F(Kdx3Test, CodeAtGivesEntryWordsWhenDue) {
  LevelShow();
  Build();
  ASSERT_EQ(Entries(list), (std::vector<TExp>{{70, kKdxPosition, 2, 3},
                                              {200, kKdxLevel, 2, 0, 3},
                                              {200, kKdxLevel, 2, 4, 10},
                                              {400, kKdxLamp, 2, 4}}));
  EXPECT_EQ(list.CodeAt(3500), 0xE2010400u);  // pair 0 with B at 3
  EXPECT_EQ(list.CodeAt(3550), 0xE2010400u);  // refresh 0
  EXPECT_EQ(list.CodeAt(3600), 0xE3010100u);  // refresh 1
  // A jump seeks; entries due at one time come one per word.
  EXPECT_EQ(list.CodeAt(10000), 0x32309000u);
  EXPECT_EQ(list.CodeAt(10050), 0x32A02000u);
  EXPECT_EQ(list.CodeAt(20000), 0x10002000u);  // lamp B dark again: empty set
  EXPECT_EQ(list.LitLamps(), 0);
}

TEST_F(Kdx3Test, CodeAtAnnouncesTheDissolveTime) {
  SnapInShow();
  Build();
  EXPECT_EQ(list.CodeAt(18500), 0xF0001000u);  // relay word carrying index 1
  EXPECT_EQ(list.LastPreset(), 1);
  EXPECT_EQ(list.CodeAt(18550), 0x1100D000u);  // then the H itself
}

TEST_F(Kdx3Test, CodeAtSpecialWords) {
  AddEvent(0, 3, 5, 10000, 12000, 15000, 17000, [](TCue& c) {
    c.Pulse = true;
    c.PulseOn = 4;
    c.PulseOff = 0;
  });
  AddCDMarker(30000, 1, 0, 12);
  AddCDMarker(30050, 2, 4, 7);
  AddAux(0, 30100, true, 0, 1, 500, 2);
  Build();
  EXPECT_EQ(list.CodeAt(2000), 0xE3010600u);   // D at position 5, pair 1
  EXPECT_EQ(list.CodeAt(9950), 0xE2010100u);   // nothing due: refresh 0
  EXPECT_EQ(list.CodeAt(10000), 0x48400000u);  // pulse D: 400 ms on, 50 ms off
  EXPECT_EQ(list.CodeAt(10050), 0x18002000u);  // lamp D on at index 4
  EXPECT_EQ(list.CodeAt(17000), 0xDFDFDF0Fu);  // pulse end: none left
  EXPECT_EQ(list.CodeAt(30000), 0xB3CD1200u);
  EXPECT_EQ(list.CodeAt(30050), 0xB2140700u);
  EXPECT_EQ(list.CodeAt(30100), 0x11002000u);  // the dimmer event's H
  EXPECT_EQ(list.CodeAt(30150), 0xE3010600u);  // its level has no word: refresh 1
  EXPECT_EQ(list.Current(), list.Count());
}

TEST(Kdx3Refresh, EmptyListCyclesTheFullState) {
  TKdx3List list;
  const uint32_t cycle[] = {0xE2010100, 0xE3010100, 0xE4010100, 0xE5010100, 0xE6010100, 0xE7010100,
                            0xE0010100, 0xE1010100, 0xC0E0C000, 0xF0000000, 0x9000A000, 0xDFDFDF0F};
  for (int k = 0; k < 24; ++k) EXPECT_EQ(list.CodeAt(50 * k), cycle[k % 12]) << k;
}

}  // namespace
}  // namespace kadrin
