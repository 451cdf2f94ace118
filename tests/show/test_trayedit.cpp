#include "show/trayedit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "show/cue.h"
#include "show/dia.h"
#include "show/show.h"
#include "strings/gettext.h"

namespace kadrin {
namespace {

TDia* PutSlide(TShow& Show, int t, int p, bool Fixed = false) {
  auto* d = new TDia(0);
  d->Fixed = Fixed;
  d->Title = QStringLiteral("T%1-%2").arg(t).arg(p);
  Show.Dias().SetDia(t, p, d);
  return d;
}

// An event of the slide on slide track Track from S to E.
void UseSlide(TShow& Show, int Track, TDia* D, int32_t S, int32_t E) {
  TCue c;
  c.Start = S;
  c.FadeInEnd = S + 1000;
  c.FadeOutStart = E - 1000;
  c.FadeOutEnd = E;
  c.Dia = D;
  ASSERT_GE(Show.DiaTrack(Track).InsertCopy(c), 0);
}

// Everything the commands may change, as text: each slot's slide (and whether
// it knows its slot), each event's slide, each projector list.
std::vector<std::string> Picture(const TShow& Show) {
  std::vector<std::string> lines;
  const TDias& dias = Show.Dias();
  for (int t = -1; t < kTrayCount; ++t) {
    for (int p = 0; p < (t < 0 ? kPoolSlots : kTraySlots); ++p) {
      const TDia* d = dias.GetDia(t, p);
      if (!d) continue;
      lines.push_back(QStringLiteral("slot %1 %2: %3 fixed=%4 screen=%5 title=%6 src=%7 at %8 %9")
                          .arg(t)
                          .arg(p)
                          .arg(d->ID, 8, 16)
                          .arg(d->Fixed)
                          .arg(d->Screen)
                          .arg(d->Title, d->SourcePath)
                          .arg(d->Tray())
                          .arg(d->Position())
                          .toStdString());
    }
  }
  for (int i = 0; i < kSlideTracks; ++i) {
    const TDiaTrack& track = Show.DiaTrack(i);
    for (int k = 0; k < track.Count(); ++k) {
      const TCue* c = track.Cue(k);
      const bool inStore = c->Dia && dias.GetDia(c->Dia->Tray(), c->Dia->Position()) == c->Dia;
      lines.push_back(QStringLiteral("track %1: %2-%3 slide %4 %5")
                          .arg(i)
                          .arg(c->Start)
                          .arg(c->FadeOutEnd)
                          .arg(c->Dia ? c->Dia->ID : 0, 8, 16)
                          .arg(inStore ? "in store" : "LOST")
                          .toStdString());
    }
  }
  for (int p = 0; p < kTrayCount; ++p) {
    const TCueList& list = Show.CueList(p);
    for (int k = 0; k < list.Count(); ++k) {
      const TCue* c = list.Cue(k);
      lines.push_back(QStringLiteral("projector %1: %2 slide %3 transport %4-%5")
                          .arg(p)
                          .arg(c->Start)
                          .arg(c->Dia->ID, 8, 16)
                          .arg(c->TransportStart)
                          .arg(c->TransportEnd)
                          .toStdString());
    }
  }
  return lines;
}

// The start times of the events projector P plays, with their slides.
std::vector<std::pair<int32_t, const TDia*>> Plays(const TShow& Show, int P) {
  std::vector<std::pair<int32_t, const TDia*>> v;
  for (int k = 0; k < Show.CueList(P).Count(); ++k)
    v.emplace_back(Show.CueList(P).Cue(k)->Start, Show.CueList(P).Cue(k)->Dia);
  return v;
}

bool NotedDeleted(const TShow& Show, uint32_t ID) {
  const auto& ids = Show.Dias().DeletedPictureIDs();
  return std::find(ids.begin(), ids.end(), ID) != ids.end();
}

// A show with slides in trays A and B and the pool, some of them used:
//   A 1 (fixed, two events on track 0), A 2, A 5;  B 1 (event on track 1);
//   pool 0 (event on track 2), 4, 5, 6.
struct TFixture {
  std::unique_ptr<TShow> show = std::make_unique<TShow>();
  TDia *a1, *a2, *a5, *b1, *x0, *x4, *x5, *x6;
  TFixture() {
    TShow& s = *show;
    std::array<TProjectorSettings, kTrayCount> settings{};
    settings[1].ProScreen = 2;
    s.ApplySettings(settings, kHomeOff);
    a1 = PutSlide(s, 0, 1, true);
    a2 = PutSlide(s, 0, 2);
    a5 = PutSlide(s, 0, 5);
    b1 = PutSlide(s, 1, 1);
    x0 = PutSlide(s, -1, 0);
    x4 = PutSlide(s, -1, 4);
    x5 = PutSlide(s, -1, 5);
    x6 = PutSlide(s, -1, 6);
    UseSlide(s, 0, a1, 10000, 20000);
    UseSlide(s, 0, a1, 40000, 50000);
    UseSlide(s, 1, b1, 25000, 35000);
    UseSlide(s, 2, x0, 60000, 70000);
    s.BuildAllCueLists();
    s.Dias().SetSelected(0, 1, true);
    s.Dias().SetSelected(-1, 4, true);
  }
};

// Every command is one undo step that takes back slides, places, events and
// projector lists whole; redo brings the same state again.
TEST(TrayEdit, EachCommandIsOneUndoStep) {
  struct TCase {
    const char* name;
    std::function<void(TFixture&)> run;
  };
  const TCase cases[] = {
      {"DeleteSlideAt used", [](TFixture& f) { EXPECT_EQ(DeleteSlideAt(*f.show, 0, 1), 2); }},
      {"RemoveTraySlide", [](TFixture& f) { RemoveTraySlide(*f.show, 0, 1); }},
      {"RemovePoolSlide used", [](TFixture& f) { RemovePoolSlide(*f.show, 0); }},
      {"InsertSlideAt", [](TFixture& f) { EXPECT_TRUE(InsertSlideAt(*f.show, 0, 1)); }},
      {"InsertGapAt", [](TFixture& f) { EXPECT_TRUE(InsertGapAt(*f.show, 0, 0)); }},
      {"CloseGapAt", [](TFixture& f) { EXPECT_TRUE(CloseGapAt(*f.show, 0, 3)); }},
      {"CreateSlideAt", [](TFixture& f) { EXPECT_NE(CreateSlideAt(*f.show, 2, 3), nullptr); }},
      {"ToggleFixed", [](TFixture& f) { ToggleFixed(*f.show, 0, 1); }},
      {"SetFixedRange", [](TFixture& f) { SetFixedRange(*f.show, 0, 9, 0, true); }},
      {"SetSlideScreen", [](TFixture& f) { SetSlideScreen(*f.show, -1, 4, 3); }},
      {"SetSlotTitle", [](TFixture& f) { EXPECT_TRUE(SetSlotTitle(*f.show, 1, 7, "Neu")); }},
      {"SetSlotSourcePath",
       [](TFixture& f) { EXPECT_TRUE(SetSlotSourcePath(*f.show, 0, 1, "/b/c.bmp")); }},
      {"SetSelectedFixed", [](TFixture& f) { SetSelectedFixed(*f.show, TSlideScope::Pool, true); }},
      {"SetSelectedStandardTitles",
       [](TFixture& f) { SetSelectedStandardTitles(*f.show, TSlideScope::Trays); }},
      {"SetSelectedScreens",
       [](TFixture& f) { SetSelectedScreens(*f.show, TSlideScope::Pool, 5); }},
      {"DeleteSelectedSlides",
       [](TFixture& f) { EXPECT_EQ(DeleteSelectedSlides(*f.show, TSlideScope::Trays, true), 1); }},
      {"PackPool", [](TFixture& f) { PackPool(*f.show); }},
      {"move A to B",
       [](TFixture& f) {
         EXPECT_TRUE(DropSlot(*f.show, {0, 1}, false, {1, 1}));
       }},
      {"move pool to A",
       [](TFixture& f) {
         EXPECT_TRUE(DropSlot(*f.show, {-1, 0}, false, {0, 1}));
       }},
      {"copy A to pool",
       [](TFixture& f) {
         EXPECT_TRUE(DropSlot(*f.show, {0, 1}, true, {-1, 9}));
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TFixture f;
    TShow& s = *f.show;
    const auto before = Picture(s);
    const int steps = s.Undo().Count();
    c.run(f);
    const auto after = Picture(s);
    EXPECT_NE(after, before);
    EXPECT_EQ(s.Undo().Count(), steps + 1);
    EXPECT_TRUE(s.Modified());
    s.Undo().Undo();
    EXPECT_EQ(Picture(s), before);
    s.Undo().Redo();
    EXPECT_EQ(Picture(s), after);
  }
}

// Commands that find nothing to do leave no step and change nothing.
TEST(TrayEdit, RefusedCommandsChangeNothing) {
  struct TCase {
    const char* name;
    TSlotRef full;                    // a slot filled first
    std::function<bool(TShow&)> run;  // the command's own answer
  };
  const TCase cases[] = {
      {"GapInsert, A 250 occupied", {0, 250}, [](TShow& s) { return InsertGapAt(s, 0, 1); }},
      {"Diainsert, A 250 occupied", {0, 250}, [](TShow& s) { return InsertSlideAt(s, 0, 1); }},
      {"Diainsert, pool 3999 occupied",
       {-1, 3999},
       [](TShow& s) { return InsertSlideAt(s, -1, 0); }},
      {"CloseGapAt occupied", {}, [](TShow& s) { return CloseGapAt(s, 0, 2); }},
      {"CreateSlideAt occupied", {}, [](TShow& s) { return CreateSlideAt(s, 0, 2) != nullptr; }},
      {"CreateSlideAt tray 16", {}, [](TShow& s) { return CreateSlideAt(s, 16, 0) != nullptr; }},
      {"InsertGapAt position 251", {}, [](TShow& s) { return InsertGapAt(s, 0, 251); }},
      {"same title", {}, [](TShow& s) { return SetSlotTitle(s, 0, 2, "T0-2"); }},
      {"empty title, empty slot", {}, [](TShow& s) { return SetSlotTitle(s, 0, 3, ""); }},
      {"same source path", {}, [](TShow& s) { return SetSlotSourcePath(s, 0, 2, ""); }},
      {"move onto itself",
       {},
       [](TShow& s) {
         return DropSlot(s, {0, 1}, false, {0, 1});
       }},
      {"move from empty",
       {},
       [](TShow& s) {
         return DropSlot(s, {0, 3}, false, {0, 4});
       }},
      {"copy onto occupied",
       {},
       [](TShow& s) {
         return DropSlot(s, {0, 1}, true, {0, 2});
       }},
      {"move to tray 16",
       {},
       [](TShow& s) {
         return DropSlot(s, {0, 1}, false, {16, 0});
       }},
      // Only the used B 1 is unfixed and selected besides nothing else.
      {"DeleteSelected without used",
       {},
       [](TShow& s) {
         SelectOnly(s, TSlideScope::Trays, 1, 1);
         return DeleteSelectedSlides(s, TSlideScope::Trays, false) > 0;
       }},
      {"SetFixedRange, nothing to fix",
       {},
       [](TShow& s) {
         SetFixedRange(s, 0, 0, 1, true);  // A 0 is empty, A 1 fixed already
         return false;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TFixture f;
    TShow& s = *f.show;
    if (c.full.Tray != -2) PutSlide(s, c.full.Tray, c.full.Position);
    const auto before = Picture(s);
    EXPECT_FALSE(c.run(s));
    EXPECT_EQ(Picture(s), before);
    EXPECT_EQ(s.Undo().Count(), 0);
    EXPECT_FALSE(s.Modified());
  }
}

TEST(TrayEdit, GapsShiftSlidesAndNewSlidesGetStandardTitles) {
  TFixture f;
  TShow& s = *f.show;
  EXPECT_TRUE(InsertSlideAt(s, 0, 2));
  const TDia* fresh = s.Dias().GetDia(0, 2);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Title, QStringLiteral("A- 2"));
  EXPECT_EQ(s.Dias().GetDia(0, 3), f.a2);
  EXPECT_EQ(f.a2->Position(), 3);
  EXPECT_EQ(f.a5->Position(), 6);
  EXPECT_TRUE(CloseGapAt(s, 0, 4));
  EXPECT_EQ(f.a5->Position(), 5);
  // Removing at an empty slot only closes the gap.
  RemoveTraySlide(s, 0, 4);
  EXPECT_EQ(f.a5->Position(), 4);
  EXPECT_EQ(s.Dias().Count(), 9);
  // Pool gaps move pool slides.
  EXPECT_TRUE(InsertGapAt(s, -1, 4));
  EXPECT_TRUE(s.Dias().IsEmpty(-1, 4));
  EXPECT_EQ(f.x4->Position(), 5);
  EXPECT_EQ(f.x6->Position(), 7);
}

TEST(TrayEdit, PackKeepsTheOrder) {
  TShow s;
  TDia* d3 = PutSlide(s, -1, 3);
  TDia* d10 = PutSlide(s, -1, 10);
  TDia* d11 = PutSlide(s, -1, 11);
  PackPool(s);
  EXPECT_EQ(s.Dias().GetDia(-1, 0), d3);
  EXPECT_EQ(s.Dias().GetDia(-1, 1), d10);
  EXPECT_EQ(s.Dias().GetDia(-1, 2), d11);
  EXPECT_EQ(d11->Position(), 2);
  for (int p = 3; p < 12; ++p) EXPECT_TRUE(s.Dias().IsEmpty(-1, p)) << p;
  EXPECT_EQ(s.Undo().Count(), 1);
  // A packed pool is no step.
  PackPool(s);
  EXPECT_EQ(s.Undo().Count(), 1);
}

// The light table's remove closes the gap and keeps the picture; deleting
// leaves the slot empty and notes the picture for deletion.
TEST(TrayEdit, RemoveAndDeleteOfAPoolSlide) {
  {
    TFixture f;
    TShow& s = *f.show;
    const uint32_t id = f.x4->ID;
    RemovePoolSlide(s, 4);
    EXPECT_EQ(s.Dias().GetDia(-1, 4), f.x5);
    EXPECT_EQ(s.Dias().GetDia(-1, 5), f.x6);
    EXPECT_TRUE(s.Dias().IsEmpty(-1, 6));
    EXPECT_FALSE(NotedDeleted(s, id));
    // Neither does taking it away again by redo.
    s.Undo().Undo();
    s.Undo().Redo();
    EXPECT_FALSE(NotedDeleted(s, id));
    // Brought back and then deleted, its picture does go, redo or not.
    s.Undo().Undo();
    EXPECT_EQ(DeleteSlideAt(s, -1, 4), 0);
    s.Undo().Undo();
    s.Undo().Redo();
    EXPECT_TRUE(NotedDeleted(s, id));
  }
  {
    TFixture f;
    TShow& s = *f.show;
    const uint32_t id = f.x4->ID;
    EXPECT_EQ(DeleteSlideAt(s, -1, 4), 0);
    EXPECT_TRUE(s.Dias().IsEmpty(-1, 4));
    EXPECT_EQ(s.Dias().GetDia(-1, 5), f.x5);
    EXPECT_TRUE(NotedDeleted(s, id));
    s.Undo().Undo();
    EXPECT_FALSE(NotedDeleted(s, id));
    s.Undo().Redo();
    EXPECT_TRUE(NotedDeleted(s, id));
  }
  {
    // A used pool slide takes its event along.
    TFixture f;
    TShow& s = *f.show;
    RemovePoolSlide(s, 0);
    EXPECT_EQ(s.DiaTrack(2).Count(), 0);
    EXPECT_TRUE(s.Dias().IsEmpty(-1, 0));  // slots 1..3 were empty
    EXPECT_EQ(f.x4->Position(), 3);
  }
  {
    // The tray editor's remove deletes and closes the gap.
    TFixture f;
    TShow& s = *f.show;
    const uint32_t id = f.a1->ID;
    RemoveTraySlide(s, 0, 1);
    EXPECT_EQ(s.DiaTrack(0).Count(), 0);
    EXPECT_TRUE(Plays(s, 0).empty());
    EXPECT_EQ(s.Dias().GetDia(0, 1), f.a2);
    EXPECT_EQ(f.a5->Position(), 4);
    EXPECT_TRUE(NotedDeleted(s, id));
  }
}

// Events follow their slides to the other projector.
TEST(TrayEdit, ExchangeMovesEventsToTheOtherProjector) {
  TFixture f;
  TShow& s = *f.show;
  EXPECT_EQ(Plays(s, 0).size(), 2u);
  EXPECT_TRUE(DropSlot(s, {0, 1}, false, {1, 1}));
  EXPECT_EQ(s.Dias().GetDia(1, 1), f.a1);
  EXPECT_EQ(s.Dias().GetDia(0, 1), f.b1);
  EXPECT_EQ(f.a1->Tray(), 1);
  EXPECT_EQ(f.b1->Tray(), 0);
  // Tray B's slides take projector B's screen area.
  EXPECT_EQ(f.a1->Screen, 2);
  EXPECT_EQ(f.b1->Screen, 0);
  using TPlays = std::vector<std::pair<int32_t, const TDia*>>;
  EXPECT_EQ(Plays(s, 1), (TPlays{{10000, f.a1}, {40000, f.a1}}));
  EXPECT_EQ(Plays(s, 0), (TPlays{{25000, f.b1}}));
  // A move into an empty slot.
  EXPECT_TRUE(DropSlot(s, {1, 1}, false, {1, 80}));
  EXPECT_TRUE(s.Dias().IsEmpty(1, 1));
  EXPECT_EQ(f.a1->Position(), 80);
  EXPECT_EQ(Plays(s, 1).size(), 2u);
}

// A pool slide dropped onto an occupied tray slot: the tray slide goes to the
// pool and its events stop playing; the pool slide's events start.
TEST(TrayEdit, PoolSlideOntoOccupiedTraySlot) {
  TFixture f;
  TShow& s = *f.show;
  EXPECT_TRUE(DropSlot(s, {-1, 0}, false, {1, 1}));
  EXPECT_EQ(s.Dias().GetDia(-1, 0), f.b1);
  EXPECT_EQ(f.b1->Tray(), -1);
  EXPECT_EQ(f.x0->Tray(), 1);
  using TPlays = std::vector<std::pair<int32_t, const TDia*>>;
  EXPECT_EQ(Plays(s, 1), (TPlays{{60000, f.x0}}));
  for (int p = 0; p < kTrayCount; ++p)
    for (const auto& play : Plays(s, p)) EXPECT_NE(play.second, f.b1);
  // The slide keeps its screen in the pool.
  EXPECT_EQ(f.b1->Screen, 2);
}

TEST(TrayEdit, CopyGetsANewSlideAndPicture) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct TDirBack {
    QString Dir = TDia::PictureDir();
    ~TDirBack() { TDia::SetPictureDir(Dir); }
  } back;
  TDia::SetPictureDir(dir.path());
  TFixture f;
  TShow& s = *f.show;
  QFile picture(f.a1->NewPictureFileName());
  ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  picture.write("kdc");
  picture.close();
  EXPECT_FALSE(CanDropSlot(s, {0, 1}, true, {0, 2}));
  EXPECT_TRUE(CanDropSlot(s, {0, 1}, true, {-1, 9}));
  EXPECT_TRUE(DropSlot(s, {0, 1}, true, {-1, 9}));
  const TDia* copy = s.Dias().GetDia(-1, 9);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, f.a1);
  EXPECT_NE(copy->ID, f.a1->ID);
  EXPECT_EQ(copy->Title, f.a1->Title);
  EXPECT_EQ(copy->Position(), 9);
  EXPECT_EQ(s.Dias().GetDia(0, 1), f.a1);
  const auto& fresh = s.Dias().NewPictureIDs();
  EXPECT_NE(std::find(fresh.begin(), fresh.end(), copy->ID), fresh.end());
  EXPECT_FALSE(copy->PictureFileName().isEmpty());
  // The copy has no events.
  EXPECT_EQ(EventsUsingSlot(s, -1, 9), 0);
  EXPECT_EQ(EventsUsingSlot(s, 0, 1), 2);
}

// "Select unfixed" then "delete the selection" answered No: only the unfixed
// slides that no event uses go; Yes takes the used ones and their events too.
TEST(TrayEdit, DeleteTheSelection) {
  struct TCase {
    bool withUsed;
    int deleted;
    int eventsLeft;
  };
  for (const TCase& c : {TCase{false, 2, 4}, TCase{true, 3, 3}}) {
    SCOPED_TRACE(c.withUsed);
    TFixture f;
    TShow& s = *f.show;
    SelectByFixed(s, TSlideScope::Trays, false);
    EXPECT_FALSE(f.a1->Selected);  // fixed
    EXPECT_TRUE(f.a2->Selected);
    EXPECT_TRUE(f.b1->Selected);
    EXPECT_TRUE(f.x4->Selected);  // the pool is another scope
    // a5 is unfixed and unused as well.
    EXPECT_EQ(SelectedInUse(s, TSlideScope::Trays), 1);
    const uint32_t a2 = f.a2->ID;
    EXPECT_EQ(DeleteSelectedSlides(s, TSlideScope::Trays, c.withUsed), c.deleted);
    EXPECT_TRUE(s.Dias().IsEmpty(0, 2));
    EXPECT_TRUE(s.Dias().IsEmpty(0, 5));
    EXPECT_EQ(s.Dias().GetDia(0, 1), f.a1);
    EXPECT_EQ(s.Dias().IsEmpty(1, 1), c.withUsed);
    EXPECT_TRUE(NotedDeleted(s, a2));
    int events = 0;
    for (int i = 0; i < kSlideTracks; ++i) events += s.DiaTrack(i).Count();
    EXPECT_EQ(events, c.eventsLeft);
    EXPECT_EQ(Plays(s, 1).empty(), c.withUsed);
    EXPECT_EQ(s.Undo().Count(), 1);
  }
}

// Deleting everything of a full store is one step with one rebuild.
TEST(TrayEdit, DeleteSelectionOfAFullStore) {
  TShow s;
  int track = 0;
  for (int t = 0; t < kTrayCount; ++t)
    for (int p = 0; p < kTraySlots; ++p) {
      TDia* d = PutSlide(s, t, p);
      if (p % 5 == 0) UseSlide(s, track++ % kSlideTracks, d, p * 10000, p * 10000 + 5000);
    }
  for (int p = 0; p < kPoolSlots; ++p) PutSlide(s, -1, p);
  s.BuildAllCueLists();
  const auto before = Picture(s);
  SelectAllIn(s, TSlideScope::Trays);
  SelectAllIn(s, TSlideScope::Pool);
  EXPECT_EQ(DeleteSelectedSlides(s, TSlideScope::Trays, true), kTrayCount * kTraySlots);
  EXPECT_EQ(DeleteSelectedSlides(s, TSlideScope::Pool, true), kPoolSlots);
  EXPECT_EQ(s.Dias().Count(), 0);
  for (int p = 0; p < kTrayCount; ++p) EXPECT_EQ(s.CueList(p).Count(), 0);
  s.Undo().Undo();
  s.Undo().Undo();
  EXPECT_EQ(Picture(s), before);
}

TEST(TrayEdit, SelectionIsNoEdit) {
  TFixture f;
  TShow& s = *f.show;
  s.Undo().Clear();
  SelectAllIn(s, TSlideScope::Pool);
  EXPECT_TRUE(f.x0->Selected && f.x6->Selected);
  EXPECT_FALSE(f.a2->Selected);
  SelectTray(s, 1);
  EXPECT_TRUE(f.b1->Selected);
  EXPECT_FALSE(f.a2->Selected);
  SelectOnly(s, TSlideScope::Trays, 0, 2);
  EXPECT_TRUE(f.a2->Selected);
  EXPECT_FALSE(f.a1->Selected || f.b1->Selected);
  EXPECT_TRUE(f.x0->Selected);  // the pool is another scope
  SelectByFixed(s, TSlideScope::Trays, true);
  EXPECT_TRUE(f.a1->Selected);
  EXPECT_FALSE(f.a2->Selected);
  EXPECT_TRUE(AnySelected(s, TSlideScope::Trays));
  SelectByFixed(s, TSlideScope::Pool, true);
  EXPECT_FALSE(AnySelected(s, TSlideScope::Pool));
  EXPECT_EQ(s.Undo().Count(), 0);
  EXPECT_FALSE(s.Modified());
}

// A Shift press selects a range and deselects the rest of that tray.
TEST(TrayEdit, SelectRangeAndSelectedSlots) {
  TShow s;
  for (int p : {2, 5, 9, 17, 18}) PutSlide(s, -1, p);
  PutSlide(s, 0, 7)->Selected = true;
  s.Dias().SetSelected(-1, 18, true);
  SelectRange(s, -1, 17, 5);
  EXPECT_EQ(SelectedSlots(s, TSlideScope::Pool),
            (std::vector<TSlotRef>{{-1, 5}, {-1, 9}, {-1, 17}}));
  EXPECT_EQ(SelectedSlots(s, TSlideScope::Trays), (std::vector<TSlotRef>{{0, 7}}));
  EXPECT_EQ(s.Undo().Count(), 0);
}

// The light table's arrow keys look for the next occupied slot.
TEST(TrayEdit, FindOccupied) {
  TShow s;
  for (int p : {0, 3, 12, 3999}) PutSlide(s, -1, p);
  struct TCase {
    int from, step, found;
  };
  const TCase cases[] = {
      {4, 1, 12},
      {2, -1, 0},
      {3 + 9, 9, 12},
      {3 - 9, -9, -1},
      // Ten columns, below the last occupied row: nothing.
      {12 + 10, 10, -1},
      {13, 1, 3999},
      {3999, 1, 3999},
      {4000, 1, -1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FindOccupied(s, -1, c.from, c.step), c.found) << c.from << " " << c.step;
  EXPECT_EQ(FindOccupied(s, 0, 0, 1), -1);
  EXPECT_EQ(FindOccupied(s, -1, 0, 0), -1);
}

TEST(TrayEdit, FixedRangeInEitherOrder) {
  TFixture f;
  TShow& s = *f.show;
  SetFixedRange(s, 0, 5, 2, true);
  EXPECT_TRUE(f.a2->Fixed && f.a5->Fixed);
  EXPECT_TRUE(f.a1->Fixed);  // outside, unchanged
  SetFixedRange(s, 0, 0, 3, false);
  EXPECT_FALSE(f.a1->Fixed || f.a2->Fixed);
  EXPECT_TRUE(f.a5->Fixed);
  EXPECT_EQ(s.Undo().Count(), 2);
  ToggleFixed(s, 0, 5);
  EXPECT_FALSE(f.a5->Fixed);
}

TEST(TrayEdit, TitleOfAnEmptySlotMakesASlideWithoutStandardTitle) {
  TFixture f;
  TShow& s = *f.show;
  EXPECT_TRUE(SetSlotTitle(s, 0, 3, QStringLiteral("Sonnenuntergang")));
  const TDia* d = s.Dias().GetDia(0, 3);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Title, QStringLiteral("Sonnenuntergang"));
  EXPECT_EQ(s.Undo().Count(), 1);
  // CreateSlideAt gives the standard title.
  EXPECT_EQ(CreateSlideAt(s, -1, 7)->Title, QStringLiteral("X-007"));
  EXPECT_EQ(CreateSlideAt(s, 1, 12)->Title, QStringLiteral("B-12"));
}

TEST(TrayEdit, SourcePathTellsThePictureCaches) {
  TFixture f;
  std::vector<uint32_t> forgotten;
  SetPictureForgetter([&forgotten](uint32_t ID) { forgotten.push_back(ID); });
  EXPECT_TRUE(SetSlotSourcePath(*f.show, 0, 2, QStringLiteral("/bilder/a.bmp")));
  SetPictureForgetter({});
  EXPECT_EQ(f.a2->SourcePath, QStringLiteral("/bilder/a.bmp"));
  EXPECT_EQ(forgotten, std::vector<uint32_t>{f.a2->ID});
}

TEST(TrayEdit, StatusTexts) {
  if (!TextLibraryAvailable()) GTEST_SKIP() << "text library missing";
  TFixture f;
  TShow& s = *f.show;
  const QStringList names{QStringLiteral("Links"), QString(), QStringLiteral("Mitte")};
  using TTexts = std::array<QString, 3>;
  EXPECT_EQ(SlotStatusTexts(s, names, 0, 1),
            (TTexts{QStringLiteral("A  1  T0-1"), QStringLiteral("Links"),
                    QStringLiteral("2 Event(s)")}));
  // Projector B's screen is 2; an empty name gives the number.
  EXPECT_EQ(SlotStatusTexts(s, names, 1, 1)[1], QStringLiteral("Mitte"));
  SetSlideScreen(s, -1, 4, 1);
  EXPECT_EQ(SlotStatusTexts(s, names, -1, 4),
            (TTexts{QStringLiteral("X 004  T-1-4"), QStringLiteral("2"),
                    QStringLiteral("<nicht verwendet>")}));
  SetSlideScreen(s, -1, 4, 7);
  EXPECT_EQ(SlotStatusTexts(s, names, -1, 4)[1], QStringLiteral("8"));
  EXPECT_EQ(SlotStatusTexts(s, names, 0, 3), TTexts{});
}

}  // namespace
}  // namespace kadrin
