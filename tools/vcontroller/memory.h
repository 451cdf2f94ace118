#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <array>
#include <vector>

namespace kadrin {

// One show slot of the controller's memory.
struct TMemorySlot {
  int Address = 0;
  bool Used = false;
  QByteArray Name;  // 8 characters
  int Entries = 0;
  QByteArray Date;   // "dd-MMM-yy"
  QByteArray Clock;  // "int " / "ext "
  QByteArray Tol;    // "  5s", "0R3s"
  QByteArray Data;   // event records as stored, unmasked
};

// The controller side of the memory transfer: the slot directory and the
// programming records, each answered with 'Y' (or not, to test aborts).
class TMemoryServer {
 public:
  using TMask = std::array<quint8, 64>;
  static const TMask kDefaultMask;

  // model: first digit of the identification; slotCount: 3 or 4; failAfter: the
  // number of records acknowledged before going silent, -1 for no limit.
  TMemoryServer(int model, int slotCount, int failAfter, const TMask& mask = kDefaultMask);

  bool BigModel() const { return model_ == 7 || model_ == 8; }
  // Active from a directory or programming request until the end record or a
  // new connection; the controller keeps its timecode quiet meanwhile, since
  // the program reads every byte as an answer then.
  bool Busy() const { return busy_; }
  void Reset() { busy_ = false; }
  const std::vector<TMemorySlot>& Slots() const { return slots_; }
  int Acknowledged() const { return acked_; }

  // "X...." requests; returns the bytes to answer (may be empty).
  QByteArray Request(int code, QJsonObject& log);
  // ':' records; returns the reply ("Y", "?" or nothing).
  QByteArray Record(const QByteArray& text, QJsonObject& log);

  QByteArray Directory() const;

 private:
  QByteArray Ack(QJsonObject& log);
  QByteArray Reject(QJsonObject& log, const QString& error);
  QByteArray DataRecord(int address, const QByteArray& data, QJsonObject& log);
  QByteArray HeaderRecord(int slot, const QByteArray& header, QJsonObject& log);
  QByteArray EndRecord(QJsonObject& log);
  int SlotOfAddress(int address) const;

  int model_;
  int failAfter_;
  TMask mask_;
  std::vector<TMemorySlot> slots_;
  bool busy_ = false;
  bool programming_ = false;
  int acked_ = 0;
  int slot_ = -1;  // slot being written
  int nextAddress_ = -1;
  int dataRecords_ = 0;
  QByteArray header_;
};

}  // namespace kadrin
