#include "controller/memdirectory.h"

#include <algorithm>
#include <array>

#include "strings/gettext.h"

namespace kadrin {

namespace {

constexpr int kDirectoryErrorText = 355;
constexpr int kNameText = 356;
constexpr int kDateText = 357;

// Four hexadecimal digits exactly; -1 otherwise.
int Hex4(const QByteArray& Text) {
  if (Text.size() != 4) return -1;
  int v = 0;
  for (char c : Text) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else {
      return -1;
    }
    v = v * 16 + d;
  }
  return v;
}

// The slot number, show name, count, date, clock and tolerance columns as
// 1-based character positions of a row.
struct TColumn {
  int First;
  int Last;
};
constexpr std::array<TColumn, 6> kColumns = {
    {{1, 1}, {5, 12}, {15, 18}, {25, 33}, {40, 43}, {49, 52}}};

}  // namespace

QStringList TMemorySlotRow::Cells() const {
  QStringList cells;
  for (const TColumn& c : kColumns) {
    QByteArray field = Text.mid(c.First - 1, c.Last - c.First + 1);
    cells << QString::fromLatin1(field);
  }
  // The controller writes 0.3 s as "0R3".
  QString& tolerance = cells.back();
  if (tolerance.size() > 1 && tolerance[1] == 'R') tolerance[1] = '.';
  cells << QString::number(Capacity);
  return cells;
}

QStringList TMemoryDirectory::ColumnTitles() {
  return {QStringLiteral("Nr"),  GetText(kNameText),    QStringLiteral("Cues"), GetText(kDateText),
          QStringLiteral("Clk"), QStringLiteral("TCT"), QStringLiteral("Max.")};
}

TMemoryDirectory TMemoryDirectory::Parse(const QByteArray& Received, int Model) {
  TMemoryDirectory d;
  for (char c : Received.left(memory::kMaxReply)) {
    if (c == '\x0C') {
      d.SlotCount = 4;
    } else if (c == '\r') {
      d.SlotCount = 3;
    } else if (c != ',' && c != '.') {
      // Timecode ticks may run between the characters.
      d.Collected.append(c);
    }
  }
  d.Valid = d.Collected.size() == d.SlotCount * memory::kRowSize;
  if (!d.Valid) {
    d.Error = GetText(kDirectoryErrorText);
    return d;
  }

  for (int s = 0; s < d.SlotCount; ++s) {
    TMemorySlotRow row;
    row.Text = d.Collected.mid(s * memory::kRowSize, memory::kRowSize);
    const int first = Hex4(row.Text.mid(53, 4));
    const int second = Hex4(row.Text.mid(57, 4));
    row.Address = first >= 0 && first == second ? first : memory::kUnknownAddress;
    d.Slots.push_back(row);
  }

  // A slot reaches up to the next one, the last one to the end of memory.
  const bool big = memory::IsBigModel(Model);
  const int size = memory::EventRecordSize(big);
  const int staged = (big ? memory::kBigHeaderAddress : memory::kTransferBuffer) / size - 1;
  for (int s = 0; s < d.SlotCount; ++s) {
    const int end = s + 1 < d.SlotCount ? d.Slots[s + 1].Address : memory::kUnknownAddress;
    const int capacity = (end - d.Slots[s].Address) / (big ? 1 : size) - 2;
    d.Slots[s].Capacity = std::clamp(capacity, 0, staged);
  }
  return d;
}

}  // namespace kadrin
