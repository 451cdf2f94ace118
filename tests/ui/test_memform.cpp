// The memory dialog: the directory in its grid, the refusals and answers
// before a slot is written, on a scripted link; then through the main window
// into the virtual controller, compared with what kadrin-cli transfer sends,
// and with a controller that stops answering or a transfer that is stopped.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <ostream>

#include "scripted_form.h"
#include "show/auxtrack.h"
#include "show/show.h"
#include "strings/gettext.h"
#include "support/cli.h"
#include "support/pty.h"
#include "support/signalshow.h"
#include "support/vcontroller.h"
#include "ui/playback/memform.h"
#include "ui/shell/mainform.h"

// Readable texts in failure messages.
void PrintTo(const QString& S, std::ostream* Os) {
  *Os << '"' << S.toStdString() << '"';
}

namespace kadrin {
namespace {

const QByteArray kFreeBody = "(LEER)    0000 Cues ---------  CLK=---  TCT=----";
const QByteArray kUsedBody = "VORSHOW   0042 Cues 24-DEC-98  CLK=ext  TCT=0R3s";

QByteArray MemRow(int Nr, int Address, int Address2, const QByteArray& Body) {
  auto hex = [](int V) { return QByteArray::number(V, 16).toUpper().rightJustified(4, '0'); };
  return QByteArray::number(Nr) + "   " + Body + " " + hex(Address) + hex(Address2) + "X";
}

// The controller's side of the link as a script: the directory on request,
// 'Y' for the first AckLimit records.
class TScriptedMemPort : public TMemoryPort {
 public:
  int model = 3;
  QByteArray directory;
  int ackLimit = -1;  // -1: every record
  QList<QByteArray> lines;
  bool connected = false;

  bool Connect() override { return connected = true; }
  void Disconnect() override { connected = false; }
  int Model() const override { return model; }
  void PauseReplies(bool) override {}
  void ClearTx() override {}
  void ClearRx() override { rx_.clear(); }
  void SendLine(const QByteArray& Text) override {
    lines << Text;
    if (Text == "XFFFE" || Text == "XFFFC") rx_ += directory;
    if (Text.startsWith(':') && (ackLimit < 0 || acked_ < ackLimit)) {
      rx_ += 'Y';
      ++acked_;
    }
  }
  int TxWaiting() override { return 0; }
  int ReadByte(int) override {
    if (rx_.isEmpty()) return -1;
    const int c = static_cast<uint8_t>(rx_[0]);
    rx_.remove(0, 1);
    return c;
  }
  void Wait(int) override {}

