// Reading a project or block file line by line: the header and the lines it
// skips, the dispatch by tag, and what the file's structure tells of damage
// (section ends, event counts, cut-off files).

#include "projectfile/showreader.h"

namespace kadrin::projectfile {

namespace {

// The MIMA line as the writer writes it: each range ends after it starts
// unless it is empty (end -1), and the reserved bytes are zero.
bool PlausibleMima(const QByteArray& Line) {
  const TRecordView r(Line);
  const auto range = [&r](qsizetype Pos) {
    // The end of a range is the BE32 four bytes after its start, so range(6) compares the value at
    // 6 with the one at 10, and range(14) compares 14 with 18; an end of -1 passes whatever the
    // start.
    return r.BE32(Pos + 4) == -1 || r.BE32(Pos) <= r.BE32(Pos + 4);
  };
  // Besides the two ranges, the key must read MIMA, the line must have exactly kMimaLength bytes,
  // and the four bytes from 22 must be zero.
  return KeywordKey(Line) == QByteArrayView("MIMA") && Line.size() == kMimaLength && range(6) &&
         range(14) && Zeros(r, 22, 4);
}

}  // namespace

bool PlausibleHeader(TLineSource& Source, qint64& Skip, QList<int>* Wrong, int64_t* Counts) {
  static const char* const kKeys[] = {"VersionID", "AUDIOEVENTS", "SLIDEEVENTS", "MEDIAEVENTS",
                                      "AUXLINES"};
  QByteArray line;
  bool overlong = false;
  int right = 0;
  // n is the header line number itself, and the same numbers go into Wrong.
  int n = 2;
  for (; n <= kHeaderLines && Source.Next(line, overlong); ++n) {
    bool number = false;
    const qlonglong value = n == 2 ? 0 : KeywordValue(line).toLongLong(&number);
    const bool ok =
        n == 2 ? line == kDataFileLine : KeywordKey(line) == QByteArrayView(kKeys[n - 3]);
    if (ok) ++right;
    // A line counts as wrong when its key or fixed text differs, when its value is not a
    // non-negative number, or when the source saw bad bytes in it; a line can be right and still
    // be listed.
    if (Wrong && (!ok || (n > 2 && (!number || value < 0)) || !Source.LastLineClean()))
      Wrong->append(n);
    if (Counts && n >= 4 && n <= 6) Counts[n - 4] = ok && number && value >= 0 ? value : -1;
    // Skip changes only when the last line really is AUXLINES; otherwise the caller's value stays.
    if (n == kHeaderLines && KeywordKey(line) == QByteArrayView("AUXLINES"))
      Skip = KeywordValue(line).toLongLong();
  }
  // Lines the source ran out before reaching are listed too, so a file of three lines lists 4 to
  // 7.
  for (; Wrong && n <= kHeaderLines; ++n) Wrong->append(n);
  return right >= 2;
}

TLoadResult TShowReader::Read() {
  TLoadResult result;
  TLineSource source(device_, options_.Keys);
  bool malformed = false;
  if (!source.Start(malformed)) {
    result.Ok = false;
    result.Error = QStringLiteral("Die Datei „%1“ ist leer").arg(fileName_);
    return result;
  }
  qint64 skip = 0;
  QList<int> wrongHeader;
  int64_t counts[3] = {-1, -1, -1};
  // On refusal nothing has been added to the show yet.
  if (!PlausibleHeader(source, skip, &wrongHeader, counts)) {
    result.Ok = false;
    result.Error = QStringLiteral(
                       "Die Datei „%1“ ist keine Projekt- oder Blockdatei: ihre Kopfzeilen sind "
                       "beschädigt oder mit anderen Schlüsseln geschrieben")
                       .arg(fileName_);
    return result;
  }
  // A damaged cipher start is only reported once the header passed, so a file of another kind gets
  // the format error instead.
  if (malformed) Damaged("Startwert der Verschlüsselung beschädigt");
  headerAudio_ = counts[0];
  headerSlides_ = counts[1];
  headerAux_ = counts[2];
  CheckHeader(wrongHeader, skip);
  QByteArray line;
  bool overlong = false;
  // CheckHeader leaves lineNo_ on header lines, so it is reset before counting body lines.
  lineNo_ = kHeaderLines;
  // The first skipped line must be the MIMA line and each later one the filler; a negative Skip
  // skips nothing.
  for (qint64 i = 0; i < skip && source.Next(line, overlong); ++i) {
    ++lineNo_;
    const bool right = i == 0 ? PlausibleMima(line) : line == kFiller;
    if (!right || !source.LastLineClean())
      Damaged(i == 0 ? "Zeitbereichszeile (MIMA) beschädigt" : "Füllzeile beschädigt");
  }

  // Marker adds are bracketed by BeginUpdate and EndUpdate only in the modes that read markers.
  if (mode_ != TMode::Audio) show_.Markers().BeginUpdate();
  while (source.Next(line, overlong)) {
    ++lineNo_;
    if (overlong) {
      Damaged("überlange Zeile übersprungen");
      continue;
    }
    // The general note about bad bytes is added only when Dispatch noted nothing itself, so each
    // line gets one note at most for this.
    const int before = damaged_;
    Dispatch(line);
    // Garbled digits show in the deciphered text only by chance.
    if (!source.LastLineClean() && damaged_ == before)
      Damaged("ungültige Zeichen in der Zeile; ihr Inhalt kann verfälscht sein");
  }
  // CheckEnd runs before failures is summed so that a cut-off file or wrong counts are included.
  CheckEnd();
  const int failures = damaged_ + missingWaves_ + late_;
  if (mode_ != TMode::Audio) {
    show_.Markers().EndUpdate();
    show_.BuildAllCueLists();
    show_.BuildAuxList();
  }
  switch (mode_) {
    case TMode::Project:
      // A project loaded without any loss counts as unmodified; any loss marks it modified so it
      // gets saved anew.
      show_.SetModified(failures > 0);
      break;
    case TMode::Block:
      // The merged events are in no file yet.
      show_.SetModified(true);
      break;
    case TMode::Audio:
      // In Audio mode the flag is only ever raised, never cleared.
      if (failures > 0) show_.SetModified(true);
      break;
  }
  result.DamagedRecords = damaged_;
  result.Damage = damage_;
  // Damaged lists at most kDamageListed lines; with 45 damaged lines, 40 are listed and this adds
  // "… und 5 weitere".
  if (damaged_ > kDamageListed)
    result.Damage
        << QStringLiteral("… und %1 weitere beschädigte Zeilen").arg(damaged_ - kDamageListed);
  result.LateRecords = late_;
  result.MissingWaves = missingWaves_;
  result.MissingWaveNames = missingNames_;
  result.Failures = failures;
  return result;
}

void TShowReader::CheckHeader(const QList<int>& WrongLines, qint64 Skip) {
  // Each wrong header line is noted under its own number.
  for (const int n : WrongLines) {
    lineNo_ = n;
    Damaged("Kopfzeile beschädigt");
  }
  lineNo_ = kHeaderLines;
  if (Skip != kAuxLines && !WrongLines.contains(kHeaderLines)) Damaged("Kopfzeile beschädigt");
}

void TShowReader::InSection(TSection Section) {
  // Records stand in their sections, but files of older versions mixed them;
  // only what a cut-off file lost is told by the section reached.
  section_ = std::max(section_, Section);
}

void TShowReader::CheckEnd() {
  // An audio event still open at the end is dropped and noted at the line where it began; lineNo_
  // is restored afterwards.
  if (audioStage_ != 0) {
    const qint64 last = std::exchange(lineNo_, audioLine_);
    DropSample("Audio-Event unvollständig, übersprungen");
    audioStage_ = 0;
    lineNo_ = last;
  }
  // Fewer than three section ends means a cut-off file; the lost sections run from the one last
  // reached to the audio events, e.g. section_ at kSlideEvents lists Dia-Events and Audio-Events.
  if (ends_ < 3) {
    QStringList lost;
    for (int s = section_; s <= kAudio; ++s) lost << QString::fromUtf8(kSectionNames[s]);
    damage_
        << QStringLiteral(
               "Die Datei endet nach Zeile %1 vorzeitig (abgeschnitten); es fehlen womöglich: %2")
               .arg(lineNo_)
               .arg(lost.join(QStringLiteral(", ")));
    ++damaged_;
  } else if (mode_ == TMode::Project) {
    // A block's header counts the whole show's events.
    const struct {
      int64_t Header, Read;
      const char* What;
    } counts[] = {{headerAudio_, readAudio_, "Audio-Events"},
                  {headerSlides_, readSlides_, "Dia-Events"},
                  {headerAux_, readAux_, "Aux-Events"}};
    lineNo_ = 4;
    for (const auto& c : counts) {
      // A count of -1 (unreadable in the header) is not compared.
      if (c.Header >= 0 && c.Header != c.Read)
        Damaged(QStringLiteral("die Kopfzeilen nennen %1 %2, in der Datei stehen %3")
                    .arg(c.Header)
                    .arg(QString::fromUtf8(c.What))
                    .arg(c.Read));
      ++lineNo_;
    }
  }
}

void TShowReader::Dispatch(const QByteArray& Line) {
  const TRecordView r(Line);
  const uint32_t tag = LineTag(Line);
  // A line after the audio end is noted but still read.
  if (ends_ == 3) Damaged("Zeile hinter dem Ende der Audio-Events");
  // The audio part is read in every mode.
  switch (tag) {
    case kTagName:
    case kTagComment: {
      // NAME and comment lines are kept as pending texts for the next marker or audio event
      // record, which takes them.
      const QByteArrayView value = KeywordValue(Line);
      Check(Line.size() >= 5 && Line[4] == '=' && PlainText(value),
            tag == kTagName ? "Name oder Titel beschädigt" : "Kommentar einer Marke beschädigt");
      (tag == kTagName ? pendingName_ : pendingComment_) = FromCp1252(value);
      return;
    }
    case kTagMarker:
      InSection(kMarkers);
      ReadMarker(r);
      return;
    case kTagWave:
      InSection(kAudio);
      ReadWave(Line);
      return;
    case kTagCuts:
      InSection(kAudio);
      ReadCuts(r);
      return;
    case kTagAudioEvent:
      InSection(kAudio);
      ++readAudio_;
      ReadAudioEvent(r);
      return;
    case kTagEnvelope:
    case kTagOldEnvelope:
      InSection(kAudio);
      ReadEnvelope(r, tag == kTagOldEnvelope);
      return;
    case kTagAuxEnd:
    case kTagSlideEnd:
    case kTagAudioEnd: {
      // EAUX is end 1, EDIA end 2, EAUD end 3; the next one expected is ends_ + 1.
      const int end = tag == kTagAuxEnd ? 1 : tag == kTagSlideEnd ? 2 : 3;
      Check(Line.size() == 4, "Abschnittsende beschädigt");
      // An end out of order is noted, but ends_ still moves forward by max and never back.
      if (end != ends_ + 1) Damaged("Abschnittsende fehlt oder steht außer der Reihe");
      // An audio end arriving while an audio event is open drops that event, noted at its first
      // line.
      if (end == 3 && audioStage_ != 0) {
        const qint64 here = std::exchange(lineNo_, audioLine_);
        DropSample("Audio-Event unvollständig, übersprungen");
        audioStage_ = 0;
        lineNo_ = here;
      }
      ends_ = std::max(ends_, end);
      // After the aux end the slide events are reached; after either later end the audio part is.
      section_ = std::max(section_, end == 1 ? kSlideEvents : kAudio);
      return;
    }
    default:
      break;
  }
  // These records are counted in every mode but are only taken into the show in the modes named in
  // each case.
  switch (tag) {
    case kTagAudioTrack:
    case kTagSlideTrack:
      InSection(kTrackSettings);
      if (mode_ == TMode::Project) ReadTrackSettings(r, tag == kTagAudioTrack);
      break;
    case kTagCurvePoints:
    case kTagCurveName:
      InSection(kCurves);
      if (mode_ == TMode::Audio) break;
      if (tag == kTagCurvePoints)
        ReadCurvePoints(r);
      else
        ReadCurveName(Line);
      break;
    case kTagTraySlide:
    case kTagPoolSlide:
      InSection(kSlides);
      if (mode_ != TMode::Audio) ReadSlide(r, tag == kTagPoolSlide);
      break;
    // Records of the older slide layout do not move the section.
    case kTagOldTraySlide:
    case kTagOldTraySlideFlags:
    case kTagOldPoolSlide:
      if (mode_ != TMode::Audio) ReadOldSlide(r, tag);
      break;
    case kTagOldTrayPath:
    case kTagOldPoolPath:
      if (mode_ != TMode::Audio) ReadOldPath(r, tag == kTagOldPoolPath);
      break;
    case kTagSlideEvent:
      InSection(kSlideEvents);
      ++readSlides_;
      if (mode_ != TMode::Audio) ReadSlideEvent(r);
      break;
    case kTagAux:
      InSection(kAuxEvents);
      ++readAux_;
      if (mode_ != TMode::Audio) ReadAuxEvent(r);
      break;
    default:
      // Any tag that neither switch knows is noted and skipped.
      Damaged("unlesbare Zeile übersprungen");
      break;
  }
}

}  // namespace kadrin::projectfile
