#pragma once
// The printed slide lists: which slides go on which page and where on the
// page, and the pages painted onto a printer or a PDF writer. A title page
// holds 256 positions in 4 columns of 64 lines; a picture page 32 positions
// in 4 columns of 8 cells, each with the slide's picture above its title.

#include <QDateTime>
#include <QRect>
#include <QString>
#include <array>
#include <vector>

#include "show/dias.h"

class QPagedPaintDevice;
class QPainter;

namespace kadrin {

class TDiaCache;

enum class TPrintKind { Titles, Pictures };
enum class TPrintSource { Trays, Pool };

struct TPrintChoice {
  TPrintKind Kind = TPrintKind::Titles;
  TPrintSource Source = TPrintSource::Trays;
  std::array<bool, kTrayCount> Trays{};  // the trays chosen (tray source only)
};

// Positions a page holds: 256 titles or 32 pictures.
int PrintBlockSize(TPrintKind Kind);
// Lines of the page's grid: 64 for titles, 8 picture cells.
int PrintRows(TPrintKind Kind);

struct TPrintEntry {
  int Position = 0;  // in the tray (0..250) or the pool (0..3999)
  int Cell = 0;      // on the page: column Cell div Rows, row Cell mod Rows
  const TDia* Dia = nullptr;
};

struct TPrintPage {
  int Tray = 0;   // 0..15, -1 = pool
  int First = 0;  // the first position of the page's block
  std::vector<TPrintEntry> Entries;
};

// Whether tray t (0..15) holds any slide.
bool TrayHoldsSlides(const TDias& Dias, int t);
// The pages of a choice in print order: trays A..P, blocks ascending; only
// blocks that hold slides, only chosen trays that hold slides.
std::vector<TPrintPage> PrintPages(const TDias& Dias, const TPrintChoice& Choice);

// "A   5 :" for a tray position, "X 0005 :" for a pool position.
QString PrintLabel(int Tray, int Position);
// The header line of every page: the program, the project file and when.
QString PrintHeader(const QString& AppTitle, const QString& ProjectFile, const QDateTime& When);

// Where things go on a page of Width x Height printable pixels (each minus
// 1, as the device reports them less one).
class TPrintGeometry {
 public:
  TPrintGeometry(int Width, int Height, int Rows);

  int FontHeight() const { return fontHeight_; }
  // The ruled list area.
  const QRect& Area() const { return area_; }
  int Rows() const { return rows_; }
  // The offset of text and pictures from the cell's edges.
  int Margin() const { return margin_; }
  // Ruling of the area: column c in 0..4, row r in 0..Rows.
  int ColumnX(int c) const;
  int RowY(int r) const;
  // Line L (0..64) of the 64-line text grid.
  int LineY(int L) const;
  // Where a title of column c starts: (3c + 1) / 12 of the area width.
  int TitleX(int c) const;
  // Where the header line goes.
  QPoint HeaderAt() const;

  // The cell of page cell k; for titles the text line, for pictures the
  // whole cell.
  QRect Cell(int k) const;
  // The line of cell k that carries its label and title.
  QRect TextLine(int k) const;
  // Where the picture of cell k goes (picture pages only).
  QRect PictureRect(int k) const;

 private:
  int AreaWidth() const;
  int AreaHeight() const;

  int width_, height_, rows_;
  int fontHeight_ = 0;
  QRect area_;
  int margin_ = 0;
};

// Paints Pages onto Device, one device page each, every page headed by
// Header. Pictures come through Cache (none: every picture cell is filled
// as for a slide without a picture file). Returns the pages painted, -1 when
// the device cannot be painted on. No page begins when Pages is empty.
int PaintPrintPages(QPagedPaintDevice& Device, const std::vector<TPrintPage>& Pages,
                    TPrintKind Kind, const QString& Header, TDiaCache* Cache);

}  // namespace kadrin
