#include "pictures/printpages.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "show/dia.h"
#include "show/dias.h"

namespace kadrin {
namespace {

void PutPrintSlides(TDias& Dias, int t, int From, int To) {
  for (int p = From; p <= To; ++p) Dias.SetDia(t, p, new TDia(0));
}

TEST(PrintPages, PagesOfEachChoice) {
  TDias dias;
  PutPrintSlides(dias, 0, 200, 250);  // A: only the last column of a title page
  PutPrintSlides(dias, 2, 0, 0);      // C: position 0
  PutPrintSlides(dias, -1, 5, 5);     // pool: blocks 0 and 1 of 256, 0 and 9 of 32
  PutPrintSlides(dias, -1, 300, 300);
  const struct {
    TPrintKind kind;
    TPrintSource source;
    std::array<bool, kTrayCount> trays;
    std::vector<std::pair<int, int>> pages;  // tray and first position
  } cases[] = {
      {TPrintKind::Titles, TPrintSource::Trays, {true}, {{0, 0}}},
      {TPrintKind::Pictures, TPrintSource::Trays, {true}, {{0, 192}, {0, 224}}},
      // A chosen tray without slides has no page.
      {TPrintKind::Titles, TPrintSource::Trays, {true, true, true}, {{0, 0}, {2, 0}}},
      {TPrintKind::Titles, TPrintSource::Trays, {}, {}},
      {TPrintKind::Titles, TPrintSource::Pool, {true}, {{-1, 0}, {-1, 256}}},
      {TPrintKind::Pictures, TPrintSource::Pool, {}, {{-1, 0}, {-1, 288}}},
  };
  for (const auto& c : cases) {
    TPrintChoice choice;
    choice.Kind = c.kind;
    choice.Source = c.source;
    choice.Trays = c.trays;
    const std::vector<TPrintPage> pages = PrintPages(dias, choice);
    std::vector<std::pair<int, int>> got;
    for (const TPrintPage& p : pages) got.emplace_back(p.Tray, p.First);
    EXPECT_EQ(got, c.pages);
  }
  // On the title page, positions 200..250 lie in column 3.
  TPrintChoice titles;
  titles.Trays[0] = true;
  const TPrintPage page = PrintPages(dias, titles)[0];
  ASSERT_EQ(page.Entries.size(), 51u);
  for (const TPrintEntry& e : page.Entries) {
    EXPECT_EQ(e.Cell / PrintRows(TPrintKind::Titles), 3) << e.Position;
    EXPECT_EQ(e.Dia, dias.GetDia(0, e.Position));
  }
  EXPECT_EQ(page.Entries.front().Cell % 64, 200 - 192);
  // On a picture page, position 230 is cell 6 of the block from 224.
  titles.Kind = TPrintKind::Pictures;
  const TPrintEntry e = PrintPages(dias, titles)[1].Entries[6];
  EXPECT_EQ(e.Position, 230);
  EXPECT_EQ(e.Cell, 6);
}

TEST(PrintPages, LabelsAndHeader) {
  EXPECT_EQ(PrintLabel(0, 5), QStringLiteral("A   5 :"));
  EXPECT_EQ(PrintLabel(15, 250), QStringLiteral("P 250 :"));
  EXPECT_EQ(PrintLabel(-1, 5), QStringLiteral("X 0005 :"));
  EXPECT_EQ(PrintLabel(-1, 3999), QStringLiteral("X 3999 :"));
  EXPECT_EQ(PrintHeader(QStringLiteral("KADRIN"), QStringLiteral("/a/show.kd5"),
                        QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7))),
            QStringLiteral("MARWENKE KADRIN    /a/show.kd5     Montag 14.Dezember 2026 9:05:07"));
}

TEST(PrintPages, GeometryOfThePage) {
  // An A4 page at 300 dpi less margins, less one.
  const int w = 2244, h = 3271;
  const TPrintGeometry titles(w, h, 64);
  EXPECT_EQ(titles.FontHeight(), (h * 70 / 64) / 100);
  EXPECT_EQ(titles.Area().left(), w / 20);
  EXPECT_EQ(titles.Area().top(), h / 15);
  EXPECT_EQ(titles.ColumnX(4), w * 95 / 100);
  EXPECT_EQ(titles.RowY(64), h * 98 / 100);
  EXPECT_GT(titles.Margin(), 0);
  // Titles start a twelfth of the area into their column.
  const int areaWidth = w * 95 / 100 - w / 20;
  for (int c = 0; c < 4; ++c)
    EXPECT_NEAR(titles.TitleX(c) - titles.ColumnX(c), areaWidth / 12, 1) << c;
  // The cells of a title page are its lines; the header stands above them.
  EXPECT_EQ(titles.TextLine(200), titles.Cell(200));
  EXPECT_EQ(titles.TextLine(200).left(), titles.ColumnX(3));
  EXPECT_LT(titles.HeaderAt().y() + titles.FontHeight(), titles.Area().top());

  const TPrintGeometry pictures(w, h, 8);
  for (int k : {0, 7, 8, 31}) {
    const QRect cell = pictures.Cell(k);
    const QRect text = pictures.TextLine(k);
    const QRect picture = pictures.PictureRect(k);
    // The title in the cell's last line of eight, the picture above it.
    EXPECT_EQ(text.top(), titles.LineY(8 * (k % 8) + 7)) << k;
    EXPECT_EQ(text.bottom(), cell.bottom()) << k;
    EXPECT_TRUE(cell.contains(picture)) << k;
    EXPECT_EQ(picture.bottom(), text.top() - pictures.Margin()) << k;
    EXPECT_EQ(cell.left(), pictures.ColumnX(k / 8)) << k;
  }
}

}  // namespace
}  // namespace kadrin
