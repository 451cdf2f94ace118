// The choices of a video mixdown: what the dialog starts with, what the
// clicks make of it, and encoders this libavcodec might lack.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <set>

#include "playback/videomixdown.h"
#include "ui/shell/videooptions.h"

namespace kadrin {
namespace {

bool ItemEnabled(const QComboBox* Box, int Index) {
  return qobject_cast<const QStandardItemModel*>(Box->model())->item(Index)->isEnabled();
}

// Every control tells what it is for.
void ExpectDescribed(const QWidget& Dialog) {
  for (const QWidget* w : Dialog.findChildren<QWidget*>()) {
    if (!qobject_cast<const QComboBox*>(w) && !qobject_cast<const QRadioButton*>(w) &&
        !qobject_cast<const QPushButton*>(w) && !qobject_cast<const QSpinBox*>(w))
      continue;
    EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();
    EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
  }
}

// Defaults: an MP4 at the rate handed in, the virtual screen's size first;
// the codec lists belong to the AVI. With this program's FFmpeg every codec
// can be chosen.
TEST(VideoOptionsDialog, StartsAsAnMp4AndOffersTheAviCodecs) {
  TVideoOptions start;
  start.FrameRate = 7;
  TVideoOptionsDialog d(QSize(192, 128), start);
  d.show();
  ExpectDescribed(d);
  EXPECT_TRUE(d.Mp4Button()->isChecked());
  EXPECT_TRUE(d.Mp4Button()->text().contains(QStringLiteral("H.264")));
  EXPECT_FALSE(d.VideoCodecBox()->isEnabled());
  EXPECT_FALSE(d.AudioCodecBox()->isEnabled());
  QStringList sizes;
  for (int i = 0; i < d.SizeBox()->count(); ++i) sizes << d.SizeBox()->itemText(i);
  EXPECT_EQ(sizes, (QStringList{"wie die Leinwand (192 × 128)", "1920 × 1080", "1280 × 720",
                                "3840 × 2160"}));
  EXPECT_EQ(d.SizeBox()->currentIndex(), 0);
  EXPECT_EQ(d.RateSpin()->minimum(), TVideoMixdown::kMinFrameRate);
  EXPECT_EQ(d.RateSpin()->maximum(), TVideoMixdown::kMaxFrameRate);
  EXPECT_EQ(d.RateSpin()->value(), 7);
  for (const QComboBox* box : {d.VideoCodecBox(), d.AudioCodecBox()})
    for (int i = 0; i < box->count(); ++i) EXPECT_TRUE(ItemEnabled(box, i)) << i;

  TVideoOptions o = d.Options();
  EXPECT_EQ(o.Container, TVideoContainer::Mp4);
  EXPECT_EQ(o.VideoCodec(), TVideoCodec::Auto);
  EXPECT_EQ(o.AudioCodec(), TAudioCodec::Auto);
  EXPECT_TRUE(o.Size.isEmpty());

  QTest::mouseClick(d.AviButton(), Qt::LeftButton, {}, QPoint(6, d.AviButton()->height() / 2));
  EXPECT_TRUE(d.VideoCodecBox()->isEnabled());
  EXPECT_TRUE(d.AudioCodecBox()->isEnabled());
  o = d.Options();
  EXPECT_EQ(o.Container, TVideoContainer::Avi);
  EXPECT_EQ(o.VideoCodec(), TVideoCodec::Mjpeg);
  EXPECT_EQ(o.AudioCodec(), TAudioCodec::Pcm);
  QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Rejected);
}

// A libavcodec without some encoders: their entries are greyed with the
// reason as tooltip, a start that asks for one gets a codec that exists, and
// a container without its encoders cannot be chosen.
TEST(VideoOptionsDialog, MissingEncodersCannotBeChosen) {
  struct TCase {
    const char* what;
    std::set<TVideoCodec> videoMissing;
    std::set<TAudioCodec> audioMissing;
    bool mp4, avi;
    TVideoCodec video;  // chosen for the AVI from a start of Raw and MP3
    TAudioCodec audio;
  };
  const TCase cases[] = {
      {"no raw, no MP3",
       {TVideoCodec::Raw},
       {TAudioCodec::Mp3},
       true,
       true,
       TVideoCodec::Mjpeg,
       TAudioCodec::Pcm},
      {"no H.264", {TVideoCodec::H264}, {}, true, true, TVideoCodec::Raw, TAudioCodec::Mp3},
      {"no AAC", {}, {TAudioCodec::Aac}, false, true, TVideoCodec::Raw, TAudioCodec::Mp3},
      {"no AVI picture codec",
       {TVideoCodec::Raw, TVideoCodec::Mjpeg, TVideoCodec::Mpeg4},
       {},
       true,
       false,
       TVideoCodec::Auto,
       TAudioCodec::Mp3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TVideoEncoders encoders;
    encoders.Video = [&](TVideoCodec V) { return !c.videoMissing.count(V); };
    encoders.Audio = [&](TAudioCodec A) { return !c.audioMissing.count(A); };
    TVideoOptions start;
    start.Video = TVideoCodec::Raw;
    start.Audio = TAudioCodec::Mp3;
    TVideoOptionsDialog d(QSize(192, 128), start, nullptr, encoders);
    EXPECT_EQ(d.Mp4Button()->isEnabled(), c.mp4);
    EXPECT_EQ(d.AviButton()->isEnabled(), c.avi);
    EXPECT_EQ(d.OkButton()->isEnabled(), c.mp4 || c.avi);
    // The container that can be written is the one checked.
    EXPECT_EQ(d.AviButton()->isChecked(), !c.mp4 && c.avi);
    if (!c.mp4) {
      EXPECT_TRUE(d.Mp4Button()->toolTip().contains(QStringLiteral("libavcodec")));
    }
    EXPECT_EQ(d.Mp4Button()->text().contains(QStringLiteral("statt H.264")),
              c.videoMissing.count(TVideoCodec::H264) > 0);
    const std::pair<QComboBox*, int> boxes[] = {{d.VideoCodecBox(), 0}, {d.AudioCodecBox(), 1}};
    for (const auto& [box, audio] : boxes)
      for (int i = 0; i < box->count(); ++i) {
        const int value = box->itemData(i).toInt();
        const bool missing = audio ? c.audioMissing.count(static_cast<TAudioCodec>(value)) > 0
                                   : c.videoMissing.count(static_cast<TVideoCodec>(value)) > 0;
        EXPECT_EQ(ItemEnabled(box, i), !missing) << box->itemText(i).toStdString();
        EXPECT_EQ(box->itemData(i, Qt::ToolTipRole).toString().contains("libavcodec"), missing);
      }
    const TVideoOptions o = d.Options();
    EXPECT_EQ(o.Video, c.video);
    EXPECT_EQ(o.Audio, c.audio);
  }
}

}  // namespace
}  // namespace kadrin
