/*
 * Exercises the slide store TDias and the slide TDia. The store maps a tray and position to a
 * slide it owns: trays 0 to 15 have slots 0 to 250, and the pool tray −1 has slots 0 to 3999. It
 * reports slot changes through its OnChanged callback. The slot tests cover range handling, moves
 * between trays and the pool, gap insertion and closing, titles and labels, and gathering unfixed
 * slides into the pool. The picture tests point TDia's two static picture folders at temporary
 * directories and follow picture files through lookup, import through a settable converter,
 * duplication, and the deferred deletion that PicturesSaved carries out and PicturesDiscarded
 * undoes.
 */
#include "show/dias.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "show/dia.h"
#include "support/trashhome.h"

namespace kadrin {
namespace {

using TSlot = std::pair<int, int>;

// Fails the calling test when the file cannot be created. Data defaults to one byte so that an
// existence check finds a non-empty file.
void Touch(const QString& Path, const QByteArray& Data = "x") {
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Path.toStdString();
  f.write(Data);
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// contents.
QByteArray Contents(const QString& Path) {
  QFile f(Path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

class DiasTest : public ::testing::Test {
 protected:
  DiasTest() {
    // Records every notification as a (tray, position) pair, so tests can compare both the order
    // and the count.
    dias.OnChanged = [this](int t, int p) { changes.emplace_back(t, p); };
  }

  // The store owns what it is given.
  TDia* Put(int t, int p, uint32_t ID = 0) {
    auto* d = new TDia(ID);
    dias.SetDia(t, p, d);
    return d;
  }

  std::vector<TSlot> changes;  // outlives the store
  TDias dias;
};

TEST_F(DiasTest, SlotRanges) {
  // 3999 is the pool's last slot. The slide learns its tray and position from the store.
  TDia* last = Put(-1, 3999, 0x42);
  EXPECT_EQ(dias.GetDia(-1, 3999), last);
  EXPECT_EQ(last->Tray(), -1);
  EXPECT_EQ(last->Position(), 3999);
  EXPECT_EQ(dias.GetID(-1, 3999), 0x42u);
  // LastSlotFree is false for trays outside −1..15, so the caller cannot treat them as having
  // room.
  EXPECT_FALSE(dias.LastSlotFree(-1));
  EXPECT_TRUE(dias.LastSlotFree(0));
  Put(15, 250);
  EXPECT_FALSE(dias.LastSlotFree(15));
  EXPECT_FALSE(dias.LastSlotFree(16));
  EXPECT_FALSE(dias.LastSlotFree(-2));
  EXPECT_EQ(dias.Count(), 2);

  // One past each range, trays −2 and 16, and negative positions. Every kind of access on them
  // must be ignored.
  const TSlot outside[] = {{3, 251}, {-1, 4000}, {16, 0}, {-2, 0}, {0, -1}, {-1, -1}};
  // Held by the test because the store never takes it from the rejected writes; its tray −1 and
  // position 0 are a fresh slide's defaults.
  auto loose = std::make_unique<TDia>(7);
  changes.clear();
  for (const auto& [t, p] : outside) {
    EXPECT_EQ(dias.GetDia(t, p), nullptr) << t << "/" << p;
    EXPECT_EQ(dias.GetID(t, p), 0u) << t << "/" << p;
    EXPECT_TRUE(dias.IsEmpty(t, p)) << t << "/" << p;
    dias.SetDia(t, p, loose.get());
    dias.SetFixed(t, p, true);
    EXPECT_FALSE(dias.GetFixed(t, p));
    EXPECT_EQ(dias.GetDia(t, p), nullptr) << t << "/" << p;
  }
  EXPECT_EQ(loose->Tray(), -1);
  EXPECT_EQ(loose->Position(), 0);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(dias.Count(), 2);
}

TEST_F(DiasTest, SlotWritesPlaceTheSlideAndNotify) {
  TDia* d = Put(2, 10, 0x77);
  EXPECT_EQ(d->Tray(), 2);
  EXPECT_EQ(d->Position(), 10);
  EXPECT_EQ(changes, (std::vector<TSlot>{{2, 10}}));

  changes.clear();
  // Writing a value the slot already holds triggers no notification.
  dias.SetDia(2, 10, d);       // already there
  dias.SetDia(5, 0, nullptr);  // already empty
  EXPECT_TRUE(changes.empty());

  // Moving: out of the tray, into the pool.
  dias.SetDia(2, 10, nullptr);
  dias.SetDia(-1, 5, d);
  EXPECT_EQ(changes, (std::vector<TSlot>{{2, 10}, {-1, 5}}));
  EXPECT_TRUE(dias.IsEmpty(2, 10));
  EXPECT_EQ(d->Tray(), -1);
  EXPECT_EQ(d->Position(), 5);
  EXPECT_EQ(dias.Count(), 1);
}

TEST_F(DiasTest, FlagSettersNotifyOnlyOnChange) {
  TDia* d = Put(1, 3);
  changes.clear();
  // Only the first of each pair of equal calls changes a flag, so exactly two notifications are
  // expected.
  dias.SetFixed(1, 3, true);
  EXPECT_TRUE(d->Fixed);
  EXPECT_TRUE(dias.GetFixed(1, 3));
  dias.SetFixed(1, 3, true);
  dias.SetSelected(1, 3, true);
  dias.SetSelected(1, 3, true);
  EXPECT_TRUE(d->Selected);
  EXPECT_TRUE(dias.GetSelected(1, 3));
  EXPECT_EQ(changes, (std::vector<TSlot>{{1, 3}, {1, 3}}));

  changes.clear();
  // Flags cannot be set on an empty slot, and no notification is sent.
  dias.SetFixed(1, 4, true);  // empty slot
  dias.SetSelected(1, 4, true);
  EXPECT_FALSE(dias.GetFixed(1, 4));
  EXPECT_FALSE(dias.GetSelected(1, 4));
  EXPECT_TRUE(changes.empty());
}

TEST_F(DiasTest, TraySlidesTakeTheirProjectorsScreen) {
  std::array<int32_t, kTrayCount> screens{};
  screens[2] = 7;
  screens[3] = 4;
  dias.SetTrayScreens(screens);
  EXPECT_EQ(dias.TrayScreen(2), 7);
  // Trays outside 0..15 give screen 0.
  EXPECT_EQ(dias.TrayScreen(16), 0);

  TDia* d = Put(-1, 0);
  EXPECT_EQ(d->Screen, 0);
  dias.SetDia(-1, 0, nullptr);
  // Entering a tray takes that tray's screen. Leaving it for the pool does not reset the screen.
  dias.SetDia(2, 10, d);
  EXPECT_EQ(d->Screen, 7);
  // Back in the pool it keeps the screen.
  dias.SetDia(2, 10, nullptr);
  dias.SetDia(-1, 3, d);
  EXPECT_EQ(d->Screen, 7);

  TDia* e = Put(3, 0);
  EXPECT_EQ(e->Screen, 4);
  screens[2] = 1;
  screens[3] = 9;
  dias.SetTrayScreens(screens);
  // SetTrayScreens updates slides already in trays (e now shows 9). Pool slides are not touched.
  EXPECT_EQ(e->Screen, 9);
  EXPECT_EQ(d->Screen, 7);  // pool slides are left alone
}

TEST_F(DiasTest, InsertAndCloseGaps) {
  TDia* a = Put(4, 0);
  TDia* b = Put(4, 5);
  TDia* c = Put(4, 249);

  // Everything from slot 5 on moves up one, and c moves into the last slot, 250.
  dias.InsertGap(4, 5);
  EXPECT_EQ(dias.GetDia(4, 0), a);
  EXPECT_TRUE(dias.IsEmpty(4, 5));
  EXPECT_EQ(dias.GetDia(4, 6), b);
  EXPECT_EQ(dias.GetDia(4, 250), c);
  EXPECT_EQ(b->Position(), 6);
  EXPECT_EQ(c->Position(), 250);
  EXPECT_EQ(c->Tray(), 4);

  // Full tray: nothing moves.
  dias.InsertGap(4, 0);
  EXPECT_EQ(dias.GetDia(4, 0), a);
  EXPECT_TRUE(dias.IsEmpty(4, 1));
  EXPECT_EQ(a->Position(), 0);

  // CloseGap acts only on an empty slot and pulls the following slides down one.
  dias.CloseGap(4, 6);  // occupied: nothing
  EXPECT_EQ(dias.GetDia(4, 6), b);
  dias.CloseGap(4, 5);
  EXPECT_EQ(dias.GetDia(4, 5), b);
  EXPECT_EQ(dias.GetDia(4, 249), c);
  EXPECT_TRUE(dias.IsEmpty(4, 250));
  EXPECT_EQ(b->Position(), 5);
  EXPECT_EQ(c->Position(), 249);

  // The pool works the same with 3999 as its last slot.
  TDia* x = Put(-1, 3999);
  TDia* y = Put(-1, 10);
  // Slot 3999 is taken, so this insert does nothing; y stays at 10.
  dias.InsertGap(-1, 10);
  EXPECT_EQ(dias.GetDia(-1, 10), y);
  dias.CloseGap(-1, 3998);
  EXPECT_EQ(dias.GetDia(-1, 3998), x);
  EXPECT_EQ(x->Position(), 3998);
  EXPECT_TRUE(dias.LastSlotFree(-1));
  dias.InsertGap(-1, 10);
  EXPECT_EQ(dias.GetDia(-1, 11), y);
  EXPECT_EQ(dias.GetDia(-1, 3999), x);
  EXPECT_EQ(x->Position(), 3999);

  // Out-of-range calls do nothing. The count of five is a, b, c, x and y.
  dias.InsertGap(16, 0);
  dias.CloseGap(16, 0);
  dias.CloseGap(-1, 4000);
  EXPECT_EQ(dias.Count(), 5);
}

TEST_F(DiasTest, StandardTitles) {
  struct {
    int t, p;
    const char* title;
  } const cases[] = {{-1, 7, "X-007"},   {1, 12, "B-12"}, {2, 5, "C- 5"},
                     {15, 250, "P-250"}, {0, 0, "A- 0"},  {-1, 3999, "X-3999"}};
  // Tray titles are the tray letter, '-' and the position padded with spaces to two characters.
  // Pool titles use 'X' with the position zero-padded to three digits. 3999 needs four.
  for (const auto& tc : cases) {
    TDia* d = Put(tc.t, tc.p);
    changes.clear();
    dias.SetStandardTitle(tc.t, tc.p);
    EXPECT_EQ(d->Title, QString(tc.title));
    EXPECT_EQ(changes, (std::vector<TSlot>{{tc.t, tc.p}}));
    changes.clear();
    dias.SetStandardTitle(tc.t, tc.p);  // unchanged title: no notification
    EXPECT_TRUE(changes.empty()) << tc.title;
  }
  // An empty slot gets no title and sends no notification.
  dias.SetStandardTitle(3, 3);
  EXPECT_TRUE(changes.empty());
}

TEST_F(DiasTest, ShortAndLongLabels) {
  struct {
    int t, p;
    const char* shortLabel;
  } const cases[] = {{0, 7, "A  7"},   {1, 12, "B 12"},  {15, 250, "P 250"},
                     {-1, 7, "X 007"}, {-1, 0, "X 000"}, {-1, 3999, "X 3999"}};
  // The short label is the letter, a space and the position padded with spaces to three
  // characters; the pool pads with zeros. The long label adds two spaces and the title.
  for (const auto& tc : cases) {
    TDia* d = Put(tc.t, tc.p);
    d->Title = "Strand";
    EXPECT_EQ(d->ShortLabel(), QString(tc.shortLabel));
    EXPECT_EQ(d->LongLabel(), QString(tc.shortLabel) + "  Strand");
  }
  EXPECT_EQ(TrayLetter(0), QChar('A'));
  EXPECT_EQ(TrayLetter(15), QChar('P'));
}

TEST(DiaTest, IdentifiersAreNeverZero) {
  const TDia given(0x1234);
  EXPECT_EQ(given.ID, 0x1234u);
  EXPECT_EQ(given.Tray(), -1);
  EXPECT_EQ(given.Position(), 0);
  // 0 asks for a new ID, which is never 0.
  EXPECT_NE(TDia(0).ID, 0u);

  // Over 200 draws, some ID must use the high half, some the low half, and not all may equal the
  // first.
  bool highHalf = false, lowHalf = false, differ = false;
  const uint32_t first = TDia::NewID();
  for (int i = 0; i < 200; ++i) {
    const uint32_t id = TDia::NewID();
    ASSERT_NE(id, 0u);
    highHalf |= (id >> 16) != 0;
    lowHalf |= (id & 0xFFFF) != 0;
    differ |= id != first;
  }
  EXPECT_TRUE(highHalf);
  EXPECT_TRUE(lowHalf);
  EXPECT_TRUE(differ);
}

TEST_F(DiasTest, MoveUnfixedToPoolFillsHolesInTrayOrder) {
  Put(-1, 0);
  Put(-1, 1);
  Put(-1, 3);
  TDia* a = Put(0, 2);
  TDia* fixed = Put(0, 5);
  fixed->Fixed = true;
  TDia* b = Put(0, 9);
  TDia* c = Put(4, 0);

  // Trays are taken in order and positions in order within each tray. Each slide fills the next
  // free pool slot: a goes to 2, b skips the taken 3 and goes to 4, c goes to 5. The fixed slide
  // stays.
  dias.MoveUnfixedToPool();
  EXPECT_EQ(dias.GetDia(-1, 2), a);
  EXPECT_EQ(dias.GetDia(-1, 4), b);
  EXPECT_EQ(dias.GetDia(-1, 5), c);
  EXPECT_EQ(c->Tray(), -1);
  EXPECT_EQ(c->Position(), 5);
  EXPECT_EQ(dias.GetDia(0, 5), fixed);
  EXPECT_TRUE(dias.IsEmpty(0, 2));
  EXPECT_TRUE(dias.IsEmpty(0, 9));
  EXPECT_TRUE(dias.IsEmpty(4, 0));
  EXPECT_EQ(dias.Count(), 7);
}

TEST_F(DiasTest, MoveUnfixedToPoolDoesNotSearchBehindThePreviousSlide) {
  TDia* first = Put(-1, 0);
  TDia* a = Put(0, 1);
  TDia* b = Put(0, 2);
  // As soon as the first slide lands in the pool, slot 0 becomes free.
  std::unique_ptr<TDia> taken;
  // Frees pool slot 0 at the first pool notification. taken now owns first, since the store has
  // let it go.
  dias.OnChanged = [&](int t, int) {
    if (t == -1 && !taken && dias.GetDia(-1, 0) == first) {
      taken.reset(first);
      dias.SetDia(-1, 0, nullptr);
    }
  };
  // a lands in slot 1. Slot 0 is free again by the time b moves, but b still goes to 2, after a.
  dias.MoveUnfixedToPool();
  EXPECT_EQ(dias.GetDia(-1, 1), a);
  EXPECT_EQ(dias.GetDia(-1, 2), b);
  EXPECT_TRUE(dias.IsEmpty(-1, 0));
}

TEST_F(DiasTest, MoveUnfixedToPoolStopsWhenThePoolIsFull) {
  // Leaves exactly three pool slots free: 10, 2000 and 3999.
  for (int i = 0; i < kPoolSlots; ++i)
    if (i != 10 && i != 2000 && i != 3999) Put(-1, i);
  TDia* a = Put(0, 5);
  TDia* b = Put(0, 100);
  TDia* fixed = Put(2, 0);
  fixed->Fixed = true;
  TDia* c = Put(2, 7);
  TDia* d = Put(15, 250);

  // The three free slots take a, b and c in tray order, the fixed slide is skipped, and d stays in
  // its tray because the pool is full.
  dias.MoveUnfixedToPool();
  EXPECT_EQ(dias.GetDia(-1, 10), a);
  EXPECT_EQ(dias.GetDia(-1, 2000), b);
  EXPECT_EQ(dias.GetDia(-1, 3999), c);
  EXPECT_EQ(c->Position(), 3999);
  EXPECT_EQ(dias.GetDia(15, 250), d);
  EXPECT_EQ(d->Tray(), 15);
  EXPECT_EQ(d->Position(), 250);
  EXPECT_EQ(dias.GetDia(2, 0), fixed);
  // A full pool of kPoolSlots, plus the fixed slide and d.
  EXPECT_EQ(dias.Count(), kPoolSlots + 2);
}

TEST_F(DiasTest, DeleteSlideRemembersTheIDAndClearEmptiesAll) {
  Put(0, 0, 0x11);
  Put(-1, 5, 0x22);
  changes.clear();
  // The deleted slide's ID is recorded so that its picture can be dealt with at the next save.
  dias.DeleteSlide(0, 0);
  EXPECT_TRUE(dias.IsEmpty(0, 0));
  EXPECT_EQ(changes, (std::vector<TSlot>{{0, 0}}));
  // Deleting an empty slot or an out-of-range slot records nothing.
  dias.DeleteSlide(0, 1);  // empty
  dias.DeleteSlide(16, 0);
  EXPECT_EQ(dias.DeletedPictureIDs(), (std::vector<uint32_t>{0x11}));
  EXPECT_EQ(dias.Count(), 1);

  Put(7, 100);
  dias.Clear();
  EXPECT_EQ(dias.Count(), 0);
  EXPECT_TRUE(dias.IsEmpty(-1, 5));
  EXPECT_TRUE(dias.IsEmpty(7, 100));
}

// Picture files live in two temporary picture folders.
class PictureFilesTest : public ::testing::Test {
 protected:
  // Each test gets fresh picture folders, so files from earlier tests cannot be found.
  void SetUp() override {
    ASSERT_TRUE(pics.isValid() && alt.isValid() && src.isValid());
    TDia::SetPictureDir(pics.path());
    TDia::SetAltPictureDir(alt.path());
  }
  // Resets the converter so that a test's lambda, which captures its locals, is not called after
  // the test.
  void TearDown() override { TDia::SetPictureConverter({}); }

  test::TTrashHome trash;  // deleted pictures land here
  QTemporaryDir pics, alt, src;
};

TEST_F(PictureFilesTest, DirectoriesKeepOneTrailingSeparator) {
  // A trailing separator is added when missing and not doubled when given.
  EXPECT_EQ(TDia::PictureDir(), pics.path() + "/");
  EXPECT_EQ(TDia::AltPictureDir(), alt.path() + "/");
  TDia::SetPictureDir(pics.path() + "/");
  EXPECT_EQ(TDia::PictureDir(), pics.path() + "/");
  // The new name is given whether the file exists or not.
  EXPECT_EQ(TDia(0xabc).NewPictureFileName(), pics.filePath("00000abc.kdc"));
}

TEST_F(PictureFilesTest, SearchOrderOfPictureFiles) {
  struct {
    uint32_t id;
    std::vector<std::pair<char, const char*>> files;  // 'p' picture dir, 'a' alternative
    char where;                                       // 0: not found
    const char* found;
  } const cases[] = {
      {0x00abcdef, {{'p', "00abcdef"}, {'p', "abcdef"}}, 'p', "00abcdef"},
      {0x00abcdef, {{'p', "abcdef"}}, 'p', "abcdef"},
      {0x00abcdef, {{'a', "00abcdef"}, {'p', "abcdef"}}, 'a', "00abcdef"},
      {0x00abcdef, {{'a', "abcdef"}}, 'a', "abcdef"},
      {0x0000abcd, {{'p', "00abcd"}}, 'p', "00abcd"},
      {0x00fffffe, {{'p', "fffffe"}}, 'p', "fffffe"},
      {0x00ffffff, {{'p', "ffffff"}}, 0, ""},
      {0x00ffffff, {{'a', "00ffffff"}}, 'a', "00ffffff"},
      {0x12345678, {{'a', "12345678"}, {'p', "345678"}}, 'a', "12345678"},
      {0x00abcdef, {}, 0, ""},
  };
  // Every case runs once for the current extension and once for the legacy one, each in new
  // folders.
  for (const auto& tc : cases) {
    // The same lookup order applies to both extensions. A .kdc file only shows up through
    // PictureFileName and a .kdb file only through LegacyPictureFileName.
    for (const char* ext : {".kdc", ".kdb"}) {
      QTemporaryDir p, a;
      TDia::SetPictureDir(p.path());
      TDia::SetAltPictureDir(a.path());
      for (const auto& [where, name] : tc.files)
        Touch((where == 'p' ? p : a).filePath(QString(name) + ext));
      const QString expected =
          tc.where == 0 ? QString() : (tc.where == 'p' ? p : a).filePath(QString(tc.found) + ext);
      const TDia d(tc.id);
      const bool modern = QString(ext) == ".kdc";
      SCOPED_TRACE(QString("%1%2").arg(tc.id, 8, 16, QChar('0')).arg(ext).toStdString());
      EXPECT_EQ(d.PictureFileName(), modern ? expected : QString());
      EXPECT_EQ(d.LegacyPictureFileName(), modern ? QString() : expected);
      // PictureFileOfID finds the same file as a slide with that ID.
      EXPECT_EQ(TDia::PictureFileOfID(tc.id), d.PictureFileName());
    }
  }
}

TEST_F(PictureFilesTest, SourceFileFallsBackToThePictureFolders) {
  TDia d(1);
  // No SourcePath means no file is found.
  EXPECT_EQ(d.SourceFileName(), QString());  // no source at all

  const QString original = src.filePath("beach.bmp");
  Touch(original);
  d.SourcePath = original;
  EXPECT_EQ(d.SourceFileName(), original);

  // The stored path does not exist, so the lookup tries its file name, taken after the
  // backslashes, in the two picture folders.
  d.SourcePath = "C:\\Bilder\\beach.bmp";
  EXPECT_EQ(d.SourceFileName(), QString());
  Touch(alt.filePath("beach.bmp"));
  EXPECT_EQ(d.SourceFileName(), alt.filePath("beach.bmp"));
  // When both folders hold the name, the picture folder wins over the alternative one.
  Touch(pics.filePath("beach.bmp"));
  EXPECT_EQ(d.SourceFileName(), pics.filePath("beach.bmp"));
  d.SourcePath = "/gibt/es/nicht/beach.bmp";
  EXPECT_EQ(d.SourceFileName(), pics.filePath("beach.bmp"));
}

TEST_F(PictureFilesTest, DeletePictureRemovesTheFoundFile) {
  const TDia d(0x00abcdef);
  // Returns false when the search finds no file.
  EXPECT_FALSE(d.DeletePicture());
  // Found only in the alternative folder under the six-digit name; that is the file deleted.
  Touch(alt.filePath("abcdef.kdc"));
  EXPECT_TRUE(d.DeletePicture());
  EXPECT_FALSE(QFile::exists(alt.filePath("abcdef.kdc")));
}

TEST_F(PictureFilesTest, DuplicateCopiesPictureAndFieldsWithNewID) {
  TDias dias;
  std::array<int32_t, kTrayCount> screens{};
  screens[4] = 3;
  dias.SetTrayScreens(screens);
  auto* source = new TDia(0x00abcdef);
  dias.SetDia(4, 9, source);
  source->Fixed = true;
  source->Selected = true;
  source->Title = "Strand";
  source->SourcePath = src.filePath("beach.bmp");
  Touch(alt.filePath("abcdef.kdc"), "PICTURE");  // found by the full search

  // The caller owns the copy: it is not placed in the store, and the source keeps its slot.
  std::unique_ptr<TDia> copy(source->Duplicate());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->ID, 0u);
  EXPECT_NE(copy->ID, source->ID);
  EXPECT_EQ(copy->Tray(), 4);
  EXPECT_EQ(copy->Position(), 9);
  EXPECT_EQ(copy->Screen, 3);
  EXPECT_TRUE(copy->Fixed);
  // Selected and SourcePath are not copied. Tray, position, screen, the fixed flag and the title
  // are.
  EXPECT_FALSE(copy->Selected);
  EXPECT_EQ(copy->Title, "Strand");
  EXPECT_TRUE(copy->SourcePath.isEmpty());
  EXPECT_EQ(dias.GetDia(4, 9), source);
  // The picture is copied under the copy's own new file name in the picture folder.
  EXPECT_EQ(Contents(copy->NewPictureFileName()), QByteArray("PICTURE"));
  EXPECT_EQ(copy->PictureFileName(), copy->NewPictureFileName());

  // Without a picture there is nothing to copy.
  const TDia bare(0x99);
  std::unique_ptr<TDia> bareCopy(bare.Duplicate());
  ASSERT_NE(bareCopy, nullptr);
  EXPECT_TRUE(bareCopy->PictureFileName().isEmpty());
}

TEST_F(PictureFilesTest, SavingDeletesPicturesOfDeletedSlides) {
  TDias dias;
  dias.SetDia(0, 0, new TDia(0x11111111));
  dias.SetDia(0, 1, new TDia(0x00222222));
  dias.SetDia(-1, 0, new TDia(0x33333333));
  Touch(pics.filePath("11111111.kdc"));
  Touch(alt.filePath("222222.kdc"));
  Touch(pics.filePath("33333333.kdc"));

  // Marks a picture as new since the last save.
  dias.NoteNewPicture(0x11111111);
  dias.DeleteSlide(0, 1);
  dias.DeleteSlide(-1, 0);
  EXPECT_EQ(dias.NewPictureIDs(), (std::vector<uint32_t>{0x11111111}));
  EXPECT_EQ(dias.DeletedPictureIDs(), (std::vector<uint32_t>{0x00222222, 0x33333333}));
  // Until the save the files stay, so not saving undoes the deletion.
  EXPECT_TRUE(QFile::exists(alt.filePath("222222.kdc")));

  // An empty list means every deletion went through. Deleted pictures leave, new ones stay, and
  // both ID lists are cleared.
  EXPECT_TRUE(dias.PicturesSaved().isEmpty());
  EXPECT_FALSE(QFile::exists(alt.filePath("222222.kdc")));
  EXPECT_FALSE(QFile::exists(pics.filePath("33333333.kdc")));
  EXPECT_TRUE(QFile::exists(pics.filePath("11111111.kdc")));
  EXPECT_TRUE(dias.NewPictureIDs().empty());
  EXPECT_TRUE(dias.DeletedPictureIDs().empty());
  // They went to the trash, not for good.
  QStringList trashed{alt.filePath("222222.kdc"), pics.filePath("33333333.kdc")};
  // Sorted because trash.Originals is compared as a sorted list.
  trashed.sort();  // the two folders' names are random
  EXPECT_EQ(trash.Originals(), trashed);
}

// One ID on two slides (a damaged project, a block loaded twice): deleting
// one slide and saving keeps the picture the other still shows. Without a
// trash the files stay and the reasons are returned.
TEST_F(PictureFilesTest, SavingKeepsAPictureAnotherSlideUses) {
  TDias dias;
  dias.SetDia(0, 0, new TDia(0x66666666));
  // The same ID on two slots: deleting one of them must keep the shared file.
  dias.SetDia(-1, 5, new TDia(0x66666666));
  dias.SetDia(0, 1, new TDia(0x77777777));
  Touch(pics.filePath("66666666.kdc"));
  Touch(pics.filePath("77777777.kdc"));
  dias.DeleteSlide(-1, 5);
  dias.DeleteSlide(0, 1);
  // The user's data folder is a file: there is no trash to take anything.
  Touch(src.filePath("kein-ordner"));
  // With the data folder pointing at a file, no trash can be made, so the delete fails and its
  // reason is returned.
  qputenv("XDG_DATA_HOME", src.filePath("kein-ordner").toLocal8Bit());
  const QStringList problems = dias.PicturesSaved();
  ASSERT_EQ(problems.size(), 1);
  EXPECT_TRUE(problems[0].contains("77777777.kdc")) << problems[0].toStdString();
  EXPECT_TRUE(QFile::exists(pics.filePath("77777777.kdc")));
  EXPECT_TRUE(QFile::exists(pics.filePath("66666666.kdc")));
  // The list is cleared even though one file could not be removed.
  EXPECT_TRUE(dias.DeletedPictureIDs().empty());
}

TEST_F(PictureFilesTest, DiscardingDeletesOnlyNewPictures) {
  TDias dias;
  dias.SetDia(3, 3, new TDia(0x44444444));
  dias.SetDia(3, 4, new TDia(0x55555555));
  Touch(pics.filePath("44444444.kdc"));
  Touch(pics.filePath("55555555.kdc"));
  dias.NoteNewPicture(0x44444444);
  dias.DeleteSlide(3, 4);

  // Removes the pictures noted as new and forgets the pending deletion, so 0x55555555's file
  // stays.
  dias.PicturesDiscarded();
  EXPECT_FALSE(QFile::exists(pics.filePath("44444444.kdc")));
  EXPECT_TRUE(QFile::exists(pics.filePath("55555555.kdc")));
  EXPECT_TRUE(dias.NewPictureIDs().empty());
}

// A new picture over the one the saved project shows: not saving brings
// the saved one back, saving keeps the new one; no copy stays behind.
TEST_F(PictureFilesTest, NotSavingBringsBackAReplacedPicture) {
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save);
    TDias dias;
    dias.SetDia(0, 2, new TDia(0x12121212));
    const QString file = pics.filePath("12121212.kdc");
    const QString copy = file + QStringLiteral(".saved");
    // The loop runs twice in the same picture folder, so the file is removed before it is
    // recreated.
    QFile::remove(file);
    {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("alt");
    }
    const auto replace = [&](const QByteArray& Text) {
      // Called before each overwrite. The second call must keep the first copy, which still holds
      // "alt".
      dias.KeepSavedPicture(*dias.GetDia(0, 2));
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(Text);
      f.close();
      dias.NoteNewPicture(0x12121212);
    };
    replace("neu");
    replace("neuer");  // the copy stays the saved picture
    if (save)
      dias.PicturesSaved();
    else
      dias.PicturesDiscarded();
    EXPECT_EQ(Contents(file), save ? QByteArray("neuer") : QByteArray("alt"));
    // Whether saving or discarding, the ".saved" copy is removed afterwards.
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(dias.NewPictureIDs().empty());
  }
}

TEST_F(PictureFilesTest, ImportPicture) {
  std::vector<std::pair<QString, QString>> calls;
  TDia::SetPictureConverter([&calls](const QString& Source, const QString& Target) {
    calls.emplace_back(Source, Target);
    QFile out(Target);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write("KDC:" + Contents(Source));
    return true;
  });

  // Other types are ignored.
  const QString jpg = src.filePath("photo.JPG");
  Touch(jpg);
  TDia untouched(0x0a0a0a0a);
  // JPG is rejected before the converter is called, and nothing on the slide changes.
  EXPECT_FALSE(untouched.ImportPicture(jpg));
  EXPECT_TRUE(untouched.Title.isEmpty());
  EXPECT_TRUE(untouched.SourcePath.isEmpty());
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(QFile::exists(untouched.NewPictureFileName()));

  const QString bmp = src.filePath("beach.bmp");
  Touch(bmp, "BMP");
  TDia d(0x00abcdef);
  // The existing picture is overwritten by the import.
  Touch(d.NewPictureFileName(), "old");
  EXPECT_TRUE(d.ImportPicture(bmp));
  // The title is the source's base name in upper case, and the source path is kept.
  EXPECT_EQ(d.Title, "BEACH");
  EXPECT_EQ(d.SourcePath, bmp);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, bmp);
  EXPECT_EQ(Contents(d.NewPictureFileName()), QByteArray("KDC:BMP"));
  // Whatever the converter wrote on the way, only the picture is left.
  EXPECT_EQ(QDir(pics.path()).entryList(QDir::Files), QStringList{"00abcdef.kdc"});
  EXPECT_EQ(d.PictureFileName(), d.NewPictureFileName());

