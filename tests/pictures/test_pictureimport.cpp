/*
 * Checks importing many photos into slide slots of a TShow, and the background thumbnail loader.
 * ImportPictures takes a file list, for a dropped folder from ExpandDroppedPaths, a start slot and
 * a placement rule. It returns the filled slots, the count that found no slot, the failures with
 * their messages and whether the progress callback cancelled. A completed import is one undo step
 * and records the new picture IDs, and discarding them brings saved pictures back. A cancelled
 * import leaves show, files and undo list as they were. TThumbLoader announces each loaded ID to
 * subscribers through the Qt event loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include "picturefixture.h"
#include "pictures/picturefiles.h"
#include "pictures/pictureimport.h"
#include "pictures/thumbloader.h"
#include "show/show.h"

namespace kadrin {
namespace {

using testing::At;
using testing::PictureDirsTest;
using testing::ReadBytes;
using testing::WriteBytes;

class PictureImport : public PictureDirsTest {
 protected:
  void SetUp() override {
    PictureDirsTest::SetUp();
    // Import needs the picture converter, so every test here gets it after the base fixture's
    // folders are set up.
    InstallPictureConverter();
  }

  // A one-coloured photo in the source folder.
  QString Photo(const QString& Name, QColor Colour, int w = 300, int h = 200) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Colour);
    const QString path = QDir(src.path()).filePath(Name);
    EXPECT_TRUE(image.save(path));
    return path;
  }
  QStringList Photos(int Count) {
    QStringList files;
    for (int i = 0; i < Count; ++i)
      files << Photo(QStringLiteral("p%1.png").arg(i), QColor(20 * i, 100, 200));
    return files;
  }
  QStringList PictureFiles() const { return QDir(pics.path()).entryList(QDir::Files, QDir::Name); }
  static TAVPicture PictureOf(const TDia* Dia) {
    TAVPicture picture;
    EXPECT_TRUE(Dia && picture.LoadFromPictureFile(Dia->PictureFileName()));
    return picture;
  }

  TShow show;
};

bool Coloured(const TAVPicture& P, int r, int g, int b) {
  const uint8_t* px = At(P, P.Width() / 2, P.Height() / 2);
  // Compares the centre pixel within 12 per channel; bytes are in blue, green, red order.
  return std::abs(px[2] - r) < 12 && std::abs(px[1] - g) < 12 && std::abs(px[0] - b) < 12;
}

TEST_F(PictureImport, DroppedFolderFillsSlotsInNameOrderAndListsWhatIsNoPicture) {
  Photo(QStringLiteral("b.png"), Qt::green);
  Photo(QStringLiteral("A.jpg"), Qt::red);
  Photo(QStringLiteral(".hidden.png"), Qt::blue);
  // The first 300 bytes of a real JPEG: the file looks like a picture but cannot be decoded.
  QByteArray broken = ReadBytes(Photo(QStringLiteral("c.jpg"), Qt::blue)).left(300);
  ASSERT_TRUE(WriteBytes(QDir(src.path()).filePath(QStringLiteral("c.jpg")), broken));
  ASSERT_TRUE(WriteBytes(QDir(src.path()).filePath(QStringLiteral("d.txt")), "kein Bild"));
  QDir(src.path()).mkdir(QStringLiteral("inner"));

  const QStringList files = ExpandDroppedPaths({src.path()});
  QStringList names;
  for (const QString& f : files) names << QFileInfo(f).fileName();
  // The hidden file and the subfolder are left out, the non-picture stays in, and the names come
  // in name order.
  EXPECT_EQ(names, QStringList({"A.jpg", "b.png", "c.jpg", "d.txt"}));

  // The second slot holds a slide already: it keeps its ID and title.
  auto* old = new TDia(0x1234);
  old->Title = QStringLiteral("ALT");
  show.Dias().SetDia(2, 6, old);
  Store(0x1234, 3);

  const TPictureImportResult r = ImportPictures(show, 2, 5, files, TImportPlacement::Consecutive);
  EXPECT_FALSE(r.Cancelled);
  // The two failed files take no slot: only 5 and 6 are filled, and slot 7 stays empty as checked
  // below.
  EXPECT_EQ(r.Slots, (std::vector<TSlotRef>{{2, 5}, {2, 6}}));
  EXPECT_EQ(r.NotPlaced, 0);
  ASSERT_EQ(r.Failed.size(), 2);
  EXPECT_TRUE(r.Failed[0].startsWith(QStringLiteral("c.jpg: "))) << r.Failed[0].toStdString();
  EXPECT_TRUE(r.Failed[1].startsWith(QStringLiteral("d.txt: "))) << r.Failed[1].toStdString();

  const TDia* first = show.Dias().GetDia(2, 5);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Title, QStringLiteral("A"));
  EXPECT_EQ(first->SourcePath, files[0]);
  EXPECT_TRUE(Coloured(PictureOf(first), 255, 0, 0));
  EXPECT_EQ(show.Dias().GetDia(2, 6), old);
  EXPECT_EQ(old->Title, QStringLiteral("ALT"));
  EXPECT_EQ(old->SourcePath, files[1]);
  EXPECT_TRUE(Coloured(PictureOf(old), 0, 255, 0));
  EXPECT_TRUE(show.Dias().IsEmpty(2, 7));
  EXPECT_EQ(show.Dias().NewPictureIDs(), (std::vector<uint32_t>{first->ID, 0x1234}));
  // Nothing beside the two pictures and the copy of the replaced saved one:
  // no side file of the failed ones.
  EXPECT_EQ(PictureFiles(),
            QStringList({QStringLiteral("00001234.kdc"), QStringLiteral("00001234.kdc.saved"),
                         QFileInfo(first->PictureFileName()).fileName()}))
      << PictureFiles().join(' ').toStdString();

  // One undo step takes the whole import back.
  EXPECT_EQ(show.Undo().Count(), 1);
  EXPECT_TRUE(show.Modified());
  show.Undo().Undo();
  EXPECT_TRUE(show.Dias().IsEmpty(2, 5));
  EXPECT_EQ(show.Dias().GetDia(2, 6), old);
  EXPECT_TRUE(old->SourcePath.isEmpty());
  show.Undo().Redo();
  ASSERT_NE(show.Dias().GetDia(2, 5), nullptr);
  EXPECT_EQ(show.Dias().GetDia(2, 5)->Title, QStringLiteral("A"));

  // Not saving: the replaced slide shows its saved picture again, the new
  // one goes.
  show.Dias().PicturesDiscarded();
  EXPECT_EQ(PictureFiles(), QStringList({QStringLiteral("00001234.kdc")}))
      << PictureFiles().join(' ').toStdString();
}

TEST_F(PictureImport, PicturesBeyondTheLastSlotAreNotPlaced) {
  const QStringList files = Photos(4);
  // Each case gives tray, start slot, placement, the slots filled beforehand and the slots the
  // four photos must land in; the expected lists show kTraySlots - 2 as 249 and kPoolSlots - 4 as
  // 3996. Consecutive overwrites occupied slots, FreeSlots skips them, and starting at a full 3999
  // nothing is placed.
  struct Case {
    const char* name;
    int t, p;
    TImportPlacement placement;
    std::vector<int> occupied;
    std::vector<int> expected;
  } cases[] = {
      {"tray end, consecutive", 4, kTraySlots - 2, TImportPlacement::Consecutive, {}, {249, 250}},
      {"consecutive overwrites occupied slots",
       4,
       kTraySlots - 3,
       TImportPlacement::Consecutive,
       {249},
       {248, 249, 250}},
      {"pool end, free slots skip occupied",
       -1,
       kPoolSlots - 4,
       TImportPlacement::FreeSlots,
       {3997, 3998},
       {3996, 3999}},
      {"full pool end", -1, kPoolSlots - 1, TImportPlacement::FreeSlots, {3999}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show.Dias().Clear();
    for (int p : c.occupied) show.Dias().SetDia(c.t, p, new TDia(0));
    const int before = show.Dias().Count();
    const TPictureImportResult r = ImportPictures(show, c.t, c.p, files, c.placement);
    std::vector<TSlotRef> expected;
    for (int p : c.expected) expected.push_back({c.t, p});
    EXPECT_EQ(r.Slots, expected);
    EXPECT_EQ(r.NotPlaced, 4 - static_cast<int>(c.expected.size()));
    EXPECT_TRUE(r.Failed.isEmpty());
    // New slides are the placed ones minus those that replaced an occupied slot, e.g. 3 placed
    // with slot 249 occupied gives 2.
    const int fresh =
        static_cast<int>(c.expected.size()) -
        static_cast<int>(std::count_if(c.occupied.begin(), c.occupied.end(), [&](int p) {
          return std::find(c.expected.begin(), c.expected.end(), p) != c.expected.end();
        }));
    EXPECT_EQ(show.Dias().Count(), before + fresh);
    // The pictures that found no slot left no side file behind.
    EXPECT_TRUE(QDir(pics.path()).entryList({QStringLiteral("*.new")}, QDir::Files).isEmpty());
  }
}

TEST_F(PictureImport, CancelledImportLeavesNothingBehind) {
  auto* old = new TDia(0x4321);
  show.Dias().SetDia(0, 1, old);
  Store(0x4321, 5);
  const QByteArray oldPicture = ReadBytes(old->PictureFileName());
  const QStringList files = Photos(5);

  std::vector<int> calls;
  const TPictureImportResult r =
      ImportPictures(show, 0, 0, files, TImportPlacement::Consecutive, [&](int Done, int Total) {
        EXPECT_EQ(Total, 5);
        calls.push_back(Done);
        // The callback lets the import go on until Done reaches 2, then asks it to stop.
        return Done < 2;
      });
  EXPECT_TRUE(r.Cancelled);
  EXPECT_TRUE(r.Slots.empty());
  ASSERT_FALSE(calls.empty());
  EXPECT_GE(calls.back(), 2);
  EXPECT_EQ(show.Dias().Count(), 1);
  EXPECT_EQ(show.Dias().GetDia(0, 1), old);
  EXPECT_TRUE(old->SourcePath.isEmpty());
  EXPECT_EQ(ReadBytes(old->PictureFileName()), oldPicture);
  EXPECT_EQ(PictureFiles(), QStringList({QStringLiteral("00004321.kdc")}));
  EXPECT_EQ(show.Undo().Count(), 0);
  EXPECT_FALSE(show.Modified());
  EXPECT_TRUE(show.Dias().NewPictureIDs().empty());
}

// Processes events until Done holds or two seconds passed.
template <typename F>
bool WaitFor(F Done) {
  QElapsedTimer clock;
  clock.start();
  // Each pass handles events for at most 20 ms, so the clock is checked often; Done is asked once
  // more at the end, so a result that arrives at the deadline still counts.
  while (!Done() && clock.elapsed() < 2000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return Done();
}

TEST_F(PictureImport, GridThumbnailIsDrawnOnceItIsLoadedAndAgainAfterForget) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QCoreApplication> app;
  // Announcements come through the event loop, so an application object is needed; one is made
  // only if none exists yet, and the unique_ptr ends it with the test.
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);

  TThumbLoader& loader = TThumbLoader::Instance();
  // The loader is one shared instance, so state left by earlier tests is dropped first.
  loader.ForgetAll();
  TDia slide(0xabc);
  TDia empty(0xdef);
  Store(slide.ID, 7);
  std::vector<uint32_t> heard;
  const int listener = loader.Subscribe([&](uint32_t ID) { heard.push_back(ID); });

  QImage canvas(96, 64, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  auto draw = [&](const TDia& Dia) {
    QPainter painter(&canvas);
    return loader.DrawThumb(&Dia, painter, QRect(0, 0, 96, 64));
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    heard.clear();
    canvas.fill(Qt::white);
    // The first draw of a slide not yet loaded returns false and paints nothing, as the white
    // centre shows; the slide without a picture file is not drawn either.
    EXPECT_FALSE(draw(slide));
    EXPECT_FALSE(draw(empty));
    EXPECT_EQ(canvas.pixel(48, 32), qRgb(255, 255, 255));
    ASSERT_TRUE(WaitFor([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<uint32_t>{slide.ID});
    EXPECT_TRUE(draw(slide));
    EXPECT_NE(canvas.pixel(48, 32), qRgb(255, 255, 255));
    // The picture is replaced: the next draw loads it again.
    Store(slide.ID, 9);
    // A new stored picture plus ForgetPicture make the second round load and announce the slide
    // again.
    ForgetPicture(slide.ID);
  }
  // A slide without a picture is never announced.
  QCoreApplication::processEvents();
  // heard was cleared at the start of round 2, so it holds only that round's announcement; the
  // empty slide added none.
  EXPECT_EQ(heard, std::vector<uint32_t>{slide.ID});

  // The grid scrolled on: loads that did not start yet are dropped, so only
  // the ones already on a worker arrive; drawn again, the others load too.
  loader.ForgetAll();
  heard.clear();
  // The test expects as many loads to run at once as the ideal thread count, at least one.
  const size_t running = static_cast<size_t>(std::max(1, QThread::idealThreadCount()));
  std::vector<TDia> many;
  // More than twice that many slides, so many loads are still queued when CancelPending runs.
  for (uint32_t id = 0x100; many.size() < 2 * running + 10; ++id) {
    many.emplace_back(id);
    Store(id, static_cast<int>(id));
  }
  for (const TDia& d : many) EXPECT_FALSE(draw(d));
  loader.CancelPending();
  WaitFor([&] { return heard.size() >= running; });
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  std::sort(heard.begin(), heard.end());
  std::vector<uint32_t> first;
  for (size_t i = 0; i < running; ++i) first.push_back(many[i].ID);
  EXPECT_EQ(heard, first);
  heard.clear();
  for (const TDia& d : many) draw(d);
  // Drawing them all again queues the rest; the ones already loaded are not loaded again, so
  // exactly many.size() - running announcements arrive.
  EXPECT_TRUE(WaitFor([&] { return heard.size() == many.size() - running; }));
  for (const TDia& d : many) EXPECT_TRUE(draw(d));
  // The first slides of this round went straight to the idle workers; of the
  // ones that had to wait, the newest came first, long before the oldest.
  const auto position = [&](uint32_t ID) { return std::find(heard.begin(), heard.end(), ID); };
  EXPECT_LT(position(many.back().ID), position(many[2 * running].ID));
  loader.Unsubscribe(listener);
}

}  // namespace
}  // namespace kadrin
