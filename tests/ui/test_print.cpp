// The print dialog as the user works it: opened from the "Drucken" button,
// trays chosen, printed into a PDF file that is then read back with the
// poppler tools (pages, text, the pictures' colour).

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "pictures/avpicture.h"
#include "pictures/printpages.h"
#include "show/dia.h"
#include "show/show.h"
#include "ui/scripted_form.h"
#include "ui/shell/printform.h"

namespace kadrin {
namespace {

using test::TScriptedForm;

// What a poppler tool says about File; empty when it cannot run.
QString PopplerOutput(const QString& Tool, const QStringList& Args) {
  // Runs Tool and waits up to 30 s. If the tool cannot start, runs too long or exits nonzero, the
  // result is empty, so callers see -1 or missing text rather than an error.
  QProcess p;
  p.start(Tool, Args);
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

int PdfPages(const QString& File) {
  const QString info = PopplerOutput(QStringLiteral("pdfinfo"), {File});
  for (const QString& line : info.split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1String("Pages:"))) return line.mid(6).trimmed().toInt();
  return -1;
}

QString PdfText(const QString& File) {
  // With "-" as the output file, pdftotext writes to stdout, which PopplerOutput captures.
  return PopplerOutput(QStringLiteral("pdftotext"), {File, QStringLiteral("-")});
}

// Reddish pixels of page Page rendered small.
int RedPixels(const QString& File, int Page, const QString& Dir) {
  const QString base = Dir + QStringLiteral("/page");
  // Renders only page Page at 30 dpi. With -singlefile the PNG is named base.png, with no page
  // suffix, so the path below matches it.
  PopplerOutput(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-f"),
                 QString::number(Page), QStringLiteral("-l"), QString::number(Page),
                 QStringLiteral("-singlefile"), QStringLiteral("-png"), File, base});
  const QImage image(base + QStringLiteral(".png"));
  int red = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // A pixel counts as reddish when red > 180 and both green and blue are < 80. If the image
      // could not be rendered it is null and the count is 0.
      if (c.red() > 180 && c.green() < 80 && c.blue() < 80) ++red;
    }
  // Removed so that a later call never reads this page's image.
  QFile::remove(base + QStringLiteral(".png"));
  return red;
}

struct TPrintFixture {
  QTemporaryDir dir;
  TScriptedForm form;

  // The scripted main form gets a take folder inside the temporary dir; after StartUp, undo is
  // cleared and the modified flag is reset so that each test starts from an unchanged show.
  TPrintFixture() {
    form.SetTakeFolder(dir.filePath(QStringLiteral("takes")));
    form.show();
    form.StartUp();
    form.Show().Undo().Clear();
    form.Show().SetModified(false);
  }
  ~TPrintFixture() {
    form.Show().SetModified(false);
    form.close();
  }
  // Puts a new dia at Tray/Position titled from the tray letter (X for tray -1, the pool) and the
  // position: Put(-1, 300) gives "TitelX300", Put(0, 250) gives "TitelA250".
  TDia* Put(int Tray, int Position, bool Red = false) {
    auto* d = new TDia(0);
    d->Title =
        QStringLiteral("Titel%1%2").arg(Tray < 0 ? QChar('X') : TrayLetter(Tray)).arg(Position);
    form.Show().Dias().SetDia(Tray, Position, d);
    if (Red) {
      TAVPicture p;
      std::fill(p.Pixels(), p.Pixels() + p.ByteCount(), uint8_t(0));
      // After zeroing, every third byte from index 2 is set to 255. In blue-green-red order that
      // makes every pixel pure red.
      for (size_t i = 2; i < p.ByteCount(); i += 3) p.Pixels()[i] = 255;  // blue-green-red
      const QString file = d->NewPictureFileName();
      // The picture's folder may not exist yet, so it is created before saving.
      QDir().mkpath(QFileInfo(file).absolutePath());
      EXPECT_TRUE(p.SaveToPictureFile(file));
    }
    return d;
  }
  void ClickPrint() {
    QTest::mouseClick(form.findChild<QToolButton*>(QStringLiteral("BtnPrint")), Qt::LeftButton);
  }
  QString Pdf(const char* Name) const { return dir.filePath(QString::fromLatin1(Name)); }
};

