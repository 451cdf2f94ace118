/*
 * Renders ranges of the show into wave files. The static rules ShowEnd, SelectedRange, FindMarker,
 * MarkerParts and PartFileName decide what is mixed and where it goes. The three Mix entry points
 * clear the cancel flag, check their preconditions and pass each range to MixOne. MixOne builds a
 * TMixdownChain, runs a trigger from the chain's output into a wave writer, and records either the
 * finished file or the reason in the result the entry point shares. The cancel flag is read before
 * each file and on every progress tick.
 */
#include "playback/mixdown.h"

#include <QFileInfo>
#include <algorithm>
#include <memory>

#include "audio/trigger.h"
#include "audio/wavewriter.h"
#include "playback/mixdownchain.h"
#include "show/show.h"

namespace kadrin {

namespace {

// Visits the samples of all kAudioTracks tracks in track order, muted and unselected ones
// included, so each caller does its own filtering.
template <class TVisit>
void ForEachSample(const TShow& Show, TVisit&& Visit) {
  for (int t = 0; t < kAudioTracks; ++t) {
    const TAudioTrack& track = Show.AudioTrack(t);
    for (int i = 0; i < track.GetCount(); ++i) Visit(*track.Sample(i));
  }
}

// Rounds up to the next multiple of kBufferMs and caps at INT32_MAX: 1 → 200, 200 → 200, 201 →
// 400.
int32_t RoundUpToBuffer(int64_t Ms) {
  const int64_t grid = TMixdown::kBufferMs;
  return static_cast<int32_t>(std::min<int64_t>((Ms + grid - 1) / grid * grid, INT32_MAX));
}

}  // namespace

// Example: in a show that is not in home mode, with the last unmuted sample ending at 30120 and
// the slides ending at 28000, the result is max(30120, 28000 + 5000) = 33000, which is already on
// the grid.
int32_t TMixdown::ShowEnd(const TShow& Show) {
  int64_t end = 0;
  ForEachSample(Show, [&](const TSample& S) {
    if (!S.Muted()) end = std::max<int64_t>(end, S.EndTime());
  });
  int32_t slides = 0;
  for (int p = 0; p < kTrayCount; ++p) slides = std::max(slides, Show.CueList(p).ShowEnd());
  // A show without slide events has no projector to wait for.
  if (slides > 0) end = std::max<int64_t>(end, int64_t{slides} + (Show.HomeMode() ? 10000 : 5000));
  // With no unmuted sample and no slide event, end stays 0, and MixAll reports this as a show
  // without length.
  return end <= 0 ? 0 : RoundUpToBuffer(end);
}

bool TMixdown::SelectedRange(const TShow& Show, TMixdownRange& Range) {
  int32_t first = INT32_MAX, last = INT32_MIN;
  ForEachSample(Show, [&](const TSample& S) {
    if (!S.Selected || S.Muted()) return;
    first = std::min(first, S.StartTime());
    last = std::max(last, S.EndTime());
  });
  // This also rejects the case where nothing was counted (INT32_MAX against INT32_MIN) and the
  // case where every selected sample has zero length.
  if (first >= last) return false;
  Range = {first, last};
  return true;
}

// Scans in list order and compares strictly, so After = -1 still finds a marker at time 0.
int TMixdown::FindMarker(const TMarkerList& Markers, int32_t After, int32_t Mask) {
  for (int i = 0; i < Markers.Count(); ++i)
    if (Markers[i].Time > After && (Markers[i].Flags & Mask) != 0) return i;
  return -1;
}

// Trace with a begin marker at 1000, an end marker at 5000, a begin marker at 8000 and ShowEnd
// 12000. The first part ends at the end marker: {1000, 5000}. The next part jumps to the begin
// marker after 5000 and runs to the show end: {8000, 12000}. Then the loop stops. Without end
// markers, the parts follow one another without gaps.
std::vector<TMixdownRange> TMixdown::MarkerParts(const TMarkerList& Markers, int32_t ShowEnd) {
  std::vector<TMixdownRange> parts;
  const int first = FindMarker(Markers, -1, kMarkerWaveBegin);
  if (first < 0) return parts;
  int32_t previousEnd = Markers[first].Time;
  bool atEndMarker = false;
  for (;;) {
    int32_t a = previousEnd;
    // After an end marker, the next part waits for the next begin marker instead of starting where
    // the last part ended.
    if (atEndMarker) {
      const int b = FindMarker(Markers, a, kMarkerWaveBegin);
      if (b < 0) break;
      a = Markers[b].Time;
    }
    const int e = FindMarker(Markers, a, kMarkerWaveEnd);
    const int g = FindMarker(Markers, a, kMarkerWaveBegin);
    int32_t end = ShowEnd;
    if (g >= 0) end = std::min(end, Markers[g].Time);
    // An end marker at the time of a begin marker does not swallow the part
    // that begins there.
    atEndMarker = e >= 0 && Markers[e].Time < end;
    if (atEndMarker) end = Markers[e].Time;
    // Stops once a part would not reach past the previous end. This happens when the show end is
    // reached, or right away when the first begin marker lies at or after ShowEnd, which leaves no
    // parts.
    if (end <= previousEnd) break;
    previousEnd = end;
    parts.push_back({a, end});
  }
  return parts;
}

// The folder is the text in front of the file name, so separators are kept as given. A name
// without an extension keeps all of it: "mix", 12 → "mix12.WAV". A leading dot does not count as
// an extension. %.2d pads to two digits but does not cut, so part 100 gives "100".
QString TMixdown::PartFileName(const QString& FileName, int Part) {
  const QFileInfo info(FileName);
  const QString name = info.fileName();
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  const QString base = dot > 0 ? name.left(dot) : name;
  const QString folder = FileName.left(FileName.size() - name.size());
  return folder + base + QString::asprintf("%.2d.WAV", Part);
}

bool TMixdown::MixOne(const QString& FileName, const TMixdownRange& Range, bool SelectedOnly,
                      bool WithSignal, TMixdownResult& Result) {
  if (cancel_.load(std::memory_order_relaxed)) {
    Result.Cancelled = true;
    Result.Message = QStringLiteral("Abgebrochen; „%1“ wurde nicht geschrieben").arg(FileName);
    return false;
  }
  // The chain starts with large buffers; AddSignals switches them to 200 ms when signals are put
  // in. Because Warnings belongs to the shared result, a file already warned about in an earlier
  // part is not reported again.
  TMixdownChain chain(
      show_, SampleRate, Range, SelectedOnly,
      [&](const QString& Text) {
        // Each part opens the mixer anew; one warning per file is enough.
        if (Result.Warnings.contains(Text)) return;
        Result.Warnings.append(Text);
        if (OnWarning) OnWarning(Text);
      },
      TMixdownChain::kLargeBufferFrames);
  chain.SetIgnoreVolume(IgnoreVolume);
  // Only MixAll passes WithSignal, and signals are added only when a signal or timecode is asked
  // for.
  if (WithSignal && (Signal != TMixdownSignal::None || Timecode) &&
      !chain.AddSignals(show_, Signal, Timecode, Range.From)) {
    Result.Message = QStringLiteral("Die Steuersignale lassen sich nicht erzeugen");
    return false;
  }

  TWaveWriter writer(FileName);
  TTrigger trigger;
  trigger.BufferSize = chain.BufferBytes();
  trigger.LowerPriority = Background;
  trigger.SetInput(&chain.Output());
  trigger.SetSink(&writer);
  // The trigger reports ms from the start of the range; this is turned into show time and capped.
  // A cancel seen here stops the trigger, which then ends as Cancelled.
  trigger.OnProgress = [&](int64_t Ms) {
    if (cancel_.load(std::memory_order_relaxed)) {
      trigger.Cancel();
      return;
    }
    if (OnProgress) OnProgress(static_cast<int32_t>(std::min<int64_t>(Range.From + Ms, INT32_MAX)));
  };
  const TTriggerResult end = RunToEnd(trigger);
  switch (end.End) {
    case TTriggerEnd::Finished:
      // A file is recorded only when the trigger finished, so Files never lists a partial file.
      Result.Files.push_back({FileName, Range.From, Range.To, writer.FramesWritten()});
      return true;
    case TTriggerEnd::Cancelled:
      Result.Cancelled = true;
      Result.Message = QStringLiteral("Abgebrochen; „%1“ wurde nicht geschrieben").arg(FileName);
      return false;
    case TTriggerEnd::Failed:
      break;
  }
  // A failure falls through to here and keeps the trigger's own error text.
  Result.Message = end.Error;
  return false;
}

TMixdownResult TMixdown::MixAll(const QString& FileName, int32_t From, int32_t To) {
  TMixdownResult result;
  cancel_ = false;
  // The rate is checked before anything is mixed, so a wrong rate writes no file.
  if ((Signal != TMixdownSignal::None || Timecode) && SampleRate != kSignalRate) {
    result.Message = QStringLiteral(
                         "Steuersignal und Timecode gibt es nur bei 44100 Hz; die Show läuft mit "
                         "%1 Hz. Nichts geschrieben.")
                         .arg(SampleRate);
    return result;
  }
  if (To < 0) {
    To = ShowEnd(show_);
    if (To <= 0) {
      result.Ok = true;
      result.Message = QStringLiteral("Die Show hat keine Länge (Showende 0); nichts geschrieben");
      return result;
    }
  }
  // A negative From is clamped to 0. From 5000 to 3000 gives the "empty range" message with Ok
  // left false.
  From = std::max(From, 0);
  if (From >= To) {
    result.Message =
        QStringLiteral("Der Bereich %1 bis %2 ms ist leer; nichts geschrieben").arg(From).arg(To);
    return result;
  }
  result.Ok = MixOne(FileName, {From, To}, false, true, result);
  return result;
}

TMixdownResult TMixdown::MixSelected(const QString& FileName) {
  TMixdownResult result;
  cancel_ = false;
  TMixdownRange range;
  if (!SelectedRange(show_, range)) {
    result.Ok = true;
    result.Message = QStringLiteral("Keine ausgewählten, aktiven Samples; nichts geschrieben");
    return result;
  }
  // SelectedOnly makes the mixer play only the selected samples of the span.
  result.Ok = MixOne(FileName, range, true, false, result);
  return result;
}

TMixdownResult TMixdown::MixMarkers(const QString& FileName) {
  TMixdownResult result;
  cancel_ = false;
  if (FindMarker(show_.Markers(), -1, kMarkerWaveBegin) < 0) {
    result.Ok = true;
    result.Message =
        QStringLiteral("Kein Marker für den Beginn einer Wave-Datei; nichts geschrieben");
    return result;
  }
  const std::vector<TMixdownRange> parts = MarkerParts(show_.Markers(), ShowEnd(show_));
  if (parts.empty()) {
    result.Ok = true;
    result.Message = QStringLiteral("Kein Marker liegt vor dem Showende; nichts geschrieben");
    return result;
  }
  // File names count from 1 while OnPart gets a 0-based index. The first file that fails or is
  // cancelled ends the run; files already written stay in Files, and Ok stays false.
  for (size_t i = 0; i < parts.size(); ++i) {
    const QString name = PartFileName(FileName, static_cast<int>(i) + 1);
    if (OnPart) OnPart(static_cast<int>(i), name, parts[i]);
    if (!MixOne(name, parts[i], false, false, result)) return result;
  }
  result.Ok = true;
  return result;
}

}  // namespace kadrin
