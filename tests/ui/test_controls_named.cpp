// Every control of the main window, the arranger and the status window says
// what it is (tooltip, accessible name), and the pictures on the buttons are
// drawn at the screen's pixel ratio, not blown up from a small bitmap.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QToolButton>

#include "ui/playback/statustiles.h"
#include "ui/playback/statuswindow.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/mediapanel.h"
#include "ui/timeline/scrollpanel.h"
#include "ui/timeline/timelabel.h"
#include "ui/timeline/timepanel.h"
#include "ui/widgets/analyzer.h"
#include "ui/widgets/iconlabel.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/led.h"
#include "ui/widgets/levelmeter.h"
#include "ui/widgets/logslider.h"

namespace kadrin {
namespace {

// Widgets a user points at or a screen reader stops on.
bool IsControl(const QWidget* W) {
  return qobject_cast<const QAbstractButton*>(W) || qobject_cast<const TLogSlider*>(W) ||
         qobject_cast<const TLevelMeter*>(W) || qobject_cast<const TSpectrum*>(W) ||
         qobject_cast<const TLed*>(W) || qobject_cast<const TTimeLabel*>(W) ||
         qobject_cast<const TIconLabel*>(W) || qobject_cast<const TScrollPanel*>(W) ||
         qobject_cast<const TTimePanel*>(W) || qobject_cast<const TStatusTile*>(W);
}

QString Describe(const QWidget* W) {
  return QStringLiteral("%1 \"%2\" in %3")
      .arg(QString::fromLatin1(W->metaObject()->className()), W->objectName(),
           W->window()->objectName());
}

TEST(ControlNames, EveryControlHasATooltipAndAName) {
  TMainForm form;
  form.StatusWindow().SetRelayShown(0, true, QPoint(0, 40));
  form.StatusWindow().SetDimmerShown(0, true, QPoint(30, 40));
  // Characters that stood in for pictures on buttons. (Single letters are
  // the track buttons' and headers' own captions: "E" is audio track E.)
  const QStringList standIns = {"Opt",  "~",   "#",     "Dr",     "Mem",  "+",    "-",
                                "|-->", "|->", "<-->",  "| <---", "Rec",  "Chef", "Korb",
                                "Aux",  "Dia", "Audio", "SYNC",   "Info", "Exit"};
  int controls = 0;
  for (QWidget* window : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&form.Arranger()),
                          static_cast<QWidget*>(&form.StatusWindow())}) {
    for (const QWidget* w : window->findChildren<QWidget*>()) {
      // Qt's own helpers (the menu bar's overflow button) are named by Qt.
      if (w->objectName().startsWith(QLatin1String("qt_"))) continue;
      if (qobject_cast<const TMediaPanel*>(w)) {
        // The tracks are the working area: named, their hints go to the status bar.
        EXPECT_FALSE(w->accessibleName().isEmpty()) << qPrintable(Describe(w));
        continue;
      }
      if (!IsControl(w)) continue;
      ++controls;
      if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        EXPECT_FALSE(standIns.contains(b->text())) << qPrintable(Describe(w));
      }
      EXPECT_FALSE(w->toolTip().isEmpty()) << qPrintable(Describe(w));
      EXPECT_FALSE(w->accessibleName().isEmpty()) << qPrintable(Describe(w));
    }
  }
  EXPECT_GT(controls, 100);  // 28 track buttons, 28 headers' controls, the tool bar...

  // The tool bar's buttons and the chef button show pictures, not words
  // standing in for them; "OVER" is a lamp whose word is its face.
  QList<QAbstractButton*> pictured = form.findChildren<QAbstractButton*>();
  pictured << form.Arranger().findChild<QAbstractButton*>(QStringLiteral("ChefButton"));
  for (const QAbstractButton* b : pictured) {
    if (b->objectName().startsWith(QLatin1String("qt_"))) continue;
    if (b->objectName() == QLatin1String("BtnOver")) continue;
    EXPECT_FALSE(b->icon().isNull()) << qPrintable(Describe(b));
    EXPECT_TRUE(b->text().isEmpty()) << qPrintable(Describe(b)) << " " << qPrintable(b->text());
  }
  // The event sources tell that they are dragged onto a track.
  for (const QLabel* source :
       {form.Arranger().AuxQuelle(), form.Arranger().DiaQuelle(), form.Arranger().AudioQuelle()})
    EXPECT_TRUE(source->toolTip().contains(QStringLiteral("ziehen")))
        << qPrintable(source->objectName());
}

