// The main window's remaining file commands with the user's answers
// scripted: version 2/3 files both ways, blocks as one undo step, the project
// export and the deletion of pictures, the picture conversion, and dialogs
// that are cancelled.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <deque>
#include <vector>

#include "playback/projectdocument.h"
#include "playback/showplayer.h"
#include "projectfile/showjson.h"
#include "show/dia.h"
#include "show/show.h"
#include "support/signalshow.h"
#include "support/trashhome.h"
#include "ui/scripted_form.h"
#include "ui/shell/mainform.h"
#include "ui/timeline/arranger.h"

namespace kadrin {
namespace {

using test::TScriptedForm;

void Trigger(TMainForm& F, const char* Action) {
  QAction* a = F.MenuAction(QString::fromLatin1(Action));
  ASSERT_TRUE(a) << Action;
  ASSERT_TRUE(a->isEnabled()) << Action;
  a->trigger();
}

void LoadJson(TShow& Show, const char* Json) {
  QString error;
  ASSERT_TRUE(ShowFromJson(QByteArray(Json), Show, error)) << error.toStdString();
}

void Write(const QString& File, const QByteArray& Data) {
  QFile f(File);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << File.toStdString();
  f.write(Data);
}

// Every file below Dir by its relative name, sorted.
QStringList Listing(const QString& Dir) {
  QStringList names;
  QDirIterator it(Dir, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) names << QDir(Dir).relativeFilePath(it.next());
  names.sort();
  return names;
}

// What a label showed each time it was painted.
class TPaintedTexts : public QObject {
 public:
  explicit TPaintedTexts(QLabel* Label) : label_(Label) { Label->installEventFilter(this); }
  QStringList texts;

 protected:
  bool eventFilter(QObject* Watched, QEvent* E) override {
    if (Watched == label_ && E->type() == QEvent::Paint) texts << label_->text();
    return false;
  }

 private:
  QLabel* label_;
};

// Each slide event as projector, tray, position and its four times.
std::vector<std::array<int32_t, 7>> SlideEvents(const TShow& Show) {
  std::vector<std::array<int32_t, 7>> events;
  for (int t = 0; t < kSlideTracks; ++t)
    for (int i = 0; i < Show.DiaTrack(t).Count(); ++i) {
      const TCue& c = *Show.DiaTrack(t).Cue(i);
      events.push_back({t, c.Dia ? c.Dia->Tray() : -2, c.Dia ? c.Dia->Position() : -2, c.Start,
                        c.FadeInEnd, c.FadeOutStart, c.FadeOutEnd});
    }
  return events;
}

// Two projectors: A twice, B once; full fades at whole half seconds, which
// the old format can say.
constexpr const char* kSlides = R"({"format": "kadrin-show", "version": 1, "tracks": [
    {"events": [{"tray": 0, "position": 0, "start": 10000, "fadeInEnd": 11000,
                 "fadeOutStart": 13000, "fadeOutEnd": 14000},
                {"tray": 0, "position": 1, "start": 30000, "fadeInEnd": 31000,
                 "fadeOutStart": 33000, "fadeOutEnd": 34000}]},
    {"events": [{"tray": 1, "position": 0, "start": 12000, "fadeInEnd": 12500,
                 "fadeOutStart": 15000, "fadeOutEnd": 16000}]}]})";

// "Info" from the menu and the speed button shows the program and its version.
TEST(MainFormFileCommands, InfoNamesTheProgramAndItsVersion) {
  TScriptedForm form;
  form.MenuAction("Info1")->trigger();
  QTest::mouseClick(form.findChild<QToolButton*>("BtnInfo"), Qt::LeftButton);
  ASSERT_EQ(form.infos.size(), 2);
  EXPECT_EQ(form.infos[0], form.infos[1]);
  EXPECT_TRUE(form.infos[0].startsWith(QStringLiteral("KADRIN 5.06")))
      << form.infos[0].toStdString();
}

