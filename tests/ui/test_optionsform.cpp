// The settings dialog driven with real mouse and key events: what each
// control stores, the projector page's "Alle" tab, the pre-roll label, typed
// numbers that are refused, the three closing buttons, and the way from the
// main window's menu and back into its settings.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "settings/inifile.h"
#include "settings/settings_fixture.h"
#include "show/show.h"
#include "ui/scripted_form.h"
#include "ui/shell/mainform.h"
#include "ui/shell/optionsform.h"

namespace kadrin {
namespace {

// Three output devices and two input devices, so a stored index such as 7 has no entry in the
// list; the hardware text is what the LastHardware label must end with in the sound-card test.
TOptionsContext OptionsTestContext() {
  TOptionsContext c;
  c.OutputDevices = {"Standardgerät", "Karte 1", "Karte 2"};
  c.InputDevices = {"Standardgerät", "Mikrofon"};
  c.Hardware = "Steuergerät 3.1";
  return c;
}

// Stores every setting into an ini file and returns its bytes, so two TSettings count as equal
// only when each stored key matches; Cancel is checked this way instead of field by field.
QByteArray OptionsDump(const TSettings& S) {
  TIniFile f;
  S.Store(f);
  return f.ToBytes();
}

// EXPECT_NE, not ASSERT_NE: a missing object name is recorded with that name, because gtest's
// ASSERT macros can only return from functions that return void.
template <typename T>
T* OptionsChild(const QWidget& Form, const char* Name) {
  T* w = Form.findChild<T*>(QString::fromLatin1(Name));
  EXPECT_NE(w, nullptr) << Name;
  return w;
}

// A hidden control is refused, because a control on a page that is not shown can't be reached by a
// user's click. Worked x: a widget 10 wide is clicked at 5, one 200 wide at 8.
void OptionsClick(QWidget* W) {
  ASSERT_NE(W, nullptr);
  ASSERT_TRUE(W->isVisible()) << qPrintable(W->objectName());
  // Near the left edge: a check box's face is its box and its words, not
  // the whole row the layout gives it.
  QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(qMin(W->width() / 2, 8), W->height() / 2));
}

// Clicks the centre of the tab's own rectangle, as a user would, then checks that the bar really
// switched; a disabled tab would fail here.
void OptionsClickTab(QTabBar* Bar, int Index) {
  QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->tabRect(Index).center());
  ASSERT_EQ(Bar->currentIndex(), Index);
}

// The page constants of TOptionsForm are used directly as tab indices of Pages().
void OptionsPage(TOptionsForm& Form, int Page) {
  OptionsClickTab(Form.Pages()->tabBar(), Page);
}

// Ctrl+A then Delete clears whatever the edit held before the new text is typed, so typing ""
// leaves the field empty; the same steps serve line edits, spin boxes and the table's cell editor.
void OptionsType(QWidget* Edit, const QString& Text) {
  QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(Edit, Qt::Key_Delete);
  QTest::keyClicks(Edit, Text);
}

