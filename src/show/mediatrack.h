#pragma once
// What slide, audio and aux tracks have in common: timed elements kept sorted
// by start, selected alone or by group, selected by time range and moved
// together across all tracks within limits that keep them from overlapping
// elements that stay behind.

#include <cstdint>
#include <functional>
#include <vector>

namespace kadrin {

constexpr int32_t kNoLimit = 2000000000;

class TMediaTrack {
 public:
  TMediaTrack() = default;
  // Tells whoever shows the track that it is gone.
  virtual ~TMediaTrack() {
    if (OnDestroyed) OnDestroyed(this);
  }
  TMediaTrack(const TMediaTrack&) = delete;
  TMediaTrack& operator=(const TMediaTrack&) = delete;

  // Element access every kind provides; indexes are valid when called.
  virtual int GetCount() const = 0;
  virtual int32_t ElementStart(int i) const = 0;
  virtual int32_t ElementEnd(int i) const = 0;

  bool GetSelected(int Index) const;
  void SetSelected(int Index, bool Value);
  bool GetFreezed(int Index) const;
  void SetFreezed(int Index, bool Value);
  int GetGroup(int Index) const;
  void SetGroup(int Index, int Group);
  int GetActiveIndex() const { return activeIndex_; }
  void SetActiveIndex(int Index) { activeIndex_ = Index; }
  int GetSelCount() const { return selCount_; }

  // The first index whose start is at or after T (GetCount() when none), and
  // the element that covers T (-1 when none).
  virtual int FirstAtOrAfter(int32_t T) const;
  virtual int ElementAtTime(int32_t T) const;

  // Selection; group numbers are shared by all tracks, so group selection
  // goes through the owner when it listens.
  void SelectElement(int Index, bool Value);
  void SelectGroup(int Group, bool Value);
  void SelectAll(bool Value, int ExceptIndex);
  void SelectTimeRange(int32_t T1, int32_t T2);
  void AddTimeRange(int32_t T1, int32_t T2);

  // Counts the selected elements and narrows the allowed shift.
  void QueryPolyMove(int& Count, int32_t& MinDelta, int32_t& MaxDelta) const;
  // Limits of one element as if it moved with the selection.
  void ApplyMoveLimits(int Index, int32_t& MinDelta, int32_t& MaxDelta) const;
  void PolyMove(int32_t Delta, bool Moving);
  bool Moving() const { return moving_; }

  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;

  // Tells the view that the span From..To must be drawn again.
  void RepaintRange(int32_t From, int32_t To);

  std::function<void(TMediaTrack*, int Group, bool Value)> OnGroupElementSelected;
  std::function<void(TMediaTrack*, bool Value, int Index)> OnGlobalSelect;
  std::function<void(TMediaTrack*, int& Count, int32_t& MinDelta, int32_t& MaxDelta)>
      OnPolyMoveQuery;
  std::function<void(TMediaTrack*, int32_t Delta, bool Moving)> OnPolyMove;
  std::function<void(TMediaTrack*)> OnCountChanged;
  // A time span whose drawing is out of date.
  std::function<void(TMediaTrack*, int32_t From, int32_t To)> OnRepaintRange;
  // Fired last, from the destructor; the elements are already gone.
  std::function<void(TMediaTrack*)> OnDestroyed;

 protected:
  // Raw flag access to the kind's element record.
  virtual bool ElementSelected(int i) const = 0;
  virtual void StoreSelected(int i, bool v) = 0;
  virtual bool ElementFreezed(int i) const = 0;
  virtual void StoreFreezed(int i, bool v) = 0;
  virtual int ElementGroup(int i) const = 0;
  virtual void StoreGroup(int i, int g) = 0;
  virtual void ShiftElement(int i, int32_t Delta) = 0;

  // Lowest shift of element i when its predecessor stays behind, and highest
  // when its successor stays behind. Slide tracks let shared dissolves shrink.
  virtual int32_t LeftGap(int i) const { return ElementEnd(i - 1) - ElementStart(i); }
  virtual int32_t RightGap(int i) const { return ElementStart(i + 1) - ElementEnd(i); }
  // Called after the selection was shifted, before repainting.
  virtual void AfterPolyMove() {}

  bool ValidIndex(int i) const { return i >= 0 && i < GetCount(); }
  void CountChanged();
  // Keeps the selected count right when elements come and go.
  void AdjustSelCount(int Delta) { selCount_ += Delta; }
  void ResetSelection() {
    selCount_ = 0;
    activeIndex_ = -1;
  }
  bool destroying_ = false;

  // Whole-track snapshots for undo, for kinds that own their elements as
  // pointers: copies out, and back in place of the current elements with
  // their selection and the active element.
  template <class TElement>
  static std::vector<TElement> CopyElements(const std::vector<TElement*>& List) {
    std::vector<TElement> copies(List.size());
    for (size_t i = 0; i < List.size(); ++i) copies[i].Assign(*List[i]);
    return copies;
  }
  template <class TElement, class TOwner>
  void ReplaceElements(std::vector<TElement*>& List, const std::vector<TElement>& Copies,
                       TOwner* Owner, int ActiveIndex) {
    for (TElement* e : List) delete e;
    List.clear();
    ResetSelection();
    int selected = 0;
    for (const TElement& source : Copies) {
      auto* e = new TElement;
      e->Assign(source);
      e->Owner = Owner;
      selected += e->Selected ? 1 : 0;
      List.push_back(e);
    }
    AdjustSelCount(selected);
    SetActiveIndex(ValidIndex(ActiveIndex) ? ActiveIndex : -1);
  }

 private:
  // first..last of a time range; last < first when the range holds nothing.
  void TimeRange(int32_t T1, int32_t T2, int& First, int& Last) const;

  int selCount_ = 0;
  int activeIndex_ = -1;
  bool moving_ = false;
};

}  // namespace kadrin