 private:
  QByteArray rx_;
  int acked_ = 0;
};

// Projector B's slide events and the relays, compiled as the main window
// keeps them.
void MemFormShow(TShow& Show) {
  test::AddSignalEvents(Show);
  Show.BuildAllCueLists();
  Show.BuildAuxList();
}

void ClickRow(QTableWidget* Grid, int Row) {
  const QRect r = Grid->visualRect(Grid->model()->index(Row, 1));
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, r.center());
}

QStringList RowTexts(const QTableWidget* Grid, int Row) {
  QStringList cells;
  for (int c = 0; c < Grid->columnCount(); ++c)
    cells << (Grid->item(Row, c) ? Grid->item(Row, c)->text().trimmed() : QString());
  return cells;
}

TEST(MemForm, TheDirectoryAsTheGridShowsIt) {
  TShow show;
  MemFormShow(show);
  struct Case {
    int model;
    QByteArray terminator;
    int rows;
  };
  for (const Case& c : {Case{3, "\r", 3}, Case{8, "\x0C", 4}}) {
    SCOPED_TRACE(c.model);
    TScriptedMemPort port;
    port.model = c.model;
    // Slot 3 names its address twice differently: unknown, no room.
    const int addresses[] = {0x1000, 0x1700, 0x8000, 0x9000};
    for (int s = 0; s < c.rows; ++s)
      port.directory +=
          MemRow(s + 1, addresses[s], addresses[s] + (s == 2 ? 1 : 0), s ? kFreeBody : kUsedBody);
    // Timecode ticks between the characters do not count.
    port.directory.insert(10, ",.,");
    port.directory += c.terminator;
    TMemForm form(port, show);
    ASSERT_TRUE(form.ReadDirectory());
    form.show();
    QTableWidget* grid = form.Grid();
    ASSERT_EQ(grid->rowCount(), c.rows);
    QStringList titles;
    for (int i = 0; i < grid->columnCount(); ++i) titles << grid->horizontalHeaderItem(i)->text();
    EXPECT_EQ(titles,
              (QStringList{"Nr", GetText(356), "Cues", GetText(357), "Clk", "TCT", "Max."}));
    const QStringList used = RowTexts(grid, 0);
    EXPECT_EQ(used.mid(0, 6), (QStringList{"1", "VORSHOW", "0042", "24-DEC-98", "ext", "0.3s"}));
    EXPECT_EQ(RowTexts(grid, 2).value(6), "0");
    if (c.model == 3) {
      // (next address − address) / 7 − 2; slot 2 reaches to slot 3's
      // unknown address, held to the staging buffer (33000 / 7 − 1).
      EXPECT_EQ(used.value(6), "254");
      EXPECT_EQ(RowTexts(grid, 1).value(6), "4713");
    }
    EXPECT_TRUE(form.StartButton()->isEnabled());
    EXPECT_EQ(form.StartButton()->text(),
              GetText(352) + QStringLiteral(" (%1 Cues)").arg(form.ListCount()));
    QTest::mouseClick(form.CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(port.connected);
  }
}

TEST(MemForm, WithoutADirectoryThereIsNothingToStart) {
  TShow show;
  TScriptedMemPort port;
  port.directory = MemRow(1, 0x1000, 0x1000, kFreeBody) + "\r";  // one row of three
  TMemForm form(port, show);
  EXPECT_EQ(form.Grid()->rowCount(), 0);  // not read yet: the offline state
  EXPECT_FALSE(form.StartButton()->isEnabled());
  EXPECT_FALSE(form.StatusLabel()->text().isEmpty());
  EXPECT_FALSE(form.ReadDirectory());
  EXPECT_EQ(form.DirectoryError(), GetText(355));
  EXPECT_FALSE(port.connected);
  EXPECT_EQ(form.Grid()->rowCount(), 0);
  EXPECT_FALSE(form.StartButton()->isEnabled());
}

// Slot 1 has no room; slot 2 is written only after "yes". The dialog closes
// in every case and leaves the controller disconnected.
TEST(MemForm, RefusalsAndAnswersBeforeASlotIsWritten) {
  TShow show;
  MemFormShow(show);
  ASSERT_GT(TKdx3List(show).Count(), 0);
  struct Case {
    const char* what;
    int row;
    QMessageBox::StandardButton answer;  // NoButton: no question expected
    int ackLimit;
    TMemoryWriteResult::TStatus status;
    const char* error;  // part of the message; "" none
  };
  const Case cases[] = {
      {"too small", 0, QMessageBox::NoButton, -1, TMemoryWriteResult::kTooSmall, "zu klein"},
      {"no", 1, QMessageBox::No, -1, TMemoryWriteResult::kNoSlot, ""},
      {"cancel", 1, QMessageBox::Cancel, -1, TMemoryWriteResult::kNoSlot, ""},
      {"yes", 1, QMessageBox::Yes, -1, TMemoryWriteResult::kWritten, ""},
      {"no answer", 1, QMessageBox::Yes, 2, TMemoryWriteResult::kAborted, "Satz 3 von"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TScriptedMemPort port;
    port.ackLimit = c.ackLimit;
    port.directory = MemRow(1, 0x1000, 0x1000, kFreeBody) + MemRow(2, 0x1010, 0x1010, kFreeBody) +
                     MemRow(3, 0x8000, 0x8000, kFreeBody) + "\r";
    TMemForm form(port, show);
    QStringList questions, errors;
    form.AskOverwrite = [&](const QString& Text) {
      questions << Text;
      return c.answer;
    };
    form.ShowError = [&](const QString& Text) { errors << Text; };
    ASSERT_TRUE(form.ReadDirectory());
    form.show();
    ClickRow(form.Grid(), c.row);
    ASSERT_EQ(form.Grid()->currentRow(), c.row);
    QTest::mouseClick(form.StartButton(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(port.connected);
    EXPECT_EQ(form.Result().Status, c.status);
    const QStringList asked = c.answer == QMessageBox::NoButton
                                  ? QStringList{}
                                  : QStringList{QString(GetText(354)).replace("%d", "2")};
    EXPECT_EQ(questions, asked);
    ASSERT_EQ(errors.size(), *c.error ? 1 : 0) << errors.join('|').toStdString();
    if (*c.error) {
      EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.error))) << errors[0].toStdString();
    }
    const bool sent = port.lines.contains("X3838");
    EXPECT_EQ(sent, c.answer == QMessageBox::Yes);
    if (c.status == TMemoryWriteResult::kWritten) {
      EXPECT_EQ(port.lines.last(), ":00000001FF");
      EXPECT_EQ(form.result(), QDialog::Accepted);
      EXPECT_EQ(form.Progress()->value(), form.Result().DataRecords);
    }
  }
}

// --- through the main window, into the virtual controller ---

// The controller's memory records from its log, as they arrived.
QStringList MemoryCommands(const QList<QJsonObject>& Log) {
  QStringList cmds;
  for (const QJsonObject& e : Log)
    if (e.contains("memory")) cmds << e.value("cmd").toString();
  return cmds;
}

class MemFormController : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const char* Name) const { return dir_.filePath(QString::fromUtf8(Name)); }

