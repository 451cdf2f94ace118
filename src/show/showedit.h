#pragma once
// The undo step most edits of a show use: a snapshot of the parts a gesture
// touches, taken before and after it. Name the parts first, change the show,
// then Commit:
//
//   TShowEdit edit(show, QStringLiteral("Verschieben"));
//   edit.Track(8).Track(9);
//   ... move the events ...
//   edit.Commit();

#include <QString>
#include <memory>
#include <vector>

namespace kadrin {

class TShow;

// Track indexes shared by every window: audio, slide, aux.
constexpr int kFirstAudioTrackIndex = 0;
constexpr int kFirstSlideTrackIndex = 8;
constexpr int kFirstAuxTrackIndex = 24;
constexpr int kTrackIndexCount = 28;

class TShowEdit {
 public:
  TShowEdit(TShow& Show, QString Text);
  // Without Commit nothing is recorded.
  ~TShowEdit();
  TShowEdit(const TShowEdit&) = delete;
  TShowEdit& operator=(const TShowEdit&) = delete;

  // Records a part as it is now; a part named twice keeps its first record.
  // Indexes outside 0..27 are ignored.
  TShowEdit& Track(int Index);
  TShowEdit& Markers();
  TShowEdit& Slides();
  // The fifteen dissolve curves; undoing them repaints every slide track.
  TShowEdit& Curves();
  // Every track, the markers, the slide store and the curves: a block load.
  TShowEdit& All();

  // Consecutive edits with the same id >= 0 become one step (a slider
  // dragged in many small edits), unless the show was saved in between.
  void SetMergeId(int Id) { mergeId_ = Id; }

  // Pushes one step onto the show's undo stack when any recorded part really
  // changed; true when it did. Later calls do nothing.
  bool Commit();

  struct TSnapshot;

 private:
  TShow& show_;
  QString text_;
  std::unique_ptr<TSnapshot> before_;
  bool committed_ = false;
  int mergeId_ = -1;
};

}  // namespace kadrin
