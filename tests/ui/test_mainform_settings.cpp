// The settings path of the program: every setting set as the settings
// dialog sets it reaches the place where it takes effect once the settings
// are applied; the remote control runs with the program; the arranger is
// locked while the show plays; a vanished sound card is told once.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <functional>
#include <vector>

#include "audio/wavewriter.h"
#include "playback/remote.h"
#include "playback/remotetext.h"
#include "playback/showplayer.h"
#include "playback/transport.h"
#include "projectfile/showjson.h"
#include "show/audiotrack.h"
#include "show/cue.h"
#include "show/dia.h"
#include "show/diatrack.h"
#include "show/formattime.h"
#include "show/show.h"
#include "show/undo.h"
#include "ui/scripted_form.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/audiopanel.h"
#include "ui/timeline/diapanel.h"
#include "ui/timeline/scrollpanel.h"
#include "ui/timeline/statuspanel.h"
#include "ui/timeline/timelabel.h"
#include "ui/timeline/timepanel.h"
#include "ui/widgets/speedbutton.h"

namespace kadrin {
namespace {

using test::TScriptedForm;

// One slide event on projector A (tray 0, slot 0), 10 to 14 s.
constexpr const char* kOneSlide = R"({"format": "kadrin-show", "version": 1, "tracks": [
    {"events": [{"tray": 0, "position": 0, "start": 10000, "fadeInEnd": 11000,
                 "fadeOutStart": 13000, "fadeOutEnd": 14000}]}]})";

void SettingsWave(const QString& File) {
  const TAudioFormat format{44100, 2, 16};
  std::vector<int16_t> pcm(44100 * 2, 1000);
  TWaveWriter w(File);
  w.Open(format);
  w.Write(reinterpret_cast<const uint8_t*>(pcm.data()), static_cast<int64_t>(pcm.size() * 2));
  w.Finish();
}

// Runs the event loop until Done, at most LimitMs.
bool SettingsUntil(const std::function<bool()>& Done, int LimitMs = 5000) {
  for (int waited = 0; !Done(); waited += 10) {
    if (waited > LimitMs) return false;
    QTest::qWait(10);
  }
  return true;
}

struct TSettingsFixture {
  QTemporaryDir dir;
  TScriptedForm form;

  TSettingsFixture() {
    form.SetTakeFolder(dir.filePath(QStringLiteral("takes")));
    form.show();
    form.StartUp();
  }
  ~TSettingsFixture() {
    form.StopPlay();
    form.Show().SetModified(false);
    form.close();
  }
  void Load(const char* Json, const QString& BaseDir = QString()) {
    QString error;
    ASSERT_TRUE(ShowFromJson(QByteArray(Json), form.Show(), error, BaseDir)) << error.toStdString();
    form.Arranger().BuildAllCueLists();
  }
  TTimeLabel* TimeDisplay() { return form.findChild<TTimeLabel*>(QStringLiteral("TimeDisplay")); }
  QToolButton* Button(const char* Name) {
    return form.findChild<QToolButton*>(QString::fromLatin1(Name));
  }
};

// Whether a tooltip comes up over W now.
bool TipShows(QWidget* W) {
  // A tip being hidden fades for a moment; this asks for a new one.
  QToolTip::hideText();
  SettingsUntil([] { return !QToolTip::isVisible(); });
  QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), W->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(W, &e);
  return QToolTip::isVisible() && !QToolTip::text().isEmpty();
}

