#include "show/dias.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "platform/userfiles.h"

namespace kadrin {

TDias::TDias() = default;

TDias::~TDias() {
  Clear();
}

TDia** TDias::Slot(int t, int p) {
  if (t >= 0 && t < kTrayCount && p >= 0 && p < kTraySlots)
    return &trays_[static_cast<size_t>(t * kTraySlots + p)];
  if (t == -1 && p >= 0 && p < kPoolSlots) return &pool_[static_cast<size_t>(p)];
  return nullptr;
}

TDia* const* TDias::Slot(int t, int p) const {
  return const_cast<TDias*>(this)->Slot(t, p);
}

TDia* TDias::GetDia(int t, int p) const {
  TDia* const* slot = Slot(t, p);
  return slot ? *slot : nullptr;
}

void TDias::SetDia(int t, int p, TDia* Dia) {
  TDia** slot = Slot(t, p);
  if (!slot || *slot == Dia) return;
  *slot = Dia;
  if (Dia) {
    Dia->tray_ = t;
    Dia->position_ = p;
    if (t >= 0) Dia->Screen = trayScreens_[static_cast<size_t>(t)];
  }
  Changed(t, p);
}

uint32_t TDias::GetID(int t, int p) const {
  const TDia* dia = GetDia(t, p);
  return dia ? dia->ID : 0;
}

bool TDias::GetFixed(int t, int p) const {
  const TDia* dia = GetDia(t, p);
  return dia && dia->Fixed;
}

void TDias::SetFixed(int t, int p, bool v) {
  TDia* dia = GetDia(t, p);
  if (!dia || dia->Fixed == v) return;
  dia->Fixed = v;
  Changed(t, p);
}

bool TDias::GetSelected(int t, int p) const {
  const TDia* dia = GetDia(t, p);
  return dia && dia->Selected;
}

void TDias::SetSelected(int t, int p, bool v) {
  TDia* dia = GetDia(t, p);
  if (!dia || dia->Selected == v) return;
  dia->Selected = v;
  Changed(t, p);
}

bool TDias::LastSlotFree(int t) const {
  if (t < -1 || t >= kTrayCount) return false;
  return IsEmpty(t, LastIndex(t));
}

void TDias::InsertGap(int t, int p) {
  if (!LastSlotFree(t) || p < 0 || p > LastIndex(t)) return;
  for (int k = LastIndex(t) - 1; k >= p; --k) SetDia(t, k + 1, GetDia(t, k));
  SetDia(t, p, nullptr);
}

void TDias::CloseGap(int t, int p) {
  if (t < -1 || t >= kTrayCount || p < 0 || p > LastIndex(t) || !IsEmpty(t, p)) return;
  for (int k = p; k < LastIndex(t); ++k) SetDia(t, k, GetDia(t, k + 1));
  SetDia(t, LastIndex(t), nullptr);
}

void TDias::SetStandardTitle(int t, int p) {
  TDia* dia = GetDia(t, p);
  if (!dia) return;
  const QString title = t < 0 ? QStringLiteral("X-%1").arg(p, 3, 10, QLatin1Char('0'))
                              : QStringLiteral("%1-%2").arg(TrayLetter(t)).arg(p, 2);
  if (title == dia->Title) return;
  dia->Title = title;
  Changed(t, p);
}

void TDias::MoveUnfixedToPool() {
  int next = 0;
  for (int t = 0; t < kTrayCount; ++t) {
    for (int p = 0; p < kTraySlots; ++p) {
      TDia* dia = GetDia(t, p);
      if (!dia || dia->Fixed) continue;
      while (next < kPoolSlots && !IsEmpty(-1, next)) ++next;
      if (next >= kPoolSlots) return;
      SetDia(t, p, nullptr);
      SetDia(-1, next, dia);
    }
  }
}

void TDias::Clear() {
  for (TDia*& slot : trays_) {
    delete slot;
    slot = nullptr;
  }
  for (TDia*& slot : pool_) {
    delete slot;
    slot = nullptr;
  }
}

void TDias::Changed(int t, int p) {
  if (OnChanged) OnChanged(t, p);
}

void TDias::SetTrayScreens(const std::array<int32_t, kTrayCount>& Screens) {
  trayScreens_ = Screens;
  for (int t = 0; t < kTrayCount; ++t) {
    for (int p = 0; p < kTraySlots; ++p) {
      if (TDia* dia = GetDia(t, p)) dia->Screen = Screens[static_cast<size_t>(t)];
    }
  }
}

int32_t TDias::TrayScreen(int t) const {
  return t >= 0 && t < kTrayCount ? trayScreens_[static_cast<size_t>(t)] : 0;
}

void TDias::DeleteSlide(int t, int p) {
  TDia* dia = GetDia(t, p);
  if (!dia) return;
  SetDia(t, p, nullptr);
  deletedPictureIDs_.push_back(dia->ID);
  keptPictureIDs_.erase(dia->ID);
  delete dia;
}

void TDias::FreeSlide(int t, int p) {
  TDia* dia = GetDia(t, p);
  if (!dia) return;
  SetDia(t, p, nullptr);
  keptPictureIDs_.insert(dia->ID);
  delete dia;
}

void TDias::NoteNewPicture(uint32_t ID) {
  newPictureIDs_.push_back(ID);
}

QStringList TDias::TrashPictures(const std::vector<uint32_t>& IDs, bool KeepUsed) const {
  QStringList problems;
  if (IDs.empty()) return problems;
  // A slide that still has the ID (a project with one ID twice, an undo that
  // brought the slide back) uses the same file.
  std::unordered_set<uint32_t> used;
  if (KeepUsed) {
    for (const TDia* d : trays_)
      if (d) used.insert(d->ID);
    for (const TDia* d : pool_)
      if (d) used.insert(d->ID);
  }
  for (uint32_t id : IDs) {
    if (used.contains(id)) continue;
    const QString name = TDia::PictureFileOfID(id);
    QString error;
    if (!name.isEmpty() && !MoveToTrash(name, error)) problems << error;
  }
  return problems;
}

void TDias::KeepSavedPicture(const TDia& Dia) {
  // A picture made since the last save is nobody's to keep, and the first
  // copy of a saved one is the one to go back to.
  if (savedPictures_.count(Dia.ID) ||
      std::find(newPictureIDs_.begin(), newPictureIDs_.end(), Dia.ID) != newPictureIDs_.end())
    return;
  const QString file = Dia.NewPictureFileName();
  if (file.isEmpty() || !QFile::exists(file)) return;
  const QString copy = file + QStringLiteral(".saved");
  QFile::remove(copy);
  if (QFile::copy(file, copy)) savedPictures_[Dia.ID] = copy;
}

QStringList TDias::PicturesSaved() {
  // The saved project shows the new pictures now.
  for (const auto& [id, copy] : savedPictures_) QFile::remove(copy);
  savedPictures_.clear();
  const QStringList problems = TrashPictures(deletedPictureIDs_, true);
  deletedPictureIDs_.clear();
  newPictureIDs_.clear();
  return problems;
}

QStringList TDias::PicturesDiscarded() {
  // A picture that replaced a saved one goes back to the saved one; the
  // others were made since the save and go to the trash. The slides still in
  // the store are the ones being given up.
  std::vector<uint32_t> made;
  std::unordered_set<uint32_t> restored;  // an ID may be noted more than once
  for (uint32_t id : newPictureIDs_) {
    if (restored.count(id)) continue;
    const auto saved = savedPictures_.find(id);
    if (saved == savedPictures_.end()) {
      made.push_back(id);
      continue;
    }
    const QString file = saved->second.chopped(6);  // without ".saved"
    if (std::rename(QFile::encodeName(saved->second).constData(),
                    QFile::encodeName(file).constData()) == 0)
      restored.insert(id);
    else
      made.push_back(id);
  }
  for (const auto& [id, copy] : savedPictures_) QFile::remove(copy);
  savedPictures_.clear();
  const QStringList problems = TrashPictures(made, false);
  newPictureIDs_.clear();
  // Not saving also undoes the deletions: the saved project still uses those
  // pictures, so a later save of another project must not remove them.
  deletedPictureIDs_.clear();
  return problems;
}

std::vector<TDias::TSlot> TDias::SaveState() const {
  std::vector<TSlot> state;
  for (int t = -1; t < kTrayCount; ++t) {
    for (int p = 0; p <= LastIndex(t); ++p) {
      if (const TDia* dia = GetDia(t, p)) state.push_back({t, p, *dia});
    }
  }
  return state;
}

void TDias::RestoreState(const std::vector<TSlot>& State) {
  std::unordered_map<uint32_t, TDia*> present;
  std::unordered_set<uint32_t> returning;
  std::vector<std::pair<int, int>> touched;
  for (int t = -1; t < kTrayCount; ++t) {
    for (int p = 0; p <= LastIndex(t); ++p) {
      TDia** slot = Slot(t, p);
      if (!*slot) continue;
      // Two slides with one ID (a damaged file): the second is not kept.
      if (!present.emplace((*slot)->ID, *slot).second) {
        deletedPictureIDs_.push_back((*slot)->ID);
        delete *slot;
      }
      *slot = nullptr;
      touched.emplace_back(t, p);
    }
  }
  for (const TSlot& entry : State) {
    TDia** slot = Slot(entry.Tray, entry.Position);
    if (!slot || *slot) continue;
    TDia* dia;
    const auto it = present.find(entry.Slide.ID);
    if (it != present.end()) {
      dia = it->second;
      present.erase(it);
    } else {
      dia = new TDia(entry.Slide.ID);
      returning.insert(entry.Slide.ID);
    }
    *dia = entry.Slide;
    dia->tray_ = entry.Tray;
    dia->position_ = entry.Position;
    *slot = dia;
    touched.emplace_back(entry.Tray, entry.Position);
  }
  // A returning slide's picture is kept again; one pass, however many return.
  if (!returning.empty())
    std::erase_if(deletedPictureIDs_, [&returning](uint32_t id) { return returning.contains(id); });
  for (const auto& [id, dia] : present) {
    if (!keptPictureIDs_.contains(id)) deletedPictureIDs_.push_back(id);
    delete dia;
  }
  for (const auto& [t, p] : touched) Changed(t, p);
}

int TDias::Count() const {
  int n = 0;
  for (const TDia* d : trays_) n += d != nullptr;
  for (const TDia* d : pool_) n += d != nullptr;
  return n;
}

}  // namespace kadrin