// How far a pixel has gone from the grey button face towards the play
// button's green: 0 (face) .. 1 (green).
double Greenness(QRgb P) {
  return std::clamp((qGreen(P) - qRed(P)) / 126.0, 0.0, 1.0);
}

TEST(ControlNames, TheStartButtonIsDrawnAtTwiceThePixelRatio) {
  TMainForm form;
  auto* start = form.findChild<QToolButton*>(QStringLiteral("BtnStart"));
  ASSERT_TRUE(start);
  start->setEnabled(true);
  start->parentWidget()->layout()->activate();
  QImage img(start->size() * 2, QImage::Format_ARGB32);
  img.setDevicePixelRatio(2);
  img.fill(start->palette().color(QPalette::Button));
  start->render(&img);

  // The triangle's rows, in device pixels.
  QList<int> rows;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (Greenness(img.pixel(x, y)) > 0.9) {
        rows << y;
        break;
      }
  ASSERT_GT(rows.size(), 16) << "a triangle of 12 logical pixels: 24 device rows";

  // The upright left edge is sharp: from face to green within one device
  // pixel, where a blown-up 1× picture takes two or more.
  for (int y : rows.mid(rows.size() / 4, rows.size() / 2)) {
    int soft = 0;
    for (int x = 0; x < img.width() && Greenness(img.pixel(x, y)) <= 0.9; ++x)
      if (Greenness(img.pixel(x, y)) > 0.1) ++soft;
    EXPECT_LE(soft, 1) << "row " << y;
  }
  // The slanted edges move with every device row; a doubled 1× picture
  // repeats each row.
  int differing = 0;
  for (int i = 0; i + 1 < rows.size(); i += 2) {
    const int y = rows[i];
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != img.pixel(x, y + 1)) {
        ++differing;
        break;
      }
  }
  EXPECT_GE(differing, rows.size() / 4);
}

TEST(ControlNames, EveryIconDrawsAndGreysOutWhenDisabled) {
  for (int k = 0; k < kIconKinds; ++k) {
    const auto kind = static_cast<TIconKind>(k);
    const QIcon icon = KadrinIcon(kind);
    for (const double dpr : {1.0, 2.0}) {
      const QImage on = icon.pixmap(QSize(20, 20), dpr).toImage();
      const QImage off = icon.pixmap(QSize(20, 20), dpr, QIcon::Disabled).toImage();
      EXPECT_EQ(on.size(), QSize(20, 20) * dpr) << qPrintable(IconName(kind));
      int inked = 0, coloured = 0;
      for (int y = 0; y < on.height(); ++y)
        for (int x = 0; x < on.width(); ++x) {
          if (qAlpha(on.pixel(x, y)) > 128) ++inked;
          const QColor c = QColor::fromRgba(off.pixel(x, y));
          if (c.alpha() > 128 && c.hsvSaturation() > 40) ++coloured;
        }
      EXPECT_GT(inked, on.width() * on.height() / 10) << qPrintable(IconName(kind)) << " " << dpr;
      EXPECT_EQ(coloured, 0) << qPrintable(IconName(kind)) << " " << dpr;
    }
  }
}

TEST(ControlNames, TheLedLightsInItsColourAndDarkensWhenOff) {
  TLed led;
  led.resize(10, 10);
  led.SetColor(QColor(0, 255, 0));
  auto centre = [&] {
    QImage img(20, 20, QImage::Format_ARGB32);
    img.setDevicePixelRatio(2);
    img.fill(Qt::white);
    led.render(&img);
    return QColor(img.pixel(12, 12));
  };
  led.SetOn(true);
  const QColor lit = centre();
  led.SetOn(false);
  const QColor dark = centre();
  EXPECT_GT(lit.green(), 200);
  EXPECT_LT(dark.green(), 120);
  EXPECT_LT(lit.red(), lit.green());
}

}  // namespace
}  // namespace kadrin