TEST(MainFormSettings, EverySettingTakesEffectWhereItIsUsed) {
  TSettingsFixture f;
  TMainForm& form = f.form;
  TArrangerForm& arranger = form.Arranger();
  // A project with a slide and a sample whose wave lies in a folder the
  // settings do not name yet.
  const QString sounds = f.dir.filePath(QStringLiteral("sounds"));
  const QString moved = f.dir.filePath(QStringLiteral("moved"));
  ASSERT_TRUE(QDir().mkpath(sounds) && QDir().mkpath(moved));
  SettingsWave(sounds + QStringLiteral("/ton.wav"));
  f.Load(R"({"format": "kadrin-show", "version": 1, "tracks": [
      {"events": [{"tray": 0, "position": 0, "start": 10000, "fadeInEnd": 11000,
                   "fadeOutStart": 13000, "fadeOutEnd": 14000}]}],
      "audioTracks": [{"samples": [{"file": "ton.wav", "start": 2000}]}]})",
         sounds);
  ASSERT_EQ(form.Show().AudioTrack(0).GetCount(), 1);
  const QString project = f.dir.filePath(QStringLiteral("show.kd5"));
  ASSERT_TRUE(form.SaveProject(project));
  ASSERT_TRUE(
      QFile::rename(sounds + QStringLiteral("/ton.wav"), moved + QStringLiteral("/ton.wav")));
  ASSERT_TRUE(form.LoadProject(project));
  f.form.errors.clear();  // the missing wave was reported
  ASSERT_EQ(form.Show().AudioTrack(0).GetCount(), 0);
  form.Show().SetModified(false);
  const bool couldUndo = form.Show().Undo().CanUndo();
  const int32_t transportBefore = form.Show().CueList(0).TransportDuration(0, 10);
  TMediaPanel* slides = arranger.TrackPanel(kAudioTracks);
  auto* audio = static_cast<TAudioPanel*>(arranger.TrackPanel(0));

  struct TCase {
    const char* name;
    std::function<void(TSettings&)> set;
    std::function<void()> check;
  };
  const std::vector<TCase> cases = {
      {"CyclusTime", [](TSettings& s) { s.Projectors[0].CyclusTime = 2500; },
       [&] {
         EXPECT_EQ(form.Show().CueList(0).Settings().CyclusTime, 2500);
         EXPECT_GT(form.Show().CueList(0).TransportDuration(0, 10), transportBefore);
       }},
      {"Carousel, TrayMode, StepDelay, DiaMax",
       [](TSettings& s) {
         s.Projectors[0].Carousel = false;
         s.Projectors[0].TrayMode = 2;
         s.Projectors[0].StepDelay = 300;
         s.Projectors[0].DiaMax = 50;
       },
       [&] {
         const TProjectorSettings& p = form.Show().CueList(0).Settings();
         EXPECT_FALSE(p.Carousel);
         EXPECT_EQ(p.TrayMode, 2);
         EXPECT_EQ(p.StepDelay, 300);
         EXPECT_EQ(p.DiaMax, 50);
       }},
      {"HomeMode", [](TSettings& s) { s.AVHardware.HomeMode = 2; },
       [&] { EXPECT_EQ(form.Show().HomeMode(), 2); }},
      {"ProScreen", [](TSettings& s) { s.Projectors[0].ProScreen = 5; },
       [&] { EXPECT_EQ(form.Show().Dias().GetDia(0, 0)->Screen, 5); }},
      {"MaxArrangerTime", [](TSettings& s) { s.General.MaxArrangerTime = 600000; },
       [&] {
         EXPECT_EQ(arranger.HorScrollPanel()->RangeMax(), 600000);
         EXPECT_EQ(form.Player().Transport().Settings().MaxArrangerTime, 600000);
       }},
      {"SecMode", [](TSettings& s) { s.Display.SecMode = true; },
       [&] {
         form.UserMoveLocator(65430);
         EXPECT_EQ(f.TimeDisplay()->Text(), FormatTime(65430, true, true));
         EXPECT_NE(f.TimeDisplay()->Text(), FormatTime(65430, false, true));
         EXPECT_TRUE(arranger.TimePanel()->Secmode());
       }},
      {"Hints", [](TSettings& s) { s.Display.Hints = false; },
       [&] {
         EXPECT_FALSE(TipShows(f.Button("BtnStart")));
         EXPECT_FALSE(TipShows(arranger.DiaQuelle()));
       }},
      {"ShowHelpLocator", [](TSettings& s) { s.Display.ShowHelpLocator = false; },
       [&] {
         EXPECT_FALSE(slides->UseHelpLocator());
         EXPECT_FALSE(arranger.TimePanel()->UseHelpLocator());
       }},
      {"WaveFastDisplay", [](TSettings& s) { s.Display.WaveFastDisplay = true; },
       [&] { EXPECT_FALSE(audio->WaveForm()); }},
      {"ProjectTitle", [](TSettings& s) { s.General.ProjectTitle = QStringLiteral("Abendshow"); },
       [&] {
         EXPECT_EQ(arranger.windowTitle(), QStringLiteral(" KADRIN :  Abendshow   < show.kd5 >"));
         EXPECT_EQ(arranger.StatusPanel(1)->text(), QStringLiteral("show.kd5"));
       }},
      {"GridSteps, DisplaySpikes, NoScroll",
       [](TSettings& s) {
         s.Display.GridSteps = 5;
         s.Display.DisplaySpikes = false;
         s.Audio.NoScroll = true;
       },
       [&] {
         EXPECT_EQ(arranger.TimePanel()->GridSteps(), 5);
         EXPECT_FALSE(audio->DisplaySpikes());
         EXPECT_TRUE(arranger.NoScroll());
       }},
      {"SampleFreq, IgnoreVolume, PreRollSize",
       [](TSettings& s) {
         s.Audio.SampleFreq = 48000;
         s.Audio.IgnoreVolume = true;
         s.Audio.PreRollSize = 20;
       },
       [&] {
         const TTransportSettings& t = form.Player().Transport().Settings();
         EXPECT_EQ(t.SampleRate, 48000);
         EXPECT_TRUE(t.IgnoreVolume);
         EXPECT_EQ(t.PreRollSize, 20);
         EXPECT_EQ(arranger.SampleFreq(), 48000);
       }},
      {"WavPath", [&](TSettings& s) { s.Path.WavPath = moved; },
       [&] { EXPECT_EQ(form.Show().AudioTrack(0).GetCount(), 1); }},
  };
  // Before: each place shows the standard.
  EXPECT_TRUE(TipShows(f.Button("BtnStart")));
  EXPECT_TRUE(slides->UseHelpLocator());
  EXPECT_TRUE(audio->WaveForm());
  EXPECT_EQ(arranger.HorScrollPanel()->RangeMax(), 1800000);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(form.Settings());
    form.ApplySettings();
    c.check();
    if (QLatin1String(c.name) == QLatin1String("WavPath")) {
      // The samples found in the new folder are an edit of the show.
      EXPECT_TRUE(form.Show().Modified());
      EXPECT_EQ(form.Show().Undo().UndoText(), QStringLiteral("Fehlende Wave-Dateien eingelesen"));
      continue;
    }
    // Applying is no edit: no undo step, and the project stays unmodified.
    EXPECT_FALSE(form.Show().Modified());
    EXPECT_EQ(form.Show().Undo().CanUndo(), couldUndo);
  }
  EXPECT_TRUE(f.form.errors.isEmpty()) << f.form.errors.join('\n').toStdString();
}