TEST(MainFormFileCommands, LegacyExportAndImportRoundTrip) {
  QTemporaryDir dir;
  TScriptedForm form;
  LoadJson(form.Show(), kSlides);
  const auto before = SlideEvents(form.Show());
  ASSERT_EQ(before.size(), 3u);

  // Without an extension the file gets ".kdx".
  form.fileNames = {dir.filePath("alt")};
  Trigger(form, "ExportKadrin231");
  ASSERT_TRUE(QFileInfo::exists(dir.filePath("alt.kdx")));

  // The import offers the changed project for saving first and starts a new
  // one; what comes in is unsaved and unnamed.
  form.Show().SetModified(true);
  form.answers = {QMessageBox::No};
  form.fileNames = {dir.filePath("alt.kdx")};
  Trigger(form, "ImportKadrin231");
  EXPECT_EQ(form.questions.size(), 1);
  EXPECT_EQ(SlideEvents(form.Show()), before);
  EXPECT_TRUE(form.Document().Modified());
  EXPECT_TRUE(form.Document().FileName().isEmpty());
  EXPECT_TRUE(form.errors.isEmpty()) << form.errors.join('\n').toStdString();

  // A foreign file: a German message naming it, and an empty show to go on
  // with.
  Write(dir.filePath("kaputt.kdx"), QByteArray(512, 'x'));
  form.answers = {QMessageBox::No};
  form.fileNames = {dir.filePath("kaputt.kdx")};
  Trigger(form, "ImportKadrin231");
  ASSERT_EQ(form.errors.size(), 1);
  EXPECT_TRUE(form.errors[0].contains("kaputt.kdx"));
  EXPECT_TRUE(form.errors[0].contains("No KADRIN file.")) << form.errors[0].toStdString();
  EXPECT_TRUE(SlideEvents(form.Show()).empty());
  EXPECT_FALSE(form.Document().Modified());
}

// A block of the two selected events, saved and loaded back: each answer to
// the confirmation, at the locator or where it was saved.
TEST(MainFormFileCommands, BlocksLoadAsOneUndoStep) {
  using B = QMessageBox;
  struct TCase {
    const char* what;
    const char* action;
    B::StandardButton answer;
    bool chooseFile;
    bool startNew;                // into an empty project
    std::vector<int32_t> starts;  // of every slide event afterwards, by track
  };
  const TCase cases[] = {
      {"at the locator: shifted by locator - block start",
       "LoadBlockAtLocator1",
       B::Yes,
       true,
       false,
       {10000, 30000, 60000, 12000, 62000}},
      {"where it was saved", "LoadBlock1", B::Yes, true, true, {10000, 12000}},
      {"no to the question loads nothing",
       "LoadBlockAtLocator1",
       B::No,
       false,
       false,
       {10000, 30000, 12000}},
      {"a cancelled dialog loads nothing",
       "LoadBlock1",
       B::Yes,
       false,
       false,
       {10000, 30000, 12000}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    TScriptedForm form;
    LoadJson(form.Show(), kSlides);
    form.Show().DiaTrack(0).SelectElement(0, true);
    form.Show().DiaTrack(1).SelectElement(0, true);
    form.Show().SetModified(true);
    form.fileNames = {dir.filePath("block")};
    Trigger(form, "SaveBlock1");
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("block.kb5")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("block.cfg")));
    // Saving a block is no save of the project.
    EXPECT_TRUE(form.Document().Modified());

    if (c.startNew) form.LoadProject(QString());
    form.UserMoveLocator(60000);
    ASSERT_EQ(form.Player().Transport().Locator(), 60000);
    const QByteArray before = ShowToJson(form.Show());
    const int steps = form.Show().Undo().Count();
    form.answers = {c.answer};
    if (c.chooseFile)
      form.fileNames = {dir.filePath("block.kb5")};
    else if (c.answer == B::Yes)
      form.fileNames = {QString()};
    Trigger(form, c.action);
    EXPECT_TRUE(form.answers.empty());
    EXPECT_TRUE(form.fileNames.empty());
    EXPECT_TRUE(form.errors.isEmpty()) << form.errors.join('\n').toStdString();

    std::vector<int32_t> starts;
    for (const auto& e : SlideEvents(form.Show())) starts.push_back(e[3]);
    EXPECT_EQ(starts, c.starts);
    if (!c.chooseFile) {
      EXPECT_EQ(ShowToJson(form.Show()), before);
      EXPECT_EQ(form.Show().Undo().Count(), steps);
      continue;
    }
    // Only the block comes selected; one undo step takes it away again.
    EXPECT_EQ(form.Show().SelectedCount(), 2);
    for (int t = 0; t < 2; ++t)
      for (int i = 0; i < form.Show().DiaTrack(t).Count(); ++i)
        EXPECT_EQ(form.Show().DiaTrack(t).Cue(i)->Selected,
                  form.Show().DiaTrack(t).Cue(i)->Start >= (c.startNew ? 0 : 60000));
    EXPECT_TRUE(form.Document().Modified());
    ASSERT_EQ(form.Show().Undo().Count(), steps + 1);
    Trigger(form, "Rueckgaengig1");
    EXPECT_EQ(ShowToJson(form.Show()), before);
  }
}