// A dialog on the screen, closed by one of its buttons.
struct TOpenOptions {
  // Waiting until the window is exposed makes sure the later mouse events reach widgets that are
  // mapped on the screen.
  explicit TOpenOptions(const TSettings& S, TOptionsContext C = OptionsTestContext()) : form(S, C) {
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  template <typename T>
  T* Child(const char* Name) {
    return OptionsChild<T>(form, Name);
  }
  // The values are read after the button has closed the dialog, so they are what that button kept:
  // the edited values for OK, the given ones for Abbrechen.
  TSettings Press(const char* Button) {
    OptionsClick(Child<QAbstractButton>(Button));
    EXPECT_FALSE(form.isVisible());
    return form.Values();
  }
  TOptionsForm form;
};

// Each case opens a fresh dialog on a page, runs its steps in order, presses OK and checks the
// settings given back; GlobalMode starts at 2 so that clicking GlobalMode1 is a real change.
TEST(OptionsForm, EveryControlStoresItsSetting) {
  using F = std::function<void(TOpenOptions&)>;
  using C = std::function<void(const TSettings&)>;
  // Each factory copies the name into the step it returns, so the steps stay valid after the
  // factory call has returned.
  const auto key = [](const char* Name, Qt::Key Key) {
    return [=](TOpenOptions& o) { QTest::keyClick(o.Child<QWidget>(Name), Key); };
  };
  const auto click = [](const char* Name) {
    return [=](TOpenOptions& o) { OptionsClick(o.Child<QWidget>(Name)); };
  };
  const auto label = [](const char* Name, const char* Text) {
    return [=](TOpenOptions& o) { EXPECT_EQ(o.Child<QLabel>(Name)->text(), Text) << Name; };
  };
  // One case per page or per dependency between controls: the page to open, the ordered steps, and
  // the check on what OK returns.
  const struct {
    int page;
    std::vector<F> actions;
    C check;
  } cases[] = {
      {TOptionsForm::General,
       {click("GlobalMode1"), click("CueSignalMode0")},
       [](const TSettings& s) {
         EXPECT_EQ(s.General.GlobalMode, 1);
         EXPECT_EQ(s.General.CueSignalMode, 0);
       }},
      {TOptionsForm::General,
       {key("MaxArrangerTime", Qt::Key_End), label("MaxArrangerTimeLabel", "180 Min."),
        click("AutoSaveMode"), click("AutoLoad")},
       [](const TSettings& s) {
         // The slider counts minutes and the setting holds milliseconds: 180 min × 60000 =
         // 10,800,000.
         EXPECT_EQ(s.General.MaxArrangerTime, 180 * 60000);
         EXPECT_TRUE(s.General.AutoSaveMode);
         EXPECT_FALSE(s.General.AutoLoad);
       }},
      {TOptionsForm::Display,
       {click("Alpin0"), click("DisplaySpikes0"), click("SecMode1"), click("SnapToMarker"),
        click("DrawGrid"), click("Hints"), click("WaveFastDisplay"), click("ShowHelpLocator")},
       [](const TSettings& s) {
         EXPECT_FALSE(s.Display.Alpin);
         EXPECT_FALSE(s.Display.DisplaySpikes);
         EXPECT_TRUE(s.Display.SecMode);
         EXPECT_TRUE(s.Display.SnapToMarker);
         EXPECT_TRUE(s.Display.SnapToEvent);  // follows the marker switch
         EXPECT_TRUE(s.Display.DrawGrid);
         EXPECT_FALSE(s.Display.Hints);
         EXPECT_TRUE(s.Display.WaveFastDisplay);
         EXPECT_FALSE(s.Display.ShowHelpLocator);
       }},
      // The step slider works only with the grid's magnet on.
      {TOptionsForm::Display,
       {[](TOpenOptions& o) { EXPECT_FALSE(o.Child<QSlider>("GridSteps")->isEnabled()); },
        click("SnapToGrid"), key("GridSteps", Qt::Key_End), label("GridStepsLabel", "10")},
       [](const TSettings& s) {
         EXPECT_TRUE(s.Display.SnapToGrid);
         EXPECT_EQ(s.Display.GridSteps, 10);
       }},
      {TOptionsForm::Audio,
       {key("PreRollSize", Qt::Key_Home), click("TcBit16"), click("IgnoreVolume"),
        click("NoScroll"), click("ShowTrackVolume"), click("SpectrumVisible")},
       [](const TSettings& s) {
         // Home moves the pre-roll slider to its lowest position, which stores 3.
         EXPECT_EQ(s.Audio.PreRollSize, 3);
         EXPECT_TRUE(s.AVHardware.TcBit16);
         EXPECT_TRUE(s.Audio.IgnoreVolume);
         EXPECT_TRUE(s.Audio.NoScroll);
         EXPECT_FALSE(s.Audio.ShowTrackVolume);
         EXPECT_FALSE(s.Audio.SpectrumVisible);
       }},
      {TOptionsForm::Events,
       {key("DefFadeUp", Qt::Key_Home), label("DefFadeUpLabel", " 0.0 s"),
        key("DefTop", Qt::Key_End), label("DefTopLabel", "20.0 s"),
        key("DefFadeDown", Qt::Key_Right), label("DefFadeDownLabel", " 3.1 s"), click("DefConnect"),
        click("DefNextLeft")},
       [](const TSettings& s) {
         EXPECT_EQ(s.Events.DefFadeUp, 0);
         EXPECT_EQ(s.Events.DefTop, 20000);
         // One Right step moves fade-down one tenth from 3.0 s: the label shows " 3.1 s", padded
         // like " 0.0 s" and "20.0 s", and 3100 ms is stored.
         EXPECT_EQ(s.Events.DefFadeDown, 3100);
         EXPECT_TRUE(s.Events.DefConnect);
         EXPECT_TRUE(s.Events.DefNextLeft);
       }},
      {TOptionsForm::AVHardware,
       {click("ComPort2"), click("HomeMode2"), key("TcTol", Qt::Key_Home),
        label("TcTolLabel", "0.3 s"), click("AutoPlay"), click("IgnoreStop")},
       [](const TSettings& s) {
         EXPECT_EQ(s.AVHardware.ComPort, 2);
         EXPECT_EQ(s.AVHardware.HomeMode, 2);
         // The label does not show the stored number in the same unit: 0 shows as "0.3 s", while
         // the top end stores 60 and shows "60 s".
         EXPECT_EQ(s.AVHardware.TcTol, 0);
         EXPECT_TRUE(s.AVHardware.AutoPlay);
         EXPECT_TRUE(s.AVHardware.IgnoreStop);
       }},
      {TOptionsForm::AVHardware,
       {key("TcTol", Qt::Key_End), label("TcTolLabel", "60 s"), key("AviRate", Qt::Key_Up),
        key("AviRate", Qt::Key_Up)},
       [](const TSettings& s) {
         EXPECT_EQ(s.AVHardware.TcTol, 60);
         // Two Up steps of 1 give 7, so the rate opens at 5.
         EXPECT_EQ(s.AVHardware.AviRate, 7);
       }},
      // The picture sizes only count in bitmap mode.
      {TOptionsForm::Screen,
       {[](TOpenOptions& o) { EXPECT_FALSE(o.Child<QWidget>("PicMixScale2")->isEnabled()); },
        click("PicMixBigMode1"), click("PicMixScale2"), key("ScreenScale", Qt::Key_End),
        label("ScreenScaleLabel", "3.00 : 1"), click("ScreenOnTop")},
       [](const TSettings& s) {
         EXPECT_TRUE(s.VirtualScreen.PicMixBigMode);
         // With bitmap mode on, the third size button stores 4.
         EXPECT_EQ(s.VirtualScreen.PicMixScale, 4);
         EXPECT_EQ(s.VirtualScreen.ScreenScale, 3000);
         EXPECT_FALSE(s.VirtualScreen.ScreenOnTop);
       }},
      {TOptionsForm::Screen,
       {click("PicMixScale2")},
       [](const TSettings& s) { EXPECT_EQ(s.VirtualScreen.PicMixScale, 1); }},
      {TOptionsForm::Projectors,
       {click("DefProjectorA"), click("DefProjectorP")},
       [](const TSettings& s) {
         EXPECT_FALSE(s.Projectors[0].DefProjector);
         EXPECT_TRUE(s.Projectors[1].DefProjector);
         // Clicking A turns projector 0 off and clicking P turns projector 15 on; B, untouched,
         // keeps its default of on.
         EXPECT_TRUE(s.Projectors[15].DefProjector);
       }},
  };
  // Numbers the cases in failure messages, since they have no names.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n++);
    TSettings given;
    given.General.GlobalMode = 2;
    TOpenOptions o(given);
    OptionsPage(o.form, c.page);
    for (const F& a : c.actions) a(o);
    c.check(o.Press("BtnOK"));
    EXPECT_EQ(o.form.Result(), TOptionsResult::Accepted);
  }
}

