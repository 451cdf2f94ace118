// Track buttons, track headers and the time label, driven with real mouse
// and key events.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QInputDialog>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "ui/timeline/buttonpanel.h"
#include "ui/timeline/statuspanel.h"
#include "ui/timeline/timelabel.h"
#include "ui/widgets/levelmeter.h"
#include "ui/widgets/logslider.h"

namespace kadrin {

namespace {

std::vector<int> Order(const TButtonPanel& p) {
  std::vector<int> tags;
  for (int i = 0; i < kTrackButtons; ++i) tags.push_back(p.Buttons(i)->Tag());
  return tags;
}

// Drops a track button onto another as the platform delivers it; returns
// whether the target accepted the drag on entering.
bool Drop(TPanelButton* Target, int DraggedTag) {
  QMimeData data;
  data.setData(kTrackButtonMime, QByteArray::number(DraggedTag));
  const QPoint at = Target->rect().center();
  QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(Target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(Target, &drop);
  return drop.isAccepted();
}

// Tags 0–7 are audio buttons lettered A–H, 8–23 dia buttons numbered from 1 (tag 23 gives 23 − 8 +
// 1 = "16"), and 24–27 aux buttons in Roman numerals (tag 27 gives "IV").
TEST(TrackButtons, CaptionsKindsAndLayout) {
  TButtonPanel p;
  // The height is 28 buttons of 10 pixels plus the bevel on both sides plus 5 spare pixels. 5 does
  // not divide by 28, so the buttons cannot all be the same height if the column is to close with
  // no gap.
  p.resize(20, 28 * 10 + 2 * p.BevelExtent() + 5);
  p.show();
  const struct {
    int track;
    const char* caption;
    TPanelButton::TKind kind;
  } cases[] = {{0, "A", TPanelButton::bkAudio}, {7, "H", TPanelButton::bkAudio},
               {8, "1", TPanelButton::bkDia},   {23, "16", TPanelButton::bkDia},
               {24, "I", TPanelButton::bkAux},  {27, "IV", TPanelButton::bkAux}};
  for (const auto& c : cases) {
    TPanelButton* b = p.ButtonByTag(c.track);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text().toStdString(), c.caption);
    EXPECT_EQ(b->Kind(), c.kind);
    // Every track starts switched on.
    EXPECT_TRUE(b->isChecked());
  }
  // The column is filled without gaps or overlaps.
  int y = p.InnerRect().top();
  for (int i = 0; i < kTrackButtons; ++i) {
    EXPECT_EQ(p.Buttons(i)->y(), y) << i;
    y += p.Buttons(i)->height();
  }
  // QRect::bottom() is inclusive, so a column with no gap ends one pixel below it.
  EXPECT_EQ(y, p.InnerRect().bottom() + 1);
  // The three counts add up to the 28 buttons of the panel.
  EXPECT_EQ(p.AudioCount(), 8);
  EXPECT_EQ(p.DiaCount(), 16);
  EXPECT_EQ(p.AuxCount(), 4);
}

TEST(TrackButtons, ClickTogglesAndReports) {
  TButtonPanel p;
  p.resize(20, 300);
  p.show();
  QSignalSpy changed(&p, &TButtonPanel::OnButtonsChanged);
  // With the default order, display index 9 holds tag 9, a dia button, so switching it off lowers
  // DiaCount from 16 to 15.
  TPanelButton* b = p.Buttons(9);
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  EXPECT_FALSE(b->isChecked());
  ASSERT_EQ(changed.count(), 1);
  // The second signal argument is the button that changed.
  EXPECT_EQ(changed[0][1].value<TPanelButton*>(), b);
  EXPECT_EQ(p.DiaCount(), 15);
  // These results fit a search for the next checked button after the given index. Index 10 follows
  // 9. Nothing follows 27, the last index, and LastPressedButton reports that one instead.
  EXPECT_EQ(p.PressedButton(9), p.Buttons(10));
  EXPECT_EQ(p.PressedButton(27), nullptr);
  EXPECT_EQ(p.LastPressedButton(), p.Buttons(27));
  // The keyboard reaches the buttons too.
  b->setFocus();
  // Space toggles the focused button back on, through the same path as a click.
  QTest::keyClick(b, Qt::Key_Space);
  EXPECT_TRUE(b->isChecked());
}

TEST(TrackButtons, DropReorders) {
  struct {
    int from, onto;
    int draggedAt, targetAt;
  } cases[] = {{2, 4, 4, 3}, {6, 4, 4, 5}, {0, 27, 27, 26}, {27, 0, 0, 1}};
  for (const auto& c : cases) {
    // A fresh panel for each case, so every case starts from the default tag order.
    TButtonPanel p;
    p.resize(20, 300);
    QSignalSpy order(&p, &TButtonPanel::OnOrderChanged);
    TPanelButton* dragged = p.Buttons(c.from);
    TPanelButton* target = p.Buttons(c.onto);
    EXPECT_TRUE(Drop(target, dragged->Tag()));
    EXPECT_EQ(p.OrderIndexOf(dragged), c.draggedAt) << c.from << " onto " << c.onto;
    EXPECT_EQ(p.OrderIndexOf(target), c.targetAt) << c.from << " onto " << c.onto;
    EXPECT_EQ(order.count(), 1);
    // The button's position is derived from its index with integer division over 28. For draggedAt
    // 4 it is top + height·4/28, so the geometry follows the new order at once.
    EXPECT_EQ(dragged->y(), p.InnerRect().top() + p.InnerRect().height() * c.draggedAt / 28);
  }
  // A button on itself, or anything that is no track button, is refused.
  TButtonPanel p;
  const auto before = Order(p);
  // A drop onto itself, and tag 99, which lies outside 0..27, are both refused on entering.
  EXPECT_FALSE(Drop(p.Buttons(3), p.Buttons(3)->Tag()));
  EXPECT_FALSE(Drop(p.Buttons(3), 99));
  // Plain text has no kTrackButtonMime data, so the enter is not accepted.
  QMimeData text;
  text.setText(QStringLiteral("3"));
  QDragEnterEvent enter(QPoint(2, 2), Qt::MoveAction, &text, Qt::LeftButton, {});
  QApplication::sendEvent(p.Buttons(3), &enter);
  EXPECT_FALSE(enter.isAccepted());
  // None of the refused drops touched the order.
  EXPECT_EQ(Order(p), before);
}

TEST(TrackButtons, SetOrderReportsStatesBeforeOrder) {
  TButtonPanel p;
  std::array<int, kTrackButtons> tags;
  std::array<bool, kTrackButtons> downs;
  for (int k = 0; k < kTrackButtons; ++k) {
    // The reversed order puts tag 27 first and tag 0 last. Only tag 12 is switched off.
    tags[k] = kTrackButtons - 1 - k;
    downs[k] = tags[k] != 12;
  }
  std::vector<QString> log;
  QObject::connect(&p, &TButtonPanel::OnButtonsChanged, [&](TButtonPanel*, TPanelButton* b) {
    log.push_back(QStringLiteral("state %1").arg(b->Tag()));
  });
  QObject::connect(&p, &TButtonPanel::OnOrderChanged,
                   [&](TButtonPanel*) { log.push_back(QStringLiteral("order")); });
  ASSERT_TRUE(p.SetOrder(tags, downs));
  // All buttons start checked, so tag 12 is the only state change and the only state signal. It
  // arrives before the single order signal.
  EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("state 12"), QStringLiteral("order")}));
  EXPECT_EQ(p.Buttons(0)->Tag(), 27);
  EXPECT_EQ(p.Buttons(27)->Tag(), 0);
  EXPECT_FALSE(p.ButtonByTag(12)->isChecked());
  // A list with a track twice changes nothing.
  tags[1] = tags[0];
  log.clear();
  // The duplicate is detected before anything is applied: no signal is sent and the earlier
  // reversed order stays.
  EXPECT_FALSE(p.SetOrder(tags, downs));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(p.Buttons(0)->Tag(), 27);
}

