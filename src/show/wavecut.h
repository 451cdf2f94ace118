#pragma once
// The wave cutter's working copy of one audio event: the event's whole file
// with the regions cut out of it, the in and out position and the volume
// envelope, all in frames of the file. The cutter edits only this copy, with
// an undo history of its own; ApplyWaveCut hands the result to the event as
// one undo step of the show.

#include <QString>
#include <cstdint>
#include <vector>

#include "show/sample.h"

namespace kadrin {

class TAudioTrack;
class TShow;

class TWaveCut {
 public:
  TWaveCut();
  ~TWaveCut();
  TWaveCut(const TWaveCut&) = delete;
  TWaveCut& operator=(const TWaveCut&) = delete;

  // Takes the wave part of event Index of Track. An empty string when the
  // cutter can work on it, else why not (German): no such event, no wave
  // file, or a file that is gone or no longer readable.
  QString Load(const TAudioTrack& Track, int Index);
  // Takes the wave part of a free-standing sample (Room: ms the event may
  // last at most, kFarFade for no limit).
  QString Load(const TSample& Source, int32_t Room = kFarFade);

  // The working copy. It has no track, so it carries no gain curve.
  const TSample& Wave() const { return wave_; }
  int64_t DataLength() const { return wave_.DataLength(); }
  int32_t SampleRate() const { return wave_.Format().SampleRate; }

  // Every change below is a step of the cutter's undo of its own, unless a
  // step is open (BeginStep).
  //
  // In and out as file frames. Each keeps at least one frame between in and
  // out that is not cut; false (and nothing changed) when it would not.
  int64_t InPosition() const { return wave_.StartPosition(); }
  int64_t OutPosition() const { return wave_.EndPosition(); }
  bool SetInPosition(int64_t Frame);
  bool SetOutPosition(int64_t Frame);

  // Cuts the frames [From, To) out of the file; true when the cut list
  // changed. Refused when nothing between in and out would be left.
  bool Cut(int64_t From, int64_t To);
  // Gives the frames [From, To) back; true when the cut list changed.
  bool Restore(int64_t From, int64_t To);
  bool IsCut(int64_t Frame) const;
  // Frames between in and out that play, and that length in ms as the event
  // will have it.
  int64_t PlayedFrames() const;
  int32_t PlayedMs() const;
  // The most the event may last before it reaches the next event of its
  // track (kFarFade when it is the last).
  int32_t Room() const { return room_; }

  // The envelope, as the audio track's edit mode edits it: points are
  // selected, moved together within their room, inserted and deleted (the
  // first and the last point stay).
  const std::vector<TEnvelopePoint>& Envelope() const { return wave_.Envelope(); }
  int64_t EnvelopeAt(int64_t Frame) const { return wave_.EnvelopeAt(Frame); }
  void SelectPoints(const std::vector<int>& Indexes) { wave_.SelectPoints(Indexes); }
  TSample::TPointRoom SelectedPointRoom() const { return wave_.SelectedPointRoom(); }
  void MovePoints(int64_t Frames, int32_t Volume) { wave_.MovePoints(Frames, Volume); }
  int InsertPoint(int64_t Position, int32_t Volume);
  bool DeletePoint(int Index);

  // The cutter's own undo: every change between BeginStep and EndStep is one
  // step, recorded when something really changed.
  void BeginStep();
  bool EndStep();
  bool CanUndo() const { return !history_.empty(); }
  void Undo();
  // Anything differs from what was loaded.
  bool Changed() const;

  // What the preview plays for [From, To) of the file: Player gets the
  // file, the cuts, that part as its in and out, and the envelope as its
  // gains (16384 = unity, no fades, no track volume).
  void PreparePreview(TWaveFile& Player, int64_t From, int64_t To) const;
  // The file frame Player has reached after OutputFrames frames of output.
  static int64_t PreviewFrame(const TWaveFile& Player, int64_t OutputFrames);

  struct TState {
    std::vector<TCutRegion> Cuts;
    std::vector<TEnvelopePoint> Envelope;  // without the selection
    int64_t In = 0, Out = 0;
    bool operator==(const TState&) const = default;
  };
  TState State() const;

 private:
  void Put(const TState& S);
  // Runs Change as one step unless a step is open.
  template <typename F>
  bool Step(F&& Change);

  TSample wave_;
  int32_t room_ = kFarFade;
  TState loaded_;
  std::vector<TState> history_;
  TState pending_;
  int openSteps_ = 0;
};

// Event Index of audio track Track (0..7) takes over the cutter's cut list,
// envelope and in and out position (the file frames are the event's own).
// A changed length resets the fade-in end to the start and the fade-out
// start to the end; an event that would reach into the next one ends where
// that begins. The gain curve is rebuilt and the span repainted; one undo
// step. False, and nothing changed, when the event is gone or is another
// file now.
bool ApplyWaveCut(TShow& Show, int Track, int Index, const TWaveCut& Cut);

}  // namespace kadrin
