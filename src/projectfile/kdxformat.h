#pragma once
// The event-list file ".kdx" of the program's version 2/3 generations: the
// compiled controller list of a show as 32-byte records after a header
// record and seven reserved ones. Import and export share this one
// definition of the layout.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace kadrin::kdx {

constexpr int kRecordSize = 32;
// The header record and seven reserved records come before the events.
constexpr int kHeaderRecords = 8;
constexpr int kFirstEventOffset = kHeaderRecords * kRecordSize;
// The reader takes no more event records than this.
constexpr int kMaxRecords = 2000;
// Record 0: this text, then zeros.
constexpr char kHeaderText[] = "KADRIN Data!\r\r\n\x1a";
constexpr int kHeaderTextLength = sizeof(kHeaderText) - 1;
// Byte 9 of a record carrying "autom. Stop".
constexpr uint8_t kStopMark = 2;

// One event record. Multi-byte fields are little-endian in the file.
struct TRecord {
  uint8_t Type = 0;
  int32_t Time = 0;  // in 50 ms steps
  uint16_t Mask = 0;
  uint8_t Value = 0;  // the old format keeps only the low byte of a value
  uint8_t Param = 0;
  bool Stop = false;
};

// Record 0 as it must stand in the file.
QByteArray HeaderRecord();
// Header, the reserved records and the records, ready to write.
QByteArray EncodeFile(const TRecord* Records, int Count);
// Whether Data begins with the header record.
bool HasHeader(QByteArrayView Data);
// The complete event records of Data (a torn last one is left out), at most
// kMaxRecords.
int RecordCount(QByteArrayView Data);
// Event record Index (0-based, after the reserved records) of Data, which
// holds it according to RecordCount.
TRecord DecodeRecord(QByteArrayView Data, int Index);

}  // namespace kadrin::kdx
