#pragma once
// The line cipher of project and block files: DES with the bytes' bits
// numbered from the least significant end, a chained mode that enciphers a
// line of any length into as many bytes, hex text for the lines, the file key
// and the per-file start of the chain.
//
// A block is an 8-byte string b0..b7 handled as its little-endian 64-bit value
// (b0 is the lowest byte). DES bit 8j + 1 + m is bit m of byte j, which makes
// DES bit d simply bit d - 1 of that value.

#include <QByteArray>
#include <QByteArrayView>
#include <cstddef>
#include <cstdint>

class QDate;
class QIODevice;
class QTime;

namespace kadrin {

// The fixed values the file key is built from. The program's owner takes
// them from the settings, so they can be replaced per installation; writer
// and reader of a file must use the same.
struct TCipherKeys {
  uint64_t InitialKey = 0;
  uint64_t Seed = 0;
  static TCipherKeys Defaults();
};

class TDesBlock {
 public:
  TDesBlock();
  explicit TDesBlock(uint64_t Key);

  // Recomputes the key schedule only when Key differs from the current key.
  void SetKey(uint64_t Key);
  uint64_t Key() const { return key_; }

  // Keys the cipher with Keys.InitialKey, enciphers Keys.Seed three times in a
  // row and makes the result the key. The direction does not matter here.
  void DeriveFileKey(const TCipherKeys& Keys);

  // One DES operation in the direction of Decrypt.
  uint64_t CipherBlock(uint64_t In) const { return Decrypt ? Decipher(In) : Encipher(In); }
  uint64_t Encipher(uint64_t In) const;
  uint64_t Decipher(uint64_t In) const;

  // Direction of CipherBlock and of TDES::CipherString: false enciphers.
  bool Decrypt = false;

 private:
  uint64_t key_ = 0;
  // Per round the 48 subkey bits, split in the two words the rounds combine
  // with the rotated right half (S-boxes 1, 3, 5, 7 and 2, 4, 6, 8, six bits
  // at the bottom of each byte).
  uint32_t subkeys_[16][2] = {};
};

class TDES : public TDesBlock {
 public:
  using TDesBlock::TDesBlock;

  // The chaining register, carried from block to block and line to line.
  uint64_t Register() const { return register_; }
  void SetRegister(uint64_t Value) { register_ = Value; }

  // Enciphers or deciphers Length bytes in the direction of Decrypt: a stream
  // mode below 8 bytes, CBC with ciphertext stealing from 8 bytes on. Out has
  // the same length as In and may be In itself.
  void CipherString(const uint8_t* In, uint8_t* Out, size_t Length);
  QByteArray CipherString(QByteArrayView In);

  // Sets the register to Start and returns line 1 of a file: the enciphered
  // start value as 16 hex digits.
  QByteArray StartChain(uint64_t Start);
  // Sets the register from line 1 of a file. False when the line does not
  // hold 16 hex digits; the register is set all the same.
  bool StartChainFromLine(QByteArrayView Line);

  // Line 1 of a file, with a start value from ChainStartValue().
  bool WriteChainStart(QIODevice& File, uint64_t Start);
  // Reads line 1. False when there is no line or it is malformed (see above).
  bool ReadChainStart(QIODevice& File);

  // Enciphers Text and writes it as one hex line ended by CR LF. False when
  // the device did not take all of it.
  bool WriteCipherLine(QIODevice& File, QByteArrayView Text);
  // Reads the next line (ended by CR LF, LF or the end of the file) and
  // deciphers it into Text. False at the end of the file.
  bool ReadCipherLine(QIODevice& File, QByteArray& Text);

 private:
  uint64_t register_ = 0;
};

// Two upper-case hex digits per byte, high nibble first.
QByteArray HexEncode(QByteArrayView Bytes);
// Pairs of characters to bytes; characters other than 0-9, A-F, a-f count as 0
// and an odd last character is dropped.
QByteArray HexDecode(QByteArrayView Text);

// The 64-bit value of Block as 16 upper-case hex digits, most significant first.
QByteArray BlockToHex(uint64_t Block);
// Reads the first 16 characters of Text (anything after them is ignored) as
// the inverse of BlockToHex. A character that is not a hex digit counts as 0,
// and when Text is shorter the missing digits count as trailing zeros; in both
// cases Ok (if given) is set to false. Nothing beyond Text is ever read.
uint64_t HexToBlock(QByteArrayView Text, bool* Ok = nullptr);

// The chain start for a file written at Date and Time: the day number times
// one factor in the high word, the milliseconds since midnight times another
// in the low word.
uint64_t ChainStartValue(const QDate& Date, const QTime& Time);
// The same for now (local time).
uint64_t ChainStartValue();

// One line of 8-bit text without its line end, which is written as CR LF and
// read as CR LF or LF. Read gives false at the end of the file.
bool WriteTextLine(QIODevice& File, QByteArrayView Line);
bool ReadTextLine(QIODevice& File, QByteArray& Line);

}  // namespace kadrin
