/*
 * Keeps a simulated controller's view of its sixteen projectors, relays and CD player, driven by
 * parsed commands stamped with their line-clock time. Apply is the single entry point: each
 * command kind updates projector or controller fields and writes what happened into the caller's
 * log object. Lamp changes are stored as linear fades (TLamp) rather than sampled values, so any
 * later time can be asked for its brightness. Dissolve speeds turn into a full-range time through
 * FullMs, which may use the index from an earlier "N", so commands must be applied in arrival
 * order.
 */
#include "model.h"

#include <algorithm>
#include <cmath>

namespace kadrin {

// Interpolates linearly. For example, from 0 to 1000 between 100 and 600 ms gives 500 at 350 ms. A
// fade with zero or negative length jumps straight to ToPm.
double TLamp::At(double tMs) const {
  if (tMs >= EndMs || EndMs <= StartMs) return ToPm;
  if (tMs <= StartMs) return FromPm;
  return FromPm + (ToPm - FromPm) * (tMs - StartMs) / (EndMs - StartMs);
}

// A projector that is not pulsing, or that has a zero period, shows the plain lamp level.
double TProjector::OutputAt(double tMs) const {
  const double level = Lamp.At(tMs);
  if (!Pulsing || PulseOnMs + PulseOffMs <= 0) return level;
  // Measures the phase from the pulse start. Before that start it counts as phase 0. A phase equal
  // to PulseOnMs still counts as lit. With 100 ms on and 200 ms off, 350 ms after the start gives
  // phase 50, which is lit, and 250 ms after the start gives phase 250, which is dark.
  const double phase = std::fmod(std::max(0.0, tMs - PulseStartMs), PulseOnMs + PulseOffMs);
  return phase <= PulseOnMs ? level : 0.0;
}

// The caller must pass a non-null error. Protocol 2 is named ESI and any other protocol RC5.
QString CdText(int protocol, int device, int command, QString* error) {
  const QString mode = protocol == 2 ? QStringLiteral("ESI") : QStringLiteral("RC5");
  // For device 0x14 the command byte is printed in decimal as it stands, without a BCD check.
  if (device == 0x14) return QStringLiteral("%1 Direktwahl %2").arg(mode).arg(command);
  switch (command) {
    case 0x0C:
      return mode + QStringLiteral(" Play");
    case 0x0B:
      return mode + QStringLiteral(" Pause");
    case 0x0A:
      return mode + QStringLiteral(" Stop");
    default:
      break;
  }
  // Reads the byte as two BCD digits, so 0x12 gives track 12. A nibble above 9 only sets the
  // error, and the text is still built. For example, 0x1A yields "20".
  const int tens = command >> 4;
  const int units = command & 15;
  if (tens > 9 || units > 9) *error = QStringLiteral("CD-Titel nicht BCD");
  return QStringLiteral("%1 Titel %2").arg(mode).arg(tens * 10 + units, 2, 10, QChar('0'));
}

// The result is the dissolve index times 500 ms, so '3' gives index 4 and 2000 ms.
double TControllerState::FullMs(char speed, QJsonObject& log) const {
  int index = SpeedIndex(speed);
  // Speed '0' uses the index of the last "N". Without one it logs a warning and falls back to
  // index 0, which makes the fade instant.
  if (speed == '0') {
    index = dissolveIndex_;
    if (index < 0) {
      log["warning"] = QStringLiteral("Tempo 0 ohne vorheriges N");
      index = 0;
    }
  }
  log["index"] = index;
  return index * kMsPerIndex;
}

void TControllerState::StartFade(TProjector& p, double toPm, double fullMs, double tMs) {
  // Starts from the level the lamp shows right now, so a fade that interrupts another continues
  // smoothly from where it is.
  const double from = p.Lamp.At(tMs);
  p.Lamp.FromPm = from;
  p.Lamp.ToPm = toPm;
  p.Lamp.StartMs = tMs;
  // A fade takes the share of the full-range time that its step covers.
  p.Lamp.EndMs = tMs + fullMs * std::abs(toPm - from) / 1000.0;
}

void TControllerState::Apply(const TCommand& cmd, double tMs, QJsonObject& log) {
  switch (cmd.Kind) {
    // A new connection forgets the "N" index, so after reconnecting, speed '0' needs a fresh "N".
    case ECommand::Connect:
      connected_ = true;
      tolerance_ = cmd.Value;
      dissolveIndex_ = -1;
      log["tolerance"] = cmd.Value;
      break;
    case ECommand::Tolerance:
      tolerance_ = cmd.Value;
      log["tolerance"] = cmd.Value;
      break;
    case ECommand::Quit:
      connected_ = false;
      break;
    case ECommand::Snap:
      for (int i = 0; i < kProjectors; ++i) projectors_[i].Snap = (cmd.Mask >> i) & 1;
      log["snap"] = ProjectorLetters(cmd.Mask);
      break;
    case ECommand::Position:
    case ECommand::BulkPosition: {
      TProjector& p = projectors_[cmd.Projector];
      // Moves counts only real changes, so repeating the same position adds nothing.
      if (p.Position != cmd.Value) ++p.Moves;
      p.Position = cmd.Value;
      log["projector"] = QString(QChar('A' + cmd.Projector));
      log["position"] = cmd.Value;
      break;
    }
    case ECommand::Level: {
      const double fullMs = FullMs(cmd.Speed, log);
      for (int i = 0; i < kProjectors; ++i) {
        // Lamp steps 1..10 become 100..1000 per mille.
        if ((cmd.Mask >> i) & 1) StartFade(projectors_[i], cmd.Value * 100.0, fullMs, tMs);
      }
      log["projectors"] = ProjectorLetters(cmd.Mask);
      log["level"] = cmd.Value;
      break;
    }
    case ECommand::Dissolve: {
      if (cmd.Mask == 0xFFFF && cmd.Speed == '7') {
        // Sent between two "R" to bring our record of lit lamps in line; the
        // second "R" sets the real state, so the toggle is not played out.
        log["note"] = QStringLiteral("Lampenabgleich");
        break;
      }
      const double fullMs = FullMs(cmd.Speed, log);
      int on = 0;
      int off = 0;
      for (int i = 0; i < kProjectors; ++i) {
        if (((cmd.Mask >> i) & 1) == 0) continue;
        TProjector& p = projectors_[i];
        // Toggles by the target level, not by what is visible. A lamp already fading down counts
        // as off and is brought back up.
        if (p.Lamp.On()) {
          off |= 1 << i;
          StartFade(p, 0.0, fullMs, tMs);
        } else {
          on |= 1 << i;
          StartFade(p, 1000.0, fullMs, tMs);
        }
      }
      log["on"] = ProjectorLetters(on);
      log["off"] = ProjectorLetters(off);
      break;
    }
    case ECommand::LampsOn: {
      int dark = 0;
      for (int i = 0; i < kProjectors; ++i) {
        TProjector& p = projectors_[i];
        if ((cmd.Mask >> i) & 1) {
          // Listed lamps keep what they do; a dark one comes on at full.
          if (!p.Lamp.On()) p.Lamp = TLamp{1000.0, 1000.0, tMs, tMs};
        } else {
          // Unlisted lamps are cut to 0 at once. They are reported as dark only if they were lit
          // or rising.
          if (p.Lamp.At(tMs) > 0.0 || p.Lamp.On()) dark |= 1 << i;
          p.Lamp = TLamp{0.0, 0.0, tMs, tMs};
        }
      }
      log["on"] = ProjectorLetters(cmd.Mask);
      log["dark"] = ProjectorLetters(dark);
      break;
    }
    case ECommand::PulseStart:
      for (int i = 0; i < kProjectors; ++i) {
        if (((cmd.Mask >> i) & 1) == 0) continue;
        TProjector& p = projectors_[i];
        p.Pulsing = true;
        // The parser has already rejected codes that map to 0 ms.
        p.PulseOnMs = PulseCodeMs(cmd.PulseOn);
        p.PulseOffMs = PulseCodeMs(cmd.PulseOff);
        p.PulseStartMs = tMs;
      }
      log["projectors"] = ProjectorLetters(cmd.Mask);
      log["onMs"] = PulseCodeMs(cmd.PulseOn);
      log["offMs"] = PulseCodeMs(cmd.PulseOff);
      break;
    case ECommand::PulseEnd:
      for (int i = 0; i < kProjectors; ++i) {
        if ((cmd.Mask >> i) & 1) projectors_[i].Pulsing = false;
      }
      log["projectors"] = ProjectorLetters(cmd.Mask);
      break;
    case ECommand::Relays:
      relays_ = cmd.Mask;
      log["relays"] = RelayLetters(cmd.Mask);
      break;
    case ECommand::DissolveTime:
      dissolveIndex_ = cmd.Value;
      log["index"] = cmd.Value;
      log["fullMs"] = cmd.Value * kMsPerIndex;
      break;
    case ECommand::CdPlayer: {
      QString error;
      cd_.Text = CdText(cmd.CdProtocol, cmd.CdDevice, cmd.CdCommand, &error);
      cd_.Last = cmd.Text;
      ++cd_.Count;
      log["cd"] = cd_.Text;
      if (!error.isEmpty()) log["error"] = error;
      break;
    }
    // Empty, Unknown, memory requests and ':' records change nothing here.
    default:
      break;
  }
}

}  // namespace kadrin
