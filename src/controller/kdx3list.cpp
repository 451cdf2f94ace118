// Playing the compiled controller event list: seeking, the commands and their
// streaming to the controller, and the command words of the audio output.

#include "controller/kdx3list.h"
#include "controller/commandtext.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "controller/controlwords.h"
#include "strings/gettext.h"

namespace kadrin {

namespace {

constexpr int kSlotTooSmallText = 353;
constexpr int kRefreshWords = 12;

}  // namespace

TKdx3Entry TKdx3List::Entry(int i) const {
  if (i < 0 || i >= Count()) return {};
  return entries_[static_cast<size_t>(i)];
}

int TKdx3List::Position(int Projector) const {
  if (Projector < 0 || Projector >= kTrayCount) return 0;
  return positions_[static_cast<size_t>(Projector)];
}

int TKdx3List::ProjectorPosition(uint16_t Value, int Projector) const {
  return Value % (std::max(diaMax_[static_cast<size_t>(Projector)], 0) + 1);
}

void TKdx3List::Seek(int32_t Ms) {
  const int32_t t = Ms / 50;
  if (entries_.empty())
    current_ = -1;
  else if (entries_.back().Time < t)
    current_ = Count();
  else
    current_ = static_cast<int>(
        std::lower_bound(entries_.begin(), entries_.end(), t,
                         [](const TKdx3Entry& e, int32_t time) { return e.Time < time; }) -
        entries_.begin());

  lit_ = snap_ = relay_ = 0;
  positions_.fill(0);
  // Pulses are not replayed: nothing tells the controller to resume them.
  for (int i = 0; i < current_; ++i) {
    const TKdx3Entry& e = entries_[static_cast<size_t>(i)];
    switch (e.Type) {
      case kKdxLamp:
        lit_ ^= e.Mask;
        break;
      case kKdxLevel:
        lit_ |= e.Mask;
        break;
      case kKdxSnap:
        snap_ ^= e.Mask;
        break;
      case kKdxRelay:
        relay_ ^= e.Mask;
        break;
      case kKdxPosition: {
        const int p = ProjectorOfMask(e.Mask);
        positions_[static_cast<size_t>(p)] = ProjectorPosition(e.Value, p);
        break;
      }
      default:
        break;
    }
  }
}

void TKdx3List::SendInitialState(TControllerPort& Port) const {
  // One line of sixteen "O" commands; SendCommand ends the last one, so a CR
  // only separates them (a trailing one would send an empty command).
  QByteArray positions;
  for (int p = 0; p < kTrayCount; ++p) {
    if (p > 0) positions += '\r';
    positions += FormatCommand("O%1.1X%2.2X", p, positions_[static_cast<size_t>(p)]);
  }
  Port.SendCommand(positions);
  Port.SendCommand(FormatCommand("S%4.4X", snap_));
  Port.SendCommand(FormatCommand("M%4.4X", relay_));
  Port.SendCommand(FormatCommand("R%4.4X", lit_));
  Port.SendCommand("HFFFF7");
  Port.SendCommand(FormatCommand("R%4.4X", lit_));
}

void TKdx3List::Apply(const TKdx3Entry& E) {
  switch (E.Type) {
    case kKdxLamp:
      lit_ ^= E.Mask;
      break;
    case kKdxLevel:
      lit_ |= E.Mask;
      break;
    case kKdxPulseStart:
      pulse_ |= E.Mask;
      break;
    case kKdxPulseEnd:
      pulse_ &= static_cast<uint16_t>(~E.Mask);
      break;
    case kKdxSnap:
      snap_ ^= E.Mask;
      break;
    case kKdxPosition: {
      const int p = ProjectorOfMask(E.Mask);
      positions_[static_cast<size_t>(p)] = ProjectorPosition(E.Value, p);
      break;
    }
    case kKdxRelay:
      relay_ ^= E.Mask;
      break;
    default:
      break;
  }
}

QByteArray TKdx3List::CommandFor(int i) {
  if (i < 0 || i >= Count()) return {};
  const TKdx3Entry& e = entries_[static_cast<size_t>(i)];
  Apply(e);
  switch (e.Type) {
    case kKdxLamp:
      return FormatCommand("H%4.4X%c", e.Mask, SpeedChar(e.Value));
    case kKdxLevel:
      return FormatCommand("J%4.4X%c%1.1X", e.Mask, SpeedChar(e.Value), e.Param);
    case kKdxPulseStart:
      // The controller takes the lit time first, then the dark time; the entry
      // keeps the dark time in Value as the version 2/3 files do.
      return FormatCommand("K%4.4X%1.1X%1.1X", e.Mask, e.Param, e.Value);
    case kKdxPulseEnd:
      return FormatCommand("L%4.4X", e.Mask);
    case kKdxSnap:
      return FormatCommand("S%4.4X", snap_);
    case kKdxPosition:
      return FormatCommand("P%1.1X%2.2X", ProjectorOfMask(e.Mask), e.Value);
    case kKdxRelay:
      return FormatCommand("M%4.4X", relay_);
    case kKdxCD:
      return FormatCommand("Y%1.1x%2.2x%2.2x", e.Mask, e.Value, e.Param);
    default:
      return {};
  }
}

bool TKdx3List::TakePreset(int i) {
  if (i < 0 || i >= Count()) return false;
  const TKdx3Entry& e = entries_[static_cast<size_t>(i)];
  if (e.Type != kKdxLamp && e.Type != kKdxLevel) return false;
  if (e.Value == lastPreset_ || SpeedChar(e.Value) != '0') return false;
  lastPreset_ = e.Value;
  return true;
}

QByteArray TKdx3List::PresetFor(int i) {
  if (!TakePreset(i)) return {};
  return FormatCommand("N%2.2X", lastPreset_);
}

void TKdx3List::Feed(TControllerPort& Port, int32_t Now, int Baudrate) {
  // Ten bits a byte (start, eight data, stop bit).
  const int64_t baud = std::max(Baudrate, 10);
  while (current_ >= 0 && current_ < Count() &&
         int64_t{entries_[static_cast<size_t>(current_)].Time} * 50 < int64_t{Now} + kLookAheadMs &&
         Port.TxWaiting() < kMaxQueued) {
    const QByteArray preset = PresetFor(current_);
    if (!preset.isEmpty()) Port.SendCommand(preset);
    const QByteArray command = CommandFor(current_);
    // A state change the controller is not told. The port may look at the
    // current entry while it sends, so it moves on only afterwards.
    if (command.isEmpty()) {
      ++current_;
      continue;
    }
    // The command's CR ends at its time: the bytes until then are the queue,
    // the fill and the command text with its CR.
    const int64_t due = int64_t{entries_[static_cast<size_t>(current_)].Time} * 50 - Now;
    const int64_t dueBytes = (due * baud + 5000) / 10000;
    const int64_t fillBytes = dueBytes - Port.TxWaiting() - (command.size() + 1);
    // The fill is given in ms; rounded up, the port's floor gives the bytes.
    const int64_t fillMs = fillBytes <= 0 ? 0 : (fillBytes * 10000 + baud - 1) / baud;
    Port.SendFill(static_cast<int>(std::min<int64_t>(fillMs, kMaxFillMs)));
    Port.SendCommand(command);
    ++current_;
  }
}

uint32_t TKdx3List::RefreshWord() {
  const int r = refresh_;
  refresh_ = (refresh_ + 1) % kRefreshWords;
  if (r < 8)
    return PairWord(r, positions_[static_cast<size_t>(2 * r)],
                    positions_[static_cast<size_t>(2 * r + 1)]);
  switch (r) {
    case 8:
      return SnapWord(snap_);
    case 9:
      return RelayWord(relay_, lastPreset_);
    case 10:
      return LampWord(lit_);
    default:
      return PulseWord(pulse_);
  }
}

uint32_t TKdx3List::EntryWord(const TKdx3Entry& E) const {
  switch (E.Type) {
    case kKdxLamp:
      return 0x10000000u + SpeedCode(E.Value) * 0x1000u + S4(lit_);
    case kKdxLevel:
      return 0x30000000u + E.Param * 0x100000u + SpeedCode(E.Value) * 0x1000u + S4(E.Mask);
    case kKdxPulseStart:
      return 0x40000000u + static_cast<uint32_t>(PulseIndexOfCode(E.Param)) * 0x100000u +
             static_cast<uint32_t>(PulseIndexOfCode(E.Value)) * 0x1000u + S4(pulse_);
    case kKdxPulseEnd:
      return PulseWord(pulse_);
    case kKdxSnap:
      return SnapWord(snap_);
    case kKdxPosition: {
      const int q = ProjectorOfMask(E.Mask) / 2;
      return PairWord(q, positions_[static_cast<size_t>(2 * q)],
                      positions_[static_cast<size_t>(2 * q + 1)]);
    }
    case kKdxRelay:
      return RelayWord(relay_, lastPreset_);
    case kKdxCD: {
      uint32_t device = 0;
      if (E.Value == 0xCD) device = 0xB0CD0000u;
      if (E.Value == 0x14) device = 0xB0140000u;
      return E.Mask * 0x1000000u + E.Param * 0x100u + device;
    }
    default:
      return 0;
  }
}

uint32_t TKdx3List::CodeAt(int32_t Ms) {
  // Runs in the audio callback: no allocation on this path.
  if (!requested_ || int64_t{Ms} != int64_t{lastRequest_} + 50) Seek(Ms);
  requested_ = true;
  lastRequest_ = Ms;
  if (current_ < 0 || current_ >= Count()) return RefreshWord();
  // A new dissolve time is announced first; the entry waits for the next word.
  if (TakePreset(current_)) return RelayWord(relay_, lastPreset_);
  const TKdx3Entry& e = entries_[static_cast<size_t>(current_)];
  if (Ms / 50 < e.Time) return RefreshWord();
  Apply(e);
  ++current_;
  // Entries without a word of their own keep the stream going with a refresh.
  if (e.Type == kKdxNone || e.Type == kKdxDimmer) return RefreshWord();
  return EntryWord(e);
}

bool TKdx3List::FitsSlot(int Capacity, QString& Error) const {
  if (Count() <= Capacity) return true;
  Error = GetText(kSlotTooSmallText);
  return false;
}

}  // namespace kadrin
