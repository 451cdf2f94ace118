/*
 * Tests the undo stack and the show edits built on it. The first group drives TUndoStack with a
 * command that adds to a shared int, checking the redo tail, the undo limit, the clean state,
 * macros and merging. The second group builds a small show on top of a real WAV file. It checks
 * that each TShowEdit gesture, once committed, is one step whose undo and redo give back the
 * show's JSON byte for byte. The remaining tests cover cue list rebuilds and track notices on
 * undo, slide identity, empty edits, macros of edits, merge ids, the Modified flag and the raw
 * track SaveState/RestoreState.
 */
#include "show/undo.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <vector>

#include "projectfile/showjson.h"
#include "show/show.h"
#include "show/showedit.h"

namespace kadrin {
namespace {

// ---------------------------------------------------------------- the stack

// Adds its amount to a shared value; the stack only sees done edits.
class TAddCommand : public TUndoCommand {
 public:
  // The text "+N" is what UndoText and RedoText return in the tests. With the default MergeId of
  // -1, plain Add calls stay separate steps, as the counts in the first test show.
  TAddCommand(int& Value, int Amount, int MergeId = -1)
      : TUndoCommand(QStringLiteral("+%1").arg(Amount)),
        value_(Value),
        amount_(Amount),
        mergeId_(MergeId) {
    // The amount is applied here, not by Push. After Add(5) on a value of 1 the test expects 6;
    // had Push also called Redo, it would be 11.
    value_ += amount_;
  }
  void Undo() override { value_ -= amount_; }
  void Redo() override { value_ += amount_; }
  int Id() const override { return mergeId_; }
  // Folds the next command's amount into this one, so a single Undo subtracts the sum. For
  // example, Add(2, 7) then Add(3, 7) gives one step named "+5". The cast holds because no other
  // command type is pushed in these tests.
  bool MergeWith(TUndoCommand& Next) override {
    amount_ += static_cast<const TAddCommand&>(Next).amount_;
    SetText(QStringLiteral("+%1").arg(amount_));
    return true;
  }

