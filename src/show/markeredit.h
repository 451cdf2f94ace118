#pragma once
// What the marker editor and the marker list window do with a marker, apart
// from showing it: the fields of a marker as the editor offers them, the
// editor's position text, storing an edit back into the list, and the
// columns of the marker list.

#include <QString>
#include <cstdint>

#include "platform/markerlist.h"

namespace kadrin {

// Flag bits of a marker.
constexpr int32_t kMarkerFlagWaveBegin = 1;
constexpr int32_t kMarkerFlagWaveEnd = 2;
constexpr int32_t kMarkerFlagTCStart = 4;
constexpr int32_t kMarkerFlagTCEnd = 8;
constexpr int32_t kMarkerFlagCD = 16;

// Colours of a marker's line: white with a CD-player command, red without.
constexpr uint32_t kMarkerColorCD = 16777215;
constexpr uint32_t kMarkerColorPlain = 255;

// Remote modes of the CD player and its command types.
constexpr int kCDModes = 3;  // none, RC5, ESI
constexpr int kCDTypes = 5;  // track, play, pause, stop, direct choice
constexpr int kCDTrackMin = 1;
constexpr int kCDTrackMax = 99;

struct TMarkerFields {
  QString Name = QStringLiteral("Marker");
  QString Comment;
  bool Frozen = false;
  int Merge = 0;     // 0 none, 1 begin of a wave file, 2 end of a wave file
  int TimeCode = 0;  // 0 none, 1 start, 2 end
  int CDMode = 0;    // 0 none, 1 RC5, 2 ESI
  int CDType = 0;    // 0..4
  int CDTrack = 1;   // 1..99
  bool operator==(const TMarkerFields&) const = default;
};

// The fields of marker M.
TMarkerFields MarkerFieldsOf(const TMarker& M);

// The marker of a pair the editor works on: the earlier one of Current and
// its partner (Current itself without a partner).
int EditedMarker(const TMarkerList& List, int Current);

// Whether the CD-player's type and track apply with these settings.
bool CDTypeApplies(int Mode);
bool CDTrackApplies(int Mode, int Type);

// The digits of the editor's position for Ms: seconds and hundredths as
// seven digits with SecMode, else minutes (two digits) and seconds and
// hundredths (four digits).
QString MarkerPositionDigits(int32_t Ms, bool SecMode);
// The time of position digits as MarkerPositionDigits writes them; Fallback
// when they are not a number.
int32_t MarkerPositionTime(const QString& Digits, bool SecMode, int32_t Fallback);

// Replaces marker Current (and its partner) by one new marker with the
// fields at Time, or adds one when Current is -1: a new ID, no partner, name
// and comment cut to their length. One change notification. Returns the new
// marker's index.
int StoreMarker(TMarkerList& List, int Current, int32_t Time, const TMarkerFields& F);

// The marker list's columns: the start as minutes:seconds.milliseconds
// (hours in front from one hour on) and the marker's kinds.
QString MarkerStartText(int32_t Ms);
QString MarkerTypeText(const TMarker& M);

}  // namespace kadrin
