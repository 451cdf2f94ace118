#include "projectfile/linecipher.h"

#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QTime>
#include <array>
#include <bit>
#include <cstring>

namespace kadrin {
namespace {

// --- DES tables, numbered 1-based as published ------------------------------

constexpr uint8_t kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                              10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                              63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                              14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                              26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                              51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr uint8_t kSBox[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

constexpr bool SBoxRowsArePermutations() {
  for (const auto& box : kSBox) {
    for (int row = 0; row < 4; ++row) {
      unsigned seen = 0;
      for (int col = 0; col < 16; ++col) seen |= 1u << box[row * 16 + col];
      if (seen != 0xffff) return false;
    }
  }
  return true;
}
static_assert(SBoxRowsArePermutations());

// --- Round tables ------------------------------------------------------------
//
// With DES bit d at bit d - 1 of a word, the rounds keep both halves rotated
// left by one. Then the six input bits of S-boxes 1, 3, 5, 7 lie at the bottom
// of the four bytes of the half itself, and those of S-boxes 2, 4, 6, 8 at the
// bottom of the bytes of the half rotated right by four: no expansion step is
// needed. Each table entry is an S-box output already moved through P (and
// rotated by one as well). Table j serves S-box j + 1.

using TSpTables = std::array<std::array<uint32_t, 64>, 8>;

constexpr TSpTables BuildSpTables() {
  TSpTables sp{};
  for (int box = 0; box < 8; ++box) {
    for (int index = 0; index < 64; ++index) {
      // Index bit 0 is the first of the six input bits.
      const int row = ((index & 1) << 1) | ((index >> 5) & 1);
      const int col = (((index >> 1) & 1) << 3) | (((index >> 2) & 1) << 2) |
                      (((index >> 3) & 1) << 1) | ((index >> 4) & 1);
      const int value = kSBox[box][row * 16 + col];
      uint32_t out = 0;
      for (int k = 0; k < 32; ++k) {
        const int from = kP[k] - 1;
        if (from / 4 == box && ((value >> (3 - from % 4)) & 1)) out |= 1u << k;
      }
      sp[box][index] = std::rotl(out, 1);
    }
  }
  return sp;
}

constexpr TSpTables kSp = BuildSpTables();

inline uint32_t RoundF(uint32_t R, const uint32_t* K) {
  const uint32_t u = (R ^ K[0]) & 0x3f3f3f3fu;
  const uint32_t t = (std::rotr(R, 4) ^ K[1]) & 0x3f3f3f3fu;
  return kSp[0][u & 0xff] ^ kSp[2][(u >> 8) & 0xff] ^ kSp[4][(u >> 16) & 0xff] ^ kSp[6][u >> 24] ^
         kSp[1][t & 0xff] ^ kSp[3][(t >> 8) & 0xff] ^ kSp[5][(t >> 16) & 0xff] ^ kSp[7][t >> 24];
}

// --- Initial and final permutation -------------------------------------------
//
// In this bit numbering IP is the transpose of the block seen as an 8 x 8 bit
// matrix (bytes as rows) after reversing the byte order, followed by sorting
// the bytes: the transpose leaves the bytes of the two halves interleaved.
// Five exchanges of bit groups and one byte swap instead of 64 single bits.

inline uint64_t DeltaSwap(uint64_t X, uint64_t Mask, int Shift) {
  const uint64_t t = ((X >> Shift) ^ X) & Mask;
  return X ^ t ^ (t << Shift);
}

inline uint64_t ByteSwap(uint64_t X) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_bswap64(X);
#else
  X = ((X & 0x00ff00ff00ff00ffull) << 8) | ((X >> 8) & 0x00ff00ff00ff00ffull);
  X = ((X & 0x0000ffff0000ffffull) << 16) | ((X >> 16) & 0x0000ffff0000ffffull);
  return (X << 32) | (X >> 32);
#endif
}

inline uint64_t Transpose8x8(uint64_t X) {
  X = DeltaSwap(X, 0x00aa00aa00aa00aaull, 7);
  X = DeltaSwap(X, 0x0000cccc0000ccccull, 14);
  return DeltaSwap(X, 0x00000000f0f0f0f0ull, 28);
}

// Gives the left half of IP(X) in the high word and the right half in the low.
inline uint64_t InitialPermutation(uint64_t X) {
  X = Transpose8x8(ByteSwap(X));
  X = DeltaSwap(X, 0x0000ff000000ff00ull, 8);
  return DeltaSwap(X, 0x00000000ffff0000ull, 16);
}

// The inverse of InitialPermutation; IP⁻¹ of (R16, L16) is this of (R16 << 32 | L16).
inline uint64_t FinalPermutation(uint64_t X) {
  X = DeltaSwap(X, 0x00000000ffff0000ull, 16);
  X = DeltaSwap(X, 0x0000ff000000ff00ull, 8);
  return ByteSwap(Transpose8x8(X));
}

template <bool Dec>
inline uint64_t DesCore(const uint32_t (*Subkeys)[2], uint64_t In) {
  const uint64_t x = InitialPermutation(In);
  uint32_t l = std::rotl(static_cast<uint32_t>(x >> 32), 1);
  uint32_t r = std::rotl(static_cast<uint32_t>(x), 1);
  for (int i = 0; i < 16; i += 2) {
    l ^= RoundF(r, Subkeys[Dec ? 15 - i : i]);
    r ^= RoundF(l, Subkeys[Dec ? 14 - i : i + 1]);
  }
  l = std::rotr(l, 1);
  r = std::rotr(r, 1);
  return FinalPermutation((static_cast<uint64_t>(r) << 32) | l);
}

// --- Byte order of blocks -------------------------------------------------------

inline uint64_t Load64(const uint8_t* P) {
  uint64_t v;
  std::memcpy(&v, P, 8);
  if constexpr (std::endian::native == std::endian::big) v = ByteSwap(v);
  return v;
}

inline void Store64(uint8_t* P, uint64_t V) {
  if constexpr (std::endian::native == std::endian::big) V = ByteSwap(V);
  std::memcpy(P, &V, 8);
}

inline uint64_t LoadPartial(const uint8_t* P, size_t Count) {
  uint64_t v = 0;
  for (size_t i = 0; i < Count; ++i) v |= static_cast<uint64_t>(P[i]) << (8 * i);
  return v;
}

inline void StorePartial(uint8_t* P, uint64_t V, size_t Count) {
  for (size_t i = 0; i < Count; ++i) P[i] = static_cast<uint8_t>(V >> (8 * i));
}

// --- Hex ------------------------------------------------------------------------

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Value of a hex digit, -1 for any other character.
constexpr int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// Odd factors: multiplying by them is a bijection on 32-bit words, so distinct
// days and distinct times of day give distinct halves.
constexpr uint32_t kDayFactor = 0x9e3779b1u;
constexpr uint32_t kTimeFactor = 0x85ebca77u;

}  // namespace

// --- Keys -------------------------------------------------------------------------

TCipherKeys TCipherKeys::Defaults() {
  return {0x5a3c96e1f00db47bull, 0xc61d2e8a7b5943f0ull};
}

// --- TDesBlock ------------------------------------------------------------------

TDesBlock::TDesBlock() : TDesBlock(0) {}

TDesBlock::TDesBlock(uint64_t Key) {
  key_ = ~Key;  // force the schedule to be built
  SetKey(Key);
}

void TDesBlock::SetKey(uint64_t Key) {
  if (Key == key_) return;
  key_ = Key;

  uint32_t c = 0, d = 0;  // bit i holds bit i + 1 of C and D
  for (int i = 0; i < 28; ++i) {
    c |= static_cast<uint32_t>((Key >> (kPc1[i] - 1)) & 1) << i;
    d |= static_cast<uint32_t>((Key >> (kPc1[i + 28] - 1)) & 1) << i;
  }
  constexpr uint32_t kMask28 = (1u << 28) - 1;
  for (int round = 0; round < 16; ++round) {
    // A left shift in the standard's numbering moves bits toward bit 1.
    const int s = kShifts[round];
    c = ((c >> s) | (c << (28 - s))) & kMask28;
    d = ((d >> s) | (d << (28 - s))) & kMask28;
    const uint64_t cd = c | (static_cast<uint64_t>(d) << 28);
    uint32_t words[2] = {0, 0};
    for (int k = 0; k < 48; ++k) {
      if (!((cd >> (kPc2[k] - 1)) & 1)) continue;
      // Subkey bit k + 1 belongs to S-box k / 6, at bit k % 6 of its byte.
      const int box = k / 6;
      words[box & 1] |= 1u << (8 * (box >> 1) + k % 6);
    }
    subkeys_[round][0] = words[0];
    subkeys_[round][1] = words[1];
  }
}

void TDesBlock::DeriveFileKey(const TCipherKeys& Keys) {
  SetKey(Keys.InitialKey);
  uint64_t block = Keys.Seed;
  for (int i = 0; i < 3; ++i) block = Encipher(block);
  SetKey(block);
}

uint64_t TDesBlock::Encipher(uint64_t In) const {
  return DesCore<false>(subkeys_, In);
}

uint64_t TDesBlock::Decipher(uint64_t In) const {
  return DesCore<true>(subkeys_, In);
}

// --- TDES ---------------------------------------------------------------------------

void TDES::CipherString(const uint8_t* In, uint8_t* Out, size_t Length) {
  if (Length == 0) return;

  if (Length < 8) {
    // Stream mode: the enciphered bytes are shifted into the register from
    // below in both directions.
    const uint64_t stream = Encipher(register_);
    uint64_t enciphered = 0;
    for (size_t i = 0; i < Length; ++i) {
      const uint8_t out = In[i] ^ static_cast<uint8_t>(stream >> (8 * i));
      enciphered |= static_cast<uint64_t>(Decrypt ? In[i] : out) << (8 * i);
      Out[i] = out;
    }
    register_ = (register_ << (8 * Length)) | enciphered;
    return;
  }

  const size_t n = Length / 8;
  const size_t r = Length % 8;
  const uint64_t tailMask = r == 0 ? 0 : (uint64_t{1} << (8 * r)) - 1;
  uint8_t* tailOut = Out + 8 * n;
  const uint8_t* tailIn = In + 8 * n;
  uint64_t reg = register_;

  if (!Decrypt) {
    for (size_t k = 0; k < n; ++k) {
      reg = Encipher(reg ^ Load64(In + 8 * k));
      Store64(Out + 8 * k, reg);
    }
    // Read the tail before it is overwritten (In may be Out).
    const uint64_t z = LoadPartial(tailIn, r);
    StorePartial(tailOut, reg, r);
    Store64(Out + 8 * (n - 1), Encipher(reg ^ z));
  } else {
    for (size_t k = 0; k + 1 < n; ++k) {
      const uint64_t c = Load64(In + 8 * k);
      Store64(Out + 8 * k, Decipher(c) ^ reg);
      reg = c;
    }
    const uint64_t before = reg;
    const uint64_t y = Decipher(Load64(In + 8 * (n - 1)));
    const uint64_t tail = LoadPartial(tailIn, r);
    StorePartial(tailOut, tail ^ y, r);
    reg = (tail & tailMask) | (y & ~tailMask);
    Store64(Out + 8 * (n - 1), Decipher(reg) ^ before);
  }
  register_ = reg;
}

QByteArray TDES::CipherString(QByteArrayView In) {
  QByteArray out(In.size(), Qt::Uninitialized);
  CipherString(reinterpret_cast<const uint8_t*>(In.data()), reinterpret_cast<uint8_t*>(out.data()),
               static_cast<size_t>(In.size()));
  return out;
}

QByteArray TDES::StartChain(uint64_t Start) {
  register_ = Start;
  return BlockToHex(Encipher(Start));
}

bool TDES::StartChainFromLine(QByteArrayView Line) {
  bool ok = false;
  register_ = Decipher(HexToBlock(Line, &ok));
  return ok;
}

bool TDES::WriteChainStart(QIODevice& File, uint64_t Start) {
  return WriteTextLine(File, StartChain(Start));
}

bool TDES::ReadChainStart(QIODevice& File) {
  QByteArray line;
  if (!ReadTextLine(File, line)) return false;
  return StartChainFromLine(line);
}

bool TDES::WriteCipherLine(QIODevice& File, QByteArrayView Text) {
  Decrypt = false;
  return WriteTextLine(File, HexEncode(CipherString(Text)));
}

bool TDES::ReadCipherLine(QIODevice& File, QByteArray& Text) {
  QByteArray line;
  if (!ReadTextLine(File, line)) return false;
  Decrypt = true;
  Text = HexDecode(line);
  CipherString(reinterpret_cast<const uint8_t*>(Text.constData()),
               reinterpret_cast<uint8_t*>(Text.data()), static_cast<size_t>(Text.size()));
  return true;
}

// --- Hex and lines ------------------------------------------------------------------

QByteArray HexEncode(QByteArrayView Bytes) {
  QByteArray text(Bytes.size() * 2, Qt::Uninitialized);
  char* out = text.data();
  for (const char c : Bytes) {
    const auto b = static_cast<uint8_t>(c);
    *out++ = kHexDigits[b >> 4];
    *out++ = kHexDigits[b & 15];
  }
  return text;
}

QByteArray HexDecode(QByteArrayView Text) {
  QByteArray bytes(Text.size() / 2, Qt::Uninitialized);
  char* out = bytes.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const int high = HexValue(Text[2 * i]);
    const int low = HexValue(Text[2 * i + 1]);
    out[i] = static_cast<char>(((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low));
  }
  return bytes;
}

QByteArray BlockToHex(uint64_t Block) {
  QByteArray text(16, Qt::Uninitialized);
  for (int i = 15; i >= 0; --i, Block >>= 4) text[i] = kHexDigits[Block & 15];
  return text;
}

uint64_t HexToBlock(QByteArrayView Text, bool* Ok) {
  uint64_t value = 0;
  bool ok = true;
  for (qsizetype i = 0; i < 16; ++i) {
    const int digit = i < Text.size() ? HexValue(Text[i]) : -1;
    if (digit < 0) ok = false;
    value = (value << 4) | static_cast<uint64_t>(digit < 0 ? 0 : digit);
  }
  if (Ok) *Ok = ok;
  return value;
}

uint64_t ChainStartValue(const QDate& Date, const QTime& Time) {
  const auto day = static_cast<uint32_t>(Date.toJulianDay());
  const auto ms = static_cast<uint32_t>(Time.isValid() ? Time.msecsSinceStartOfDay() : 0);
  return (static_cast<uint64_t>(day * kDayFactor) << 32) | (ms * kTimeFactor);
}

uint64_t ChainStartValue() {
  const QDateTime now = QDateTime::currentDateTime();
  return ChainStartValue(now.date(), now.time());
}

bool WriteTextLine(QIODevice& File, QByteArrayView Line) {
  QByteArray text;
  text.reserve(Line.size() + 2);
  text.append(Line).append("\r\n", 2);
  return File.write(text) == text.size();
}

bool ReadTextLine(QIODevice& File, QByteArray& Line) {
  Line = File.readLine();
  if (Line.isEmpty()) return false;
  if (Line.endsWith('\n')) Line.chop(1);
  if (Line.endsWith('\r')) Line.chop(1);
  return true;
}

}  // namespace kadrin