// The title is typed on the page the dialog opens on; the screen offset is never edited and must
// come back as it was given.
TEST(OptionsForm, TypedTextsAndPaths) {
  TSettings given;
  given.General.ProjectTitle = "Alt";
  given.Screens[3].OffsetX = 12;
  TOpenOptions o(given);
  OptionsType(o.Child<QWidget>("ProjectTitle"), "Sommer am See");
  OptionsPage(o.form, TOptionsForm::Paths);
  OptionsType(o.Child<QWidget>("WavPath"), "/daten/ton/");
  const TSettings s = o.Press("BtnOK");
  EXPECT_EQ(s.General.ProjectTitle, "Sommer am See");
  EXPECT_EQ(s.Path.WavPath, "/daten/ton");  // without the trailing separator
  EXPECT_EQ(s.Screens[3].OffsetX, 12);
}

// On the "Alle" tab, differing values show as no choice (index -1). Projectors that agree show
// their common value. Eight projectors with random access show the box checked, seven leave it
// unchecked.
TEST(OptionsForm, ProjectorPageCombinesOnAllAndEditsOne) {
  const struct {
    const char* what;
    std::function<void(TSettings&)> set;
    int carousel, trayMode;
    bool random;
    int cycle, delay, screen;
  } cases[] = {
      {"mixed",
       [](TSettings& s) {
         s.Projectors[1].Carousel = false;
         s.Projectors[2].TrayMode = 2;
         for (int i = 0; i < 8; ++i) s.Projectors[static_cast<size_t>(i)].RandomAccess = true;
         s.Projectors[4].CyclusTime = 2500;  // sum 25000: 15 steps, not 16
         s.Projectors[5].StepDelay = 1500;   // sum 12000: 7 steps
         s.Projectors[3].ProScreen = 1;
       },
       -1, -1, true, 15, 7, -1},
      {"common",
       [](TSettings& s) {
         for (auto& p : s.Projectors) {
           p.Carousel = false;
           p.TrayMode = 0;
           p.CyclusTime = 2000;
           p.ProScreen = 2;
         }
         for (int i = 0; i < 7; ++i) s.Projectors[static_cast<size_t>(i)].RandomAccess = true;
       },
       1, 0, false, 20, 7, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TSettings given;
    c.set(given);
    TOpenOptions o(given);
    OptionsPage(o.form, TOptionsForm::Projectors);
    EXPECT_EQ(o.Child<QTabBar>("ProjectorTabs")->currentIndex(), 0);  // "Alle"
    for (int id = 0; id < 2; ++id)
      EXPECT_EQ(o.Child<QAbstractButton>(id ? "Carousel1" : "Carousel0")->isChecked(),
                c.carousel == id);
    for (int id = 0; id < 3; ++id)
      EXPECT_EQ(
          o.form.findChild<QAbstractButton*>(QStringLiteral("TrayMode%1").arg(id))->isChecked(),
          c.trayMode == id);
    EXPECT_EQ(o.Child<QCheckBox>("RandomAccess")->isChecked(), c.random);
    EXPECT_EQ(o.Child<QSlider>("CyclusTime")->value(), c.cycle);
    EXPECT_EQ(o.Child<QSlider>("StepDelay")->value(), c.delay);
    EXPECT_EQ(o.Child<QLabel>("CyclusTimeLabel")->text(), TOptionsForm::TenthsText(c.cycle));
    // Projector 3 on screen 1 and the rest on 0 differ, so the combo shows no entry; all on 2
    // shows entry 2.
    EXPECT_EQ(o.Child<QComboBox>("ProScreen")->currentIndex(), c.screen);
  }

  // On "Alle" the cycle slider moved to 20 sets every projector; on B the
  // tray type changes B alone.
  TSettings given;
  // Projector 6 alone differs in cycle time, and the "Alle" slider must overwrite it; projector 9
  // (J) has its own screen, which must survive.
  given.Projectors[6].CyclusTime = 900;
  given.Projectors[9].ProScreen = 5;
  TOpenOptions o(given);
  OptionsPage(o.form, TOptionsForm::Projectors);
  auto* cycle = o.Child<QSlider>("CyclusTime");
  while (cycle->value() < 20) QTest::keyClick(cycle, Qt::Key_Right);
  EXPECT_EQ(o.Child<QLabel>("CyclusTimeLabel")->text(), "2.0 s");
  auto* tabs = o.Child<QTabBar>("ProjectorTabs");
  OptionsClickTab(tabs, 10);  // J shows its own values
  EXPECT_EQ(o.Child<QComboBox>("ProScreen")->currentIndex(), 5);
  // The slider value set on "Alle" now belongs to every projector, so J shows 20 as well.
  EXPECT_EQ(cycle->value(), 20);
  OptionsClickTab(tabs, 2);  // B
  OptionsClick(o.Child<QWidget>("Carousel1"));
  QTest::keyClick(o.Child<QWidget>("StepDelay"), Qt::Key_End);
  EXPECT_EQ(o.Child<QLabel>("StepDelayLabel")->text(), "1.5 s");
  const TSettings s = o.Press("BtnOK");
  // After OK, the cycle time is 2000 everywhere, while the carousel switch, the step delay (End
  // gives 15 tenths = 1500 ms; the rest keep 700) and J's screen 5 each differ only where one tab
  // changed them.
  for (int i = 0; i < TSettings::kProjectors; ++i) {
    const TProjectorValues& p = s.Projectors[static_cast<size_t>(i)];
    EXPECT_EQ(p.CyclusTime, 2000) << i;
    EXPECT_EQ(p.Carousel, i != 1) << i;
    EXPECT_EQ(p.StepDelay, i == 1 ? 1500 : 700) << i;
    EXPECT_EQ(p.ProScreen, i == 9 ? 5 : 0) << i;
  }
}

// The label's sizes depend on the sample rate, so each rate is checked at size 10 and again after
// End moves the slider to its top of 40, which is also what is stored.
TEST(OptionsForm, PreRollLabelFollowsTheSampleRate) {
  const struct {
    int freq;
    const char *at10, *at40;
  } cases[] = {
      {44100, "1.00 MB + 8 x 0.33 MB = 3.69 MB", "4.03 MB + 8 x 1.34 MB = 14.80 MB"},
      {48000, "1.09 MB + 8 x 0.36 MB = 4.02 MB", "4.39 MB + 8 x 1.46 MB = 16.11 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.freq);
    TSettings given;
    given.Audio.SampleFreq = c.freq;
    given.Audio.PreRollSize = 10;
    TOpenOptions o(given);
    OptionsPage(o.form, TOptionsForm::Audio);
    EXPECT_EQ(o.Child<QLabel>("PreRollLabel")->text(), c.at10);
    QTest::keyClick(o.Child<QWidget>("PreRollSize"), Qt::Key_End);
    EXPECT_EQ(o.Child<QLabel>("PreRollLabel")->text(), c.at40);
    EXPECT_EQ(o.Press("BtnOK").Audio.PreRollSize, 40);
  }
}

// AutoSaveTime is held in seconds and edited in minutes: "12" stores 12 × 60 = 720, and 300 opens
// as "5".
TEST(OptionsForm, TypedNumbersAreCheckedAndExplained) {
  // The autosave minutes: 300 s shows as 5; what is no number still lets OK
  // through and counts as five minutes, as the label says.
  const struct {
    const char* typed;
    int stored;
    bool explained;
  } cases[] = {{"abc", 300, true}, {"0", 300, true}, {"12", 720, false}, {"", 300, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TSettings given;
    given.General.AutoSaveTime = 300;
    TOpenOptions o(given);
    auto* edit = o.Child<QLineEdit>("AutoSaveTime");
    EXPECT_EQ(edit->text(), "5");
    OptionsType(edit, c.typed);
    const QString why = o.Child<QLabel>("AutoSaveTimeError")->text();
    EXPECT_EQ(!why.isEmpty(), c.explained) << qPrintable(why);
    if (c.explained) {
      EXPECT_TRUE(why.contains("5 Minuten")) << qPrintable(why);
    }
    EXPECT_TRUE(o.Child<QWidget>("BtnOK")->isEnabled());
    EXPECT_EQ(o.Press("BtnOK").General.AutoSaveTime, c.stored);
  }

  // The AVI rate refuses what lies outside 2..25 and says so.
  TSettings given;
  TOpenOptions o(given);
  OptionsPage(o.form, TOptionsForm::AVHardware);
  auto* spin = o.Child<QSpinBox>("AviRate");
  OptionsType(spin, "30");
  // Only an upper bound is checked, since the spin box may refuse "30" and keep a smaller value
  // instead of 25.
  EXPECT_LE(spin->value(), 25);
  EXPECT_TRUE(o.Child<QLabel>("AviRateError")->text().contains("2 bis 25"));
  OptionsType(spin, "12");
  EXPECT_TRUE(o.Child<QLabel>("AviRateError")->text().isEmpty());

  // A screen offset that is no number blocks OK until it is put right; X is
  // rounded to the virtual screen's columns of four.
  OptionsPage(o.form, TOptionsForm::Screen);
  auto* matrix = o.Child<QTableWidget>("ScreenMatrix");
  // Clicks the cell, opens its editor with F2, types into the widget that then has focus, and
  // commits with Return; the assert makes sure an editor really opened, not the table itself.
  const auto typeCell = [matrix](int Row, int Col, const QString& Text) {
    matrix->setFocus();
    QTest::mouseClick(matrix->viewport(), Qt::LeftButton, {},
                      matrix->visualItemRect(matrix->item(Row, Col)).center());
    QTest::keyClick(matrix, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, matrix);
    OptionsType(editor, Text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the table takes the text on its next turn
  };
  // Text that is no integer disables both OK and Vorgabe, and the reason appears in OK's tooltip
  // as well as in the error label.
  typeCell(2, 1, "x5");
  EXPECT_FALSE(o.Child<QWidget>("BtnOK")->isEnabled());
  EXPECT_FALSE(o.Child<QWidget>("BtnVorgabe")->isEnabled());
  EXPECT_TRUE(o.Child<QWidget>("BtnOK")->toolTip().contains("keine ganze Zahl"));
  EXPECT_TRUE(o.Child<QLabel>("ScreenMatrixError")->text().contains("keine ganze Zahl"));
  typeCell(2, 1, "99999");
  // Too large a value gives a different reason, one that names 10000.
  EXPECT_TRUE(o.Child<QLabel>("ScreenMatrixError")->text().contains("10000"));
  typeCell(2, 1, "6");
  typeCell(2, 2, "-7");
  typeCell(2, 0, "Links");
  EXPECT_TRUE(o.Child<QLabel>("ScreenMatrixError")->text().isEmpty());
  const TSettings s = o.Press("BtnOK");
  // 6 is rounded to the nearest multiple of four: 6 / 4 = 1.5 becomes 2, which gives 8; Y, being
  // -7, is stored unrounded.
  EXPECT_EQ(s.Screens[2].OffsetX, 8);
  EXPECT_EQ(s.Screens[2].OffsetY, -7);
  EXPECT_EQ(s.Screens[2].ScrName, "Links");
  EXPECT_EQ(s.AVHardware.AviRate, 12);
}

// Play device 7 lies beyond the three outputs, so the combo shows entry 0, but OK keeps 7 as long
// as the user picks nothing; a key press then stores the entry chosen, 0 → 1 for play and 1 → 0
// for recording.
TEST(OptionsForm, DevicesBeyondTheListAreKeptUntilTheUserChooses) {
  TSettings given;
  given.Audio.DeviceIDPlay = 7;
  given.Audio.DeviceIDRec = 1;
  {
    TOpenOptions o(given);
    EXPECT_EQ(o.Child<QComboBox>("DeviceIDPlay")->currentIndex(), 0);
    EXPECT_EQ(o.Child<QComboBox>("DeviceIDRec")->currentIndex(), 1);
    const TSettings s = o.Press("BtnOK");
    EXPECT_EQ(s.Audio.DeviceIDPlay, 7);  // the card may come back
    EXPECT_EQ(s.Audio.DeviceIDRec, 1);
  }
  TOpenOptions o(given);
  OptionsPage(o.form, TOptionsForm::Audio);
  QTest::keyClick(o.Child<QWidget>("DeviceIDPlay"), Qt::Key_Down);
  QTest::keyClick(o.Child<QWidget>("DeviceIDRec"), Qt::Key_Up);
  const TSettings s = o.Press("BtnOK");
  EXPECT_EQ(s.Audio.DeviceIDPlay, 1);
  EXPECT_EQ(s.Audio.DeviceIDRec, 0);
}

// Without audio output, mode 0 (hard-disk recording) is disabled while mode 1 stays available; the
// hardware label ends with the context's text after five spaces.
TEST(OptionsForm, WithoutASoundCardHarddiskRecordingCannotBeChosen) {
  TOptionsContext c = OptionsTestContext();
  c.HasAudioOutput = false;
  TSettings given;
  given.General.GlobalMode = 2;
  TOpenOptions o(given, c);
  EXPECT_FALSE(o.Child<QWidget>("GlobalMode0")->isEnabled());
  EXPECT_TRUE(o.Child<QWidget>("GlobalMode1")->isEnabled());
  EXPECT_TRUE(o.Child<QLabel>("LastHardware")->text().endsWith("     Steuergerät 3.1"));
}

// The given values include a play device beyond the list and an X offset of 5, which is not a
// multiple of four; Cancel must give both back unchanged along with everything else.
TEST(OptionsForm, CancelChangesNothing) {
  TSettings given;
  given.Audio.DeviceIDPlay = 9;
  given.Screens[1].OffsetX = 5;  // as a project file may hold it
  const QByteArray before = OptionsDump(given);
  TOpenOptions o(given);
  OptionsClick(o.Child<QWidget>("GlobalMode1"));
  OptionsPage(o.form, TOptionsForm::Projectors);
  QTest::keyClick(o.Child<QWidget>("CyclusTime"), Qt::Key_End);
  OptionsClick(o.Child<QWidget>("DefProjectorH"));
  const TSettings s = o.Press("BtnAbbrechen");
  EXPECT_EQ(o.form.Result(), TOptionsResult::Cancelled);
  EXPECT_EQ(OptionsDump(s), before);
}

// Counts every named control that is not one of Qt's own inner widgets, and requires a tooltip and
// an accessible name on each one.
TEST(OptionsForm, EveryControlHasATooltipAndAName) {
  TOpenOptions o{TSettings()};
  int controls = 0;
  for (const QWidget* w : o.form.findChildren<QWidget*>()) {
    const bool control = qobject_cast<const QAbstractButton*>(w) ||
                         qobject_cast<const QSlider*>(w) || qobject_cast<const QComboBox*>(w) ||
                         qobject_cast<const QLineEdit*>(w) ||
                         qobject_cast<const QAbstractSpinBox*>(w) ||
                         qobject_cast<const QTableWidget*>(w) || qobject_cast<const QTabBar*>(w);
    // Qt's own parts of a control (a spin box's edit, a tab bar's scroll
    // arrows) are described by the control they belong to.
    if (!control || w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
    ++controls;
    EXPECT_FALSE(w->toolTip().isEmpty()) << qPrintable(w->objectName());
    EXPECT_FALSE(w->accessibleName().isEmpty()) << qPrintable(w->objectName());
  }
  // More than 60 named controls, so the loop can't pass by finding almost none.
  EXPECT_GT(controls, 60);
}

// A fixture from settings_fixture.h, used because this test reads the stored standard back with
// ReadStandard.
class OptionsStandard : public test::TSettingsTest {};

// Vorgabe closes the dialog with the Standard result, writes the values as the standard, and
// remembers the page that was open when it was pressed.
TEST_F(OptionsStandard, VorgabeWritesTheStandardAndThePageIsRemembered) {
  TSettings given;
  given.General.OptionPage = 0;
  TOpenOptions o(given);
  OptionsType(o.Child<QWidget>("ProjectTitle"), "Vorgabe-Titel");
  OptionsPage(o.form, TOptionsForm::AVHardware);
  const TSettings s = o.Press("BtnVorgabe");
  EXPECT_EQ(o.form.Result(), TOptionsResult::Standard);
  EXPECT_EQ(s.General.OptionPage, TOptionsForm::AVHardware);
  TSettings stored;
  stored.ReadStandard(false);
  EXPECT_EQ(stored.General.ProjectTitle, "Vorgabe-Titel");
  EXPECT_EQ(stored.General.OptionPage, TOptionsForm::AVHardware);

  // "OK" remembers the page too, but leaves the standard alone; the page
  // remembered is where the next dialog opens, within the pages there are.
  const struct {
    int stored, shown;
  } pages[] = {{TOptionsForm::AVHardware, TOptionsForm::AVHardware}, {99, 7}, {-3, 0}};
  for (const auto& p : pages) {
    TSettings g;
    g.General.OptionPage = p.stored;
    TOpenOptions next(g);
    EXPECT_EQ(next.form.Pages()->currentIndex(), p.shown);
  }
  TOpenOptions next(s);
  OptionsPage(next.form, TOptionsForm::Screen);
  // OK remembers the Screen page in the settings it returns, but the standard read back still
  // holds AVHardware, since only Vorgabe writes it.
  EXPECT_EQ(next.Press("BtnOK").General.OptionPage, TOptionsForm::Screen);
  stored.ReadStandard(false);
  EXPECT_EQ(stored.General.OptionPage, TOptionsForm::AVHardware);
}

// Opens the dialog from the tool button and from the menu action; the options hook runs the
// dialog's steps while it is on the screen.
TEST(OptionsForm, OpensFromTheMainWindowAndGivesBackItsValues) {
  test::TScriptedForm main;
  QAction* menu = main.MenuAction("Einstellungen1");
  auto* button = main.findChild<QToolButton*>("BtnOptionen");
  ASSERT_TRUE(menu && button);
  EXPECT_TRUE(menu->isEnabled());
  EXPECT_TRUE(button->isEnabled());
  // Cleared so that Modified() afterwards shows only what the dialog's closing button did.
  main.Show().SetModified(false);

  // "Abbrechen": nothing changes, the project stays unmodified.
  main.options = [](TOptionsForm& f) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    OptionsPage(f, TOptionsForm::Display);
    OptionsClick(OptionsChild<QWidget>(f, "Hints"));
    OptionsClick(OptionsChild<QWidget>(f, "BtnAbbrechen"));
  };
  main.show();
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(main.optionsShown, 1);
  // Hints is still on after Abbrechen, even though the box was clicked.
  EXPECT_TRUE(main.Settings().Display.Hints);
  EXPECT_FALSE(main.Show().Modified());

  // "OK": the value is in the main window's settings, the project modified.
  main.options = [](TOptionsForm& f) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    OptionsPage(f, TOptionsForm::Display);
    OptionsClick(OptionsChild<QWidget>(f, "Hints"));
    OptionsClick(OptionsChild<QWidget>(f, "BtnOK"));
  };
  // The second run goes through the menu, and OK brings the cleared Hints and the Display page
  // back into the main window's settings.
  menu->trigger();
  EXPECT_EQ(main.optionsShown, 2);
  EXPECT_FALSE(main.Settings().Display.Hints);
  EXPECT_EQ(main.Settings().General.OptionPage, TOptionsForm::Display);
  EXPECT_TRUE(main.Show().Modified());
}

}  // namespace
}  // namespace kadrin
