/*
 * Builds the fixed copy of the tracks that the mixing thread plays from. Each track and sample is
 * copied with its times in frames at the mixer's rate, and each sample still to play gets a
 * reader: it is lent on from the previous snapshot when nothing it was built with has changed, or
 * it is new when the file passes its check, and otherwise Warn gets the message.
 */
#include "audio/mixsnapshot.h"

#include <QHash>
#include <unordered_map>

#include "show/audiotrack.h"
#include "show/muldiv.h"
#include "show/sample.h"

namespace kadrin {

// Whole seconds are multiplied exactly and only the rest goes through MulDivRound: 2500 ms at
// 44100 gives 2 × 44100 + 22050 = 110250.
int64_t FramesAt(int64_t Ms, int32_t Rate) {
  return Ms / 1000 * Rate + MulDivRound(Ms % 1000, Rate, 1000);
}

namespace {

// A reader is lent on only when each setting it was built with still matches, so a new output rate
// alone forces new readers.
bool SameReading(const TWaveFile& Reader, const TSample& S, const std::vector<TPlaybackGain>& Gains,
                 int32_t Rate) {
  return Reader.FileName() == S.FileName() && Reader.OutputRate() == Rate &&
         Reader.Cuts() == S.Cuts() && Reader.StartPosition() == S.StartPosition() &&
         Reader.EndPosition() == S.EndPosition() && Reader.PlaybackGains() == Gains;
}

std::shared_ptr<TWaveFile> MakeReader(const TSample& S, std::vector<TPlaybackGain> Gains,
                                      int32_t Rate) {
  auto reader = std::make_shared<TWaveFile>();
  reader->AssignWave(S);
  reader->SetOutputRate(Rate);
  reader->SetPlaybackGains(Gains);
  return reader;
}

}  // namespace

std::unique_ptr<TMixSnapshot> TMixSnapshot::Build(const std::vector<TAudioTrack*>& Tracks,
                                                  int32_t Rate, int64_t From,
                                                  const TMixSnapshot* Previous,
                                                  const std::function<void(const QString&)>& Warn) {
  // Keyed by the source sample's address: a sample is found again only while the same object
  // lives, and samples that had no reader are left out.
  std::unordered_map<const TSample*, const TMixSample*> before;
  if (Previous) {
    for (const TMixTrack& t : Previous->Tracks)
      for (const TMixSample& s : t.Samples)
        if (s.Reader) before[s.Source] = &s;
  }
  // File name → the reason it cannot be read (empty: it can).
  QHash<QString, QString> checked;
  auto snapshot = std::make_unique<TMixSnapshot>();
  snapshot->Tracks.reserve(Tracks.size());
  for (const TAudioTrack* track : Tracks) {
    TMixTrack& t = snapshot->Tracks.emplace_back();
    // A null track still gets an empty entry, so snapshot indices stay in step with Tracks.
    if (!track) continue;
    t.Tag = track->TrackNumber();
    t.Muted = track->Muted();
    t.Samples.reserve(static_cast<size_t>(track->GetCount()));
    for (int i = 0; i < track->GetCount(); ++i) {
      const TSample& sample = *track->Sample(i);
      TMixSample& s = t.Samples.emplace_back();
      s.Start = FramesAt(sample.StartTime(), Rate);
      s.End = FramesAt(sample.EndTime(), Rate);
      s.Muted = sample.Muted();
      s.Selected = sample.Selected;
      s.Source = &sample;
      // Samples that end before From, and empty ones, keep their times but get no reader and play
      // silence.
      if (s.End < From || sample.Empty()) continue;
      const std::vector<TPlaybackGain> gains = sample.PlaybackGainList();
      const auto old = before.find(&sample);
      if (old != before.end() && SameReading(*old->second->Reader, sample, gains, Rate)) {
        s.Reader = old->second->Reader;
        continue;
      }
      // One check per file name and build: an unreadable file calls Warn for each sample that uses
      // it, and the mixer's callback drops the repeats.
      auto known = checked.find(sample.FileName());
      if (known == checked.end()) {
        QString error;
        try {
          sample.CheckReadable();
        } catch (const EWaveError& e) {
          error = e.Message();
        }
        known = checked.insert(sample.FileName(), error);
      }
      if (known->isEmpty()) {
        s.Reader = MakeReader(sample, gains, Rate);
      } else if (Warn) {
        Warn(*known);
      }
    }
  }
  return snapshot;
}

}  // namespace kadrin
