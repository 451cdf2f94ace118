#pragma once
// The controller's directory of stored shows: fixed-width rows, one per slot,
// as it answers the directory request.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "controller/memrecords.h"

namespace kadrin {

// One slot of the directory.
struct TMemorySlotRow {
  QByteArray Text;  // the 62 characters as received
  int Address = memory::kUnknownAddress;
  // Entries that fit: up to the next slot (the last slot of the directory up
  // to 0xFFFF), and never more than the staging buffer holds.
  int Capacity = 0;
  // The grid cells: number, show name, entries, date, clock, tolerance, capacity.
  QStringList Cells() const;
};

struct TMemoryDirectory {
  bool Valid = false;
  int SlotCount = 4;
  QByteArray Collected;  // the received bytes without terminators and ticks
  std::vector<TMemorySlotRow> Slots;
  QString Error;  // text 355 when not valid

  // The controller's answer to the directory request, read for a model.
  static TMemoryDirectory Parse(const QByteArray& Received, int Model);
  // Titles of the grid columns.
  static QStringList ColumnTitles();
};

}  // namespace kadrin
