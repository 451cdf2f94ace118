/*
 * Splits the slides of the chosen trays, or of the pool, into printed pages and paints them.
 * PrintPages cuts each source into blocks of positions, keeps only blocks holding slides, and
 * gives each slide the cell of its offset in the block. TPrintGeometry turns the device's
 * printable size and the kind's row count into the ruled area, cells, text lines and picture
 * rectangles. PaintPrintPages uses it to rule each page and draw labels, titles and, on picture
 * pages, the cached pictures.
 */
#include "pictures/printpages.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPalette>

#include "pictures/diacache.h"
#include "show/dia.h"
#include "show/muldiv.h"

namespace kadrin {

namespace {

constexpr int kTitleBlock = 256;
constexpr int kPictureBlock = 32;
constexpr int kTextLines = 64;

// Negative tray numbers stand for the pool, which has its own slot count.
int PrintSlotCount(int t) {
  return t < 0 ? kPoolSlots : kTraySlots;
}

// The pages of one tray or the pool: one per block that holds slides.
void AddPrintPages(const TDias& Dias, int t, int Block, std::vector<TPrintPage>& Pages) {
  const int slotCount = PrintSlotCount(t);
  // Each block runs from first to first + Block - 1, clipped at the slot count; a picture block of
  // 32 starting at 64 puts positions 64..95 into cells 0..31.
  for (int first = 0; first < slotCount; first += Block) {
    TPrintPage page;
    page.Tray = t;
    page.First = first;
    for (int p = first; p < std::min(first + Block, slotCount); ++p)
      if (const TDia* d = Dias.GetDia(t, p)) page.Entries.push_back({p, p - first, d});
    // Blocks without slides yield no page, so empty stretches of a tray print nothing.
    if (!page.Entries.empty()) Pages.push_back(std::move(page));
  }
}

QColor PrintButtonFace() {
  // qobject_cast fails when the application object is only a QCoreApplication, or there is none;
  // then there is no palette, and a fixed light grey is used.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return QGuiApplication::palette().color(QPalette::Button);
  return QColor(240, 240, 240);
}

// Arial at a pixel size whose line is no taller than Height.
QFont PrintFont(int Height, QPaintDevice& Device) {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::max(1, Height));
  const int line = QFontMetrics(font, &Device).height();
  // Shrinks the pixel size by the ratio of wanted to measured height: Height 40 with a measured
  // line of 46 gives 40 * 40 / 46 = 34.
  if (line > Height && line > 0) font.setPixelSize(std::max(1, Height * Height / line));
  return font;
}

}  // namespace

int PrintBlockSize(TPrintKind Kind) {
  return Kind == TPrintKind::Titles ? kTitleBlock : kPictureBlock;
}

int PrintRows(TPrintKind Kind) {
  return Kind == TPrintKind::Titles ? kTextLines : kPictureBlock / 4;
}

bool TrayHoldsSlides(const TDias& Dias, int t) {
  for (int p = 0; p < kTraySlots; ++p)
    if (!Dias.IsEmpty(t, p)) return true;
  return false;
}

std::vector<TPrintPage> PrintPages(const TDias& Dias, const TPrintChoice& Choice) {
  std::vector<TPrintPage> pages;
  const int block = PrintBlockSize(Choice.Kind);
  if (Choice.Source == TPrintSource::Pool) {
    AddPrintPages(Dias, -1, block, pages);
    return pages;
  }
  for (int t = 0; t < kTrayCount; ++t)
    if (Choice.Trays[static_cast<size_t>(t)]) AddPrintPages(Dias, t, block, pages);
  return pages;
}

QString PrintLabel(int Tray, int Position) {
  // Pool positions are zero-padded to four digits; tray positions are right-aligned in three
  // characters after the tray letter.
  if (Tray < 0) return QStringLiteral("X %1 :").arg(Position, 4, 10, QLatin1Char('0'));
  return QStringLiteral("%1 %2 :").arg(TrayLetter(Tray)).arg(Position, 3);
}

QString PrintHeader(const QString& AppTitle, const QString& ProjectFile, const QDateTime& When) {
  // The date always uses German day and month names, whatever the system locale.
  const QString when = QLocale(QLocale::German, QLocale::Germany)
                           .toString(When, QStringLiteral("dddd d.MMMM yyyy H:mm:ss"));
  return QStringLiteral("MARWENKE %1    %2     %3").arg(AppTitle, ProjectFile, when);
}

TPrintGeometry::TPrintGeometry(int Width, int Height, int Rows)
    : width_(Width), height_(Height), rows_(std::max(1, Rows)) {
  // The font is 70/64 percent of the page height: a height of 6999 gives 6999 * 70 / 64 = 7655,
  // then / 100 = 76.
  fontHeight_ = (height_ * 70 / 64) / 100;
  // The area starts a twentieth in from the left and a fifteenth down from the top, and ends at 95
  // % of the width and 98 % of the height.
  area_ = QRect(QPoint(width_ / 20, height_ / 15), QPoint(width_ * 95 / 100, height_ * 98 / 100));
  // Half of what a 64th of the area height leaves beyond the font: for height 6999 the area runs
  // from 466 to 6859, 6393 / 64 = 99, and (99 - 76) / 2 = 11.
  margin_ = ((AreaHeight() / kTextLines) - fontHeight_) / 2;
}