// The remote control runs from the start: the peer finds the socket, its
// "SetLoc" moves the arranger's locator and its "Play" and "Stop" run the
// show as the buttons do; a locator move by the user is told to the peer.
TEST(MainFormSettings, TheRemoteControlRunsWithTheProgram) {
  // The peer's own socket, there before the program starts.
  QLocalServer peer;
  QStringList peerHeard;
  QList<QLocalSocket*> peerClients;
  QObject::connect(&peer, &QLocalServer::newConnection, [&] {
    QLocalSocket* s = peer.nextPendingConnection();
    peerClients << s;
    QObject::connect(s, &QLocalSocket::readyRead, [&, s] {
      while (s->canReadLine()) {
        const QString line = QString::fromUtf8(s->readLine()).trimmed();
        peerHeard << line;
        s->write(line.startsWith(QStringLiteral("REQUEST")) ? "OK 44100\n" : "OK\n");
      }
    });
  });
  QFile::remove(RemoteSocketPath(QStringLiteral("solantAV")));
  ASSERT_TRUE(peer.listen(RemoteSocketPath(QStringLiteral("solantAV"))));

  QString socketPath;
  {
    TSettingsFixture f;
    TMainForm& form = f.form;
    f.Load(kOneSlide);
    ASSERT_TRUE(form.Player().Remote());
    socketPath = form.Player().Remote()->SocketPath();
    form.Settings().General.GlobalMode = TRemoteControl::kSlaveMode;
    form.ApplySettings();
    EXPECT_FALSE(f.Button("BtnStart")->isEnabled());

    QLocalSocket client;
    client.connectToServer(socketPath);
    ASSERT_TRUE(client.waitForConnected(2000));
    auto poke = [&](const char* Line) {
      client.write(QByteArray(Line) + '\n');
      client.flush();
      ASSERT_TRUE(SettingsUntil([&] { return client.canReadLine(); })) << Line;
      EXPECT_EQ(client.readLine().trimmed(), "OK") << Line;
    };
    poke("POKE EEI SetLoc 441000");  // 10 s at 44.1 kHz
    EXPECT_EQ(form.Arranger().TimePanel()->Locator(), 10000);
    poke("POKE EEI Play");
    EXPECT_TRUE(form.Player().Transport().Playing());
    EXPECT_TRUE(form.Arranger().EditLocked());
    EXPECT_TRUE(f.Button("BtnStart")->isChecked());
    EXPECT_FALSE(form.Menu(QStringLiteral("Datei1"))->menuAction()->isEnabled());
    poke("POKE EEI Stop");
    EXPECT_FALSE(form.Player().Transport().Playing());
    EXPECT_FALSE(form.Arranger().EditLocked());

    // A locator move by the user goes to the peer in this mode.
    ASSERT_TRUE(SettingsUntil([&] { return form.Player().Remote()->PeerConnected(); }));
    form.UserMoveLocator(61250);
    EXPECT_TRUE(SettingsUntil([&] { return peerHeard.contains("POKE EEI SetTime 00:01:01:250"); }))
        << peerHeard.join(" | ").toStdString();
  }
  // The program has ended: nobody answers on the socket any more.
  QLocalSocket late;
  late.connectToServer(socketPath);
  EXPECT_FALSE(late.waitForConnected(500));
}