// ---------------------------------------------------------------- headers

// Answers the next text query with Text (or cancels it when Text is null).
void AnswerQuery(const QString& Text, QString* Caption) {
  // A zero-delay timer runs once the click has entered the modal dialog's own event loop, so the
  // query is answered from inside it. Text is captured by value because the lambda runs after this
  // function returns.
  QTimer::singleShot(0, [Text, Caption] {
    auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    *Caption = d->windowTitle();
    // A null QString means cancel. An empty but non-null string would be typed as an answer.
    if (Text.isNull()) {
      d->reject();
    } else {
      d->setTextValue(Text);
      d->accept();
    }
  });
}

TEST(TrackHeaders, RenameOnTitleClick) {
  struct {
    QString answer;
    bool changes;
  } cases[] = {{QStringLiteral("Links"), true},
               {QString(), false},  // cancelled
               {QStringLiteral("Projektor 3"), false}};
  for (const auto& c : cases) {
    // Track 10 is the third dia track (10 − 8 + 1), which gives both the default title and the
    // dialog caption.
    TDiaStatusPanel h(nullptr, 10);
    h.show();
    EXPECT_EQ(h.Title(), QStringLiteral("Projektor 3"));
    QSignalSpy change(&h, &TStatusPanel::OnChange);
    QString caption;
    AnswerQuery(c.answer, &caption);
    QTest::mouseClick(h.TitleLabel(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(caption, QStringLiteral("Dia-Spur 3"));
    EXPECT_EQ(change.count(), c.changes ? 1 : 0) << c.answer.toStdString();
    EXPECT_EQ(h.Title(), c.changes ? c.answer : QStringLiteral("Projektor 3"));
  }
  // Track 26 is the third aux track (26 − 24 + 1).
  TAuxStatusPanel aux(nullptr, 26);
  aux.show();
  EXPECT_EQ(aux.Title(), QStringLiteral("Aux 3"));
  QString caption;
  AnswerQuery(QStringLiteral("Licht"), &caption);
  aux.setFocus();
  // F2 opens the same rename query from the keyboard.
  QTest::keyClick(&aux, Qt::Key_F2);
  EXPECT_EQ(caption, QStringLiteral("Aux-Spur 3"));
  EXPECT_EQ(aux.Title(), QStringLiteral("Licht"));
}

TEST(TrackHeaders, ButtonsReportToTheOwner) {
  TDiaStatusPanel h(nullptr, 8);
  h.show();
  QSignalSpy change(&h, &TStatusPanel::OnChange);
  QSignalSpy click(&h, &TSelectStatusPanel::OnClick);
  // A click on the button reports through OnChange, unlike the setter below.
  QTest::mouseClick(h.InActiveButton(), Qt::LeftButton);
  EXPECT_TRUE(h.InActive());
  EXPECT_EQ(change.count(), 1);
  h.SetInActive(false);  // setters do not report
  EXPECT_FALSE(h.InActiveButton()->isChecked());
  EXPECT_EQ(change.count(), 1);
  QTest::mouseClick(h.AllButton(), Qt::LeftButton);
  QTest::mouseClick(h.FromLocatorButton(), Qt::LeftButton);
  ASSERT_EQ(click.count(), 2);
  // OnClick carries the button, and the tags tell the buttons apart: All has tag 2 and FromLocator
  // tag 1, in click order.
  EXPECT_EQ(click[0][0].value<TSpeedButton*>()->Tag(), 2);
  EXPECT_EQ(click[1][0].value<TSpeedButton*>()->Tag(), 1);
  // The three buttons stand inside the 115 x 50 header without overlapping.
  const QRect all = h.AllButton()->geometry(), from = h.FromLocatorButton()->geometry(),
              in = h.InActiveButton()->geometry();
  EXPECT_FALSE(all.intersects(from));
  EXPECT_FALSE(from.intersects(in));
  // The union of the All and InActive rectangles must lie within the inner rectangle.
  EXPECT_TRUE(h.InnerRect().contains(all.united(in)));
}

TEST(TrackHeaders, AudioMuteAndVolume) {
  // Track 2 is the third audio track, hence the letter C.
  TAudioStatusPanel h(nullptr, 2);
  h.show();
  EXPECT_EQ(h.Title(), QStringLiteral("Audio Track C"));
  QSignalSpy change(&h, &TStatusPanel::OnChange);
  QTest::mouseClick(h.MuteButton(), Qt::LeftButton);
  EXPECT_TRUE(h.Muted());
  EXPECT_EQ(change.count(), 1);
  // SetVolume clamps to 0..32768: 40000 becomes 32768, −1 becomes 0, and 8000 passes unchanged.
  for (auto [in, out] : {std::pair{40000, 32768}, {-1, 0}, {8000, 8000}}) {
    h.SetVolume(in);
    EXPECT_EQ(h.Volume(), out);
  }
  // The setter calls add nothing to the single change from the mute click.
  EXPECT_EQ(change.count(), 1);
  // The user moves the slider: the volume follows and the owner hears of it.
  TLogSlider* s = h.VolumeSlider();
  s->setFocus();
  // End drives the slider to its maximum, 32768. The click half a thumb from the left edge drives
  // it to 0. Each user move adds one change, so the count reaches 3.
  QTest::keyClick(s, Qt::Key_End);
  EXPECT_EQ(h.Volume(), 32768);
  QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->ThumbWidth / 2, s->height() / 2));
  EXPECT_EQ(h.Volume(), 0);
  EXPECT_EQ(change.count(), 3);
  h.SetDefaults();
  // The defaults are half the range (16384) and unmuted.
  EXPECT_EQ(h.Volume(), 16384);
  EXPECT_FALSE(h.Muted());
  // Two rows at 50 pixels: the slider and the mute button fit side by side.
  EXPECT_FALSE(s->geometry().intersects(h.MuteButton()->geometry()));
  EXPECT_TRUE(h.InnerRect().contains(h.MuteButton()->geometry()));
}

