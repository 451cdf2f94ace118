#include "scope/varilinkdecode.h"

#include <QJsonArray>
#include <QString>
#include <vector>

namespace scope {

namespace {

constexpr int64_t kSlot = 441;
constexpr int kByte = 10;
constexpr int kSync = 4 * kByte;
constexpr int kMaxLength = 38;

// A serial byte at F: start bit 0, eight data bits least significant first,
// stop bit 1. -1 when the start or stop bit is wrong.
int ByteAt(const TBitWindow& B, int64_t F) {
  if (F + kByte > B.End()) return -1;
  if (B[F] != 0 || B[F + 9] != 1) return -1;
  int v = 0;
  for (int i = 0; i < 8; ++i) v |= B[F + 1 + i] << i;
  return v;
}

bool SyncAt(const TBitWindow& B, int64_t F) {
  for (int i = 0; i < 4; ++i)
    if (ByteAt(B, F + kByte * i) != 0xFF) return false;
  return true;
}

bool IdleSlot(const TBitWindow& B, int64_t F) {
  for (int64_t f = F; f < F + kSlot; ++f)
    if (B[f] != 1) return false;
  return true;
}

uint16_t Crc(const std::vector<int>& Bytes, size_t First, size_t Count) {
  uint16_t crc = 0;
  for (size_t i = First; i < First + Count; ++i) {
    crc = static_cast<uint16_t>(crc ^ (Bytes[i] << 8));
    for (int b = 0; b < 8; ++b)
      crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

QString Hex16(int Low, int High) {
  return QString::asprintf("%04X", (High << 8) | Low);
}

uint32_t BigEndian(const std::vector<int>& B, int FirstB) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v = v << 8 | static_cast<uint32_t>(B[static_cast<size_t>(FirstB + i)]);
  return v;
}

QJsonArray Range(const std::vector<int>& B, int FirstB, int Count) {
  QJsonArray a;
  for (int i = 0; i < Count; ++i) a.append(B[static_cast<size_t>(FirstB + i)]);
  return a;
}

// The fields of a packet; B[1..L] as the format numbers them (B[0] unused).
void Describe(const std::vector<int>& B, int L, QJsonObject& O) {
  const int kind = B[1];
  O.insert("kind", kind);
  O.insert("b2", B[2]);
  O.insert("length", L);
  const bool full = L == 36 && B[2] == 42;
  if (kind == 0 && full) {
    O.insert("name", "state");
    O.insert("snap", Hex16(B[3], B[4]));
    O.insert("lamps", Range(B, 5, 16));
    O.insert("positions", Range(B, 21, 16));
  } else if (kind == 4 && L == 20 && B[2] == 26) {
    O.insert("name", "aux");
    O.insert("relays", Hex16(B[3], B[4]));
    O.insert("dimmers", Range(B, 5, 16));
  } else if (kind == 5 && L == 3 && B[2] == 9) {
    O.insert("name", "cd");
    O.insert("command", B[3]);
  } else if (kind == 5 && L == 4 && B[2] == 10) {
    O.insert("name", "cd");
    O.insert("command", B[3]);
    O.insert("b4", B[4]);
  } else if (kind == 7 && full) {
    O.insert("name", "setup");
    O.insert("b3", B[3]);
    O.insert("b4", B[4]);
    O.insert("b5", B[5]);
    O.insert("b6", B[6]);
    O.insert("b7", B[7]);
    O.insert("b8", B[8]);
    O.insert("diamax", Range(B, 9, 16));
    O.insert("day", static_cast<double>(BigEndian(B, 25)));
    O.insert("timeOfDay", static_cast<double>(BigEndian(B, 29)));
    O.insert("timer", static_cast<double>(BigEndian(B, 33)));
  } else if (kind == 8 && full) {
    O.insert("name", "time");
    const uint32_t t = BigEndian(B, 3);
    O.insert("time", static_cast<double>(static_cast<int32_t>(t)));
    if (BigEndian(B, 7) != ~t) O.insert("error", "time inverse");
  } else {
    O.insert("name", "unknown");
    O.insert("bytes", Range(B, 1, L));
  }
}

// Reads the packet whose sync starts at F; the packet ends at F + 441.
TRecord Packet(const TBitWindow& Bits, int64_t F) {
  TRecord r = MakeRecord(F, "varilink");
  int64_t f = F + kSync;
  const int64_t end = std::min<int64_t>(F + kSlot, Bits.End());
  while (f < end && Bits[f] == 1) ++f;
  const int64_t idle = f - F - kSync;
  const int64_t rest = kSlot - kSync - idle;  // L bytes and two CRC bytes
  if (rest % kByte != 0 || rest / kByte - 2 < 1 || rest / kByte - 2 > kMaxLength) {
    r.Fields.insert("error", "bad length");
    return r;
  }
  const int length = static_cast<int>(rest / kByte - 2);
  std::vector<int> b(static_cast<size_t>(length + 3), 0);
  for (int i = 1; i <= length + 2; ++i) {
    b[static_cast<size_t>(i)] = ByteAt(Bits, f + kByte * (i - 1));
    if (b[static_cast<size_t>(i)] < 0) {
      r.Fields.insert("error", "framing");
      return r;
    }
  }
  Describe(b, length, r.Fields);
  const int crc = b[static_cast<size_t>(length + 1)] | b[static_cast<size_t>(length + 2)] << 8;
  const size_t covered = length > 2 ? static_cast<size_t>(length - 2) : 0;
  if (crc != Crc(b, 3, covered)) r.Fields.insert("error", "crc");
  return r;
}

// A sync may start at F: a falling edge (or the file's first frame low)
// followed by four 0xFF bytes.
bool SyncStart(const TBitWindow& B, int64_t F) {
  return B[F] == 0 && (F == 0 || B[F - 1] == 1) && SyncAt(B, F);
}

}  // namespace

void TVarilinkDecoder::Feed(const uint8_t* Bits, int64_t Count) {
  bits_.Append(Bits, Count);
  Read();
}

void TVarilinkDecoder::Finish() {
  Read();
}

void TVarilinkDecoder::Read() {
  // Whatever is not yet complete waits for the next bits; at the end of the
  // file it is left, as a slot cut short is.
  const int64_t end = bits_.End();
  for (;;) {
    if (searching_) {
      for (; search_ + kSync <= end; ++search_) {
        if (SyncStart(bits_, search_)) {
          searching_ = false;
          syncFound_ = true;
          slot_ = search_;
          break;
        }
      }
      if (searching_ || !out_) break;
    }
    if (slot_ + kSlot > end) break;
    if (IdleSlot(bits_, slot_)) {
      slot_ += kSlot;
      continue;
    }
    if (!SyncAt(bits_, slot_)) {
      TRecord r = MakeRecord(slot_, "varilink");
      r.Fields.insert("error", "missing sync");
      out_->push_back(r);
      searching_ = true;
      search_ = slot_ + 1;
      continue;
    }
    out_->push_back(Packet(bits_, slot_));
    slot_ += kSlot;
  }
  // The sync test looks one frame back.
  bits_.DropBefore(LowWater() - 1);
}

}  // namespace scope
