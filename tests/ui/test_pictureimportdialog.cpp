// The picture import as the tray editor and the light table run it: the
// progress dialog and its cancel button, the hourglass, the closing message.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "pictures/picturefiles.h"
#include "pictures/picturefixture.h"
#include "show/show.h"
#include "ui/pictures/pictureimportdialog.h"

namespace kadrin {
namespace {

using testing::PictureDirsTest;

// Fixture for the interactive import; the folders src (where the photos are written) and pics
// (where the show's picture files are checked) come from PictureDirsTest.
class PictureImportDialogTest : public PictureDirsTest {
 protected:
  void SetUp() override {
    PictureDirsTest::SetUp();
    InstallPictureConverter();
    // Watches the modal windows the import opens and answers them as the
    // test says.
    watch.setInterval(5);
    // The import blocks inside modal dialogs with their own event loops, so a 5 ms timer set up
    // before any import is what lets the test see and answer them while ImportPicturesInteractive
    // has not yet returned.
    QObject::connect(&watch, &QTimer::timeout, [this] { Answer(); });
    watch.start();
  }

  // Writes Count JPEG files foto0.jpg, foto1.jpg, … into src and returns their paths; the red part
  // of each fill is 30 * i, so with Count 8 the last one (i = 7) gets 210 and stays within 0..255.
  QStringList Photos(int Count, int w, int h) {
    QStringList files;
    for (int i = 0; i < Count; ++i) {
      QImage image(w, h, QImage::Format_RGB32);
      image.fill(QColor(30 * i, 90, 160));
      const QString path = QDir(src.path()).filePath(QStringLiteral("foto%1.jpg").arg(i));
      EXPECT_TRUE(image.save(path, "JPEG", 90));
      files << path;
    }
    return files;
  }

  void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* progress = qobject_cast<QProgressDialog*>(modal)) {
      ++progressSeen;
      const QCursor* cursor = QApplication::overrideCursor();
      // Once a wait cursor has been seen, hourglass stays true, even though later ticks may find
      // no override cursor.
      hourglass = hourglass || (cursor && cursor->shape() == Qt::WaitCursor);
      auto* cancel = progress->findChild<QPushButton*>();
      // While the button stays visible, a click is sent on each tick; cancelText keeps the text of
      // the last one clicked.
      if (cancelProgress && cancel && cancel->isVisible()) {
        cancelText = cancel->text();
        QTest::mouseClick(cancel, Qt::LeftButton);
      }
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      messages << box->text();
      // A box without an Ok button is rejected so that the import never waits on it.
      box->button(QMessageBox::Ok) ? QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton)
                                   : box->reject();
    }
  }

  TShow show;
  QTimer watch;
  bool cancelProgress = false;
  int progressSeen = 0;
  bool hourglass = false;
  QString cancelText;
  QStringList messages;
};

TEST_F(PictureImportDialogTest, CancelInTheProgressDialogLeavesNothingBehind) {
  auto* old = new TDia(0x5150);
  show.Dias().SetDia(-1, 2, old);
  Store(old->ID, 4);
  const QByteArray oldPicture = testing::ReadBytes(old->PictureFileName());
  // Eight 1600x1200 photos take long enough to import that the progress dialog appears and can be
  // cancelled.
  const QStringList files = Photos(8, 1600, 1200);
  cancelProgress = true;

  const TPictureImportResult r =
      ImportPicturesInteractive(nullptr, show, -1, 0, files, TImportPlacement::Consecutive);

  EXPECT_TRUE(r.Cancelled);
  EXPECT_GT(progressSeen, 0);
  EXPECT_TRUE(hourglass);
  EXPECT_EQ(cancelText, QStringLiteral("Abbrechen"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  EXPECT_EQ(show.Dias().Count(), 1);
  EXPECT_EQ(testing::ReadBytes(old->PictureFileName()), oldPicture);
  EXPECT_EQ(QDir(pics.path()).entryList(QDir::Files),
            QStringList({QStringLiteral("00005150.kdc")}));
  EXPECT_EQ(show.Undo().Count(), 0);
  EXPECT_FALSE(show.Modified());
}

// The text file at index 1 is skipped. Starting at kTraySlots - 3 on tray 3 leaves three slots for
// the four pictures, so NotPlaced is 4 - 3 = 1, and one closing message names both problems.
TEST_F(PictureImportDialogTest, ClosingMessageNamesSkippedFilesAndWhatDidNotFit) {
  QStringList files = Photos(4, 64, 48);
  const QString text = QDir(src.path()).filePath(QStringLiteral("notiz.txt"));
  ASSERT_TRUE(testing::WriteBytes(text, "kein Bild"));
  files.insert(1, text);

  // Three slots are left at the end of the tray for four pictures.
  const TPictureImportResult r = ImportPicturesInteractive(nullptr, show, 3, kTraySlots - 3, files,
                                                           TImportPlacement::Consecutive);

  EXPECT_FALSE(r.Cancelled);
  EXPECT_EQ(r.Slots.size(), 3u);
  EXPECT_EQ(r.NotPlaced, 1);
  EXPECT_EQ(show.Dias().Count(), 3);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("notiz.txt"))) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains(QStringLiteral("Ein Bild passte nicht mehr")))
      << messages[0].toStdString();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The whole import is a single undo step.
  EXPECT_EQ(show.Undo().Count(), 1);
}

}  // namespace
}  // namespace kadrin
