/*
 * Translates between a stored marker and the editor's fields by unpacking and packing its flag
 * bits and CD control word, and converts the position digit text to and from milliseconds.
 * EditedMarker picks which marker of a linked pair the editor works on. StoreMarker then replaces
 * that marker and its partner with one new marker. The text helpers build the start and type texts
 * of a marker.
 */
#include "show/markeredit.h"

#include <algorithm>

#include "strings/gettext.h"

namespace kadrin {

namespace {

QString MarkerLibraryText(int N, const char* Default) {
  const QString t = GetText(N);
  // An empty library text falls back to the built-in default.
  return t.isEmpty() ? QString::fromUtf8(Default) : t;
}

}  // namespace

TMarkerFields MarkerFieldsOf(const TMarker& M) {
  TMarkerFields f;
  f.Name = M.Name;
  f.Comment = M.Comment;
  f.Frozen = M.Frozen;
  // Merge is 0, 1 or 2; when both wave bits are set the begin bit wins, and TimeCode is chosen the
  // same way.
  if (M.Flags & kMarkerFlagWaveBegin)
    f.Merge = 1;
  else if (M.Flags & kMarkerFlagWaveEnd)
    f.Merge = 2;
  if (M.Flags & kMarkerFlagTCStart)
    f.TimeCode = 1;
  else if (M.Flags & kMarkerFlagTCEnd)
    f.TimeCode = 2;
  if (M.Flags & kMarkerFlagCD) {
    // Values a damaged file may carry outside the lists are left at their
    // defaults rather than shown as something else.
    const int track = M.CDControl & 0xFF;
    const int type = (M.CDControl >> 16) & 0xFF;
    const int mode = (M.CDControl >> 24) & 0xFF;
    if (track >= kCDTrackMin && track <= kCDTrackMax) f.CDTrack = track;
    if (type < kCDTypes) f.CDType = type;
    if (mode < kCDModes) f.CDMode = mode;
  }
  return f;
}

int EditedMarker(const TMarkerList& List, int Current) {
  if (Current < 0 || Current >= List.Count()) return -1;
  const int p = List.Partner(Current);
  // Of a linked pair the earlier marker is edited. Times are compared in 10 ms steps, so a partner
  // less than one step earlier does not count.
  if (p >= 0 && List[p].Time / 10 < List[Current].Time / 10) return p;
  return Current;
}

bool CDTypeApplies(int Mode) {
  return Mode != 0;
}

bool CDTrackApplies(int Mode, int Type) {
  return Mode != 0 && (Type == 0 || Type == 4);
}

QString MarkerPositionDigits(int32_t Ms, bool SecMode) {
  // Negative times show as zero. Counting hundredths, 65432 ms gives "010543" in minute form (two
  // minute digits, then four of seconds and hundredths) and "0006543" in second form.
  const int32_t h = std::max<int32_t>(Ms, 0) / 10;
  if (SecMode) return QStringLiteral("%1").arg(h, 7, 10, QLatin1Char('0'));
  return QStringLiteral("%1%2")
      .arg(h / 6000, 2, 10, QLatin1Char('0'))
      .arg(h % 6000, 4, 10, QLatin1Char('0'));
}

int32_t MarkerPositionTime(const QString& Digits, bool SecMode, int32_t Fallback) {
  bool ok = false;
  const int64_t n = Digits.toLongLong(&ok);
  if (!ok || n < 0) return Fallback;
  // Reverses MarkerPositionDigits at 10 ms resolution: "010543" gives v=105430, read as 5430 ms
  // plus 1 * 60000, which is 65430. Non-numeric or negative text gives Fallback.
  const int64_t v = n * 10;
  if (SecMode) return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX));
  return static_cast<int32_t>(std::min<int64_t>(v % 100000 + v / 100000 * 60000, INT32_MAX));
}