  // A picture file keeps an existing title and does not become the source.
  const QString kdc = src.filePath("winter.KDC");
  Touch(kdc, "PIC");
  d.Title = "Meer";
  // An imported .KDC file also goes through the converter (KDC:PIC). The title is taken from the
  // file only when the slide has none, and the file never becomes SourcePath.
  EXPECT_TRUE(d.ImportPicture(kdc));
  EXPECT_EQ(d.Title, "Meer");
  EXPECT_EQ(d.SourcePath, bmp);
  EXPECT_EQ(Contents(d.NewPictureFileName()), QByteArray("KDC:PIC"));
  TDia untitled(0x0b0b0b0b);
  EXPECT_TRUE(untitled.ImportPicture(kdc));
  EXPECT_EQ(untitled.Title, "WINTER");
  EXPECT_TRUE(untitled.SourcePath.isEmpty());

  TDia::SetPictureConverter([](const QString&, const QString&) { return false; });
  TDia failing(0x0c0c0c0c);
  EXPECT_FALSE(failing.ImportPicture(bmp));
  // A failed conversion leaves no file whose name starts with the slide's ID.
  EXPECT_TRUE(QDir(pics.path()).entryList({"0c0c0c0c*"}, QDir::Files).isEmpty());

  TDia::SetPictureConverter({});
  TDia noConverter(0x0d0d0d0d);
  // Without a converter, nothing can be imported.
  EXPECT_FALSE(noConverter.ImportPicture(bmp));
  EXPECT_FALSE(QFile::exists(noConverter.NewPictureFileName()));
}

}  // namespace
}  // namespace kadrin
