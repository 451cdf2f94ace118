#pragma once
// Rendering the show's audio into wave files faster than real time: the
// whole show (optionally with the control signal and timecode in bit 0), the
// selected samples only, or the show cut into numbered files at markers. The
// chain is the playback one with the sound card replaced by a wave writer:
// mixer → (signal encoders) → trigger → wave writer.
//
// Threading: the Mix functions block the caller while the trigger's thread
// mixes; OnProgress and OnWarning are called on that thread. Cancel may come
// from any thread (it only sets a flag, so also from a signal handler).

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace kadrin {

class TMarkerList;
class TShow;

enum class TMixdownSignal { None, Digital, Varilink };

// Marker flag bits that cut a marker mixdown.
constexpr int32_t kMarkerWaveBegin = 1;
constexpr int32_t kMarkerWaveEnd = 2;

struct TMixdownRange {
  int32_t From = 0;  // ms
  int32_t To = 0;
  bool operator==(const TMixdownRange&) const = default;
};

struct TMixdownFile {
  QString FileName;
  int32_t From = 0;  // ms of show time
  int32_t To = 0;
  int64_t Frames = 0;
};

struct TMixdownResult {
  bool Ok = false;
  bool Cancelled = false;
  // German, one line: why nothing (more) was written. Empty when Ok; also
  // set with Ok when there was nothing to mix.
  QString Message;
  std::vector<TMixdownFile> Files;  // complete files only
  QStringList Warnings;
};

class TMixdown {
 public:
  // One output buffer: the grid of the show end and the signals' buffer.
  static constexpr int32_t kBufferMs = 200;

  // The show must stay unchanged while mixing (its tracks are read by the
  // mixer, its lists by the encoders).
  explicit TMixdown(TShow& Show) : show_(Show) {}

  // The mixer's rate (the setting "SampleFreq"); the signals need 44100.
  int32_t SampleRate = 44100;
  TMixdownSignal Signal = TMixdownSignal::None;
  bool Timecode = false;
  // The samples' volume curves are left out ("IgnoreVolume").
  bool IgnoreVolume = false;
  // Mix at a lower priority than the program's windows; off where nobody
  // waits for a window (the command line).
  bool Background = true;

  // Show time in ms of the buffer just written.
  std::function<void(int32_t)> OnProgress;
  // A sample file that cannot be read (it plays as silence); once per file.
  std::function<void(const QString&)> OnWarning;
  // A marker mixdown starts file Index (0-based) for Range.
  std::function<void(int, const QString&, const TMixdownRange&)> OnPart;

  // The whole show from From to To (To < 0: to the show end), with the
  // signal asked for.
  TMixdownResult MixAll(const QString& FileName, int32_t From = 0, int32_t To = -1);
  // The selected, unmuted samples from the earliest start to the latest end;
  // no signal.
  TMixdownResult MixSelected(const QString& FileName);
  // One file per marker part, named after FileName; no signal.
  TMixdownResult MixMarkers(const QString& FileName);

  void Cancel() { cancel_.store(true, std::memory_order_relaxed); }

  // --- The rules, also for the user interface ---
  // The end of the show for a mixdown: the last unmuted sample or the slides'
  // end plus the homing time, rounded up to 200 ms; 0 for a show with
  // neither.
  static int32_t ShowEnd(const TShow& Show);
  // The span of the selected, unmuted samples; false when it is empty.
  static bool SelectedRange(const TShow& Show, TMixdownRange& Range);
  // Index of the first marker later than After with a flag of Mask, or -1.
  static int FindMarker(const TMarkerList& Markers, int32_t After, int32_t Mask);
  // The parts of a marker mixdown up to ShowEnd: each begin marker starts a
  // part that runs to the next begin marker, end marker or the show end.
  static std::vector<TMixdownRange> MarkerParts(const TMarkerList& Markers, int32_t ShowEnd);
  // "dir/show.wav", 1 → "dir/show01.WAV".
  static QString PartFileName(const QString& FileName, int Part);

 private:
  // One file through the chain; false when it failed or was cancelled (the
  // result then says why).
  bool MixOne(const QString& FileName, const TMixdownRange& Range, bool SelectedOnly,
              bool WithSignal, TMixdownResult& Result);

  TShow& show_;
  std::atomic<bool> cancel_{false};
};

}  // namespace kadrin