// A radio button is hit on its circle, not anywhere in its width.
void ClickRadio(QRadioButton* B) {
  // x = 6 at half height lands on the circle.
  QTest::mouseClick(B, Qt::LeftButton, {}, QPoint(6, B->height() / 2));
}

void ChoosePdf(TPrintForm& F) {
  // Selects the PDF entry by its text; the tests check separately that it is the last item in the
  // box.
  F.PrinterBox()->setCurrentIndex(F.PrinterBox()->findText(TPrintForm::PdfEntry()));
}

// Only tray Tray down (by clicks), titles or pictures, into the PDF entry.
void ChooseTrayOnly(TPrintForm& F, int Tray, bool Pictures) {
  ClickRadio(Pictures ? F.PicturesButton() : F.TitlesButton());
  for (int t = 0; t < kTrayCount; ++t) {
    QToolButton* b = F.TrayButton(t);
    // Only enabled buttons whose state differs from the wanted one are clicked, so afterwards
    // exactly Tray is checked among the enabled ones; disabled trays are never touched.
    if (b->isEnabled() && b->isChecked() != (t == Tray)) QTest::mouseClick(b, Qt::LeftButton);
  }
  ChoosePdf(F);
}

TEST(PrintForm, TrayButtonsFollowTheSlidesAndTheSource) {
  TPrintFixture f;
  f.Put(0, 3);
  f.Put(2, 7);
  f.Put(3, 1);
  f.Put(-1, 4);
  ASSERT_TRUE(f.form.Settings().Projectors[0].DefProjector);
  ASSERT_FALSE(f.form.Settings().Projectors[3].DefProjector);
  // printForm is called when the dialog opens from the Drucken button; this lambda drives it and
  // closes it with Esc.
  f.form.printForm = [](TPrintForm& F) {
    // The default projectors A..C are down where their trays hold slides.
    EXPECT_TRUE(F.TrayButton(0)->isEnabled() && F.TrayButton(0)->isChecked());
    EXPECT_FALSE(F.TrayButton(1)->isEnabled() || F.TrayButton(1)->isChecked());
    EXPECT_TRUE(F.TrayButton(2)->isEnabled() && F.TrayButton(2)->isChecked());
    EXPECT_TRUE(F.TrayButton(3)->isEnabled());
    EXPECT_FALSE(F.TrayButton(3)->isChecked());
    EXPECT_FALSE(F.TrayButton(15)->isEnabled());
    EXPECT_TRUE(F.TitlesButton()->isChecked());
    EXPECT_TRUE(F.TraysButton()->isChecked());
    // Trays A and C are checked and each gives one page of titles, hence two pages; after
    // switching to the pool and back, all trays are unchecked, and checking D alone gives one
    // page.
    EXPECT_EQ(F.PagesLabel()->text(), QStringLiteral("2 Seiten"));
    EXPECT_EQ(F.PrinterBox()->itemText(F.PrinterBox()->count() - 1), TPrintForm::PdfEntry());
    // The pool: no tray button works, and each is let go.
    ClickRadio(F.PoolButton());
    for (int t = 0; t < kTrayCount; ++t) {
      EXPECT_FALSE(F.TrayButton(t)->isEnabled()) << t;
      EXPECT_FALSE(F.TrayButton(t)->isChecked()) << t;
    }
    EXPECT_EQ(F.PagesLabel()->text(), QStringLiteral("1 Seite"));
    ClickRadio(F.TraysButton());
    EXPECT_TRUE(F.TrayButton(3)->isEnabled());
    EXPECT_FALSE(F.TrayButton(1)->isEnabled());
    QTest::mouseClick(F.TrayButton(3), Qt::LeftButton);
    EXPECT_TRUE(F.TrayButton(3)->isChecked());
    EXPECT_EQ(F.PagesLabel()->text(), QStringLiteral("1 Seite"));
    // Every button and combo box in the dialog must have both a tooltip and an accessible name.
    for (QWidget* w : F.findChildren<QWidget*>())
      if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) {
        EXPECT_FALSE(w->toolTip().isEmpty()) << qPrintable(w->objectName());
        EXPECT_FALSE(w->accessibleName().isEmpty()) << qPrintable(w->objectName());
      }
    QTest::mouseClick(F.EscButton(), Qt::LeftButton);
  };
  f.ClickPrint();
  EXPECT_EQ(f.form.printFormShown, 1);
}

