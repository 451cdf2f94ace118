// The records of project and block files, read into the show. Every length
// and count is checked against the bytes of its line; a damaged record is
// skipped or, where its fields are still usable, read and noted.

#include <QFileInfo>

#include "projectfile/showreader.h"

namespace kadrin::projectfile {

void TShowReader::ReadMarker(const TRecordView& R) {
  // The pending texts belong to this marker even when it is not taken.
  const QString name = std::exchange(pendingName_, QString());
  const QString comment = std::exchange(pendingComment_, QString());
  // Bytes through 25 (the flags field at 22) must be present for the marker to be read at all.
  if (!R.Has(22, 4)) return void(Damaged("Marke unvollständig, übersprungen"));
  Check(R.Size() == kRecordLength && R.B(5) <= 1 && Zeros(R, 26, 13), "Marke beschädigt");
  // Only a project takes markers; in the other modes the pending texts are used up and dropped.
  if (mode_ != TMode::Project) return;
  // A marker beyond the largest show time is counted as late, not as damaged.
  if (TooLate(R.BE32(14), offset_)) return void(Late());
  const std::optional<int32_t> time = ShowTime(R.BE32(14), offset_);
  TMarker m;
  m.Frozen = R.B(5) & 1;
  m.ID = R.BE32(6);
  m.CDControl = R.BE32(10);
  m.Time = time ? *time : R.BE32(14);
  m.Color = static_cast<uint32_t>(R.BE32(18));
  m.Flags = R.BE32(22);
  m.Name = name;
  m.Comment = comment;
  show_.Markers().Add(m);
}

void TShowReader::ReadTrackSettings(const TRecordView& R, bool Audio) {
  if (!R.Has(1, kTrackHeadLength)) return void(Damaged("Spureinstellungen unvollständig"));
  const int t = R.B(5);
  // A track number beyond the table skips the record, because no track exists to take it.
  if (t >= (Audio ? kAudioTracks : kSlideTracks))
    return void(Damaged("Spureinstellungen beschädigt, übersprungen"));
  // For an audio track, volume must be 0 to 32768 and panning -32768 to 32768; a slide track needs
  // twelve zero bytes from 7.
  Check(R.B(6) <= 1 && PlainText(R.Rest(kTrackHeadLength + 1)) &&
            (Audio ? Zeros(R, 15, 4) && R.BE32(7) >= 0 && R.BE32(7) <= 32768 &&
                         R.BE32(11) >= -32768 && R.BE32(11) <= 32768
                   : Zeros(R, 7, 12)),
        "Spureinstellungen beschädigt");
  // The title is all bytes after the fixed head, cut to kTitleMax.
  const QString title = FromCp1252(R.Rest(kTrackHeadLength + 1)).left(kTitleMax);
  if (Audio && t < kAudioTracks) {
    TAudioTrack& track = show_.AudioTrack(t);
    track.SetMuted(R.B(6) & 1);
    track.SetVolume(R.BE32(7));
    track.SetPanning(R.BE32(11));
    track.SetTitle(title);
  } else if (!Audio && t < kSlideTracks) {
    TDiaTrack& track = show_.DiaTrack(t);
    track.SetInActive(R.B(6) & 1);
    track.SetTitle(title);
  }
}

void TShowReader::ReadCurvePoints(const TRecordView& R) {
  if (!R.Has(1, 25)) return void(Damaged("Überblendkurve unvollständig"));
  // The curve byte is zero-based and Curve counts from 1; a curve it does not know skips the
  // record.
  TDissolveCurve* curve = show_.Curves().Curve(R.B(5) + 1);
  if (!curve) return void(Damaged("Überblendkurve beschädigt, übersprungen"));
  bool ok = R.Size() == kRecordLength && Zeros(R, 26, 13);
  // Ten pairs run from 6 to 25: flag byte at 6 + 2k, value byte at 7 + 2k, so k = 9 uses 24 and
  // 25.
  for (int k = 0; k < 10; ++k) ok = ok && R.B(6 + 2 * k) <= 1 && R.B(7 + 2 * k) <= kCurveMax;
  Check(ok, "Überblendkurve beschädigt");
  for (int k = 0; k < 10; ++k) {
    // The ten points go into indices 1 to 10; values above kCurveMax are cut down to it.
    curve->Flags[static_cast<size_t>(k + 1)] = R.B(6 + 2 * k) & 1;
    curve->Values[static_cast<size_t>(k + 1)] =
        static_cast<uint16_t>(std::min<int>(R.B(7 + 2 * k), kCurveMax));
  }
}

void TShowReader::ReadCurveName(const QByteArray& Line) {
  if (Line.size() < 6) return void(Damaged("Name einer Überblendkurve unvollständig"));
  // Layout: curve byte at 4, '=' at 5, name from 6.
  TDissolveCurve* curve = show_.Curves().Curve(static_cast<uint8_t>(Line[4]) + 1);
  if (!curve) return void(Damaged("Name einer Überblendkurve beschädigt, übersprungen"));
  const QByteArrayView name = QByteArrayView(Line).sliced(6);
  Check(Line[5] == '=' && PlainText(name), "Name einer Überblendkurve beschädigt");
  curve->Name = FromCp1252(KeywordValue(QByteArrayView(Line).sliced(5)));
}

TDia* TShowReader::PlaceSlide(int Tray, int Position, uint32_t ID) {
  TDias& dias = show_.Dias();
  TDia* current = dias.GetDia(Tray, Position);
  // A slide with the same ID already in the slot is returned as it is, so later records for it
  // update it instead of adding another.
  if (current && current->ID == ID) return current;
  auto dia = std::make_unique<TDia>(ID);
  if (!current) {
    // The slot takes the new slide, so the unique_ptr lets go of it.
    dias.SetDia(Tray, Position, dia.get());
    return dia.release();
  }
  // The slot belongs to another slide: this one waits in the pool.
  for (; poolHint_ < kPoolSlots; ++poolHint_) {
    if (dias.IsEmpty(-1, poolHint_)) {
      dias.SetDia(-1, poolHint_, dia.get());
      return dia.release();
    }
  }
  // With the pool full the slide is dropped without a note.
  return nullptr;
}

void TShowReader::ReadSlide(const TRecordView& R, bool Pool) {
  if (!R.Has(1, kSlideHeadLength)) return void(Damaged("Dia unvollständig, übersprungen"));
  const int titleLength = R.BE16(14);
  const int pathLength = R.BE16(16);
  // Both the title and path lengths must fit within the line before either is read.
  if (!R.Has(kSlideHeadLength + 1, titleLength + pathLength))
    return void(Damaged("Dia unvollständig, übersprungen"));
  const int first = R.B(5);
  const int index = R.BE16(6);
  // A pool slide uses only the index; a tray slide needs both the tray at 5 and the index in
  // range.
  if (Pool ? index >= kPoolSlots : (first >= kTrayCount || index >= kTraySlots))
    return void(Damaged("Dia mit beschädigtem Platz übersprungen"));
  const QByteArrayView title = R.Bytes(kSlideHeadLength + 1, titleLength);
  const QByteArrayView path = R.Bytes(kSlideHeadLength + 1 + titleLength, pathLength);
  Check(R.Size() == kSlideHeadLength + titleLength + pathLength && R.B(12) <= 1 && R.B(13) <= 1 &&
            PlainText(title) && PlainText(path, true),
        "Dia beschädigt: Titel, Quellpfad oder Merker können verfälscht sein");
  // The slide's ID is at 8.
  TDia* dia = PlaceSlide(Pool ? -1 : first, index, static_cast<uint32_t>(R.BE32(8)));
  if (!dia) return;
  dia->Title = FromCp1252(R.Bytes(kSlideHeadLength + 1, titleLength));
  dia->SourcePath = FromCp1252(R.Bytes(kSlideHeadLength + 1 + titleLength, pathLength));
  dia->Fixed = R.B(12) & 1;
  dia->Selected = R.B(13) & 1;
  // For a pool slide the byte at 5 is its screen, not a tray.
  if (Pool) dia->Screen = first;
}

void TShowReader::ReadOldSlide(const TRecordView& R, uint32_t Tag) {
  // Only the plain tray tag lacks the flag bytes at 12 and 13, which moves the title from 15 to
  // 13.
  const bool flags = Tag != kTagOldTraySlide;
  const bool pool = Tag == kTagOldPoolSlide;
  if (!R.Has(1, flags ? 13 : 11)) return void(Damaged("Dia unvollständig, übersprungen"));
  const int first = R.B(5);
  const int index = R.BE16(6);
  // A bad slot skips the record here without a note.
  if (pool ? index >= kPoolSlots : (first >= kTrayCount || index >= kTraySlots)) return;
  TDia* dia = PlaceSlide(pool ? -1 : first, index, static_cast<uint32_t>(R.BE32(8)));
  if (!dia) return;
  dia->Title = FromCp1252(R.Rest(flags ? 15 : 13)).left(kOldTitleMax);
  if (flags) {
    dia->Fixed = R.B(12) & 1;
    dia->Selected = R.B(13) & 1;
  }
  if (pool) dia->Screen = first;
}

void TShowReader::ReadOldPath(const TRecordView& R, bool Pool) {
  if (!R.Has(1, 7)) return void(Damaged("Quellpfad eines Dias unvollständig, übersprungen"));
  const int tray = Pool ? -1 : R.B(5);
  if (!Pool && tray >= kTrayCount) return;
  // The path goes to the slide already placed at that slot; with none there it is ignored.
  if (TDia* dia = show_.Dias().GetDia(tray, R.BE16(6)))
    dia->SourcePath = FromCp1252(R.Rest(10)).left(kOldTitleMax);
}

void TShowReader::ReadAuxEvent(const TRecordView& R) {
  // The title is the rest of the record from position 30; the length field
  // at 27 is not needed to find it.
  if (!R.Has(1, kAuxHeadLength)) return void(Damaged("Aux-Event unvollständig, übersprungen"));
  const int t = R.B(5);
  if (t >= kAuxTracks) return void(Damaged("Aux-Event mit beschädigter Spur übersprungen"));
  // The length at 27 must equal the title's length, only flag bits 0 to 2 may be set, and the
  // level may not exceed 1000.
  Check(R.BE16(27) == R.Size() - kAuxHeadLength && R.B(29) == 0 && (R.B(24) & ~7) == 0 &&
            R.BE16(18) <= 1000 && PlainText(R.Rest(kAuxHeadLength + 1)),
        "Aux-Event beschädigt: Titel oder Werte können verfälscht sein");
  TAuxCue cue;
  // Lateness is judged by the start time plus offset alone.
  if (TooLate(R.BE32(6), offset_)) return void(Late());
  // A negative time is refused by the setter, as in editing.
  cue.SetTime(static_cast<int32_t>(int64_t{R.BE32(6)} + offset_));
  cue.RelayMask = R.BE32(10);
  cue.DimmerMask = R.BE32(14);
  cue.Level = static_cast<uint16_t>(std::min<int>(R.BE16(18), 1000));
  // Out-of-range values are clamped: rate to 0 to 60 and, above, level to at most 1000.
  cue.Rate = std::clamp(R.BE32(20), 0, 60);
  const int flags = R.B(24);
  cue.Command = flags & 1;
  cue.Freezed = flags & 2;
  cue.Active = flags & 4;
  cue.Group = static_cast<int16_t>(R.BE16(25));
  cue.Title = FromCp1252(R.Rest(kAuxHeadLength + 1)).left(kTitleMax);
  // selected_ is true only in Block mode, so merged events arrive selected.
  cue.Selected = selected_;
  show_.AuxTrack(t).Add(cue);
}

void TShowReader::ReadSlideEvent(const TRecordView& R) {
  if (!R.Has(1, kRecordLength)) return void(Damaged("Dia-Event unvollständig, übersprungen"));
  const int t = R.B(5);
  const auto start = ShowTime(R.BE32(6), offset_);
  const auto fadeInEnd = ShowTime(R.BE32(10), offset_);
  const auto fadeOutStart = ShowTime(R.BE32(14), offset_);
  const auto fadeOutEnd = ShowTime(R.BE32(18), offset_);
  const int curveIn = R.B(33);
  const int curveOut = R.B(34);
  const int tray = R.B(27);
  // The slot is split: low byte at 26, high byte at 28, so 0x05 and 0x01 give 261.
  const int position = R.B(26) | R.B(28) << 8;
  // A bad track, curve or slot skips the event, since there is no place to put it.
  if (t >= kSlideTracks || curveIn > kCurveCount || curveOut > kCurveCount ||
      (tray >= kTrayCount && tray != kPoolTray) || (tray < kTrayCount && position >= kTraySlots) ||
      (tray == kPoolTray && position >= kPoolSlots && position != kNoSlidePosition))
    return void(Damaged("Dia-Event beschädigt, übersprungen"));
  Check(R.Size() == kRecordLength && R.B(29) == 0 && R.BE16(24) <= 1000 && R.BE16(35) <= 1000 &&
            R.BE16(37) <= 1000,
        "Dia-Event beschädigt: Werte können verfälscht sein");
  // Only the fade-out end is tested for lateness, since it is the latest of the four times.
  if (TooLate(R.BE32(18), offset_)) return void(Late());
  // A time below the valid range drops the event without a note.
  if (!start || !fadeInEnd || !fadeOutStart || !fadeOutEnd) return;
  // The four times must not decrease, e.g. 100, 200, 200, 300 passes but 100, 50, 200, 300 does
  // not.
  if (!(*start <= *fadeInEnd && *fadeInEnd <= *fadeOutStart && *fadeOutStart <= *fadeOutEnd))
    return void(Damaged("Dia-Event mit unmöglichen Zeiten übersprungen"));

  TCue cue;
  cue.Start = *start;
  cue.FadeInEnd = *fadeInEnd;
  cue.FadeOutStart = *fadeOutStart;
  cue.FadeOutEnd = *fadeOutEnd;
  cue.Group = R.BE16(22);
  cue.Level = Level(R.BE16(24));
  cue.PulseOff = R.B(30);
  cue.PulseOn = R.B(31);
  const int flags = R.B(32);
  cue.Pulse = flags & 1;
  cue.Active = flags & 2;
  cue.Freezed = flags & 4;
  cue.Connect = flags & 8;
  cue.SetSnapIn(flags & 16);
  cue.SetSnapOut(flags & 32);
  cue.WaitIn = flags & 64;
  cue.WaitOut = flags & 128;
  cue.CurveIn = static_cast<int16_t>(curveIn);
  cue.CurveOut = static_cast<int16_t>(curveOut);
  cue.StartLevel = Level(R.BE16(35));
  cue.EndLevel = Level(R.BE16(37));
  cue.Selected = selected_;
  // A connected event begins at its fade-in end.
  if (cue.Connect) cue.Start = cue.FadeInEnd;

  // A pool slot of kNoSlidePosition means the event shows no slide.
  if (tray != kPoolTray || position != kNoSlidePosition) {
    const int slotTray = tray < kTrayCount && position < kTraySlots ? tray : -1;
    if (slotTray < 0 && position >= kPoolSlots) return;
    TDias& dias = show_.Dias();
    // An empty slot gets a slide with ID 0 so the event still points at a slide.
    if (dias.IsEmpty(slotTray, position)) dias.SetDia(slotTray, position, new TDia(0));
    cue.Dia = dias.GetDia(slotTray, position);
  }

  // An event that does not fit its own track takes the first that has room.
  TDiaTrack* target = &show_.DiaTrack(t);
  // A CanInsert result of 0 means no room; the search tries track t, then tracks 0 upward, and
  // drops the event when none has room.
  for (int i = 0; target && target->CanInsert(cue) == 0; ++i)
    target = i < kSlideTracks ? &show_.DiaTrack(i) : nullptr;
  if (target) target->InsertCopy(cue);
}

void TShowReader::CloseWave() {
  sample_.reset();
  sampleTrack_ = -1;
}

const TWaveFile* TShowReader::OpenWave(QByteArrayView Stored) {
  const QByteArray key = Stored.toByteArray();
  // Lookups are cached by the stored bytes, failures included as null, so a missing file is
  // searched for only once per read.
  if (const auto known = waves_.find(key); known != waves_.end()) return known->second.get();
  const QStringList stored = PathCandidates(Stored);
  QStringList places = stored;
  const QString projectDir = QFileInfo(fileName_).absolutePath();
  // Each candidate's file name is also tried in the two wave folders and the project's folder; two
  // candidates and three folders give up to eight places.
  for (const QString& dir : {options_.WaveDir, options_.AltWaveDir, projectDir}) {
    if (dir.isEmpty()) continue;
    for (const QString& path : stored) places.append(dir + QLatin1Char('/') + FileNamePart(path));
  }
  const auto found = std::find_if(places.begin(), places.end(), [](const QString& p) {
    return !FileNamePart(p).isEmpty() && QFileInfo(p).isFile();
  });
  auto wave = std::make_unique<TWaveFile>();
  try {
    // Not finding the file takes the same path as a failed open, leaving wave null.
    if (found == places.end()) throw EWaveError(QString());
    wave->SetFileName(*found);
  } catch (const EWaveError&) {
    wave.reset();
  }
  // The entry is stored even when null, and its pointer stays valid as long as the map holds it.
  return waves_.emplace(key, std::move(wave)).first->second.get();
}

bool TShowReader::AudioStep(int Stage) {
  // Order: WAVE (1) only when no event is open, CUTT (2) after WAVE, the audio event record (3)
  // after CUTT, VOLQ (0) after the record.
  const bool inOrder =
      Stage == 1 ? audioStage_ == 0 : audioStage_ == Stage - 1 || (Stage == 0 && audioStage_ == 3);
  // A new WAVE while an event is open drops the old event, noted at the line where it began.
  if (Stage == 1 && audioStage_ != 0) {
    const qint64 here = std::exchange(lineNo_, audioLine_);
    DropSample("Audio-Event unvollständig, übersprungen");
    lineNo_ = here;
  } else if (!inOrder) {
    Damaged("Teil eines Audio-Events ohne den Rest, übersprungen");
  }
  if (Stage == 1) audioLine_ = lineNo_;
  audioStage_ = Stage;
  // A WAVE line always starts a new event; any other line out of order makes its caller close the
  // sample.
  return Stage == 1 || inOrder;
}

void TShowReader::ReadWave(const QByteArray& Line) {
  AudioStep(1);
  // The sample of any earlier event is closed before this one starts.
  CloseWave();
  // The path is the system's name of the file and may hold any byte.
  Check(Line.size() >= 5 && Line[4] == '=', "Pfad einer Wave-Datei beschädigt");
  const QByteArrayView name = KeywordValue(Line);
  // Re-reading takes only what was missing; without a sample the event's
  // other records are passed over.
  if (mode_ == TMode::Audio && !options_.ReloadWaves.contains(name)) return;
  const TWaveFile* wave = OpenWave(name);
  if (!wave) {
    // Each missing name is listed once, while missingWaves_ counts every event that lacks its
    // wave.
    if (!missingNames_.contains(name)) missingNames_.append(name.toByteArray());
    return void(++missingWaves_);
  }
  sample_ = std::make_unique<TSample>();
  sample_->Assign(*wave);
  // Defaults until the audio event record sets the real times: start 0, fade-out at the wave's
  // end.
  sample_->SetStartTime(0);
  sample_->SetFadeInEnd(0);
  sample_->SetFadeOutStart(sample_->EndTime());
  sample_->Selected = selected_;
}

bool TShowReader::Pairs(const TRecordView& R, std::vector<std::pair<int32_t, int32_t>>& Out) {
  if (!R.Has(1, 8)) return false;
  // n is read into 64 bits so that 8 * n cannot overflow.
  const int64_t n = R.BE32(5);
  // The line must hold exactly n pairs: n = 2 needs 24 bytes, with pairs at 9/13 and 17/21.
  if (n < 0 || R.Size() != 8 + 8 * n) return false;
  Out.resize(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k)
    Out[static_cast<size_t>(k)] = {R.BE32(9 + 8 * k), R.BE32(13 + 8 * k)};
  return true;
}

void TShowReader::ReadCuts(const TRecordView& R) {
  if (!AudioStep(2)) return CloseWave();
  // No sample means a missing or skipped wave; the event's records are then passed over quietly.
  if (!sample_) return;
  std::vector<std::pair<int32_t, int32_t>> pairs;
  if (!Pairs(R, pairs)) return DropSample();
  std::vector<TCutRegion> cuts;
  cuts.reserve(pairs.size());
  for (const auto& [start, length] : pairs) cuts.push_back({start, length});
  sample_->SetCuts(cuts);
}

void TShowReader::ReadAudioEvent(const TRecordView& R) {
  // The pending name is used up even when the event is dropped.
  const QString title = std::exchange(pendingName_, QString());
  if (!AudioStep(3)) return CloseWave();
  if (!R.Has(1, 28) || R.B(5) >= kAudioTracks) return DropSample();
  Check(R.Size() == kRecordLength && (R.B(28) & ~15) == 0 && Zeros(R, 29, 10),
        "Audio-Event beschädigt: Werte können verfälscht sein");
  // The checks above run even without a sample, so damage is noted for events whose wave is
  // missing.
  if (!sample_) return;
  const auto start = ShowTime(R.BE32(6), offset_);
  const auto fadeInEnd = ShowTime(R.BE32(10), offset_);
  const auto fadeOutStart = ShowTime(R.BE32(14), offset_);
  if (TooLate(R.BE32(6), offset_) || TooLate(R.BE32(10), offset_) || TooLate(R.BE32(14), offset_)) {
    Late();
    return CloseWave();
  }
  // A time below the valid range drops the event without a note.
  if (!start || !fadeInEnd || !fadeOutStart) return CloseWave();
  TSample& s = *sample_;
  s.Title = title;
  // sampleTrack_ is set only once the record is taken; ReadEnvelope relies on it.
  sampleTrack_ = R.B(5);
  s.SetStartTime(*start);
  s.SetInPoint(R.BE32(18));
  s.SetOutPoint(R.BE32(22));
  s.SetFadeInEnd(*fadeInEnd);
  s.SetFadeOutStart(*fadeOutStart);
  s.Group = static_cast<int16_t>(R.BE16(26));
  const int flags = R.B(28);
  s.Reserved = flags & 1;
  s.Frozen = flags & 2;
  s.SetMuted(flags & 4);
  // The waveform shows only when its flag is set and, where a check is given, the waveform data
  // for the file is current.
  s.ShowWaveform = (flags & 8) != 0 &&
                   (!options_.WaveformDataCurrent || options_.WaveformDataCurrent(s.FileName()));
}

void TShowReader::ReadEnvelope(const TRecordView& R, bool InMs) {
  // VOLQ ends the event, so out of order it closes the sample.
  if (!AudioStep(0)) return CloseWave();
  if (!sample_) return;
  std::vector<std::pair<int32_t, int32_t>> pairs;
  // sampleTrack_ < 0 means no audio event record was taken for this sample.
  if (!Pairs(R, pairs) || sampleTrack_ < 0) return DropSample();
  std::vector<TEnvelopePoint> points;
  points.reserve(pairs.size());
  for (const auto& [position, volume] : pairs)
    points.push_back({InMs ? sample_->Frames(position) : position, volume, false});
  sample_->SetEnvelope(points);
  CompleteSample();
}

void TShowReader::CompleteSample() {
  const int t = sampleTrack_;
  if (t < kAudioTracks) {
    // The sample goes onto its own track when there is room; only Block mode tries the other
    // tracks, in order, and without room it is dropped unnoted.
    if (show_.AudioTrack(t).CanInsert(*sample_)) {
      show_.AudioTrack(t).AddSample(*sample_);
    } else if (mode_ == TMode::Block) {
      for (int i = 0; i < kAudioTracks; ++i) {
        if (show_.AudioTrack(i).AddSample(*sample_)) break;
      }
    }
  }
  // Done with it: a stray record after this one cannot add it twice.
  CloseWave();
}

}  // namespace kadrin::projectfile
