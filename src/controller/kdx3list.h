#pragma once
// The compiled controller event list: the whole show (projector lists, aux
// list, CD-player markers) turned into one time-sorted list of controller
// events, streamed to the controller with a few seconds of look-ahead, turned
// into the command words of the audio output, written to the controller's
// memory and exported as a legacy event list.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "show/dias.h"
#include "show/projector.h"

namespace kadrin {

class TAuxList;
class TCueList;
class TMarkerList;
class TShow;

// Entry types. 16, 17 and 18 exist only while the list is being built.
enum TKdx3Type : uint8_t {
  kKdxNone = 0,
  kKdxLamp = 1,        // lamp toggle "H" (dark <-> full); also an aux dimmer event
  kKdxLevel = 3,       // lamp level "J"
  kKdxPulseStart = 4,  // "K"
  kKdxPulseEnd = 5,    // "L"
  kKdxSnap = 6,        // snap toggle, sent as the new snap set "S"
  kKdxPosition = 7,    // tray position "P"
  kKdxRelay = 8,       // relay toggle, sent as the new relay set "M"
  kKdxCD = 10,         // CD-player command "Y"
  kKdxDimmer = 13,     // target level of an aux dimmer event; nothing is sent
  kKdxSnapSwitch = 16,
  kKdxLampLevel = 17,
  kKdxRelaySwitch = 18,
};

struct TKdx3Entry {
  int32_t Time = 0;  // in 50 ms units
  uint8_t Type = kKdxNone;
  uint16_t Mask = 0;   // projector, relay or dimmer bits; the CD protocol for type 10
  uint16_t Value = 0;  // tray position, dissolve-time index, pulse code, CD device code
  uint8_t Param = 0;   // lamp level 0..10, switch direction, pulse code, CD command
  int32_t Sequence = 0;
  bool Stop = false;  // "autom. Stop"
  bool operator==(const TKdx3Entry&) const = default;
};

// What the event list needs of the controller connection. The controller's
// hardware unit implements it on the serial link; tests use a recorder.
class TControllerPort {
 public:
  virtual ~TControllerPort() = default;
  // One command line: the text, CR, zero bytes up to 50 bytes in all.
  virtual void SendCommand(const QByteArray& Text) = 0;
  // Zero bytes that take about Milliseconds to transmit.
  virtual void SendFill(int Milliseconds) = 0;
  // Bytes queued but not yet transmitted.
  virtual int TxWaiting() = 0;
};

// Everything the list is compiled from. The projector lists must be built
// (their transport and ramp times are read), likewise the aux list.
struct TKdx3Sources {
  std::array<const TCueList*, kTrayCount> CueLists{};
  const TAuxList* AuxList = nullptr;
  const TMarkerList* Markers = nullptr;
  uint8_t HomeMode = kHomeOff;
};

class TKdx3List {
 public:
  static constexpr int kLookAheadMs = 3000;
  static constexpr int kMaxQueued = 3000;
  static constexpr int kMaxFillMs = 4000;

  TKdx3List() = default;
  // Compiles the show's projector and aux lists (both must be current) and
  // its markers.
  explicit TKdx3List(const TShow& Show) { Build(Show); }

  // Replaces the list and resets the sending state. Throws (std::bad_alloc)
  // only when memory runs out; the list is then unchanged and the caller
  // drops it.
  void Build(const TShow& Show);
  void Build(const TKdx3Sources& Sources);

  int Count() const { return static_cast<int>(entries_.size()); }
  // An all-zero entry for an invalid index.
  TKdx3Entry Entry(int i) const;
  const std::vector<TKdx3Entry>& Entries() const { return entries_; }

  // The next entry to send: -1 for an empty list, Count() when all are sent.
  int Current() const { return current_; }
  // Makes the first entry at or after Ms current and rebuilds the sending
  // state from the entries before it.
  void Seek(int32_t Ms);
  void SendInitialState(TControllerPort& Port) const;
  // The command of entry i (empty for none); keeps the sending state.
  QByteArray CommandFor(int i);
  // The "N" that must precede entry i, or empty.
  QByteArray PresetFor(int i);
  // Streams what is due before Now + 3 s, each command behind the zero bytes
  // that make its CR arrive at its time on a line of the given rate.
  void Feed(TControllerPort& Port, int32_t Now, int Baudrate = 9600);

  // The command word for the audio signal at show time Ms (requests come
  // every 50 ms; any other step seeks), without the check nibble
  // (WithCheckNibble). Allocates nothing, for the audio callback.
  uint32_t CodeAt(int32_t Ms);

  // False with text 353 when the list does not fit a controller memory slot
  // of the given capacity (entries).
  bool FitsSlot(int Capacity, QString& Error) const;

  // The sending state, as far as the controller has been told.
  uint16_t LitLamps() const { return lit_; }
  uint16_t Pulsing() const { return pulse_; }
  uint16_t Snaps() const { return snap_; }
  uint16_t Relays() const { return relay_; }
  int Position(int Projector) const;
  int LastPreset() const { return lastPreset_; }

 private:
  static void Normalise(std::vector<TKdx3Entry>& E);
  // The state change of an entry, as the controller sees it.
  void Apply(const TKdx3Entry& E);
  // True (and remembered) when entry i needs an "N" first.
  bool TakePreset(int i);
  uint32_t EntryWord(const TKdx3Entry& E) const;
  uint32_t RefreshWord();
  int ProjectorPosition(uint16_t Value, int Projector) const;
  static std::array<int32_t, kTrayCount> DefaultDiaMax() {
    std::array<int32_t, kTrayCount> a;
    a.fill(TProjectorSettings{}.DiaMax);
    return a;
  }

  std::vector<TKdx3Entry> entries_;
  std::array<int32_t, kTrayCount> diaMax_ = DefaultDiaMax();
  int current_ = -1;
  uint16_t lit_ = 0;
  uint16_t pulse_ = 0;
  uint16_t snap_ = 0;
  uint16_t relay_ = 0;
  std::array<int, kTrayCount> positions_{};
  int lastPreset_ = 0;
  int32_t lastRequest_ = 0;
  bool requested_ = false;
  int refresh_ = 0;
};

}  // namespace kadrin