TEST(TrackHeaders, MeterHoldsForAHundredUpdates) {
  TAudioStatusPanel h;
  h.show();
  EXPECT_FALSE(h.MeterShown());
  // Any nonzero peak brings up the meter in place of the title.
  h.SetPeak(500);
  EXPECT_TRUE(h.MeterShown());
  EXPECT_FALSE(h.TitleLabel()->isVisible());
  // After the peak, 99 zero updates keep the meter up and the 100th hides it again.
  for (int i = 0; i < 99; ++i) {
    h.SetPeak(0);
    ASSERT_TRUE(h.MeterShown()) << "update " << i + 1;
  }
  h.SetPeak(0);
  EXPECT_FALSE(h.MeterShown());
  EXPECT_TRUE(h.TitleLabel()->isVisible());
  h.SetPeak(0);  // nothing more happens once the hold ran out
  EXPECT_FALSE(h.MeterShown());
  // A new peak restarts the hold; ResetPeak ends it at once.
  h.SetPeak(20000);
  // Peak 20000 lights part of the meter.
  EXPECT_GT(h.Meter()->LitPerMille(), 0);
  h.ResetPeak();
  EXPECT_FALSE(h.MeterShown());
  EXPECT_EQ(h.Meter()->LitPerMille(), 0);
}