// Slides with pictures in a tray and the pool, one without; one wave file on
// two tracks and another; the project saved with its layout file.
class ProjectFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    form.Arranger().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form.Arranger()));
    ASSERT_TRUE(QDir(dir.path()).mkpath("waves"));
    // The pictures lie in the project's own folder, where deleting may take them.
    ASSERT_TRUE(QDir(dir.path()).mkpath("projekt/pics"));
    TDia::SetPictureDir(dir.filePath("projekt/pics"));
    TDia::SetAltPictureDir({});
    TDias& dias = form.Show().Dias();
    for (const auto& [tray, position, id] :
         {std::tuple{0, 5, 0xA1u}, std::tuple{-1, 7, 0xB2u}, std::tuple{2, 0, 0xC3u}}) {
      auto* dia = new TDia(id);
      dias.SetDia(tray, position, dia);
      if (id != 0xC3u)
        Write(dia->NewPictureFileName(), QByteArray("Bild ") + QByteArray::number(id));
    }
    const QString shared = dir.filePath("waves/geteilt.wav");
    test::WriteNoise(shared, 4410, 1);
    test::WriteNoise(dir.filePath("waves/allein.wav"), 4410, 2);
    for (const auto& [track, file] : {std::pair{0, shared}, std::pair{1, shared},
                                      std::pair{2, dir.filePath("waves/allein.wav")}}) {
      TSample spare;
      spare.SetFileName(file);
      spare.SetStartTime(1000 * track);
      ASSERT_TRUE(form.Show().AudioTrack(track).AddSample(spare));
    }
    ASSERT_TRUE(form.SaveProject(dir.filePath("projekt/show.kd5")));
  }
  void TearDown() override { TDia::SetPictureDir({}); }

  QTemporaryDir dir;
  TScriptedForm form;
  const QStringList pictures{"000000a1.kdc", "000000b2.kdc"};
  const QStringList waves{"allein.wav", "geteilt.wav"};
};

TEST_F(ProjectFiles, ExportCopiesEachFileOnce) {
  struct TCase {
    const char* action;
    QStringList files;
  };
  const TCase cases[] = {
      {"BitmapsExportieren1", pictures},
      {"WavesExportieren1", waves},
      {"AllesExportieren1", pictures + waves + QStringList{"show.cfg", "show.kd5"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.action);
    const QString out = dir.filePath(QStringLiteral("aus-") + c.action);
    ASSERT_TRUE(QDir().mkpath(out));
    form.fileNames = {out};
    TPaintedTexts shown(form.Arranger().StatusPanel(0));
    Trigger(form, c.action);
    QStringList expected = c.files;
    expected.sort();
    EXPECT_EQ(Listing(out), expected);
    EXPECT_TRUE(form.errors.isEmpty()) << form.errors.join('\n').toStdString();
    // Each file's name in the status bar while it is copied, then nothing.
    QStringList names;
    for (const QString& t : shown.texts)
      if (!t.isEmpty()) names << t.section(QStringLiteral("  "), 1);
    names.sort();
    EXPECT_EQ(names, expected);
    ASSERT_FALSE(shown.texts.isEmpty());
    EXPECT_TRUE(shown.texts.back().isEmpty());
  }
  // A picture is copied as it is.
  QFile copy(dir.filePath("aus-BitmapsExportieren1/000000a1.kdc"));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), QByteArray("Bild ") + QByteArray::number(0xA1u));

  // Copies that fail are told once, all together, and the export goes on.
  Write(dir.filePath("keinordner"), "Datei");
  form.fileNames = {dir.filePath("keinordner")};
  Trigger(form, "BitmapsExportieren1");
  ASSERT_EQ(form.errors.size(), 1);
  for (const QString& p : pictures) EXPECT_TRUE(form.errors[0].contains(p)) << p.toStdString();
}