// Tray A holds 51 slides (200..250): one page of titles, two pages of pictures. The pool slides 5
// and 300 fall into different blocks of 256, so the pool prints on two pages either way; tray B
// and its TitelB1 are never printed.
TEST(PrintForm, PdfPagesAndTextOfEachChoice) {
  // A tray with slides only at 200..250, the pool with slides in two blocks
  // of 256 (and so in two of 32).
  const struct {
    bool pool, pictures;
    int pages;
    const char* label;  // first label, as pdftotext reads it
    const char* title;
  } cases[] = {
      {false, false, 1, "A 200 :", "TitelA250"},
      {false, true, 2, "A 200 :", "TitelA224"},
      {true, false, 2, "X 0005 :", "TitelX300"},
      {true, true, 2, "X 0005 :", "TitelX300"},
  };
  TPrintFixture f;
  for (int p = 200; p <= 250; ++p) f.Put(0, p);
  f.Put(1, 1);
  f.Put(-1, 5);
  f.Put(-1, 300);
  int n = 0;
  for (const auto& c : cases) {
    const QString file = f.Pdf("liste") + QString::number(n++) + QStringLiteral(".pdf");
    // fileNames feeds the answer to the save dialog, one file per print: liste0.pdf, liste1.pdf,
    // ….
    f.form.fileNames.push_back(file);
    // c is captured by reference, which works because ClickPrint runs the lambda within this same
    // iteration.
    f.form.printForm = [&](TPrintForm& F) {
      if (c.pool)
        ClickRadio(F.PoolButton());
      else
        ChooseTrayOnly(F, 0, c.pictures);
      // The pool path only picks the source, so titles or pictures and the PDF entry are set here
      // for both paths.
      ClickRadio(c.pictures ? F.PicturesButton() : F.TitlesButton());
      ChoosePdf(F);
      EXPECT_EQ(F.PageCount(), c.pages);
      QTest::mouseClick(F.OkButton(), Qt::LeftButton);
    };
    f.ClickPrint();
    ASSERT_TRUE(QFile::exists(file)) << n;
    EXPECT_EQ(PdfPages(file), c.pages) << n;
    const QString text = PdfText(file).simplified();
    EXPECT_TRUE(text.contains(QLatin1String(c.label))) << n << " " << qPrintable(text.left(300));
    EXPECT_TRUE(text.contains(QLatin1String(c.title))) << n;
    EXPECT_TRUE(text.contains(QLatin1String("MARWENKE"))) << n;
    // Only the chosen source is printed.
    EXPECT_EQ(text.contains(QLatin1String("TitelB1")), false) << n;
    EXPECT_EQ(text.contains(QLatin1String("TitelA200")), !c.pool) << n;
  }
  EXPECT_TRUE(f.form.errors.isEmpty()) << qPrintable(f.form.errors.join(QLatin1Char('\n')));
}

// Slot 1 has an all-red picture and slot 2 none: a titles print must have no reddish pixels, a
// pictures print more than 20.
TEST(PrintForm, PicturesAreDrawnOnlyWithPictures) {
  TPrintFixture f;
  f.Put(0, 1, true);
  f.Put(0, 2);
  for (const bool pictures : {false, true}) {
    const QString file = f.Pdf(pictures ? "bilder.pdf" : "titel.pdf");
    f.form.fileNames.push_back(file);
    f.form.printForm = [&](TPrintForm& F) {
      ChooseTrayOnly(F, 0, pictures);
      QTest::mouseClick(F.OkButton(), Qt::LeftButton);
    };
    f.ClickPrint();
    ASSERT_EQ(PdfPages(file), 1);
    const int red = RedPixels(file, 1, f.dir.path());
    if (pictures)
      EXPECT_GT(red, 20);
    else
      EXPECT_EQ(red, 0);
  }
}

