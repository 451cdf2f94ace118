#include <gtest/gtest.h>

#include <QBuffer>
#include <QDate>
#include <QTime>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "projectfile/linecipher.h"

namespace kadrin {
namespace {

// A block written as in the DES literature (first byte first, bit 1 = its
// most significant bit) turned into this cipher's numbering: every byte's
// bits reversed, bytes read little-endian.
uint64_t FromStandard(const char* Hex) {
  uint64_t value = 0;
  for (int j = 0; j < 8; ++j) {
    const auto byte = static_cast<uint8_t>(std::stoul(std::string(Hex + 2 * j, 2), nullptr, 16));
    uint8_t reversed = 0;
    for (int m = 0; m < 8; ++m) reversed |= ((byte >> m) & 1) << (7 - m);
    value |= static_cast<uint64_t>(reversed) << (8 * j);
  }
  return value;
}

QByteArray Bytes(std::initializer_list<uint8_t> List) {
  QByteArray b;
  for (const uint8_t c : List) b.append(static_cast<char>(c));
  return b;
}

// Byte i of a block value.
uint8_t ByteOf(uint64_t Block, int I) {
  return static_cast<uint8_t>(Block >> (8 * I));
}

TEST(DesBlock, MeetsPublishedVectorsWithBitsReversedInEveryByte) {
  struct TCase {
    const char* Key;
    const char* Plain;
    const char* Cipher;
  };
  const TCase cases[] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
      {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
      {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
      {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
      {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
      {"0101010101010101", "0000000000000000", "8CA64DE9C1B123A7"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"},
      {"3000000000000000", "1000000000000001", "958E6E627A05557B"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "ED39D950FA74BCC4"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
  };
  TDesBlock des;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Key);
    des.SetKey(FromStandard(c.Key));
    des.Decrypt = false;
    EXPECT_EQ(des.CipherBlock(FromStandard(c.Plain)), FromStandard(c.Cipher));
    des.Decrypt = true;
    EXPECT_EQ(des.CipherBlock(FromStandard(c.Cipher)), FromStandard(c.Plain));
  }
}

// Sixteen alternating encipher/decipher steps, each keyed with the block
// itself: every step changes the key, every bit of the schedule is used.
TEST(DesBlock, IteratedVectorThroughChangingKeys) {
  TDesBlock des;
  uint64_t x = FromStandard("9474B8E8C73BCA7D");
  for (int i = 0; i < 16; ++i) {
    des.SetKey(x);
    x = i % 2 == 0 ? des.Encipher(x) : des.Decipher(x);
  }
  EXPECT_EQ(x, FromStandard("1B1A2DDB4C642438"));
}

TEST(DesBlock, ParityBitsOfTheKeyAreIgnored) {
  // Bit 7 of every byte is DES bit 8, 16, ... (the parity bits).
  const uint64_t key = 0x1234567890abcdefull;
  TDesBlock a(key), b(key ^ 0x8080808080808080ull);
  EXPECT_EQ(a.Encipher(42), b.Encipher(42));
  TDesBlock c(key ^ 1);
  EXPECT_NE(a.Encipher(42), c.Encipher(42));
}

class LineCipher : public ::testing::Test {
 protected:
  static constexpr uint64_t kKey = 0x0f1e2d3c4b5a6978ull;
  static constexpr uint64_t kStart = 0x1122334455667788ull;

  TDES Cipher(bool Decrypt) const {
    TDES des(kKey);
    des.SetRegister(kStart);
    des.Decrypt = Decrypt;
    return des;
  }
  static QByteArray Text(int Length) {
    QByteArray t;
    for (int i = 0; i < Length; ++i) t.append(static_cast<char>('A' + (i * 7) % 50));
    return t;
  }
};

TEST_F(LineCipher, EmptyStringLeavesRegisterAlone) {
  for (const bool decrypt : {false, true}) {
    TDES des = Cipher(decrypt);
    EXPECT_TRUE(des.CipherString(QByteArray()).isEmpty());
    EXPECT_EQ(des.Register(), kStart);
  }
}

TEST_F(LineCipher, ShortStringUsesStreamModeAndShiftsEncipheredBytesIn) {
  const QByteArray plain = "abc";
  const uint64_t stream = TDesBlock(kKey).Encipher(kStart);
  const uint64_t shifted = kStart << 24;

  TDES writer = Cipher(false);
  const QByteArray cipher = writer.CipherString(plain);
  ASSERT_EQ(cipher.size(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(static_cast<uint8_t>(cipher[i]), static_cast<uint8_t>(plain[i]) ^ ByteOf(stream, i));
  const uint64_t expected = shifted | static_cast<uint8_t>(cipher[0]) |
                            static_cast<uint64_t>(static_cast<uint8_t>(cipher[1])) << 8 |
                            static_cast<uint64_t>(static_cast<uint8_t>(cipher[2])) << 16;
  EXPECT_EQ(writer.Register(), expected);

  // Deciphering still runs the block cipher forward and shifts in the same
  // (enciphered) bytes.
  TDES reader = Cipher(true);
  EXPECT_EQ(reader.CipherString(cipher), plain);
  EXPECT_EQ(reader.Register(), expected);
}

TEST_F(LineCipher, EightBytesAreEncipheredTwiceAndRegisterHoldsTheFirstResult) {
  const QByteArray plain = "KADRIN50";
  uint8_t p[8];
  std::memcpy(p, plain.constData(), 8);
  uint64_t block = 0;
  for (int i = 0; i < 8; ++i) block |= static_cast<uint64_t>(p[i]) << (8 * i);
  const TDesBlock des(kKey);
  const uint64_t once = des.Encipher(kStart ^ block);
  const uint64_t twice = des.Encipher(once);

  QBuffer file;
  file.open(QIODevice::ReadWrite);
  TDES writer = Cipher(false);
  ASSERT_TRUE(writer.WriteCipherLine(file, plain));
  QByteArray expectedBytes;
  for (int i = 0; i < 8; ++i) expectedBytes.append(static_cast<char>(ByteOf(twice, i)));
  EXPECT_EQ(file.data(), HexEncode(expectedBytes) + "\r\n");
  EXPECT_EQ(writer.Register(), once);
}

// Ciphertext stealing: the tail carries the first bytes of the chained last
// full block, which is then enciphered once more with the padded tail.
TEST_F(LineCipher, LongStringsStealFromTheLastFullBlockAndRoundTrip) {
  for (const int length : {8, 9, 15, 16, 17, 23, 64, 1001}) {
    SCOPED_TRACE(length);
    const QByteArray plain = Text(length);
    TDES writer = Cipher(false);
    const QByteArray cipher = writer.CipherString(plain);
    ASSERT_EQ(cipher.size(), length);

    const int n = length / 8, r = length % 8;
    const uint64_t reg = writer.Register();
    for (int i = 0; i < r; ++i) EXPECT_EQ(static_cast<uint8_t>(cipher[8 * n + i]), ByteOf(reg, i));
    uint64_t padded = 0;
    for (int i = 0; i < r; ++i)
      padded |= static_cast<uint64_t>(static_cast<uint8_t>(plain[8 * n + i])) << (8 * i);
    const uint64_t last = TDesBlock(kKey).Encipher(reg ^ padded);
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(static_cast<uint8_t>(cipher[8 * (n - 1) + i]), ByteOf(last, i));

    TDES reader = Cipher(true);
    EXPECT_EQ(reader.CipherString(cipher), plain);
    EXPECT_EQ(reader.Register(), reg);

    // In place gives the same.
    QByteArray buffer = plain;
    TDES inPlace = Cipher(false);
    auto* data = reinterpret_cast<uint8_t*>(buffer.data());
    inPlace.CipherString(data, data, buffer.size());
    EXPECT_EQ(buffer, cipher);
  }
}

TEST_F(LineCipher, ChainRunsThroughAFileAndBreaksWhenALineIsSkipped) {
  const std::vector<QByteArray> lines = {
      "KADRIN Data-File", "VersionID=51000", "", "abc", Text(8), Text(31), "x", Text(200)};
  QBuffer file;
  file.open(QIODevice::ReadWrite);
  TDES writer(kKey);
  ASSERT_TRUE(writer.WriteChainStart(file, kStart));
  for (const QByteArray& line : lines) ASSERT_TRUE(writer.WriteCipherLine(file, line));

  const QList<QByteArray> written = file.data().split('\n');
  ASSERT_EQ(written.size(), static_cast<qsizetype>(lines.size()) + 2);  // last one is empty
  EXPECT_EQ(written[0], BlockToHex(TDesBlock(kKey).Encipher(kStart)) + "\r");
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(written[i + 1].size(), lines[i].size() * 2 + 1) << i;

  // Read back, once as written and once with bare LF line ends.
  QByteArray lfOnly = file.data();
  lfOnly.replace("\r\n", "\n");
  for (const QByteArray& content : {file.data(), lfOnly}) {
    QBuffer in;
    in.setData(content);
    in.open(QIODevice::ReadOnly);
    TDES reader(kKey);
    ASSERT_TRUE(reader.ReadChainStart(in));
    EXPECT_EQ(reader.Register(), kStart);
    QByteArray text;
    for (const QByteArray& line : lines) {
      ASSERT_TRUE(reader.ReadCipherLine(in, text));
      EXPECT_EQ(text, line);
    }
    EXPECT_FALSE(reader.ReadCipherLine(in, text));
  }

  // A reader that skips line 2 garbles the lines after it. The register only
  // comes back once a line of 8 bytes or more has been deciphered, since it
  // then holds a block rebuilt from that line's ciphertext alone.
  file.seek(0);
  TDES reader(kKey);
  ASSERT_TRUE(reader.ReadChainStart(file));
  QByteArray text;
  ASSERT_TRUE(reader.ReadCipherLine(file, text));
  QByteArray skipped;
  ASSERT_TRUE(ReadTextLine(file, skipped));
  for (size_t i = 2; i < lines.size(); ++i) {
    ASSERT_TRUE(reader.ReadCipherLine(file, text));
    if (i == 3 || i == 4) {
      EXPECT_NE(text, lines[i]) << i;
    } else {
      EXPECT_EQ(text, lines[i]) << i;
    }
  }
}

TEST(LineCipherHex, EncodeAndTolerantDecode) {
  EXPECT_EQ(HexEncode(Bytes({0x00, 0x0a, 0xff, 0x5c})), "000AFF5C");
  struct TCase {
    QByteArray Text;
    QByteArray Bytes;
  };
  const TCase cases[] = {
      {"", {}},
      {"000aFf5C", Bytes({0x00, 0x0a, 0xff, 0x5c})},
      {"zz1G", Bytes({0x00, 0x10})},  // non-hex characters count as 0
      {"ABC", Bytes({0xab})},         // odd last character dropped
      {"7", {}},
      {"\r\n41", Bytes({0x00, 0x41})},  // even line ends are just characters
  };
  for (const TCase& c : cases) EXPECT_EQ(HexDecode(c.Text), c.Bytes) << c.Text.constData();
}

TEST(LineCipherHex, BlockHexIsTheLittleEndianValueMostSignificantFirst) {
  // Bytes b0..b7 = 01..08: b7 is the most significant.
  EXPECT_EQ(BlockToHex(0x0807060504030201ull), "0807060504030201");
  EXPECT_EQ(BlockToHex(0xfedcba9876543210ull), "FEDCBA9876543210");

  struct TCase {
    QByteArray Text;
    uint64_t Value;
    bool Ok;
  };
  const TCase cases[] = {
      {"FEDCBA9876543210", 0xfedcba9876543210ull, true},
      {"fedcba9876543210", 0xfedcba9876543210ull, true},
      {"0807060504030201\r\n", 0x0807060504030201ull, true},  // only 16 characters are read
      {"ABC", 0xabc0000000000000ull, false},                  // missing digits count as 0
      {"", 0, false},
      {"12345678X0ABCDEF", 0x1234567800abcdefull, false},  // bad digit counts as 0
  };
  for (const TCase& c : cases) {
    bool ok = !c.Ok;
    EXPECT_EQ(HexToBlock(c.Text, &ok), c.Value) << c.Text.constData();
    EXPECT_EQ(ok, c.Ok) << c.Text.constData();
  }
  // A view that stops short of the text behind it is not read beyond.
  const QByteArray longer = "0123456789ABCDEF";
  bool ok = true;
  EXPECT_EQ(HexToBlock(QByteArrayView(longer.constData(), 4), &ok), 0x0123000000000000ull);
  EXPECT_FALSE(ok);
}

TEST(LineCipherChainStart, DayGoesToTheHighWordAndTimeOfDayToTheLowWord) {
  const QDate day(2024, 3, 1);
  const QTime noon(12, 0);
  const uint64_t v = ChainStartValue(day, noon);
  EXPECT_EQ(ChainStartValue(day, noon), v);
  const uint64_t otherTime = ChainStartValue(day, noon.addMSecs(1));
  EXPECT_EQ(otherTime >> 32, v >> 32);
  EXPECT_NE(otherTime & 0xffffffffu, v & 0xffffffffu);
  const uint64_t otherDay = ChainStartValue(day.addDays(1), noon);
  EXPECT_NE(otherDay >> 32, v >> 32);
  EXPECT_EQ(otherDay & 0xffffffffu, v & 0xffffffffu);
  EXPECT_EQ(ChainStartValue(day, QTime(0, 0)) & 0xffffffffu, 0u);
}

// Keys are compared with EXPECT_TRUE so that a failure does not print them.
TEST(CipherKeys, FileKeyIsTheSeedEncipheredThreeTimes) {
  const TCipherKeys keys{0x0123456789abcdefull, 0x5555aaaa3333ccccull};
  const TDesBlock initial(keys.InitialKey);
  const uint64_t expected = initial.Encipher(initial.Encipher(initial.Encipher(keys.Seed)));
  TDesBlock des;
  des.Decrypt = true;  // direction does not matter
  des.DeriveFileKey(keys);
  EXPECT_TRUE(des.Key() == expected);
}

}  // namespace
}  // namespace kadrin
