// The audio track dialog as the user works it: opened from an audio header's
// menu, worked with real mouse and keys, closed with OK (one undo step) or
// Abbrechen (nothing changes).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include "playback/showplayer.h"
#include "playback/transport.h"
#include "show/audiotrack.h"
#include "show/show.h"
#include "show/showedit.h"
#include "show/undo.h"
#include "ui/scripted_form.h"
#include "ui/shell/audiotrackdialog.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/statuspanel.h"
#include "ui/widgets/logslider.h"

namespace kadrin {
namespace {

using test::TScriptedForm;

// Snapshot of the four track properties the dialog edits; the defaulted == compares all four, so
// one check proves that an undo restored every one or that a cancel touched none.
struct TTrackState {
  int32_t volume;
  int32_t panning;
  bool muted;
  QString title;
  bool operator==(const TTrackState&) const = default;
};

// Starts a scripted main form and gives track C values that differ from the reset defaults (volume
// 16384, panning 0, unmuted). Undo history and the modified flag are cleared afterwards, so any
// later undo step or modification comes from the dialog alone.
struct TTrackDialogFixture {
  QTemporaryDir dir;
  TScriptedForm form;
  static constexpr int kTrack = 2;  // C

  TTrackDialogFixture() {
    form.SetTakeFolder(dir.filePath(QStringLiteral("takes")));
    form.show();
    form.StartUp();
    TAudioTrack& t = Track();
    t.SetVolume(8000);
    t.SetPanning(-1000);
    t.SetMuted(true);
    t.SetTitle(QStringLiteral("Musik"));
    // Refreshes the arranger's headers from the track, so the header shows the values just set
    // before any test reads or opens it.
    form.Arranger().ShowTrackStates();
    // Clearing here keeps the setup itself out of the history: a count of 0 after a test means the
    // dialog wrote nothing.
    form.Show().Undo().Clear();
    form.Show().SetModified(false);
  }
  ~TTrackDialogFixture() {
    // The flag is cleared before close(), so close() sees an unmodified show whatever the test
    // did.
    form.Show().SetModified(false);
    form.close();
  }
  TAudioTrack& Track() { return form.Show().AudioTrack(kTrack); }
  TTrackState State() {
    return {Track().Volume(), Track().Panning(), Track().Muted(), Track().Title()};
  }
  // A right click on the header's title, then "Eigenschaften" in its menu.
  void Open() {
    TArrangerForm& a = form.Arranger();
    TStatusPanel* h = a.Header(kTrack);
    ASSERT_TRUE(h->isVisible());
    const QPoint at = h->TitleLabel()->geometry().center();
    // at is in the header's coordinates because the label's geometry is taken relative to the
    // header; the global point is mapped from the header as well.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, h->mapToGlobal(at));
    QApplication::sendEvent(h, &click);
    QMenu* menu = a.TrackPopup();
    ASSERT_TRUE(menu->isVisible());
    QAction* properties = a.PopupItem(QStringLiteral("TrackProperties"));
    ASSERT_TRUE(properties->isEnabled());
    // Triggering the action opens the dialog. The test's trackDialog hook then works it while it
    // is open, and trackDialogShown counts how often it opened.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(properties).center());
  }
};

// Finds a dialog child by object name. When none is found it records a non-fatal failure naming
// the child and still returns the null pointer.
template <typename W>
W* TrackChild(TAudioTrackDialog& D, const char* Name) {
  W* w = D.findChild<W*>(QLatin1String(Name));
  EXPECT_NE(w, nullptr) << Name;
  return w;
}

// Taking QAbstractButton lets push buttons and check boxes share one helper.
void ClickTrackButton(TAudioTrackDialog& D, const char* Name) {
  QAbstractButton* b = TrackChild<QAbstractButton>(D, Name);
  // Near the left edge: a check box reacts only on its box and text.
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

// Escape must close the dialog without writing: after it, the state matches the setup and no undo
// step exists.
TEST(AudioTrackDialog, OpensFromTheHeaderMenuWithTheTrack) {
  TTrackDialogFixture f;
  f.form.trackDialog = [](TAudioTrackDialog& D) {
    EXPECT_TRUE(D.windowTitle().endsWith(QStringLiteral(" C"))) << D.windowTitle().toStdString();
    EXPECT_EQ(D.Track(), TTrackDialogFixture::kTrack);
    EXPECT_EQ(D.VolSlider()->Position(), 8000);
    EXPECT_EQ(D.PanSlider()->value(), -1000);
    EXPECT_TRUE(TrackChild<QCheckBox>(D, "CBMute")->isChecked());
    EXPECT_EQ(TrackChild<QLineEdit>(D, "EditTitle")->text(), QStringLiteral("Musik"));
    EXPECT_EQ(D.GainLabel()->text(), TrackGainsText(8000, -1000));
    EXPECT_TRUE(TrackChild<QPushButton>(D, "OKBtn")->isDefault());
    // Every control says what it is.
    for (const QWidget* w : D.findChildren<QWidget*>()) {
      // Unnamed labels and Qt's own internal children (object names starting with qt_) are exempt
      // from the tooltip and accessible-name rule.
      if (qobject_cast<const QLabel*>(w) && w->objectName().isEmpty()) continue;
      if (w->objectName().startsWith(QLatin1String("qt_"))) continue;
      EXPECT_FALSE(w->toolTip().isEmpty()) << w->metaObject()->className();
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
    }
    QTest::keyClick(&D, Qt::Key_Escape);
  };
  f.Open();
  EXPECT_EQ(f.form.trackDialogShown, 1);
  EXPECT_EQ(f.State(), (TTrackState{8000, -1000, true, QStringLiteral("Musik")}));
  EXPECT_EQ(f.form.Show().Undo().Count(), 0);
}

TEST(AudioTrackDialog, NothingOpensWhileTheShowPlays) {
  TTrackDialogFixture f;
  f.form.trackDialog = [](TAudioTrackDialog& D) { QTest::keyClick(&D, Qt::Key_Escape); };
  ASSERT_TRUE(f.form.StartPlay());
  ASSERT_TRUE(f.form.Player().Transport().Playing());
  // Raises the editor request directly instead of going through the header menu; while the show
  // plays, trackDialogShown must stay 0.
  emit f.form.Arranger().OnEditorRequested(TArrangerForm::ekAudioTrack, TTrackDialogFixture::kTrack,
                                           0);
  EXPECT_EQ(f.form.trackDialogShown, 0);
  f.form.StopPlay();
  f.Open();
  EXPECT_EQ(f.form.trackDialogShown, 1);
}

TEST(AudioTrackDialog, GainLabelFollowsTheSliders) {
  struct TGainCase {
    int32_t volume, panning;
    const char* text;
  };
  // The text gives two values separated by four spaces. Volume 16384 is 0.0 dB, 32768 is +6.0 dB,
  // and 0 is -Inf on both sides whatever the panning. Negative panning lowers only the second
  // value (-32768 gives -Inf), positive panning only the first.
  const TGainCase cases[] = {
      {16384, 0, "0.0 dB    0.0 dB"},       {0, 0, "-Inf dB    -Inf dB"},
      {0, -20000, "-Inf dB    -Inf dB"},    {0, 32767, "-Inf dB    -Inf dB"},
      {16384, 32767, "-84.3 dB    0.0 dB"}, {32768, 0, "6.0 dB    6.0 dB"},
      {16384, -32768, "0.0 dB    -Inf dB"}, {16384, -16384, "0.0 dB    -6.0 dB"},
      {8192, 16384, "-12.0 dB    -6.0 dB"},
  };
  for (const TGainCase& c : cases)
    EXPECT_EQ(TrackGainsText(c.volume, c.panning), QString::fromUtf8(c.text))
        << c.volume << " " << c.panning;

  // In the dialog the label follows every slider move at once.
  TTrackDialogFixture f;
  f.form.trackDialog = [](TAudioTrackDialog& D) {
    // The click gives the slider focus so the following End key reaches it; End takes panning to
    // 32767.
    QTest::mouseClick(D.PanSlider(), Qt::LeftButton, {}, D.PanSlider()->rect().center());
    QTest::keyClick(D.PanSlider(), Qt::Key_End);
    EXPECT_EQ(D.PanSlider()->value(), 32767);
    EXPECT_EQ(D.GainLabel()->text(), TrackGainsText(8000, 32767));
    // Home takes volume to 0, which gives -Inf on both sides.
    QTest::keyClick(D.VolSlider(), Qt::Key_Home);
    EXPECT_EQ(D.GainLabel()->text(), QStringLiteral("-Inf dB    -Inf dB"));
    // Reset returns volume to 16384 and panning to 0, hence 0.0 dB on both sides.
    ClickTrackButton(D, "BtnReset");
    EXPECT_EQ(D.GainLabel()->text(), QStringLiteral("0.0 dB    0.0 dB"));
    ClickTrackButton(D, "BtnCancel");
  };
  f.Open();
  EXPECT_EQ(f.form.trackDialogShown, 1);
}

TEST(AudioTrackDialog, OkWritesEverythingAsOneStep) {
  TTrackDialogFixture f;
  const TTrackState before = f.State();
  f.form.trackDialog = [](TAudioTrackDialog& D) {
    // Clicking at the x of the current value 8000 gives the slider focus; End then takes volume to
    // its maximum, 32768.
    QTest::mouseClick(D.VolSlider(), Qt::LeftButton, {},
                      QPoint(D.VolSlider()->ValueToX(8000), D.VolSlider()->height() / 2));
    QTest::keyClick(D.VolSlider(), Qt::Key_End);
    QTest::mouseClick(D.PanSlider(), Qt::LeftButton, {}, D.PanSlider()->rect().center());
    QTest::keyClick(D.PanSlider(), Qt::Key_End);
    // Mute was set up as true, so this click clears it.
    ClickTrackButton(D, "CBMute");
    QLineEdit* title = TrackChild<QLineEdit>(D, "EditTitle");
    QTest::mouseClick(title, Qt::LeftButton);
    // Ctrl+A selects "Musik" so that the typed text replaces it.
    QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(title, QStringLiteral("Sprecher"));
    ClickTrackButton(D, "OKBtn");
  };
  f.Open();
  ASSERT_EQ(f.form.trackDialogShown, 1);
  EXPECT_EQ(f.State(), (TTrackState{32768, 32767, false, QStringLiteral("Sprecher")}));
  // The header shows the new state.
  auto* header = static_cast<TAudioStatusPanel*>(f.form.Arranger().Header(f.kTrack));
  EXPECT_EQ(header->Volume(), 32768);
  EXPECT_FALSE(header->Muted());
  EXPECT_EQ(header->Title(), QStringLiteral("Sprecher"));
  // Undo takes the whole dialog back at once.
  ASSERT_EQ(f.form.Show().Undo().Count(), 1);
  f.form.Show().Undo().Undo();
  EXPECT_EQ(f.State(), before);
}

// Reset moves only the sliders. The cleared mute and the appended " 2" survive it, and Cancel then
// leaves the state, the undo history and the modified flag untouched.
TEST(AudioTrackDialog, ResetKeepsMuteAndTitleAndCancelChangesNothing) {
  TTrackDialogFixture f;
  const TTrackState before = f.State();
  f.form.trackDialog = [](TAudioTrackDialog& D) {
    ClickTrackButton(D, "CBMute");
    QLineEdit* title = TrackChild<QLineEdit>(D, "EditTitle");
    QTest::mouseClick(title, Qt::LeftButton);
    QTest::keyClicks(title, QStringLiteral(" 2"));
    ClickTrackButton(D, "BtnReset");
    EXPECT_EQ(D.VolSlider()->Position(), 16384);
    EXPECT_EQ(D.PanSlider()->value(), 0);
    EXPECT_FALSE(TrackChild<QCheckBox>(D, "CBMute")->isChecked());
    EXPECT_EQ(title->text(), QStringLiteral("Musik 2"));
    ClickTrackButton(D, "BtnCancel");
  };
  f.Open();
  ASSERT_EQ(f.form.trackDialogShown, 1);
  EXPECT_EQ(f.State(), before);
  EXPECT_EQ(f.form.Show().Undo().Count(), 0);
  EXPECT_FALSE(f.form.Show().Modified());
}

}  // namespace
}  // namespace kadrin