// The preview and a real printer get the same pages through a QPrinter.
TEST(PrintForm, PrinterGetsTheSamePages) {
  TPrintFixture f;
  for (int p = 0; p < 40; ++p) f.Put(1, p);
  std::array<bool, kTrayCount> trays{};
  trays[1] = true;
  // Built directly with tray B checked and a show path for the page text; PaintTo returns the
  // number of pages it drew. 40 slides give one page of titles or two of pictures.
  TPrintForm form(f.form.Show(), trays, nullptr, QStringLiteral("/x/show.kd5"));
  form.show();
  for (const bool pictures : {false, true}) {
    ClickRadio(pictures ? form.PicturesButton() : form.TitlesButton());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString file = f.Pdf(pictures ? "drucker-bilder.pdf" : "drucker-titel.pdf");
    printer.setOutputFileName(file);
    const int pages = pictures ? 2 : 1;
    EXPECT_EQ(form.PaintTo(printer), pages);
    EXPECT_EQ(PdfPages(file), pages);
    const QString text = PdfText(file).simplified();
    EXPECT_TRUE(text.contains(QLatin1String("B 39 : TitelB39"))) << qPrintable(text.left(200));
    EXPECT_TRUE(text.contains(QLatin1String("/x/show.kd5")));
  }
}

// Unchecking tray 0 leaves nothing to print, so OK ends without asking for a file name, writing a
// PDF or reporting an error.
TEST(PrintForm, NothingToPrintAsksForNoFile) {
  TPrintFixture f;
  f.Put(0, 1);
  f.form.printForm = [](TPrintForm& F) {
    QTest::mouseClick(F.TrayButton(0), Qt::LeftButton);
    ASSERT_FALSE(F.TrayButton(0)->isChecked());
    ChoosePdf(F);
    EXPECT_EQ(F.PagesLabel()->text(), QStringLiteral("Nichts zu drucken"));
    QTest::mouseClick(F.OkButton(), Qt::LeftButton);
  };
  f.ClickPrint();
  EXPECT_EQ(f.form.printFormShown, 1);
  EXPECT_TRUE(f.form.errors.isEmpty());
  EXPECT_TRUE(QDir(f.dir.path()).entryList({QStringLiteral("*.pdf")}).isEmpty());
}

TEST(PrintForm, UnwritableFolderIsToldAndLeavesNoFile) {
  TPrintFixture f;
  f.Put(0, 1);
  // A "folder" that is a plain file: nothing can be made in it, not even by
  // a privileged user.
  QFile blocker(f.Pdf("kein-ordner"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  f.form.fileNames.push_back(f.Pdf("kein-ordner/liste.pdf"));
  f.form.fileNames.push_back(f.Pdf("liste.pdf"));
  f.form.printForm = [&](TPrintForm& F) {
    ChooseTrayOnly(F, 0, false);
    QTest::mouseClick(F.OkButton(), Qt::LeftButton);
    // The dialog stays for another try.
    ASSERT_TRUE(F.isVisible());
    ASSERT_EQ(f.form.errors.size(), 1);
    EXPECT_TRUE(f.form.errors[0].contains(QLatin1String("kann nicht angelegt werden")));
    // The second OK takes the next queued name, liste.pdf, so that the folder ends up holding
    // exactly the blocker and that PDF.
    QTest::mouseClick(F.OkButton(), Qt::LeftButton);
  };
  f.ClickPrint();
  EXPECT_EQ(PdfPages(f.Pdf("liste.pdf")), 1);
  // No half or temporary file is left beside.
  EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files).size(), 2);
}

}  // namespace
}  // namespace kadrin
