#pragma once

#include <QJsonObject>
#include <QString>
#include <array>

#include "protocol.h"

namespace kadrin {

// Lamp brightness in per mille, moving linearly from FromPm to ToPm between
// StartMs and EndMs on the line clock.
struct TLamp {
  double FromPm = 0.0;
  double ToPm = 0.0;
  double StartMs = 0.0;
  double EndMs = 0.0;

  double At(double tMs) const;
  bool Fading(double tMs) const { return tMs < EndMs && FromPm != ToPm; }
  // On as far as a lamp change ("H") is concerned: it is lit or coming up.
  bool On() const { return ToPm > 0.0; }
};

struct TProjector {
  int Position = 0;
  int Moves = 0;
  TLamp Lamp;
  bool Snap = false;
  bool Pulsing = false;
  int PulseOnMs = 0;
  int PulseOffMs = 0;
  double PulseStartMs = 0.0;

  // What the screen sees: the lamp with the pulse's dark phases cut out.
  double OutputAt(double tMs) const;
};

struct TCdState {
  int Count = 0;
  QByteArray Last;  // the last command as sent
  QString Text;     // and what it meant
};

// The controller's idea of its projectors, relays and CD player. Commands
// take effect at the line time their CR arrived.
class TControllerState {
 public:
  static constexpr int kProjectors = 16;
  static constexpr double kMsPerIndex = 500.0;  // full 0..100 % dissolve per index step

  // Applies a well-formed command; what it did goes into log.
  void Apply(const TCommand& cmd, double tMs, QJsonObject& log);

  const TProjector& Projector(int i) const { return projectors_[i]; }
  int Relays() const { return relays_; }
  bool Connected() const { return connected_; }
  int Tolerance() const { return tolerance_; }
  int DissolveIndex() const { return dissolveIndex_; }  // -1 until an "N"
  const TCdState& Cd() const { return cd_; }

 private:
  // Full-range dissolve time of a speed character, or -1 when unusable.
  double FullMs(char speed, QJsonObject& log) const;
  void StartFade(TProjector& p, double toPm, double fullMs, double tMs);

  std::array<TProjector, kProjectors> projectors_{};
  int relays_ = 0;
  bool connected_ = false;
  int tolerance_ = 0;
  int dissolveIndex_ = -1;
  TCdState cd_;
};

QString CdText(int protocol, int device, int command, QString* error);

}  // namespace kadrin