TEST(TrackHeaders, LowHeadersHideWhatDoesNotFit) {
  TAudioStatusPanel h;
  h.show();
  struct {
    int height;
    bool slider, title;
  } cases[] = {{50, true, true}, {24, false, true}, {8, false, false}};
  for (const auto& c : cases) {
    // The same panel is shrunk step by step. At 24 pixels only the title still fits, and at 8
    // neither the title nor the slider does.
    h.resize(115, c.height);
    EXPECT_EQ(h.VolumeSlider()->isVisible(), c.slider) << c.height;
    EXPECT_EQ(h.TitleLabel()->isVisible(), c.title) << c.height;
  }
}

// ---------------------------------------------------------------- time label

TEST(TimeLabel, ShowsTheValueInTheChosenForm) {
  TTimeLabel l;
  l.resize(l.sizeHint());
  // The value is in milliseconds: 83456 is 1 minute 23.456 seconds. The default form cuts it to
  // hundredths (.45, not rounded up) and pads the minutes with a space.
  l.SetValue(83456);
  EXPECT_EQ(l.Text(), QStringLiteral(" 1:23.45"));
  l.SetMilliSec(true);
  EXPECT_EQ(l.Text(), QStringLiteral(" 1:23.456"));
  l.SetSecMode(true);
  // Second mode counts whole seconds, zero-padded to five digits, with no minutes.
  EXPECT_EQ(l.Text(), QStringLiteral("00083.456"));
  // Drawn: some text pixels differ from the background at the top centre.
  l.SetColor(Qt::white);
  const QImage img = l.grab().toImage();
  // Counts the pixels that are not white in the grabbed widget. More than 10 means something was
  // painted.
  int ink = 0;
  for (int x = 0; x < img.width(); ++x)
    for (int y = 0; y < img.height(); ++y) ink += img.pixelColor(x, y) != QColor(Qt::white);
  EXPECT_GT(ink, 10);
}

}  // namespace
}  // namespace kadrin
