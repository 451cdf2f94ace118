#pragma once
// The slide store: sixteen trays of 251 positions and a pool of 4000 loose
// slides. It owns every slide in its slots.

#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "show/dia.h"

namespace kadrin {

constexpr int kTrayCount = 16;
constexpr int kTraySlots = 251;     // positions 0..250
constexpr int kPoolSlots = 4000;    // pool indexes 0..3999
constexpr int kMagazineSlots = 81;  // positions per magazine

class TDias {
 public:
  TDias();
  ~TDias();
  TDias(const TDias&) = delete;
  TDias& operator=(const TDias&) = delete;

  // t = tray 0..15 or -1 for the pool; anything outside the slots is ignored.
  TDia* GetDia(int t, int p) const;
  void SetDia(int t, int p, TDia* Dia);
  uint32_t GetID(int t, int p) const;
  bool GetFixed(int t, int p) const;
  void SetFixed(int t, int p, bool v);
  bool GetSelected(int t, int p) const;
  void SetSelected(int t, int p, bool v);
  bool LastSlotFree(int t) const;
  void InsertGap(int t, int p);
  bool IsEmpty(int t, int p) const { return GetDia(t, p) == nullptr; }
  void CloseGap(int t, int p);
  void SetStandardTitle(int t, int p);
  void MoveUnfixedToPool();
  // Frees every slide and empties every slot.
  void Clear();
  void Changed(int t, int p);

  // Screen area of each projector; slides put into tray t take ProScreen[t].
  // Setting them also updates every slide already in a tray.
  void SetTrayScreens(const std::array<int32_t, kTrayCount>& Screens);
  int32_t TrayScreen(int t) const;

  // Takes the slide out of its slot, frees it and remembers its ID so that the
  // picture file is deleted when the project is saved.
  void DeleteSlide(int t, int p);
  // Takes the slide out of its slot and frees it, but its picture file stays:
  // the ID is noted in no list, and an undo step that takes the slide away
  // again does not note it for deletion either.
  void FreeSlide(int t, int p);
  // The slide's picture was (re)created since the last save.
  void NoteNewPicture(uint32_t ID);
  // Call before a new picture replaces the slide's picture file: when that
  // file is the one the saved project shows, a copy of it is kept beside it
  // (".saved") until the project is saved, so that not saving brings it back
  // instead of leaving the saved project without its picture.
  void KeepSavedPicture(const TDia& Dia);
  const std::vector<uint32_t>& NewPictureIDs() const { return newPictureIDs_; }
  const std::vector<uint32_t>& DeletedPictureIDs() const { return deletedPictureIDs_; }
  // After a save: the picture files of deleted slides go to the trash, both
  // lists empty, but a file that a slide of the store still uses stays. The
  // user declined to save: the picture files created since the last save go
  // to the trash. A file the trash does not take stays, with the reason in
  // the list returned (empty when all went).
  QStringList PicturesSaved();
  QStringList PicturesDiscarded();

  // Number of slides in trays and pool.
  int Count() const;

  // Every occupied slot with a copy of its slide, for undo.
  struct TSlot {
    int Tray = 0;
    int Position = 0;
    TDia Slide;
  };
  std::vector<TSlot> SaveState() const;
  // Puts back exactly these slides. A slide still present by ID stays the
  // same object, so events pointing at it stay valid. Slides that go are
  // freed and their pictures deleted at the next save; a returning slide's
  // picture is kept again.
  void RestoreState(const std::vector<TSlot>& State);

  // Called with (t, p) whenever a slot or a slide's flags or title change.
  std::function<void(int t, int p)> OnChanged;

 private:
  TDia** Slot(int t, int p);
  TDia* const* Slot(int t, int p) const;
  QStringList TrashPictures(const std::vector<uint32_t>& IDs, bool KeepUsed) const;
  static int LastIndex(int t) { return t < 0 ? kPoolSlots - 1 : kTraySlots - 1; }

  std::array<TDia*, kTrayCount * kTraySlots> trays_{};
  std::array<TDia*, kPoolSlots> pool_{};
  std::array<int32_t, kTrayCount> trayScreens_{};
  std::vector<uint32_t> newPictureIDs_;
  std::vector<uint32_t> deletedPictureIDs_;
  // Slides freed by FreeSlide, whose pictures are to stay.
  std::unordered_set<uint32_t> keptPictureIDs_;
  // Slide ID -> the copy of its saved picture (see KeepSavedPicture).
  std::unordered_map<uint32_t, QString> savedPictures_;
};

}  // namespace kadrin