  // The show saved under show.kd5 and loaded from there, as the command line
  // will read it; Relays adds as many relay switchings.
  void MakeProject(test::TScriptedForm& Form, int Relays = 0) {
    test::AddSignalEvents(Form.Show());
    for (int i = 0; i < Relays; ++i) {
      TAuxCue a;
      a.SetTime(3000 + 200 * i);
      a.Command = i % 2 ? 0 : 1;
      a.RelayMask = 0x0004;
      Form.Show().AuxTrack(1).Add(a);
    }
    ASSERT_TRUE(Form.SaveProject(Path("show.kd5")));
    ASSERT_TRUE(Form.LoadProject(Path("show.kd5")));
  }
  void UseController(test::TScriptedForm& Form, const QString& Device) {
    Form.Settings().General.CueSignalMode = 0;
    Form.Settings().AVHardware.ComPort = 0;
    Form.Settings().AVHardware.ComDevice[0] = Device;
    Form.ApplySettings();
  }
  QToolButton* Button(QWidget& Form, const char* Name) {
    return Form.findChild<QToolButton*>(QLatin1String(Name));
  }

  QTemporaryDir dir_;
};

TEST_F(MemFormController, TheDialogSendsWhatTheCommandLineSends) {
  test::TScriptedForm form;
  MakeProject(form);
  for (const char* id : {"864", "36E"}) {
    SCOPED_TRACE(id);
    test::TVirtualControllerProcess controller({"--id", id});
    ASSERT_FALSE(controller.Path().isEmpty());
    UseController(form, controller.Path());
    form.answers = {QMessageBox::Yes};
    form.memForm = [](TMemForm& F) {
      ClickRow(F.Grid(), 1);
      QTest::mouseClick(F.IntClockBox(), Qt::LeftButton, {},
                        QPoint(8, F.IntClockBox()->height() / 2));
      ASSERT_TRUE(F.IntClockBox()->isChecked());
      QTest::mouseClick(F.StartButton(), Qt::LeftButton);
    };
    QTest::mouseClick(Button(form, "BtnMemFuncs"), Qt::LeftButton);
    EXPECT_EQ(form.memFormShown, 1);
    form.memFormShown = 0;
    EXPECT_TRUE(form.errors.isEmpty()) << form.errors.join('|').toStdString();
    EXPECT_FALSE(Button(form, "BtnSync")->isChecked());
    const QList<QJsonObject> log = controller.Finish();
    test::ExpectCleanLog(log);
    const QStringList sent = MemoryCommands(log);
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last(), ":00000001FF");

    test::TVirtualControllerProcess reference({"--id", id});
    const test::TRun cli = test::RunCli(
        {"transfer", Path("show.kd5"), "--port", reference.Path(), "--slot", "2", "--int-clock"});
    ASSERT_EQ(cli.ExitCode, 0) << cli.Err.toStdString();
    EXPECT_EQ(sent, MemoryCommands(reference.Finish()));
  }
  form.Show().SetModified(false);
}

