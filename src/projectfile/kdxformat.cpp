/*
 * Lays out and reads back the .kdx event list. EncodeFile writes the header text into record 0,
 * leaves the seven reserved records zero and packs each event into 32 bytes. HasHeader,
 * RecordCount and DecodeRecord read a file back, and DecodeRecord relies on the caller to keep
 * Index below RecordCount.
 */
#include "projectfile/kdxformat.h"

#include <QtEndian>
#include <algorithm>

namespace kadrin::kdx {

namespace {

// Bytes 10..29 are blanks, 30 and 31 zero.
constexpr int kBlankStart = 10;
// The end is exclusive, so bytes 30 and 31 keep the zero from the buffer's construction.
constexpr int kBlankEnd = 30;

}  // namespace

QByteArray HeaderRecord() {
  QByteArray header(kRecordSize, '\0');
  std::copy_n(kHeaderText, kHeaderTextLength, header.data());
  return header;
}

QByteArray EncodeFile(const TRecord* Records, int Count) {
  // Zero-filled so the reserved records and the unused bytes need no writes.
  QByteArray data((kHeaderRecords + Count) * kRecordSize, '\0');
  std::copy_n(kHeaderText, kHeaderTextLength, data.data());
  auto* r = reinterpret_cast<uchar*>(data.data()) + kFirstEventOffset;
  for (int i = 0; i < Count; ++i, r += kRecordSize) {
    const TRecord& e = Records[i];
    r[0] = e.Type;
    qToLittleEndian<qint32>(e.Time, r + 1);
    qToLittleEndian<quint16>(e.Mask, r + 5);
    r[7] = e.Value;
    r[8] = e.Param;
    r[9] = e.Stop ? kStopMark : 0;
    std::fill(r + kBlankStart, r + kBlankEnd, ' ');
  }
  return data;
}

bool HasHeader(QByteArrayView Data) {
  return Data.size() >= kRecordSize && Data.first(kRecordSize) == QByteArrayView(HeaderRecord());
}

int RecordCount(QByteArrayView Data) {
  if (Data.size() <= kFirstEventOffset) return 0;
  // For example, 356 bytes gives (356 - 256) / 32 = 3 records, and the 4 leftover bytes are
  // dropped.
  return static_cast<int>(
      std::min<qsizetype>((Data.size() - kFirstEventOffset) / kRecordSize, kMaxRecords));
}

TRecord DecodeRecord(QByteArrayView Data, int Index) {
  const auto* bytes =
      reinterpret_cast<const uchar*>(Data.data()) + kFirstEventOffset + Index * kRecordSize;
  TRecord r;
  r.Type = bytes[0];
  r.Time = qFromLittleEndian<qint32>(bytes + 1);
  r.Mask = qFromLittleEndian<quint16>(bytes + 5);
  r.Value = bytes[7];
  r.Param = bytes[8];
  // Only the exact mark counts as Stop; any other byte value reads as false.
  r.Stop = bytes[9] == kStopMark;
  return r;
}

}  // namespace kadrin::kdx