// Another program serving the remote-control socket: the program says so
// once and goes on without it.
TEST(MainFormSettings, ARemoteSocketInUseIsToldOnce) {
  QLocalServer other;
  QFile::remove(RemoteSocketPath(QStringLiteral("AVClient")));
  ASSERT_TRUE(other.listen(RemoteSocketPath(QStringLiteral("AVClient"))));
  TSettingsFixture f;
  EXPECT_EQ(f.form.Player().Remote(), nullptr);
  ASSERT_EQ(f.form.errors.size(), 1);
  EXPECT_TRUE(f.form.errors[0].contains(QStringLiteral("Fernsteuerung")));
  f.form.StartUp();
  EXPECT_EQ(f.form.errors.size(), 1);
  EXPECT_TRUE(f.form.isVisible());
}

// While the show plays the arranger's edits are locked: a drag on a slide
// event moves nothing, the locator still moves. Stopped, the same drag moves
// the event.
TEST(MainFormSettings, TheArrangerIsLockedWhilePlaying) {
  TSettingsFixture f;
  TMainForm& form = f.form;
  f.Load(kOneSlide);
  // The controller's timecode as the clock, with no controller: playing
  // leaves the locator where the user puts it.
  form.Settings().General.GlobalMode = 1;
  form.ApplySettings();
  TArrangerForm& arranger = form.Arranger();
  TMediaPanel* panel = arranger.TrackPanel(kAudioTracks);
  ASSERT_TRUE(panel->isVisible());
  const TCue& cue = *form.Show().DiaTrack(0).Cue(0);
  const int y = panel->height() / 2;
  auto drag = [&](int From, int To) {
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(From, y));
    QTest::mouseMove(panel, QPoint((From + To) / 2, y));
    QTest::mouseMove(panel, QPoint(To, y));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(To, y));
  };
  const int x = static_cast<int>(panel->TimeToPixel(12000));
  const int to = x + 80;

  ASSERT_TRUE(form.StartPlay());
  EXPECT_FALSE(arranger.DiaQuelle()->isEnabled());
  EXPECT_FALSE(static_cast<TSelectStatusPanel*>(arranger.Header(kAudioTracks))
                   ->InActiveButton()
                   ->isEnabled());
  // The event's menu opens, but offers nothing that would change the show.
  QTest::mouseClick(panel, Qt::RightButton, {}, QPoint(x, y));
  EXPECT_TRUE(arranger.CuePopup()->isVisible());
  for (QAction* a : arranger.CuePopup()->actions())
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  arranger.CuePopup()->close();
  drag(x, to);
  EXPECT_EQ(cue.Start, 10000);
  EXPECT_NEAR(arranger.TimePanel()->Locator(), panel->PixelToTime(to), 2 * panel->MsPerPixel());
  EXPECT_TRUE(form.Player().Transport().Playing());
  form.StopPlay();

  EXPECT_TRUE(arranger.DiaQuelle()->isEnabled());
  drag(x, to);
  EXPECT_GT(cue.Start, 10000);
}

// A sound card that is gone: the setting stays, the default device plays,
// and the user hears of it once, not at every apply.
TEST(MainFormSettings, AVanishedDeviceIsToldOnce) {
  TSettingsFixture f;
  f.form.Settings().Audio.DeviceIDPlay = 99;
  f.form.ApplySettings();
  f.form.ApplySettings();
  ASSERT_EQ(f.form.infos.size(), 1) << f.form.infos.join('\n').toStdString();
  EXPECT_TRUE(f.form.infos[0].contains(QStringLiteral("Wiedergabe (Nr. 99)")));
  EXPECT_EQ(f.form.Settings().Audio.DeviceIDPlay, 99);
  EXPECT_TRUE(f.form.Player().Transport().Settings().DeviceId.isEmpty());
}

}  // namespace
}  // namespace kadrin