TEST_F(MemFormController, NoDirectoryNoDialog) {
  test::TScriptedForm form;
  test::TPty silent;  // nobody answers
  ASSERT_TRUE(silent.IsOpen());
  UseController(form, QString::fromStdString(silent.SlaveName()));
  QTest::mouseClick(Button(form, "BtnMemFuncs"), Qt::LeftButton);
  EXPECT_EQ(form.memFormShown, 0);
  EXPECT_EQ(form.errors, QStringList{GetText(355)});
  EXPECT_FALSE(Button(form, "BtnSync")->isChecked());
}

// A controller that stops acknowledging, and a transfer stopped with
// "Abbrechen": a message, the dialog closes, the controller is let go, and
// nothing waits longer than the acknowledgement times.
TEST_F(MemFormController, AControllerThatStopsAnsweringAndAStoppedTransfer) {
  test::TScriptedForm form;
  MakeProject(form, 400);
  struct Case {
    const char* what;
    QStringList args;
    bool clickCancel;
    const char* message;
  };
  for (const Case& c : {Case{"silent", {"--fail-after", "3"}, false, "Satz 4 von"},
                        Case{"stopped", {}, true, "wurde abgebrochen"}}) {
    SCOPED_TRACE(c.what);
    test::TVirtualControllerProcess controller(c.args);
    ASSERT_FALSE(controller.Path().isEmpty());
    UseController(form, controller.Path());
    form.errors.clear();
    form.answers = {QMessageBox::Yes};
    int records = 0;
    form.memForm = [&](TMemForm& F) {
      // The first acknowledged data record: the dialog still answers.
      QObject::connect(F.Progress(), &QProgressBar::valueChanged, &F, [&F, &c](int V) {
        if (V == 1 && c.clickCancel) QTest::mouseClick(F.CancelButton(), Qt::LeftButton);
      });
      QTest::mouseClick(F.StartButton(), Qt::LeftButton);
      records = F.Progress()->maximum();
    };
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(Button(form, "BtnMemFuncs"), Qt::LeftButton);
    EXPECT_LT(timer.elapsed(), 15000);
    EXPECT_EQ(form.memFormShown, 1);
    form.memFormShown = 0;
    ASSERT_EQ(form.errors.size(), 1);
    EXPECT_TRUE(form.errors[0].contains(QString::fromUtf8(c.message)))
        << form.errors[0].toStdString();
    EXPECT_FALSE(Button(form, "BtnSync")->isChecked());
    const QList<QJsonObject> log = controller.Finish();
    const QStringList sent = MemoryCommands(log);
    EXPECT_GT(records, 20);
    // Directory, programming command, erase, unlock, at most two data records.
    EXPECT_LE(sent.size(), 6) << sent.join(' ').toStdString();
    EXPECT_FALSE(sent.contains(":00000001FF"));
    // The dialog let the controller go.
    QStringList cmds;
    for (const QJsonObject& e : log)
      if (e.contains("cmd")) cmds << e.value("cmd").toString();
    ASSERT_FALSE(cmds.isEmpty());
    EXPECT_EQ(cmds.last(), "Q");
  }
  form.Show().SetModified(false);
}

}  // namespace
}  // namespace kadrin