// The question says how many pictures go from which folder, and Enter
// answers No; Yes puts them into the trash, from where they come back.
TEST_F(ProjectFiles, DeletingPicturesAsksFirstAndUsesTheTrash) {
  test::TTrashHome home;
  const QString pics = dir.filePath("projekt/pics");
  form.realQuestions = true;
  bool defaultIsNo = false;
  QTimer enter;
  enter.setInterval(5);
  QObject::connect(&enter, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    enter.stop();
    defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
    QTest::keyClick(box, Qt::Key_Return);
  });
  enter.start();
  Trigger(form, "BitmapsLoeschen1");
  EXPECT_TRUE(defaultIsNo);
  EXPECT_EQ(Listing(pics), pictures);
  ASSERT_EQ(form.questions.size(), 1);
  EXPECT_TRUE(form.questions[0].contains("2 Bilddateien")) << form.questions[0].toStdString();
  EXPECT_TRUE(form.questions[0].contains(pics)) << form.questions[0].toStdString();

  form.realQuestions = false;
  form.answers = {QMessageBox::Yes};
  Trigger(form, "BitmapsLoeschen1");
  EXPECT_EQ(form.defaults, (std::vector{QMessageBox::No, QMessageBox::No}));
  EXPECT_TRUE(Listing(pics).isEmpty());
  EXPECT_TRUE(form.errors.isEmpty()) << form.errors.join('\n').toStdString();
  EXPECT_TRUE(form.Arranger().StatusPanel(0)->text().isEmpty());
  ASSERT_EQ(home.Originals().size(), 2);
  for (const QString& f : home.Originals()) ASSERT_TRUE(home.PutBack(f));
  EXPECT_EQ(Listing(pics), pictures);

  // A copy saved beside the project shares its pictures: its delete takes
  // none and says why, without asking.
  ASSERT_TRUE(form.SaveProject(dir.filePath("projekt/kopie.kd5")));
  Trigger(form, "BitmapsLoeschen1");
  EXPECT_EQ(form.questions.size(), 2);
  ASSERT_EQ(form.infos.size(), 1);
  EXPECT_TRUE(form.infos[0].contains("show.kd5")) << form.infos[0].toStdString();
  EXPECT_EQ(Listing(pics), pictures);
}

TEST_F(ProjectFiles, OldPicturesAreConverted) {
  // A slide with only an old picture of the full length.
  auto* dia = new TDia(0xD4u);
  form.Show().Dias().SetDia(3, 1, dia);
  const QString old = QFileInfo(dia->NewPictureFileName()).path() + "/000000d4.kdb";
  Write(old, QByteArray(98304, '\x1f'));
  Trigger(form, "KdbToKdcConvert1");
  EXPECT_TRUE(QFileInfo::exists(dia->NewPictureFileName()));
  EXPECT_TRUE(QFileInfo::exists(old));
  ASSERT_EQ(form.infos.size(), 1);
  EXPECT_TRUE(form.infos[0].startsWith("1 ")) << form.infos[0].toStdString();
  EXPECT_TRUE(form.errors.isEmpty()) << form.errors.join('\n').toStdString();
  EXPECT_TRUE(form.Arranger().StatusPanel(0)->text().isEmpty());
}

// Cancelling a dialog or the question leaves the show and the files alone.
TEST_F(ProjectFiles, CancelledDialogsChangeNothing) {
  using B = QMessageBox;
  struct TCase {
    const char* action;
    std::deque<B::StandardButton> answers;
    int dialogs;
  };
  const TCase cases[] = {
      {"ImportKadrin231", {B::Cancel}, 0},
      {"ExportKadrin231", {}, 1},
      {"SaveBlock1", {}, 1},
      {"LoadBlock1", {B::Yes}, 1},
      {"LoadBlockAtLocator1", {B::No}, 0},
      {"BitmapsExportieren1", {}, 1},
      {"WavesExportieren1", {}, 1},
      {"AllesExportieren1", {}, 1},
      {"BitmapsLoeschen1", {B::No}, 0},
  };
  form.Show().AudioTrack(0).SelectElement(0, true);
  form.Show().SetModified(true);
  const QByteArray show = ShowToJson(form.Show());
  const QStringList files = Listing(dir.path());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.action);
    form.answers = c.answers;
    for (int i = 0; i < c.dialogs; ++i) form.fileNames.push_back(QString());
    Trigger(form, c.action);
    EXPECT_TRUE(form.answers.empty());
    EXPECT_TRUE(form.fileNames.empty());
    EXPECT_EQ(ShowToJson(form.Show()), show);
    EXPECT_EQ(Listing(dir.path()), files);
    EXPECT_TRUE(form.Document().Modified());
    EXPECT_EQ(form.Show().Undo().Count(), 0);
  }
  EXPECT_TRUE(form.errors.isEmpty()) << form.errors.join('\n').toStdString();
  EXPECT_TRUE(form.infos.isEmpty()) << form.infos.join('\n').toStdString();
}

}  // namespace
}  // namespace kadrin