 private:
  // Refers to the probe's value, so every command pushed through one probe changes the same int.
  int& value_;
  int amount_;
  int mergeId_;
};

// Counts OnChanged calls and records each OnCleanChanged value in order, so a test can check the
// exact sequence of clean transitions.
struct TStackProbe {
  TUndoStack stack;
  int value = 0;
  int changed = 0;
  std::vector<bool> cleanEvents;
  TStackProbe() {
    stack.OnChanged = [this] { ++changed; };
    stack.OnCleanChanged = [this](bool c) { cleanEvents.push_back(c); };
  }
  void Add(int Amount, int MergeId = -1) {
    stack.Push(std::make_unique<TAddCommand>(value, Amount, MergeId));
  }
};

// Three steps with two undone leave value 1 and "+10" next in line to redo. Pushing +5 then
// discards both +10 and +100, so Count is 2 and the value is 6. Undo and Redo on an exhausted side
// leave the value alone.
TEST(UndoStack, PushAfterUndoDropsTheRedoTail) {
  TStackProbe p;
  p.Add(1);
  p.Add(10);
  p.Add(100);
  p.stack.Undo();
  p.stack.Undo();
  EXPECT_EQ(p.value, 1);
  EXPECT_EQ(p.stack.RedoText(), "+10");
  p.Add(5);
  EXPECT_EQ(p.value, 6);
  EXPECT_FALSE(p.stack.CanRedo());
  EXPECT_EQ(p.stack.Count(), 2);
  EXPECT_EQ(p.stack.UndoText(), "+5");
  p.stack.Redo();  // nothing to redo: no change
  EXPECT_EQ(p.value, 6);
  p.stack.Undo();
  p.stack.Undo();
  EXPECT_EQ(p.value, 0);
  EXPECT_FALSE(p.stack.CanUndo());
  EXPECT_EQ(p.stack.UndoText(), QString());
  p.stack.Undo();
  EXPECT_EQ(p.value, 0);
}

// With a limit of 2, the third push drops the +1 step. Undoing everything therefore stops at value
// 1, not 0.
TEST(UndoStack, LimitDropsTheOldestSteps) {
  TStackProbe p;
  p.stack.SetUndoLimit(2);
  p.Add(1);
  p.Add(10);
  p.Add(100);
  EXPECT_EQ(p.stack.Count(), 2);
  while (p.stack.CanUndo()) p.stack.Undo();
  EXPECT_EQ(p.value, 1);  // the first step is gone for good
  // Lowering the limit keeps what can still be redone.
  p.stack.Redo();
  // After one Redo the index is 1: one done step fits the new limit, and the step above it is
  // still redoable, so Count stays 2.
  p.stack.SetUndoLimit(1);
  EXPECT_EQ(p.stack.Count(), 2);
  EXPECT_EQ(p.stack.Index(), 1);
}

TEST(UndoStack, CleanStateFollowsUndoBackToTheSavedPoint) {
  TStackProbe p;
  EXPECT_TRUE(p.stack.IsClean());
  p.Add(1);
  p.stack.SetClean();
  p.Add(2);
  EXPECT_FALSE(p.stack.IsClean());
  p.stack.Undo();
  EXPECT_TRUE(p.stack.IsClean());
  p.stack.Undo();
  EXPECT_FALSE(p.stack.IsClean());
  p.stack.Redo();
  EXPECT_TRUE(p.stack.IsClean());
  // Traced: Add(1) gives false, SetClean gives true, Add(2) gives false, Undo gives true, Undo
  // gives false and Redo gives true.
  EXPECT_EQ(p.cleanEvents, (std::vector<bool>{false, true, false, true, false, true}));
  // A push after undoing past the saved point makes it unreachable.
  p.stack.Undo();
  // The stack is at index 0, below the saved point, so this push replaces the saved step. No later
  // index can be clean again.
  p.Add(7);
  p.stack.Undo();
  EXPECT_FALSE(p.stack.IsClean());
  // So does a limit that drops it.
  TStackProbe q;
  // Value trace for q: the saved value is 1; Add(2) makes 3 and drops +1 by the limit; Undo
  // returns to 1, which is clean; Redo and Add(3) make 6 and drop +2. The final Undo gives 3, not
  // the saved 1.
  q.stack.SetUndoLimit(1);
  q.Add(1);
  q.stack.SetClean();
  q.Add(2);
  q.stack.Undo();
  EXPECT_TRUE(q.stack.IsClean());
  q.stack.Redo();
  q.Add(3);
  q.stack.Undo();
  EXPECT_FALSE(q.stack.IsClean());
  // Clear: nothing to undo and clean again.
  q.stack.Clear();
  EXPECT_TRUE(q.stack.IsClean());
  EXPECT_FALSE(q.stack.CanUndo());
}

// The inner macro folds into the outer one, so only the outermost text names the step. All three
// adds are undone and redone together: 0, then 111.
TEST(UndoStack, MacroIsOneStepAndMergingStopsAtTheSavedPoint) {
  TStackProbe p;
  p.stack.BeginMacro(QStringLiteral("Gruppe"));
  p.Add(1);
  p.stack.BeginMacro(QStringLiteral("innen"));
  p.Add(10);
  p.Add(100);
  p.stack.EndMacro();
  EXPECT_FALSE(p.stack.CanUndo());  // not while the gesture is open
  p.stack.EndMacro();
  EXPECT_EQ(p.stack.Count(), 1);
  EXPECT_EQ(p.stack.UndoText(), "Gruppe");
  p.stack.Undo();
  EXPECT_EQ(p.value, 0);
  p.stack.Redo();
  EXPECT_EQ(p.value, 111);
  // An empty macro leaves nothing.
  p.stack.BeginMacro(QStringLiteral("leer"));
  p.stack.EndMacro();
  EXPECT_EQ(p.stack.Count(), 1);

  // Same merge id 7: the second add merges into the first, so Count stays 2 and the text sums to
  // "+5".
  p.Add(2, 7);
  p.Add(3, 7);
  EXPECT_EQ(p.stack.Count(), 2);
  EXPECT_EQ(p.stack.UndoText(), "+5");
  // Saving here marks the merged step as clean. The next id-7 push must therefore become its own
  // step: Count 3, and Undo returns to 116 = 111 + 5.
  p.stack.SetClean();
  p.Add(4, 7);  // would hide the saved state
  EXPECT_EQ(p.stack.Count(), 3);
  p.stack.Undo();
  EXPECT_TRUE(p.stack.IsClean());
  EXPECT_EQ(p.value, 116);
}

// ---------------------------------------------------------------- show edits

TCue MakeCue(int32_t Start, TDia* Dia) {
  // A three-second event with one second each of fade in, hold and fade out. Events 3000 apart
  // therefore touch end to start.
  TCue c;
  c.Start = Start;
  c.FadeInEnd = Start + 1000;
  c.FadeOutStart = Start + 2000;
  c.FadeOutEnd = Start + 3000;
  c.Dia = Dia;
  return c;
}

// Each test starts from the show Build makes. SetUp first writes a silent WAV into a temporary
// directory, because Build's audio sample names that file.
class ShowUndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    wave = dir.filePath("ten.wav");
    SF_INFO info{};
    // 10000 mono frames at 1000 per second are ten seconds of silence.
    info.samplerate = 1000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(wave.toLocal8Bit().constData(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    const std::vector<int16_t> silence(10000);
    sf_writef_short(f, silence.data(), 10000);
    sf_close(f);
    // Build runs last because its sample refers to the file written just above.
    Build();
  }

  // Slide track 0: a chain of three coupled events and a lone one; slide
  // track 1: two events; one sample on audio track A; two aux events; two
  // markers; slides in trays A and B and in the pool.
  void Build() {
    TDias& dias = show.Dias();
    // Tray A gets slides 101 to 104 at positions 1 to 4; position 0 stays empty. Tray B gets 201,
    // and the pool gets 901.
    for (uint32_t i = 1; i <= 4; ++i) dias.SetDia(0, static_cast<int>(i), new TDia(100 + i));
    dias.SetDia(1, 1, new TDia(201));
    dias.SetDia(-1, 0, new TDia(901));
    TDiaTrack& a = show.DiaTrack(0);
    // Events start at 0, 3000 and 6000 on slides (0,1) to (0,3). SetConnect on indices 1 and 2
    // couples them into one chain. The event at 12000 stays alone as index 3.
    for (int i = 0; i < 3; ++i)
      ASSERT_GE(a.InsertCopy(MakeCue(3000 * i, dias.GetDia(0, i + 1))), 0);
    a.SetConnect(1, true);
    a.SetConnect(2, true);
    ASSERT_GE(a.InsertCopy(MakeCue(12000, dias.GetDia(0, 4))), 0);
    TDiaTrack& b = show.DiaTrack(1);
    // The same slide 201 is used twice on slide track 1, at 1000 and at 20000.
    ASSERT_GE(b.InsertCopy(MakeCue(1000, dias.GetDia(1, 1))), 0);
    ASSERT_GE(b.InsertCopy(MakeCue(20000, dias.GetDia(1, 1))), 0);
    TSample sample;
    sample.SetFileName(wave);
    sample.SetInPoint(0);
    sample.SetOutPoint(5000);
    sample.SetStartTime(2000);
    ASSERT_TRUE(show.AudioTrack(0).AddSample(sample));
    TAuxCue aux;
    aux.SetTime(1000);
    aux.RelayMask = 1;
    show.AuxTrack(0).Add(aux);
    aux.SetTime(5000);
    show.AuxTrack(0).Add(aux);
    TMarker m;
    m.Time = 4000;
    m.Name = QStringLiteral("Anfang");
    show.Markers().Add(m);
    m.Time = 9000;
    m.Name = QStringLiteral("Ende");
    show.Markers().Add(m);
    // The lists are rebuilt and Modified is cleared so that every test starts unmodified, with
    // projector and aux lists that match the tracks.
    show.BuildAllCueLists();
    show.BuildAuxList();
    show.SetModified(false);
  }

  QTemporaryDir dir;
  QString wave;
  TShow show;
};

// One row of the table test below; Prepare may be null.
struct TEditRow {
  const char* Name;
  // Runs before the first JSON is taken (a selection the gesture starts from).
  std::function<void(TShow&)> Prepare;
  // Names the parts, then changes them.
  std::function<void(TShow&, TShowEdit&)> Edit;
};

// In these rows e.Track takes one number across all track kinds. 0 and 1 go with audio tracks 0
// and 1, 8 to 10 with slide tracks 0 to 2, and 24 and 25 with aux tracks 0 and 1.
const std::vector<TEditRow>& EditRows() {
  static const std::vector<TEditRow> rows = {
      {"move a slide event", nullptr,
       [](TShow& s, TShowEdit& e) {
         e.Track(9);
         s.DiaTrack(1).SetTimes(0, 1500, 4500, 3500, 2500);
       }},
      {"resize with coupling", nullptr,
       [](TShow& s, TShowEdit& e) {
         e.Track(8);
         // The shared dissolve follows the fade-in end of the second event.
         s.DiaTrack(0).SetTimes(1, -1, -1, -1, 3500);
         s.DiaTrack(0).SetTimes(0, -1, 3500, -1, -1);
       }},
      {"insert", nullptr,
       [](TShow& s, TShowEdit& e) {
         e.Track(9);
         TCue c;
         c.Start = 8000;
         c.FadeInEnd = 9000;
         c.FadeOutStart = 10000;
         c.FadeOutEnd = 11000;
         c.Dia = s.Dias().GetDia(0, 2);
         // Start 8000 lies between the events at 1000 and 20000, so the copy lands at index 1.
         ASSERT_EQ(s.DiaTrack(1).InsertCopy(c), 1);
       }},
      {"delete from a coupled chain", nullptr,
       [](TShow& s, TShowEdit& e) {
         e.Track(8);
         s.DiaTrack(0).Delete(1);
         // Deleting the middle of the three-event chain leaves the former third event, now index
         // 1, still coupled to the first.
         ASSERT_TRUE(s.DiaTrack(0).IsConnected(1));
       }},
      {"poly move across two slide tracks and an audio track",
       [](TShow& s) {
         // The selection is set in Prepare, so it is already part of the JSON taken before the
         // edit. The PolyMove calls then shift these selected items by 700.
         s.DiaTrack(0).SetSelected(3, true);
         s.DiaTrack(1).SetSelected(1, true);
         s.AudioTrack(0).SetSelected(0, true);
       },
       [](TShow& s, TShowEdit& e) {
         e.Track(8).Track(9).Track(0);
         s.DiaTrack(0).PolyMove(700, false);
         s.DiaTrack(1).PolyMove(700, false);
         s.AudioTrack(0).PolyMove(700, false);
       }},
      {"sample fade change", nullptr,
       [](TShow& s, TShowEdit& e) {
         e.Track(0);
         s.AudioTrack(0).Sample(0)->SetFadeInEnd(3000);
         s.AudioTrack(0).Sample(0)->SetFadeOutStart(6000);
         s.AudioTrack(0).Sample(0)->RebuildGainCurve();
       }},
      {"aux relay mask change", nullptr,
       [](TShow& s, TShowEdit& e) {
         e.Track(24);
         // Build gave aux event 1 the mask 1; this changes it.
         s.AuxTrack(0).SetRelayMask(1, 0x777);
       }},
      {"freeze and group across tracks", nullptr,
       [](TShow& s, TShowEdit& e) {
         e.Track(8).Track(9).Track(0).Track(24);
         // One loop over the common base sets freeze and group 5 on the first item of tracks of
         // three kinds.
         for (TMediaTrack* t : std::initializer_list<TMediaTrack*>{
                  &s.DiaTrack(0), &s.DiaTrack(1), &s.AudioTrack(0), &s.AuxTrack(0)}) {
           t->SetFreezed(0, true);
           t->SetGroup(0, 5);
         }
       }},
      {"track title and inactive", nullptr,
       [](TShow& s, TShowEdit& e) {
         e.Track(10).Track(25).Track(1);
         s.DiaTrack(2).SetTitle(QStringLiteral("Links"));
         s.DiaTrack(2).SetInActive(true);
         s.AuxTrack(1).SetInActive(true);
         s.AudioTrack(1).SetTitle(QStringLiteral("Musik"));
         s.AudioTrack(1).SetMuted(true);
         s.AudioTrack(1).SetVolume(8000);
       }},
      {"marker add and delete", nullptr,
       [](TShow& s, TShowEdit& e) {
         e.Markers();
         TMarker m;
         m.Time = 6000;
         m.Name = QStringLiteral("Mitte");
         s.Markers().Add(m);
         s.Markers().Delete(0);
       }},
      {"slide store change", nullptr,
       [](TShow& s, TShowEdit& e) {
         // Title change, a move from pool position 0 to tray B position 5, and a new pool slide,
         // all recorded by one Slides() call.
         e.Slides();
         TDias& d = s.Dias();
         d.GetDia(0, 2)->Title = QStringLiteral("Berg");
         TDia* loose = d.GetDia(-1, 0);
         d.SetDia(-1, 0, nullptr);
         d.SetDia(1, 5, loose);
         d.SetDia(-1, 7, new TDia(555));
       }},
      {"block load into every part", nullptr,
       [](TShow& s, TShowEdit& e) {
         // All() records every part, so additions on slide track 15, audio track 7, aux track 3
         // and the markers are all covered.
         e.All();
         s.Dias().SetDia(15, 3, new TDia(1503));
         ASSERT_GE(s.DiaTrack(15).InsertCopy(MakeCue(30000, s.Dias().GetDia(15, 3))), 0);
         TSample sample;
         sample.Assign(*s.AudioTrack(0).Sample(0));
         sample.SetStartTime(40000);
         ASSERT_TRUE(s.AudioTrack(7).AddSample(sample));
         TAuxCue aux;
         aux.SetTime(30000);
         s.AuxTrack(3).Add(aux);
         TMarker m;
         m.Time = 30000;
         s.Markers().Add(m);
       }},
      {"two slides sharing an ID",
       [](TShow& s) {
         // Two slides share ID 777 and the event uses the second one. Undo must bring the JSON
         // back as it was with both slides present.
         s.Dias().SetDia(2, 1, new TDia(777));
         s.Dias().SetDia(2, 2, new TDia(777));
         ASSERT_GE(s.DiaTrack(2).InsertCopy(MakeCue(0, s.Dias().GetDia(2, 2))), 0);
       },
       [](TShow& s, TShowEdit& e) {
         e.Track(10);
         s.DiaTrack(2).SetTimes(0, 500, 3500, 2500, 1500);
       }},
      {"slide deleted with its event", nullptr,
       [](TShow& s, TShowEdit& e) {
         // Both the slide store and slide track 0 are recorded, since the event that uses slide
         // (0,4) is deleted with it.
         e.Slides().Track(8);
         s.DiaTrack(0).Delete(3);
         s.Dias().DeleteSlide(0, 4);
       }},
  };
  return rows;
}

// Per row: fresh show, snapshot, edit, Commit. The JSON must differ, or the row would test
// nothing. Then exactly one step named after the row, and undo, redo, undo compared byte for byte.
// The second undo shows that Redo left the step undoable.
TEST_F(ShowUndoTest, EveryEditUndoesAndRedoesAsOneStep) {
  for (const TEditRow& row : EditRows()) {
    SCOPED_TRACE(row.Name);
    // Clear also empties the undo stack, so each row sees a Count of exactly 1.
    show.Clear();
    Build();
    if (row.Prepare) row.Prepare(show);
    const QByteArray before = ShowToJson(show);
    TShowEdit edit(show, QString::fromLatin1(row.Name));
    row.Edit(show, edit);
    ASSERT_TRUE(edit.Commit());
    const QByteArray after = ShowToJson(show);
    ASSERT_NE(before, after);
    EXPECT_EQ(show.Undo().Count(), 1);
    EXPECT_EQ(show.Undo().UndoText(), QString::fromLatin1(row.Name));
    show.Undo().Undo();
    EXPECT_EQ(ShowToJson(show), before);
    show.Undo().Redo();
    EXPECT_EQ(ShowToJson(show), after);
    show.Undo().Undo();
    EXPECT_EQ(ShowToJson(show), before);
  }
}

TEST_F(ShowUndoTest, UndoRebuildsTheProjectorListsAndNotifiesTheTracks) {
  int counts = 0;
  int repaints = 0;
  show.DiaTrack(0).OnCountChanged = [&](TMediaTrack*) { ++counts; };
  show.DiaTrack(0).OnRepaintRange = [&](TMediaTrack*, int32_t, int32_t) { ++repaints; };
  // Event 2 spans 6000 to 9000, so the state at 7500 depends on it. Undo must rebuild the
  // projector lists itself to get this state back.
  const auto stateAt = show.StateAt(7500);
  TShowEdit edit(show, QStringLiteral("Löschen"));
  edit.Track(8);
  show.DiaTrack(0).Delete(2);
  // Rebuilt here so the state at 7500 really differs before the undo.
  show.BuildAllCueLists();
  ASSERT_TRUE(edit.Commit());
  // Reset so that only notices caused by the Undo are counted.
  counts = repaints = 0;
  show.Undo().Undo();
  EXPECT_GE(counts, 1);
  EXPECT_GE(repaints, 1);
  EXPECT_EQ(show.StateAt(7500), stateAt);
}

TEST_F(ShowUndoTest, ReturningSlideKeepsItsPictureAndEventsFindIt) {
  TShowEdit edit(show, QStringLiteral("Dia löschen"));
  edit.Slides().Track(8);
  show.DiaTrack(0).Delete(3);
  // Removes slide 104 at (0,4) together with its event at 12000, index 3.
  show.Dias().DeleteSlide(0, 4);
  ASSERT_TRUE(edit.Commit());
  EXPECT_EQ(show.Dias().DeletedPictureIDs(), std::vector<uint32_t>{104});
  show.Undo().Undo();
  EXPECT_TRUE(show.Dias().DeletedPictureIDs().empty());
  ASSERT_EQ(show.DiaTrack(0).Count(), 4);
  EXPECT_EQ(show.DiaTrack(0).Cue(3)->Dia, show.Dias().GetDia(0, 4));
  // Slides that stay are the same objects, so other tracks keep pointing at them.
  const TDia* kept = show.Dias().GetDia(1, 1);
  show.Undo().Redo();
  EXPECT_EQ(show.Dias().GetDia(1, 1), kept);
  EXPECT_EQ(show.Dias().DeletedPictureIDs(), std::vector<uint32_t>{104});
}

TEST_F(ShowUndoTest, EditThatChangesNothingPushesNothing) {
  TShowEdit edit(show, QStringLiteral("nichts"));
  edit.Track(8).Track(0).Track(24).Markers().Slides();
  // Moves event 3 from 12000 to 12500 and back. The state at Commit therefore equals the one taken
  // at construction.
  show.DiaTrack(0).SetTimes(3, 12500, -1, -1, -1);
  show.DiaTrack(0).SetTimes(3, 12000, -1, -1, -1);
  // Sets event 0 to mask 1, the value Build already gave it.
  show.AuxTrack(0).SetRelayMask(0, 1);
  EXPECT_FALSE(edit.Commit());
  EXPECT_EQ(show.Undo().Count(), 0);
  EXPECT_FALSE(show.Modified());
  // Abandoned without Commit: nothing either.
  {
    // Dropped without Commit; no step appears, even though the track was changed.
    TShowEdit dropped(show, QStringLiteral("abgebrochen"));
    dropped.Track(9);
    show.DiaTrack(1).Delete(0);
  }
  EXPECT_EQ(show.Undo().Count(), 0);
}

// Two committed edits inside one macro: remove the event at 20000 from slide track 1, then add one
// at 20000 on slide track 2. Both undo as the single step "Ziehen".
TEST_F(ShowUndoTest, MacroOfSeveralEditsIsOneStep) {
  const QByteArray before = ShowToJson(show);
  show.Undo().BeginMacro(QStringLiteral("Ziehen"));
  {
    TShowEdit e(show, QStringLiteral("raus"));
    e.Track(9);
    show.DiaTrack(1).Delete(1);
    e.Commit();
  }
  {
    TShowEdit e(show, QStringLiteral("rein"));
    e.Track(10);
    ASSERT_GE(show.DiaTrack(2).InsertCopy(MakeCue(20000, show.Dias().GetDia(1, 1))), 0);
    e.Commit();
  }
  show.Undo().EndMacro();
  const QByteArray after = ShowToJson(show);
  EXPECT_EQ(show.Undo().Count(), 1);
  EXPECT_EQ(show.Undo().UndoText(), "Ziehen");
  show.Undo().Undo();
  EXPECT_EQ(ShowToJson(show), before);
  show.Undo().Redo();
  EXPECT_EQ(ShowToJson(show), after);
}

TEST_F(ShowUndoTest, EditsWithOneMergeIdBecomeOneStepUntilSaved) {
  auto drag = [&](int Track, int32_t Volume) {
    TShowEdit e(show, QStringLiteral("Lautstärke"));
    // All drags share merge id 1, so consecutive ones join the top step as long as it is not the
    // saved one.
    e.SetMergeId(1);
    e.Track(Track);
    show.AudioTrack(Track).SetVolume(Volume);
    e.Commit();
  };
  drag(0, 10000);
  drag(0, 9000);
  // Merging still covers this part: Undo below restores audio track 1 as well.
  drag(1, 8000);  // a part the first step did not touch
  EXPECT_EQ(show.Undo().Count(), 1);
  show.Undo().Undo();
  // 16384 is the volume both audio tracks had before any drag.
  EXPECT_EQ(show.AudioTrack(0).Volume(), 16384);
  EXPECT_EQ(show.AudioTrack(1).Volume(), 16384);
  show.Undo().Redo();
  EXPECT_EQ(show.AudioTrack(0).Volume(), 9000);
  EXPECT_EQ(show.AudioTrack(1).Volume(), 8000);
  show.SetModified(false);
  // After the save the top step is the clean one. This drag becomes a second step, and undoing it
  // returns to the saved 9000 with Modified false.
  drag(0, 7000);
  EXPECT_EQ(show.Undo().Count(), 2);
  show.Undo().Undo();
  EXPECT_EQ(show.AudioTrack(0).Volume(), 9000);
  EXPECT_FALSE(show.Modified());
}

TEST_F(ShowUndoTest, ModifiedFollowsTheStackAndChangesOutsideIt) {
  EXPECT_FALSE(show.Modified());
  auto edit = [&] {
    TShowEdit e(show, QStringLiteral("Titel"));
    e.Track(24);
    show.AuxTrack(0).SetTitle(show.AuxTrack(0).Title() + QLatin1Char('x'));
    e.Commit();
  };
  edit();
  EXPECT_TRUE(show.Modified());
  show.Undo().Undo();
  EXPECT_FALSE(show.Modified());
  show.Undo().Redo();
  EXPECT_TRUE(show.Modified());
  // The saved point is now index 1; undoing to 0 makes the show modified, and redoing back clears
  // it.
  show.SetModified(false);  // saved here
  EXPECT_FALSE(show.Modified());
  show.Undo().Undo();
  EXPECT_TRUE(show.Modified());
  show.Undo().Redo();
  EXPECT_FALSE(show.Modified());
  // A change outside the stack holds until the next save.
  show.SetModified(true);
  show.Undo().Undo();
  show.Undo().Redo();
  EXPECT_TRUE(show.Modified());
  show.SetModified(false);
  // Clearing the show forgets the steps, not that the show was changed.
  edit();
  // Clear drops the steps but keeps Modified true. A second Clear, starting from an unmodified
  // show, leaves it false.
  show.Clear();
  EXPECT_FALSE(show.Undo().CanUndo());
  EXPECT_TRUE(show.Modified());
  show.SetModified(false);
  show.Clear();
  EXPECT_FALSE(show.Modified());
}

// The whole-track state the edits are built on: a restore into a fresh track
// gives the same events, couplings and selection count, and tells the view.
TEST_F(ShowUndoTest, TrackStatesRestoreIntoFreshTracks) {
  // One item is selected per track before saving, so each restored track must report a selection
  // count of 1.
  show.DiaTrack(0).SetSelected(1, true);
  show.AudioTrack(0).SetSelected(0, true);
  show.AuxTrack(0).SetSelected(1, true);
  TDiaTrack dia(0);
  TAudioTrack audio(0);
  TAuxTrack aux(0);
  int notices = 0;
  for (TMediaTrack* t : std::initializer_list<TMediaTrack*>{&dia, &audio, &aux}) {
    t->OnCountChanged = [&](TMediaTrack*) { ++notices; };
    t->OnRepaintRange = [&](TMediaTrack*, int32_t, int32_t) { ++notices; };
  }
  dia.RestoreState(show.DiaTrack(0).SaveState());
  audio.RestoreState(show.AudioTrack(0).SaveState());
  aux.RestoreState(show.AuxTrack(0).SaveState());
  EXPECT_GE(notices, 6);
  ASSERT_EQ(dia.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    const TCue& x = *dia.Cue(i);
    const TCue& y = *show.DiaTrack(0).Cue(i);
    // Dia is compared as a pointer: restored events point at the same slide objects, while Owner
    // below must be the fresh track.
    EXPECT_EQ(std::tie(x.Start, x.FadeInEnd, x.FadeOutStart, x.FadeOutEnd, x.Connect, x.Dia),
              std::tie(y.Start, y.FadeInEnd, y.FadeOutStart, y.FadeOutEnd, y.Connect, y.Dia));
    EXPECT_EQ(x.Owner, &dia);
  }
  EXPECT_EQ(dia.GetSelCount(), 1);
  ASSERT_EQ(audio.GetCount(), 1);
  EXPECT_EQ(audio.Sample(0)->Owner, &audio);
  EXPECT_EQ(audio.SampleEnd(0), show.AudioTrack(0).SampleEnd(0));
  EXPECT_EQ(audio.GetSelCount(), 1);
  ASSERT_EQ(aux.Count(), 2);
  EXPECT_EQ(aux.StartOf(1), 5000);
  EXPECT_EQ(aux.GetSelCount(), 1);
  // Restoring an empty state empties the track and keeps the count right.
  dia.RestoreState(TDiaTrack::TState{});
  EXPECT_EQ(dia.Count(), 0);
  EXPECT_EQ(dia.GetSelCount(), 0);
}

}  // namespace
}  // namespace kadrin