int StoreMarker(TMarkerList& List, int Current, int32_t Time, const TMarkerFields& F) {
  // The delete and add run in one batch.
  List.BeginUpdate();
  if (Current >= 0 && Current < List.Count()) {
    const int32_t id = List[Current].ID;
    const int p = List.Partner(Current);
    // The partner is deleted first and the current marker is then found again by its ID, because
    // that deletion can shift Current's index.
    if (p >= 0 && p != Current) List.Delete(p);
    List.Delete(List.IndexOfID(id));
  }
  TMarker m;
  // The stored marker always gets a fresh ID and no link, so an edited pair becomes a single
  // marker.
  m.ID = List.NewID();
  m.LinkID = 0;
  m.Time = Time;
  m.Name = F.Name.left(kMarkerNameMax);
  m.Comment = F.Comment.left(kMarkerCommentMax);
  m.Frozen = F.Frozen;
  m.Flags = (F.Merge == 1   ? kMarkerFlagWaveBegin
             : F.Merge == 2 ? kMarkerFlagWaveEnd
                            : 0) |
            (F.TimeCode == 1   ? kMarkerFlagTCStart
             : F.TimeCode == 2 ? kMarkerFlagTCEnd
                               : 0);
  if (F.CDMode != 0) {
    m.Flags |= kMarkerFlagCD;
    m.Color = kMarkerColorCD;
    m.CDControl = (F.CDMode << 24) + (F.CDType << 16) + F.CDTrack;
  } else {
    m.Color = kMarkerColorPlain;
    m.CDControl = 0;
  }
  // Returns the index Add reports for the new marker.
  const int at = List.Add(m);
  List.EndUpdate();
  return at;
}

QString MarkerStartText(int32_t Ms) {
  const int32_t t = std::max<int32_t>(Ms, 0);
  const int32_t ms = t % 1000, s = t / 1000 % 60, m = t / 60000 % 60, h = t / 3600000;
  const auto two = [](int32_t V) { return QStringLiteral("%1").arg(V, 2, 10, QLatin1Char('0')); };
  const QString tail = QStringLiteral("%1.%2").arg(two(s)).arg(ms, 3, 10, QLatin1Char('0'));
  // Without hours the minutes are neither padded nor wrapped: 65432 ms gives "1:05.432". From one
  // hour on, 3725000 ms gives "1:02:05.000".
  if (h == 0) return QStringLiteral("%1:%2").arg(t / 60000).arg(tail);
  return QStringLiteral("%1:%2:%3").arg(h).arg(two(m), tail);
}

QString MarkerTypeText(const TMarker& M) {
  QString s;
  // Each set flag appends its label and a space, so several flags appear side by side.
  if (M.Flags & kMarkerFlagWaveBegin) s += MarkerLibraryText(341, "WAV-Beginn") + QLatin1Char(' ');
  if (M.Flags & kMarkerFlagWaveEnd) s += MarkerLibraryText(342, "WAV-Ende") + QLatin1Char(' ');
  if (M.Flags & kMarkerFlagTCStart) s += MarkerLibraryText(343, "TC-Start") + QLatin1Char(' ');
  if (M.Flags & kMarkerFlagTCEnd) s += MarkerLibraryText(344, "TC-Ende") + QLatin1Char(' ');
  if (M.Flags & kMarkerFlagCD) {
    s += QStringLiteral("CD  ");
    const int mode = (M.CDControl >> 24) & 0xFF;
    if (mode == 1) s += QStringLiteral("RC5 ");
    if (mode == 2) s += QStringLiteral("ESI ");
    // Type 0 also shows the two-digit track number; types outside 0..3 add nothing.
    switch ((M.CDControl >> 16) & 0xFF) {
      case 0:
        s += MarkerLibraryText(337, "Titel") +
             QStringLiteral(" %1").arg(M.CDControl & 0xFF, 2, 10, QLatin1Char('0'));
        break;
      case 1:
        s += MarkerLibraryText(338, "Play");
        break;
      case 2:
        s += MarkerLibraryText(339, "Pause");
        break;
      case 3:
        s += MarkerLibraryText(340, "Stop");
        break;
      default:
        break;
    }
  }
  return s;
}

}  // namespace kadrin
