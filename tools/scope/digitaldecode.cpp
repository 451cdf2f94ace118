#include "scope/digitaldecode.h"

#include <QJsonArray>
#include <QString>

namespace scope {

namespace {

// A bit takes 44 frames (45 with the frame before it); it starts high. A one
// is high, low, high, low in quarters, a zero high for half, low for half,
// so the level 16 frames in tells them apart.
constexpr int kProbe = 16;
constexpr int kBitMin = 40;
constexpr int kBitMax = 48;
constexpr int kFrameBits = 50;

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

// Framing bits of position J in a frame: 0 for the frame start and the start
// bits, 1 for the lead-in and the stop bits, -1 for data.
int Framing(int J) {
  if (J % 10 == 0) return 0;
  if (J < 10 || J % 10 == 9) return 1;
  return -1;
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

void TDigitalDecoder::Feed(const uint8_t* Bits, int64_t Count) {
  levels_.Append(Bits, Count);
  ReadBits();
}

void TDigitalDecoder::Finish() {
  ended_ = true;
  ReadBits();
}

int64_t TDigitalDecoder::LowWater() const {
  if (!bits_.empty()) return bits_.front().Start;
  return bitStart_ >= 0 ? bitStart_ : search_;
}

bool TDigitalDecoder::Rising(int64_t F) const {
  // The file's first frame counts as a rising edge when it is high.
  return levels_[F] == 1 && (F == 0 || levels_[F - 1] == 0);
}

void TDigitalDecoder::ReadBits() {
  const int64_t end = levels_.End();
  for (;;) {
    if (bitStart_ < 0) {
      for (; search_ < end; ++search_) {
        if (Rising(search_)) {
          bitStart_ = search_;
          break;
        }
      }
      if (bitStart_ < 0) break;  // the rest comes with the next bits
    }
    // The bit and the next rising edge are looked at up to kBitMax frames on.
    if (!ended_ && end <= bitStart_ + kBitMax) break;
    if (bitStart_ + kProbe >= end) {
      // The file ends inside the bit.
      bitStart_ = -1;
      search_ = end;
      break;
    }
    const int64_t f = bitStart_;
    bits_.push_back({f, levels_[f + kProbe] == 0 ? 1 : 0});
    bitStart_ = -1;
    for (int64_t g = f + kBitMin; g <= f + kBitMax && g < end; ++g) {
      if (Rising(g)) {
        bitStart_ = g;
        break;
      }
    }
    if (bitStart_ < 0) {
      // Lost the bit clock: a marker bit of -1 breaks any frame in progress.
      bits_.push_back({f + kBitMax, -1});
      search_ = f + kBitMax;
    }
  }
  // The edge test looks one frame back.
  levels_.DropBefore((bitStart_ >= 0 ? bitStart_ : search_) - 1);
  ReadFrames();
}

bool TDigitalDecoder::FrameAtFront() const {
  for (int j = 0; j < kFrameBits; ++j) {
    const int want = Framing(j);
    const int got = bits_[static_cast<size_t>(j)].Value;
    if (got < 0 || (want >= 0 && got != want)) return false;
  }
  return true;
}

void TDigitalDecoder::ReadFrames() {
  // Fewer bits than a frame at the end of the file make no frame and no
  // error.
  while (bits_.size() >= static_cast<size_t>(kFrameBits)) {
    if (!FrameAtFront()) {
      if (synced_) {
        TRecord r = MakeRecord(bits_.front().Start, "digital");
        r.Fields.insert("error", "missing sync");
        out_.push_back(r);
      }
      synced_ = false;
      bits_.pop_front();
      continue;
    }
    uint32_t w = 0;
    for (int byte = 0; byte < 4; ++byte)
      for (int b = 0; b < 8; ++b)
        w |= static_cast<uint32_t>(bits_[static_cast<size_t>(11 + 10 * byte + b)].Value)
             << ((3 - byte) * 8 + b);
    TRecord r = MakeRecord(bits_.front().Start, "digital");
    r.Fields.insert("word", Hex(w, 8));
    const QJsonObject meaning = DescribeDigitalWord(w);
    for (auto it = meaning.begin(); it != meaning.end(); ++it)
      r.Fields.insert(it.key(), it.value());
    if (((w >> 4) & 0xF) != CheckNibble(w)) r.Fields.insert("error", "check nibble");
    out_.push_back(r);
    synced_ = true;
    bits_.erase(bits_.begin(), bits_.begin() + kFrameBits);
  }
}

}  // namespace scope
