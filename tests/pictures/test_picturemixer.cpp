/*
 * Checks TPictureMixer, which builds one screen image from the slide events of a TShow.
 * Update(time) works out the visible list of slides and their weights in thousandths from fade
 * times, levels and active flags. Render then loads the needed pictures into a fixed set of
 * picture slots and mixes each at its area's offset by its weight. It returns false when nothing
 * changed since the last render. In source-bitmap mode the slides' source files are read and mixed
 * at a scale factor. Acquire, Release and TPictureMixerUse count the users of a shared instance.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "picturefixture.h"
#include "pictures/picturefiles.h"
#include "pictures/picturemixer.h"
#include "show/show.h"

namespace kadrin {
namespace {

using testing::At;
using testing::Pattern;
using testing::PictureDirsTest;

// Byte b (0 blue, 1 green, 2 red) of pixel (x, y) of a BGR image.
int Byte(const QImage& image, int x, int y, int b = 1) {
  return image.constScanLine(y)[x * 3 + b];
}

class MixerTest : public PictureDirsTest {
 protected:
  void SetUp() override {
    PictureDirsTest::SetUp();
    // 576 x 256 holds three 192 x 128 areas side by side in two rows.
    screen.RealSizeX = 576;
    screen.RealSizeY = 256;
    // Areas 0..2 along the top, 3..5 along the bottom, 6 and 7 overlap 0.
    for (int a = 0; a < 6; ++a) {
      // Area a sits at column a % 3 and row a / 3, e.g. area 4 at (192, 128).
      areas[static_cast<size_t>(a)].OffsetX = (a % 3) * 192;
      areas[static_cast<size_t>(a)].OffsetY = (a / 3) * 128;
    }
  }

  // A slide in tray Tray, position 0, lighting Area, with a picture file of
  // one grey level (Value > 0) or a pattern (Value 0), or none (Value < 0).
  TDia* Slide(int Tray, uint32_t ID, int Area, int Value) {
    auto* dia = new TDia(ID);
    show.Dias().SetDia(Tray, 0, dia);
    dia->Screen = Area;
    if (Value >= 0) {
      // The pattern is seeded by the ID, so a test can rebuild the expected picture with
      // Pattern(192, 128, ID).
      TAVPicture p = Pattern(192, 128, static_cast<int>(ID));
      if (Value > 0) std::fill(p.Pixels(), p.Pixels() + p.ByteCount(), uint8_t(Value));
      EXPECT_TRUE(p.SaveToPictureFile(dia->NewPictureFileName()));
    }
    return dia;
  }

  int Event(int Track, TDia* Dia, int32_t Start, int32_t FadeInEnd, int32_t FadeOutStart,
            int32_t FadeOutEnd) {
    TCue c;
    c.Start = Start;
    c.FadeInEnd = FadeInEnd;
    c.FadeOutStart = FadeOutStart;
    c.FadeOutEnd = FadeOutEnd;
    c.Dia = Dia;
    const int i = show.DiaTrack(Track).InsertCopy(c);
    EXPECT_GE(i, 0);
    return i;
  }

  bool AllBlackOutside(const QImage& image, const QRect& lit) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (!lit.contains(x, y) &&
            (Byte(image, x, y, 0) || Byte(image, x, y, 1) || Byte(image, x, y, 2)))
          return false;
    return true;
  }

  TShow show;
  TVirtualScreenValues screen;
  TPictureMixer::TAreas areas;
};

TEST_F(MixerTest, NoLitEventGivesABlackScreenAndAStillShowCostsNothing) {
  TPictureMixer mixer(screen, areas);
  mixer.SetShow(&show);
  Event(0, Slide(0, 0x10, 0, 0), 1000, 2000, 3000, 4000);
  // At 500 the event starting at 1000 has not begun; the first render still reports a new,
  // all-black output.
  mixer.Update(500);
  EXPECT_TRUE(mixer.Render());
  EXPECT_EQ(mixer.OutputBitmap().size(), QSize(576, 256));
  EXPECT_TRUE(AllBlackOutside(mixer.OutputBitmap(), QRect()));
  mixer.Update(4000);  // the event has ended at its fade-out end
  EXPECT_EQ(mixer.Visible().Count, 0);
  EXPECT_FALSE(mixer.Render());
}

TEST_F(MixerTest, OneEventAtFullLevelIsItsPictureExactlyAtItsArea) {
  TPictureMixer mixer(screen, areas);
  mixer.SetShow(&show);
  TDia* dia = Slide(3, 0x20, 4, 0);
  Event(3, dia, 1000, 2000, 5000, 6000);
  const TAVPicture p = Pattern(192, 128, 0x20);
  // Full weight runs from the fade-in end up to just before the fade-out start at 5000.
  for (int32_t t : {2000, 3500, 4999}) {
    SCOPED_TRACE(t);
    mixer.Update(t);
    mixer.Render();
    const QImage& out = mixer.OutputBitmap();
    ASSERT_EQ(mixer.Visible().Count, 1);
    EXPECT_EQ(mixer.Visible().Entries[0].Weight, 1000);
    for (int y = 0; y < 128; y += 9)
      for (int x = 0; x < 192; x += 7)
        for (int b = 0; b < 3; ++b) ASSERT_EQ(Byte(out, 192 + x, 128 + y, b), At(p, x, y)[b]);
    EXPECT_TRUE(AllBlackOutside(out, QRect(192, 128, 192, 128)));
  }
  // Half-way up the fade-in: half the bytes.
  mixer.Update(1500);
  mixer.Render();
  EXPECT_EQ(mixer.Visible().Entries[0].Weight, 500);
  // 1500 is half-way from 1000 to 2000, so the weight is 500 and the byte half the picture's,
  // allowing for rounding.
  EXPECT_NEAR(Byte(mixer.OutputBitmap(), 192, 128, 2), At(p, 0, 0)[2] / 2.0, 0.51);
}

TEST_F(MixerTest, ConnectedEventsCrossfadeLinearlyWithAConstantSum) {
  TPictureMixer mixer(screen, areas);
  mixer.SetShow(&show);
  TDia* a = Slide(0, 0x31, 0, 200);
  TDia* b = Slide(1, 0x32, 0, 100);
  Event(0, a, 0, 1000, 4000, 4500);
  Event(0, b, 5000, 6000, 9000, 10000);
  show.DiaTrack(0).SetConnect(1, true);  // b now fades in 4000..6000 as a fades out
  const struct {
    // At 4500 a has 750 and b 250, so the byte is (200 * 750 + 100 * 250) / 1000 = 175; at each
    // step the two weights sum to 1000.
    int32_t t;
    int count, weightA, weightB, byte;
  } cases[] = {
      {3999, 1, 1000, -1, 200}, {4000, 2, 1000, 0, 200},  {4500, 2, 750, 250, 175},
      {5000, 2, 500, 500, 150}, {5500, 2, 250, 750, 125}, {6000, 1, -1, 1000, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    mixer.Update(c.t);
    mixer.Render();
    const TVisibleList& v = mixer.Visible();
    ASSERT_EQ(v.Count, c.count);
    if (c.weightA >= 0) {
      EXPECT_EQ(v.Entries[0].Weight, c.weightA);  // the outgoing one first
    }
    if (c.weightB >= 0) {
      EXPECT_EQ(v.Entries[static_cast<size_t>(c.count - 1)].Weight, c.weightB);
    }
    EXPECT_EQ(Byte(mixer.OutputBitmap(), 100, 60), c.byte);
  }
  // A switched-off event drops out; its coupled predecessor stays.
  show.DiaTrack(0).SetActive(1, false);
  mixer.Update(5000);
  ASSERT_EQ(mixer.Visible().Count, 1);
  EXPECT_EQ(mixer.Visible().Entries[0].ID, 0x31u);
  show.DiaTrack(0).SetInActive(true);
  mixer.Update(5000);
  EXPECT_EQ(mixer.Visible().Count, 0);
}

TEST_F(MixerTest, SixSlidesThroughFiveSlotsReloadEveryFrame) {
  TPictureMixer mixer(screen, areas);
  mixer.SetShow(&show);
  for (int t = 0; t < 6; ++t) {
    // Track t holds one slide on area t with grey 20 + 30 * t, at full weight from 0 to 9000.
    Event(t, Slide(t, 0x41 + static_cast<uint32_t>(t), t, 20 + 30 * t), 0, 0, 9000, 9000);
  }
  int32_t loads = mixer.UseCounter();
  for (int32_t time : {100, 200, 300}) {
    // A changed cue level makes each Update a new frame that must be rendered.
    show.DiaTrack(5).Cue(0)->Level = static_cast<int16_t>(1000 - time);  // a new frame
    mixer.Update(time);
    ASSERT_TRUE(mixer.Render());
    // Six pictures and five slots: each frame reads some picture again, so UseCounter grows.
    EXPECT_GT(mixer.UseCounter(), loads);
    loads = mixer.UseCounter();
    for (int t = 0; t < 5; ++t)
      EXPECT_EQ(Byte(mixer.OutputBitmap(), (t % 3) * 192 + 10, (t / 3) * 128 + 10), 20 + 30 * t);
    // Area 5 at (384, 128) shows grey 170 scaled by the level, e.g. 170 * 900 / 1000 = 153 at time
    // 100, within one.
    EXPECT_NEAR(Byte(mixer.OutputBitmap(), 2 * 192 + 10, 128 + 10), 170 * (1000 - time) / 1000, 1);
  }
  // Five fit: after the first frame nothing is read again.
  show.DiaTrack(5).SetInActive(true);
  mixer.Update(400);
  mixer.Render();
  loads = mixer.UseCounter();
  show.DiaTrack(0).Cue(0)->Level = 500;
  mixer.Update(500);
  ASSERT_TRUE(mixer.Render());
  EXPECT_EQ(mixer.UseCounter(), loads);
}

TEST_F(MixerTest, ALoadNeverTakesTheSlotOfAPictureOfTheSameFrame) {
  TPictureMixer mixer(screen, areas);
  mixer.SetShow(&show);
  // Slides 1..5 first; then slide 1, the oldest slot, with a new slide 6.
  for (int t = 0; t < 5; ++t)
    Event(t, Slide(t, 0x91 + static_cast<uint32_t>(t), t, 10 + 10 * t), 0, 0, 1000, 1000);
  Event(0, show.Dias().GetDia(0, 0), 2000, 2000, 3000, 3000);
  Event(5, Slide(5, 0x96, 5, 99), 2000, 2000, 3000, 3000);
  mixer.Update(500);
  mixer.Render();
  mixer.Update(2500);
  mixer.Render();
  ASSERT_EQ(mixer.Visible().Count, 2);
  // Area 0 still shows 0x91's grey 10: loading 0x96 did not take the oldest slot, because 0x91 is
  // part of the same frame.
  EXPECT_EQ(Byte(mixer.OutputBitmap(), 10, 10), 10);
  EXPECT_EQ(Byte(mixer.OutputBitmap(), 2 * 192 + 10, 128 + 10), 99);
}

TEST_F(MixerTest, MissingPicturesAreLeftOutAndReplacedOnesForgotten) {
  TPictureMixer mixer(screen, areas);
  mixer.SetShow(&show);
  // Without a picture file the slide is left out of the visible list rather than shown black.
  Event(0, Slide(0, 0x51, 0, -1), 0, 0, 9000, 9000);  // no picture file
  TDia* shown = Slide(1, 0x52, 1, 80);
  Event(1, shown, 0, 0, 9000, 9000);
  mixer.Update(10);
  mixer.Render();
  ASSERT_EQ(mixer.Visible().Count, 1);
  EXPECT_EQ(mixer.Visible().Entries[0].ID, 0x52u);
  EXPECT_TRUE(AllBlackOutside(mixer.OutputBitmap(), QRect(192, 0, 192, 128)));

  // Replaced while shown: the import makes the mixer forget it.
  InstallPictureConverter();
  QImage white(16, 16, QImage::Format_RGB32);
  white.fill(Qt::white);
  ASSERT_TRUE(white.save(src.filePath("white.png")));
  // The import replaces the slide's picture and sets its source path to white.png, which the
  // source-bitmap mode below reads.
  ASSERT_TRUE(ImportSlidePicture(show.Dias(), *shown, src.filePath("white.png")));
  mixer.Update(20);
  EXPECT_TRUE(mixer.Render());
  EXPECT_EQ(Byte(mixer.OutputBitmap(), 200, 10), 255);

  // In source-bitmap mode the source bitmap must exist instead.
  screen.PicMixBigMode = true;
  screen.PicMixScale = 2;
  mixer.ApplySettings(screen, areas);
  mixer.Update(30);
  mixer.Render();
  EXPECT_EQ(mixer.OutputBitmap().size(), QSize(1152, 512));
  ASSERT_EQ(mixer.Visible().Count, 1);
  // At scale 2, area 1 spans x 384..767 and y 0..255; its bottom right pixel is white from the
  // source file.
  EXPECT_EQ(Byte(mixer.OutputBitmap(), 2 * 192 + 383, 255), 255);
  QFile::remove(src.filePath("white.png"));
  mixer.Update(40);
  EXPECT_EQ(mixer.Visible().Count, 0);
}

TEST_F(MixerTest, SourceBitmapsAreMixedAtTheirScale) {
  screen.PicMixBigMode = true;
  screen.PicMixScale = 4;
  screen.RealSizeX = 192;
  screen.RealSizeY = 128;
  // At scale 4 the 192 x 128 area becomes 768 x 512 and starts at (384, 128) in the 768 x 512
  // frame, so its right half and bottom quarter are cut off.
  areas[2].OffsetX = 96;  // half outside: cut off at the edge
  areas[2].OffsetY = 32;
  TPictureMixer mixer(screen, areas);
  EXPECT_EQ(mixer.Scale(), 4);
  mixer.SetShow(&show);
  TDia* dia = Slide(0, 0x61, 2, -1);
  QImage photo(800, 600, QImage::Format_RGB32);
  photo.fill(qRgb(10, 20, 30));
  ASSERT_TRUE(photo.save(src.filePath("photo.png")));
  dia->SourcePath = src.filePath("photo.png");
  Event(0, dia, 0, 0, 9000, 9000);
  QImage frame;
  EXPECT_TRUE(mixer.RenderAt(show, 100, frame));
  EXPECT_EQ(frame.size(), QSize(768, 512));
  EXPECT_EQ(frame.format(), QImage::Format_BGR888);
  // (384, 128) is the area's first pixel, with blue byte 30 of qRgb(10, 20, 30); (767, 511) is its
  // last visible pixel, with red 10; (383, 127) lies just outside and is black.
  EXPECT_EQ(Byte(frame, 384, 128, 0), 30);
  EXPECT_EQ(Byte(frame, 767, 511, 2), 10);
  EXPECT_EQ(Byte(frame, 383, 127, 2), 0);
  // The same moment again: nothing to recompute, the same picture.
  QImage again;
  EXPECT_FALSE(mixer.RenderAt(show, 100, again));
  EXPECT_EQ(again, frame);
}

TEST_F(MixerTest, SingleSlideModeShowsTheSelectedSlideAlone) {
  TPictureMixer mixer(screen, areas);
  mixer.SetShow(&show);
  Event(0, Slide(0, 0x71, 0, 40), 0, 0, 9000, 9000);
  auto* pooled = new TDia(0x72);
  // The pooled slide lights area 5, at (384, 128).
  show.Dias().SetDia(-1, 17, pooled);
  pooled->Screen = 5;
  TAVPicture p;
  std::fill(p.Pixels(), p.Pixels() + p.ByteCount(), uint8_t{90});
  ASSERT_TRUE(p.SaveToPictureFile(pooled->NewPictureFileName()));

  // Single-slide mode shows only this slide, at full weight, and leaves out the event on track 0.
  mixer.SetSingleSlide(-1, 17);
  mixer.Update(10);
  mixer.Render();
  ASSERT_EQ(mixer.Visible().Count, 1);
  EXPECT_EQ(mixer.Visible().Entries[0].Weight, 1000);
  EXPECT_TRUE(AllBlackOutside(mixer.OutputBitmap(), QRect(384, 128, 192, 128)));
  EXPECT_EQ(Byte(mixer.OutputBitmap(), 400, 200), 90);
  mixer.SetSingleSlide(-1, 18);  // an empty slot
  mixer.Update(10);
  EXPECT_EQ(mixer.Visible().Count, 0);
  mixer.SetShowMode();
  mixer.Update(10);
  EXPECT_EQ(mixer.Visible().Entries[0].ID, 0x71u);
}

TEST_F(MixerTest, SlotsAreEmptiedOnlyWhenTheirSizeChanges) {
  TPictureMixer mixer(screen, areas);
  mixer.SetShow(&show);
  Event(0, Slide(0, 0x81, 0, 40), 0, 0, 9000, 9000);
  mixer.Update(10);
  mixer.Render();
  EXPECT_EQ(mixer.SlotID(0), 0x81u);
  mixer.ResizeSlots(192, 128);
  // At the same size the slot keeps its slide, and nothing needs rendering.
  EXPECT_EQ(mixer.SlotID(0), 0x81u);
  EXPECT_FALSE(mixer.Render());
  mixer.ResizeSlots(384, 256);
  EXPECT_EQ(mixer.SlotID(0), 0u);
  mixer.ResizeScreen(100, 50);
  EXPECT_TRUE(mixer.Changed());
  mixer.Render();
  EXPECT_EQ(mixer.OutputBitmap().size(), QSize(100, 50));
}

TEST(PictureMixer, TheSharedInstanceLivesWhileItHasUsers) {
  TVirtualScreenValues screen;
  TPictureMixer::TAreas areas;
  EXPECT_EQ(TPictureMixer::Shared(), nullptr);
  // Acquire creates the shared instance on first use and renders it once.
  TPictureMixer* first = TPictureMixer::Acquire(screen, areas);
  EXPECT_FALSE(first->Changed()) << "rendered once when created";
  {
    TPictureMixerUse second(screen, areas);
    // A TPictureMixerUse gets the existing instance and gives up its use at the end of its scope;
    // the instance survives because the Acquire above still holds it.
    EXPECT_EQ(&*second, first);
  }
  EXPECT_EQ(TPictureMixer::Shared(), first);
  TPictureMixer::Release();
  EXPECT_EQ(TPictureMixer::Shared(), nullptr);
  TPictureMixer::Release();  // one too many does no harm
}

}  // namespace
}  // namespace kadrin