int TPrintGeometry::AreaWidth() const {
  return area_.right() - area_.left();
}

int TPrintGeometry::AreaHeight() const {
  return area_.bottom() - area_.top();
}

int TPrintGeometry::ColumnX(int c) const {
  return area_.left() + MulDivRound(AreaWidth(), c, 4);
}

int TPrintGeometry::RowY(int r) const {
  return area_.top() + MulDivRound(AreaHeight(), r, rows_);
}

int TPrintGeometry::LineY(int L) const {
  return area_.top() + MulDivRound(AreaHeight(), L, kTextLines);
}

int TPrintGeometry::TitleX(int c) const {
  return area_.left() + MulDivRound(AreaWidth(), 3 * c + 1, 12);
}

QPoint TPrintGeometry::HeaderAt() const {
  // Above the list area, clear of it by half a line.
  return QPoint(area_.left(), std::max(0, area_.top() - fontHeight_ * 3 / 2 - margin_));
}

QRect TPrintGeometry::Cell(int k) const {
  // Cells fill a column top to bottom before the next column: with 8 rows, cell 13 is column 1,
  // row 5.
  const int c = k / rows_;
  const int r = k % rows_;
  return QRect(QPoint(ColumnX(c), RowY(r)), QPoint(ColumnX(c + 1), RowY(r + 1)));
}

QRect TPrintGeometry::TextLine(int k) const {
  const int c = k / rows_;
  const int r = k % rows_;
  // A title line is the cell itself; a picture cell's text is its last line.
  const int line = rows_ == kTextLines ? r : (kTextLines / rows_) * r + kTextLines / rows_ - 1;
  return QRect(QPoint(ColumnX(c), LineY(line)), QPoint(ColumnX(c + 1), LineY(line + 1)));
}

QRect TPrintGeometry::PictureRect(int k) const {
  const QRect cell = Cell(k);
  const QRect text = TextLine(k);
  // The bottom edge stops a margin above the cell's text line; when the margins leave no room the
  // rect is invalid, and the painter skips the picture.
  return QRect(QPoint(cell.left() + margin_, cell.top() + margin_),
               QPoint(cell.right() - margin_, text.top() - margin_));
}

int PaintPrintPages(QPagedPaintDevice& Device, const std::vector<TPrintPage>& Pages,
                    TPrintKind Kind, const QString& Header, TDiaCache* Cache) {
  if (Pages.empty()) return 0;
  QPainter painter;
  if (!painter.begin(&Device)) return -1;
  const TPrintGeometry g(Device.width() - 1, Device.height() - 1, PrintRows(Kind));
  const QFont font = PrintFont(g.FontHeight(), Device);
  const int lineHeight = std::max(1, g.FontHeight());
  QPen pen(Qt::black);
  // The line width grows with the font, a 40th of its height, and is at least one pixel.
  pen.setWidth(std::max(1, g.FontHeight() / 40));
  int painted = 0;
  for (const TPrintPage& page : Pages) {
    // Every page after the first needs a new device page; if the device refuses, painting stops
    // and the pages painted so far are returned.
    if (painted > 0 && !Device.newPage()) break;
    painter.setFont(font);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawText(QRect(g.HeaderAt(), QSize(g.Area().width(), lineHeight * 3 / 2)),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Header);
    // The ruling: 4 columns and the page's rows.
    for (int c = 0; c <= 4; ++c)
      painter.drawLine(g.ColumnX(c), g.RowY(0), g.ColumnX(c), g.RowY(g.Rows()));
    for (int r = 0; r <= g.Rows(); ++r)
      painter.drawLine(g.ColumnX(0), g.RowY(r), g.ColumnX(4), g.RowY(r));
    for (const TPrintEntry& e : page.Entries) {
      const int column = e.Cell / g.Rows();
      const QRect line = g.TextLine(e.Cell);
      const int top = line.top() + g.Margin();
      const int right = line.right() - g.Margin();
      const int labelLeft = line.left() + g.Margin();
      const int titleLeft = g.TitleX(column);
      // The label runs from the margin to the column's title start, a third of the column; widths
      // are kept at least 1 so the rects stay valid.
      painter.drawText(QRect(labelLeft, top, std::max(1, titleLeft - labelLeft), lineHeight),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       PrintLabel(page.Tray, e.Position));
      // A long title stops at the column's edge.
      painter.drawText(QRect(titleLeft, top, std::max(1, right - titleLeft), lineHeight),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, e.Dia->Title);
      if (Kind != TPrintKind::Pictures) continue;
      const QRect picture = g.PictureRect(e.Cell);
      if (!picture.isValid()) continue;
      // Without a picture file the cell shows the button colour.
      const bool drawn = Cache && !e.Dia->PictureFileName().isEmpty() &&
                         Cache->DrawPicture(e.Dia, painter, picture);
      if (!drawn) painter.fillRect(picture, PrintButtonFace());
    }
    ++painted;
  }
  painter.end();
  return painted;
}

}  // namespace kadrin
