#include "scope/digitaldecode.h"

#include <QJsonArray>
#include <QString>
#include <vector>

namespace scope {

namespace {

// A bit takes 44 frames (45 with the frame before it); it starts high. A one
// is high, low, high, low in quarters, a zero high for half, low for half,
// so the level 16 frames in tells them apart.
constexpr int kProbe = 16;
constexpr int kBitMin = 40;
constexpr int kBitMax = 48;
constexpr int kFrameBits = 50;

struct TBit {
  int64_t Start;
  int Value;
};

QString Hex(uint32_t V, int Digits) {
  return QString::asprintf("%0*X", Digits, V);
}

// Projector mask from the nibbles the words spread it over.
uint16_t UnS4(uint32_t W) {
  return static_cast<uint16_t>(((W >> 24) & 0xF) | ((W >> 12) & 0xF0) | (W & 0xF00) |
                               ((W & 0xF) << 12));
}

// Relay mask: bits 0..2 of each nibble come reversed in a byte's low bits.
uint16_t UnS3(uint32_t W) {
  uint16_t m = 0;
  for (int nibble = 0; nibble < 4; ++nibble) {
    const int base = (3 - nibble) * 8;
    for (int b = 0; b < 3; ++b)
      if (W & (1u << (base + 2 - b))) m = static_cast<uint16_t>(m | (1u << (nibble * 4 + b)));
  }
  return m;
}

uint32_t CheckNibble(uint32_t W) {
  const uint32_t s = ((W >> 24) + ((W >> 16) & 0xFF) + ((W >> 8) & 0xFF) + (W & 0x0F)) & 0xFF;
  return (32u - (s % 16) - (s / 16)) % 16;
}

std::vector<TBit> ReadBits(const TBits& Bits) {
  std::vector<TBit> out;
  const int64_t n = static_cast<int64_t>(Bits.size());
  const auto level = [&](int64_t f) { return Bits[static_cast<size_t>(f)]; };
  const auto risingIn = [&](int64_t from, int64_t to) -> int64_t {
    for (int64_t f = std::max<int64_t>(from, 1); f <= to && f < n; ++f)
      if (level(f) == 1 && level(f - 1) == 0) return f;
    return -1;
  };
  int64_t f = risingIn(0, n);
  if (n > 0 && level(0) == 1) f = 0;
  while (f >= 0 && f + kProbe < n) {
    out.push_back({f, level(f + kProbe) == 0 ? 1 : 0});
    int64_t next = risingIn(f + kBitMin, f + kBitMax);
    if (next < 0) {
      // Lost the bit clock: a marker bit of -1 breaks any frame in progress.
      out.push_back({f + kBitMax, -1});
      next = risingIn(f + kBitMax, n);
    }
    f = next;
  }
  return out;
}

// Framing bits of position J in a frame: 0 for the frame start and the start
// bits, 1 for the lead-in and the stop bits, -1 for data.
int Framing(int J) {
  if (J % 10 == 0) return 0;
  if (J < 10 || J % 10 == 9) return 1;
  return -1;
}

bool FrameAt(const std::vector<TBit>& B, size_t I) {
  if (I + kFrameBits > B.size()) return false;
  for (int j = 0; j < kFrameBits; ++j) {
    const int want = Framing(j);
    const int got = B[I + static_cast<size_t>(j)].Value;
    if (got < 0 || (want >= 0 && got != want)) return false;
  }
  return true;
}

}  // namespace

QJsonObject DescribeDigitalWord(uint32_t W) {
  QJsonObject o;
  const uint32_t top = W >> 28;
  const auto mask = [&](const char* key, uint16_t m) { o.insert(key, Hex(m, 4)); };
  switch (top) {
    case 0x1:
      o.insert("kind", "lamp change");
      o.insert("speed", Hex((W >> 12) & 0xF, 1));
      mask("lit", UnS4(W));
      break;
    case 0x3:
      o.insert("kind", "level");
      o.insert("level", static_cast<int>((W >> 20) & 0xF));
      o.insert("speed", Hex((W >> 12) & 0xF, 1));
      mask("projectors", UnS4(W));
      break;
    case 0x4:
      o.insert("kind", "pulse start");
      o.insert("on", static_cast<int>((W >> 20) & 0xF));
      o.insert("off", static_cast<int>((W >> 12) & 0xF));
      mask("pulsing", UnS4(W));
      break;
    case 0x9:
      o.insert("kind", "lamps");
      mask("lit", UnS4(W));
      break;
    case 0xB:
      o.insert("kind", "cd");
      o.insert("protocol", static_cast<int>((W >> 24) & 0xF));
      o.insert("device", Hex((W >> 16) & 0xFF, 2));
      o.insert("command", Hex((W >> 8) & 0xFF, 2));
      break;
    case 0xC:
      o.insert("kind", "snap");
      mask("snap", UnS4(W));
      break;
    case 0xD:
      o.insert("kind", "pulse");
      mask("pulsing", UnS4((W ^ 0x0F0F0F0Fu) & ~0xF0u));
      break;
    case 0xE: {
      const int pair = static_cast<int>(((W >> 24) & 0xF) + 6) % 8;
      o.insert("kind", "positions");
      o.insert("pair", pair);
      QJsonArray pos;
      pos.append(static_cast<int>((W >> 16) & 0xFF) - 1);
      pos.append(static_cast<int>((W >> 8) & 0xFF) - 1);
      o.insert("positions", pos);
      break;
    }
    case 0xF: {
      o.insert("kind", "relays");
      mask("relays", UnS3(W));
      o.insert("n", static_cast<int>(((W >> 12) & 0xF) + 16 * ((W >> 20) & 0xF)));
      break;
    }
    default:
      o.insert("kind", "unknown");
  }
  return o;
}

void DecodeDigital(const TBits& Bits, TRecords& Out) {
  const std::vector<TBit> bits = ReadBits(Bits);
  bool synced = false;
  size_t i = 0;
  while (i < bits.size()) {
    if (!FrameAt(bits, i)) {
      if (synced && i + kFrameBits <= bits.size()) {
        TRecord r = MakeRecord(bits[i].Start, "digital");
        r.Fields.insert("error", "missing sync");
        Out.push_back(r);
      }
      synced = false;
      ++i;
      continue;
    }
    uint32_t w = 0;
    for (int byte = 0; byte < 4; ++byte)
      for (int b = 0; b < 8; ++b)
        w |= static_cast<uint32_t>(bits[i + static_cast<size_t>(11 + 10 * byte + b)].Value)
             << ((3 - byte) * 8 + b);
    TRecord r = MakeRecord(bits[i].Start, "digital");
    r.Fields.insert("word", Hex(w, 8));
    const QJsonObject meaning = DescribeDigitalWord(w);
    for (auto it = meaning.begin(); it != meaning.end(); ++it)
      r.Fields.insert(it.key(), it.value());
    if (((w >> 4) & 0xF) != CheckNibble(w)) r.Fields.insert("error", "check nibble");
    Out.push_back(r);
    synced = true;
    i += kFrameBits;
  }
}

}  // namespace scope
