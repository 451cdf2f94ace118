#pragma once
// The arranger on a small show for the widget tests: questions answered and
// gestures counted by a test subclass, drags dropped by hand.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "show/auxcue.h"
#include "show/cue.h"
#include "show/dia.h"
#include "show/show.h"
#include "strings/gettext.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/auxpanel.h"
#include "ui/timeline/buttonpanel.h"
#include "ui/timeline/diapanel.h"
#include "ui/timeline/locatorpanel.h"
#include "ui/timeline/scrollpanel.h"
#include "ui/timeline/statuspanel.h"
#include "ui/timeline/timepanel.h"
#include "ui/widgets/speedbutton.h"

namespace kadrin::test {

// Answers the questions and counts the gestures.
class TTestArranger : public TArrangerForm {
 public:
  using TArrangerForm::TArrangerForm;
  int answer = QMessageBox::Yes;
  std::vector<QString> asked;
  std::vector<QMessageBox::StandardButtons> offered;  // the buttons of each question
  std::vector<QString> gestures;
  int open = 0;
  int ends = 0;

 protected:
  int Ask(const QString& Text, QMessageBox::StandardButtons Buttons) override {
    asked.push_back(Text);
    offered.push_back(Buttons);
    return answer;
  }
  void BeginGesture(const QString& Text) override {
    gestures.push_back(Text);
    ++open;
    TArrangerForm::BeginGesture(Text);
  }
  void EndGesture() override {
    --open;
    ++ends;
    TArrangerForm::EndGesture();
  }

 public:
  // The wave file dialogs' answers in turn (none left = cancelled), and what
  // the user was told.
  std::vector<QString> waveAnswers;
  std::vector<bool> waveSaves;
  std::vector<QString> told;

 protected:
  QString AskWaveFile(const QString&, bool Save, const QString&) override {
    waveSaves.push_back(Save);
    if (waveAnswers.empty()) return {};
    QString a = waveAnswers.front();
    waveAnswers.erase(waveAnswers.begin());
    return a;
  }
  void Inform(const QString& Text, QMessageBox::Icon) override { told.push_back(Text); }

 public:
  // Where the next drag is dropped, instead of the platform's drag loop.
  QWidget* dropOn = nullptr;
  QPoint dropAt;
  Qt::KeyboardModifiers dropMods;
  bool accepted = false;
  int drags = 0;

 protected:
  void ExecDrag(QWidget*) override {
    ++drags;
    if (!dropOn) return;
    QMimeData data;
    data.setData("application/x-kadrin-arranger-element", "1");
    QDragEnterEvent enter(dropAt, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, dropMods);
    QApplication::sendEvent(dropOn, &enter);
    QDragMoveEvent over(dropAt, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, dropMods);
    QApplication::sendEvent(dropOn, &over);
    accepted = over.isAccepted();
    if (!accepted) return;
    QDropEvent drop(QPointF(dropAt), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton,
                    dropMods);
    QApplication::sendEvent(dropOn, &drop);
  }
};

inline TCue MakeCue(int32_t S, int32_t E) {
  TCue c;
  c.Start = S;
  c.FadeInEnd = S + (E - S) / 4;
  c.FadeOutStart = E - (E - S) / 4;
  c.FadeOutEnd = E;
  return c;
}

// A centre 600 pixels wide and six rows high, the slice 0..59900 ms: 100 ms
// per pixel.
struct TArrangerFixture {
  TShow show;
  TTestArranger form{show};
  TArrangerFixture() {
    form.resize(600 + TArrangerForm::kLeftWidth + TArrangerForm::kRightWidth,
                form.HeightForRows(6));
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.HorScrollPanel()->SetSlider(0, 59900);
    show.SetModified(false);
  }
  TMediaPanel* Panel(int Track) { return form.TrackPanel(Track); }
  TCue* AddCue(int Projector, int32_t S, int32_t E) {
    const int i = show.DiaTrack(Projector).InsertCopy(MakeCue(S, E));
    EXPECT_GE(i, 0);
    return show.DiaTrack(Projector).Cue(i);
  }
  int X(int Track, int32_t T) { return static_cast<int>(Panel(Track)->TimeToPixel(T)); }
  // Shows only the given tracks, in track order.
  void ShowOnly(std::initializer_list<int> Tracks) {
    std::array<int, kTrackButtons> tags{};
    std::array<bool, kTrackButtons> downs{};
    for (int i = 0; i < kTrackButtons; ++i) {
      tags[static_cast<size_t>(i)] = i;
      downs[static_cast<size_t>(i)] = std::find(Tracks.begin(), Tracks.end(), i) != Tracks.end();
    }
    ASSERT_TRUE(form.ButtonPanel()->SetOrder(tags, downs));
  }
};

}  // namespace kadrin::test
