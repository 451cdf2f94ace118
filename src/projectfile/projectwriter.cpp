// Writing project and block files.

#include <algorithm>
#include <limits>

#include "platform/safefile.h"
#include "projectfile/projectfile.h"
#include "projectfile/records.h"
#include "show/dia.h"
#include "show/show.h"

namespace kadrin {

using namespace projectfile;

namespace {

// Saturates a 64-bit value to the range of a BE32 field: 3000000000 becomes 2147483647, and
// -3000000000 becomes -2147483648.
int32_t Clamp32(int64_t V) {
  return static_cast<int32_t>(std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// "Dia A/5" or "Dia im Pool an Platz 12", for messages.
QString SlideName(int Tray, int Position) {
  // A negative Tray means the pool; WriteSlide passes -1 for pool slides.
  return Tray >= 0 ? QStringLiteral("Dia %1/%2").arg(TrayLetter(Tray)).arg(Position)
                   : QStringLiteral("Dia im Pool an Platz %1").arg(Position);
}

// Enciphers the lines in order on one chain; ok_ becomes false at the first failed write and stays
// false, after which Line writes nothing, so Ok tells whether every line reached the device.
class TFileWriter {
 public:
  TFileWriter(QIODevice& File, const TCipherKeys& Keys) : file_(File) {
    des_.DeriveFileKey(Keys);
    // The chain start comes from the current date and time, so the same show saved at another
    // moment gives other cipher lines.
    ok_ = des_.WriteChainStart(file_, ChainStartValue());
  }
  void Line(QByteArrayView Text) {
    if (ok_) ok_ = des_.WriteCipherLine(file_, Text);
  }
  void Line(const TRecordWriter& Record) { Line(Record.Data()); }
  void Keyword(const char* Key, QByteArrayView Value) {
    QByteArray line(Key);
    line.append('=').append(Value);
    Line(line);
  }
  bool Ok() const { return ok_; }

 private:
  QIODevice& file_;
  TDES des_;
  bool ok_ = false;
};

class TShowWriter {
 public:
  TShowWriter(const TShow& Show, bool IsProject, const TProjectFileOptions& Options,
              TFileWriter& Out)
      : show_(Show), project_(IsProject), options_(Options), out_(Out) {}

  // The fields whose text the code page cannot hold.
  const QStringList& Unwritable() const { return unwritable_; }

  // The sections go out in this fixed order, with track settings in a project only; each event
  // section is closed by its end line (EAUX, EDIA, EAUD) even when it holds no event.
  void Write() {
    WriteHeader();
    WriteCurves();
    if (project_) WriteTrackSettings();
    WriteMarkers();
    WriteSlides();
    WriteAuxEvents();
    out_.Line("EAUX");
    WriteSlideEvents();
    out_.Line("EDIA");
    WriteAudioEvents();
    out_.Line("EAUD");
  }

 private:
  // A project writes every event, a block only the selected ones.
  bool Wanted(bool Selected) const { return project_ || Selected; }

  // Text in the file's code page; a field it cannot hold whole is noted
  // with Field's name (made only then).
  template <typename TField>
  QByteArray Text(const QString& Value, TField Field) {
    QByteArray bytes = ToCp1252(Value);
    // Control characters and bytes the code page leaves undefined are what
    // the reader takes for a garbled line; they become "?" too.
    for (char& c : bytes) {
      const auto b = static_cast<uint8_t>(c);
      // A tab stays, while a BEL (0x07) becomes "?"; FromCp1252 then no longer gives Value, so the
      // field is noted as unwritable.
      if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x81 || b == 0x8D ||
          b == 0x8F || b == 0x90 || b == 0x9D)
        c = '?';
    }
    // Field is called only when the round trip differs, so a message text is built only for fields
    // that lost characters.
    if (FromCp1252(bytes) != Value) unwritable_ << Field();
    return bytes;
  }
  // The same for a record with a 16-bit length field.
  template <typename TField>
  QByteArray Text16(const QString& Value, TField Field) {
    // Bytes beyond 65535 are dropped so that the length fits the BE16 field written before the
    // text.
    return Text(Value, Field).left(0xFFFF);
  }

  void WriteHeader() {
    int audio = 0, slides = 0, aux = 0;
    for (int t = 0; t < kAudioTracks; ++t) audio += show_.AudioTrack(t).GetCount();
    for (int t = 0; t < kSlideTracks; ++t) slides += show_.DiaTrack(t).Count();
    for (int t = 0; t < kAuxTracks; ++t) aux += show_.AuxTrack(t).Count();
    out_.Line(kDataFileLine);
    out_.Keyword("VersionID", QByteArray::number(kVersionID));
    out_.Keyword("AUDIOEVENTS", QByteArray::number(audio));
    out_.Keyword("SLIDEEVENTS", QByteArray::number(slides));
    out_.Keyword("MEDIAEVENTS", QByteArray::number(aux));
    out_.Keyword("AUXLINES", QByteArray::number(kAuxLines));
    WriteMima();
    for (int i = 0; i < kFillerLines; ++i) out_.Line(kFiller);
  }

  void WriteMima() {
    // selMin starts above any time so that the first selected event sets it; selMax and allMax
    // start at -1, meaning nothing there, and allMin starts at RangeMin, so the full range never
    // begins after it.
    int64_t selMin = std::numeric_limits<int64_t>::max(), selMax = -1;
    int64_t allMin = options_.RangeMin, allMax = -1;
    // Each event counts with its start and its end: slide cues from Start to FadeOutEnd, samples
    // from StartTime to EndTime, aux cues from Time to EndTime.
    const auto note = [&](int64_t Start, int64_t End, bool Selected) {
      if (Selected) {
        selMin = std::min(selMin, Start);
        selMax = std::max(selMax, End);
      }
      allMin = std::min(allMin, Start);
      allMax = std::max(allMax, End);
    };
    for (int t = 0; t < kSlideTracks; ++t) {
      const TDiaTrack& track = show_.DiaTrack(t);
      for (int i = 0; i < track.Count(); ++i) {
        const TCue& c = *track.Cue(i);
        note(c.Start, c.FadeOutEnd, c.Selected);
      }
    }
    for (int t = 0; t < kAudioTracks; ++t) {
      const TAudioTrack& track = show_.AudioTrack(t);
      for (int i = 0; i < track.GetCount(); ++i) {
        const TSample& s = *track.Sample(i);
        note(s.StartTime(), s.EndTime(), s.Selected);
      }
    }
    for (int t = 0; t < kAuxTracks; ++t) {
      const TAuxTrack& track = show_.AuxTrack(t);
      for (int i = 0; i < track.Count(); ++i) {
        const TAuxCue& c = *track.Element(i);
        note(c.Time(), c.EndTime(), c.Selected);
      }
    }
    // Without a selection the range's end is the start; the "nothing there"
    // ends stay -1 rather than becoming frames.
    if (selMax < 0) selMin = options_.RangeMax;
    const auto frames = [](int64_t Ms) { return Ms < 0 ? -1 : MsToMimaFrames(Ms); };
    TRecordWriter r("MIMA=");
    // Four BE32 frame values follow the keyword (selection start and end, then full start and
    // end), and then four zero bytes.
    r.BE32(frames(selMin)).BE32(frames(selMax)).BE32(frames(allMin)).BE32(frames(allMax)).Zeros(4);
    out_.Line(r);
  }

  void WriteCurves() {
    // Curves are numbered from 1 in the show and from 0 in the file; each one gives a points
    // record and then a name record.
    for (int c = 0; c < kCurveCount; ++c) {
      const TDissolveCurve& curve = *show_.Curves().Curve(c + 1);
      TRecordWriter points(kTagCurvePoints);
      points.B(c);
      // Points 1 to 10 go out as a flag byte and a value byte capped at kCurveMax, followed by 13
      // zero bytes.
      for (int k = 1; k <= 10; ++k)
        points.B(curve.Flags[static_cast<size_t>(k)] ? 1 : 0)
            .B(std::min<int>(curve.Values[static_cast<size_t>(k)], kCurveMax));
      out_.Line(points.Zeros(13));
      TRecordWriter name(kTagCurveName);
      out_.Line(name.B(c).Bytes("=").Bytes(Text(
          curve.Name, [c] { return QStringLiteral("Name der Überblendkurve %1").arg(c + 1); })));
    }
  }

  // Projects only: an audio track record holds index, mute byte, volume, panning and a zero word,
  // a slide track record holds index, inactive byte and 12 zero bytes, and both end in a title
  // that has no length field.
  void WriteTrackSettings() {
    for (int t = 0; t < kAudioTracks; ++t) {
      const TAudioTrack& track = show_.AudioTrack(t);
      TRecordWriter r(kTagAudioTrack);
      r.B(t).B(track.Muted() ? 1 : 0).BE32(track.Volume()).BE32(track.Panning()).BE32(0);
      out_.Line(r.Bytes(Text(track.Title(),
                             [t] { return QStringLiteral("Titel der Audiospur %1").arg(t + 1); })));
    }
    for (int t = 0; t < kSlideTracks; ++t) {
      const TDiaTrack& track = show_.DiaTrack(t);
      TRecordWriter r(kTagSlideTrack);
      r.B(t).B(track.InActive() ? 1 : 0).Zeros(12);
      out_.Line(r.Bytes(Text(track.Title(), [t] {
        return QStringLiteral("Titel der Diaspur %1").arg(TrayLetter(t));
      })));
    }
  }

  void WriteMarkers() {
    const TMarkerList& markers = show_.Markers();
    for (int i = 0; i < markers.Count(); ++i) {
      const TMarker& m = markers[i];
      const auto where = [&m](const char* What) {
        return QStringLiteral("%1 der Marke bei %2 ms").arg(QString::fromUtf8(What)).arg(m.Time);
      };
      if (!m.Name.isEmpty()) out_.Keyword("3333", Text(m.Name, [&] { return where("Name"); }));
      if (!m.Comment.isEmpty())
        out_.Keyword("4444", Text(m.Comment, [&] { return where("Kommentar"); }));
      TRecordWriter r(kTagMarker);
      r.B(m.Frozen ? 1 : 0).BE32(m.ID).BE32(m.CDControl).BE32(m.Time);
      r.BE32(static_cast<int32_t>(m.Color)).BE32(m.Flags).Zeros(13);
      out_.Line(r);
    }
  }

  void WriteSlide(uint32_t Tag, int First, int Index, const TDia& Dia) {
    // Only tray slides have a tray to name in messages; pool slides pass their Screen as First and
    // are named by their pool place.
    const int tray = Tag == kTagTraySlide ? First : -1;
    const QByteArray title = Text16(
        Dia.Title, [&] { return QStringLiteral("Titel von %1").arg(SlideName(tray, Index)); });
    const QByteArray path = Text16(Dia.SourcePath, [&] {
      return QStringLiteral("Quellpfad von %1").arg(SlideName(tray, Index));
    });
    TRecordWriter r(Tag);
    r.B(First).BE16(Index).BE32(static_cast<int32_t>(Dia.ID)).B(Dia.Fixed ? 1 : 0);
    r.B(Dia.Selected ? 1 : 0).BE16(static_cast<int>(title.size()));
    r.BE16(static_cast<int>(path.size())).Bytes(title).Bytes(path);
    out_.Line(r);
  }

  void WriteSlides() {
    const TDias& dias = show_.Dias();
    for (int t = 0; t < kTrayCount; ++t) {
      for (int p = 0; p < kTraySlots; ++p) {
        const TDia* dia = dias.GetDia(t, p);
        // In a block RefCount decides, and CountSelectedUses sets it before writing starts; a
        // project writes every filled slot.
        if (dia && (project_ || dia->RefCount >= 1)) WriteSlide(kTagTraySlide, t, p, *dia);
      }
    }
    for (int i = 0; i < kPoolSlots; ++i) {
      const TDia* dia = dias.GetDia(-1, i);
      if (dia && (project_ || dia->RefCount >= 1)) WriteSlide(kTagPoolSlide, dia->Screen, i, *dia);
    }
  }

  void WriteAuxEvents() {
    for (int t = 0; t < kAuxTracks; ++t) {
      const TAuxTrack& track = show_.AuxTrack(t);
      for (int i = 0; i < track.Count(); ++i) {
        const TAuxCue& c = *track.Element(i);
        if (!Wanted(c.Selected)) continue;
        const QByteArray title = Text16(c.Title, [&] {
          return QStringLiteral("Titel des Aux-Events auf Aux-Spur %1 bei %2 ms")
              .arg(t + 1)
              .arg(c.Time());
        });
        // Bit 1 is on, 2 is frozen and 4 is active, so an active cue that is on gives 5.
        const int flags = (c.IsOn() ? 1 : 0) | (c.Freezed ? 2 : 0) | (c.Active ? 4 : 0);
        TRecordWriter r(kTagAux);
        r.B(t).BE32(c.Time()).BE32(c.RelayMask).BE32(c.DimmerMask).BE16(c.Level).BE32(c.Rate);
        r.B(flags).BE16(c.Group).BE16(static_cast<int>(title.size())).B(0).Bytes(title);
        out_.Line(r);
      }
    }
  }

  void WriteSlideEvents() {
    for (int t = 0; t < kSlideTracks; ++t) {
      const TDiaTrack& track = show_.DiaTrack(t);
      for (int i = 0; i < track.Count(); ++i) {
        const TCue& c = *track.Cue(i);
        if (!Wanted(c.Selected)) continue;
        // A cue without a slide stores kNoSlidePosition; a pool slide or a missing one stores
        // kPoolTray as its tray.
        const int position = c.Dia ? c.Dia->Position() : kNoSlidePosition;
        const int tray = c.Dia && c.Dia->Tray() >= 0 ? c.Dia->Tray() : kPoolTray;
        // Eight flags fill one byte: Pulse with Connect gives 9, and WaitOut alone gives 128.
        const int flags = (c.Pulse ? 1 : 0) | (c.Active ? 2 : 0) | (c.Freezed ? 4 : 0) |
                          (c.Connect ? 8 : 0) | (c.SnapIn ? 16 : 0) | (c.SnapOut ? 32 : 0) |
                          (c.WaitIn ? 64 : 0) | (c.WaitOut ? 128 : 0);
        TRecordWriter r(kTagSlideEvent);
        r.B(t).BE32(c.Start).BE32(c.FadeInEnd).BE32(c.FadeOutStart).BE32(c.FadeOutEnd);
        // The position is split into two single bytes, position and position >> 8, placed around
        // the tray byte; for position 300 the second one is 1.
        r.BE16(c.Group).BE16(c.Level).B(position).B(tray).B(position >> 8).B(0);
        r.B(c.PulseOff).B(c.PulseOn).B(flags).B(c.CurveIn).B(c.CurveOut);
        r.BE16(c.StartLevel).BE16(c.EndLevel);
        out_.Line(r);
      }
    }
  }

  void WriteSample(int Track, const TSample& S) {
    // A sample becomes these lines in order: WAVE, the optional 3333 title, the cuts, the event
    // record and the envelope; its path goes through PathBytes, not Text, so it is not checked
    // against the code page.
    out_.Keyword("WAVE", PathBytes(S.FileName()));
    if (!S.Title.isEmpty())
      out_.Keyword("3333", Text(S.Title, [&] {
                     return QStringLiteral("Titel des Audio-Events auf Audiospur %1 bei %2 ms")
                         .arg(Track + 1)
                         .arg(S.StartTime());
                   }));
    const auto& cuts = S.Cuts();
    // At most kMaxListEntries cuts are written, and the count gives how many; each start and
    // length is clamped to 32 bits.
    const int cutCount = std::min(static_cast<int>(cuts.size()), kMaxListEntries);
    TRecordWriter cut(kTagCuts);
    cut.BE32(cutCount);
    for (int k = 0; k < cutCount; ++k)
      cut.BE32(Clamp32(cuts[static_cast<size_t>(k)].Start))
          .BE32(Clamp32(cuts[static_cast<size_t>(k)].Length));
    out_.Line(cut);

    const int flags =
        (S.Reserved ? 1 : 0) | (S.Frozen ? 2 : 0) | (S.Muted() ? 4 : 0) | (S.ShowWaveform ? 8 : 0);
    TRecordWriter r(kTagAudioEvent);
    r.B(Track).BE32(S.StartTime()).BE32(S.FadeInEnd()).BE32(S.FadeOutStart());
    r.BE32(S.InPoint()).BE32(S.OutPoint()).BE16(S.Group).B(flags).Zeros(10);
    out_.Line(r);

    const auto& envelope = S.Envelope();
    // The envelope is capped the same way; only positions are clamped, and volumes are written as
    // they are.
    const int pointCount = std::min(static_cast<int>(envelope.size()), kMaxListEntries);
    TRecordWriter volume(kTagEnvelope);
    volume.BE32(pointCount);
    for (int k = 0; k < pointCount; ++k)
      volume.BE32(Clamp32(envelope[static_cast<size_t>(k)].Position))
          .BE32(envelope[static_cast<size_t>(k)].Volume);
    out_.Line(volume);
  }

  void WriteAudioEvents() {
    for (int t = 0; t < kAudioTracks; ++t) {
      const TAudioTrack& track = show_.AudioTrack(t);
      for (int i = 0; i < track.GetCount(); ++i) {
        const TSample& s = *track.Sample(i);
        // Empty samples are never written, whether selected or not.
        if (Wanted(s.Selected) && !s.Empty()) WriteSample(t, s);
      }
    }
  }

  const TShow& show_;
  bool project_;
  const TProjectFileOptions& options_;
  TFileWriter& out_;
  QStringList unwritable_;
};

// A block carries the slides its selected events use, active or not.
void CountSelectedUses(TShow& Show) {
  TDias& dias = Show.Dias();
  for (int t = -1; t < kTrayCount; ++t) {
    const int slotCount = t < 0 ? kPoolSlots : kTraySlots;
    for (int p = 0; p < slotCount; ++p) {
      if (TDia* dia = dias.GetDia(t, p)) dia->RefCount = 0;
    }
  }
  for (int t = 0; t < kSlideTracks; ++t) {
    const TDiaTrack& track = Show.DiaTrack(t);
    for (int i = 0; i < track.Count(); ++i) {
      const TCue* c = track.Cue(i);
      if (c->Selected && c->Dia) ++c->Dia->RefCount;
    }
  }
}

}  // namespace

bool SaveShow(TShow& Show, const QString& FileName, bool IsProject,
              const TProjectFileOptions& Options, QString& Error, QStringList* Unwritable) {
  const QString target =
      ChangeExtension(FileName, IsProject ? QStringLiteral(".kd5") : QStringLiteral(".kb5"));
  TSafeFile file(target, Options.Sink);
  // The old file stays in place until the new one replaces it in one step;
  // the backup is a second name for it.
  file.SetBackupName(ChangeExtension(target, QStringLiteral(".bak")));
  // When the file cannot be opened, nothing is written and RefCount is left as it was.
  if (!file.Open()) {
    Error = file.ErrorText();
    return false;
  }
  // This must run before Write, because WriteSlides filters a block's slides by RefCount.
  if (!IsProject) CountSelectedUses(Show);
  TFileWriter out(file, Options.Keys);
  TShowWriter writer(Show, IsProject, Options, out);
  writer.Write();
  // Unwritable is filled even when the save then fails.
  if (Unwritable) *Unwritable = writer.Unwritable();
  // A failed line write or a failed commit cancels the file, so the old file stays; when the file
  // gives no error text, a generic message names the target.
  if (!out.Ok() || !file.Commit()) {
    file.Cancel();
    Error = file.ErrorText().isEmpty()
                ? QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden").arg(target)
                : file.ErrorText();
    return false;
  }
  // A block is no save of the project: what is unsaved there stays so.
  if (IsProject) Show.SetModified(false);
  return true;
}

}  // namespace kadrin
