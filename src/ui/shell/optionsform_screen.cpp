// The settings dialog's pages "Pfade" (the folders of pictures and waves)
// and "Screen" (the virtual screen and its matrix of screen areas).

#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "ui/shell/optionsform.h"
#include "ui/shell/optionsform_parts.h"
#include "ui/widgets/reasonlabel.h"

namespace kadrin {

using options::Described;
using options::Padded;
using options::RadioGroup;
using options::Text;

// Builds the page as four caption-over-field pairs, one per folder, each field with a "..."
// chooser button beside it; the page has the dialog as its Qt parent, which owns it.
QWidget* TOptionsForm::CreatePathsPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("PagePaths"));
  auto* grid = new QGridLayout(page);
  // Each row gives the text number and fallback caption for Text, the object name of the line edit
  // (its button gets the same name plus "Choose"), and the tooltip. The row order fixes the paths_
  // slot: 0 picture folder, 1 alternate picture folder, 2 wave folder, 3 alternate wave folder.
  const struct {
    int textNo;
    const char *caption, *name;
    QString tip;
  } rows[] = {
      {360, "kdb-folder", "PicPath", QStringLiteral("Ordner, in dem die Dia-Bilder liegen")},
      {362, "Alt-kdb-folder", "AltPicPath",
       QStringLiteral("Ordner, in dem Dia-Bilder gesucht werden, die im ersten fehlen")},
      {361, "wav-folder", "WavPath", QStringLiteral("Ordner, in dem die Wave-Dateien liegen")},
      {363, "Alt-wav-folder", "AltWavPath",
       QStringLiteral("Ordner, in dem Wave-Dateien gesucht werden, die im ersten fehlen")},
  };
  const QString chooserCaption = Text(358, "Ordner wählen");
  int row = 0;
  for (const auto& r : rows) {
    const QString caption = Text(r.textNo, r.caption);
    auto* edit = Described(new QLineEdit(page), r.name, caption, r.tip);
    // Kept in a named QByteArray so the pointer from constData stays valid for the whole Described
    // call.
    const QByteArray buttonName = QByteArray(r.name) + "Choose";
    auto* choose = Described(new QPushButton(QStringLiteral("..."), page), buttonName.constData(),
                             caption + QStringLiteral(" wählen"), chooserCaption);
    // Caps the button at the width of its "..." plus 24 pixels for the frame, so the line edit in
    // the stretching column 0 takes the rest.
    choose->setMaximumWidth(choose->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    // Grid row 2*row holds the caption across both columns and row 2*row+1 the edit and its
    // button; for the wave folder (row 2) that is grid rows 4 and 5.
    grid->addWidget(new QLabel(caption, page), 2 * row, 0, 1, 2);
    grid->addWidget(edit, 2 * row + 1, 0);
    grid->addWidget(choose, 2 * row + 1, 1);
    // row runs from 0 to 3 here, so paths_ must have at least four slots.
    paths_[static_cast<size_t>(row)] = edit;
    // The lambda holds the edit and the caption by value; the field's current text seeds the
    // chooser, and an empty answer leaves the field as it was.
    connect(choose, &QPushButton::clicked, this, [this, edit, chooserCaption] {
      const QString folder = AskFolder(chooserCaption, edit->text());
      if (!folder.isEmpty()) edit->setText(folder);
    });
    ++row;
  }
  // After four pairs, grid row 8 is the first empty one; stretching it packs all fields at the top
  // instead of spreading them over the page.
  grid->setRowStretch(2 * row, 1);
  grid->setColumnStretch(0, 1);
  return page;
}

// Builds the page top to bottom: mix-mode and picture-size groups side by side, the scale row, the
// always-on-top box, the matrix table with its error label below. The connections come last, once
// every member pointer they use is set.
QWidget* TOptionsForm::CreateScreenPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("PageScreen"));
  auto* grid = new QGridLayout(page);
  grid->addWidget(
      RadioGroup(page, picMixMode_, Padded(400, "BildMixMode"),
                 {Text(401, "*.kdc - Modus"), Text(402, "Original-Bitmaps-Modus")}, "PicMixBigMode",
                 QStringLiteral("Woraus die virtuelle Leinwand ihre Bilder mischt")),
      0, 0);
  // Kept as a member because the mix-mode handler below enables and disables it.
  picSizeBox_ = RadioGroup(
      page, picSize_, Padded(403, "PicSize"),
      {QStringLiteral("384 x 256"), QStringLiteral("576 x 384"), QStringLiteral("768 x 512")},
      "PicMixScale", QStringLiteral("Bildgröße der Mischung (nur im Original-Bitmaps-Modus)"));
  grid->addWidget(picSizeBox_, 0, 1);

  auto* scale = new QGridLayout;
  // The value is in thousandths: 1000 is 1 : 1 and 3000 is 3 : 1, so a single step of 10 moves the
  // label by 0.01 and a page step of 100 by 0.10.
  screenScale_ = options::Slider(page, 1000, 3000, "ScreenScale",
                                 QStringLiteral("Größe der virtuellen Leinwand"),
                                 QStringLiteral("Vergrößerung der virtuellen Leinwand"));
  screenScale_->setSingleStep(10);
  screenScale_->setPageStep(100);
  // The starting text is that of 3000; the valueChanged handler below rewrites it whenever the
  // slider moves.
  screenScaleLabel_ = options::ValueLabel(page, "ScreenScaleLabel", QStringLiteral("3.00 : 1"));
  scale->addWidget(new QLabel(QStringLiteral("Größe der Leinwand"), page), 0, 0);
  // Columns 1 and 5 are empty spacers of 8 and 16 pixels; column 3, the slider, takes all extra
  // width.
  scale->setColumnMinimumWidth(1, 8);
  scale->addWidget(new QLabel(QStringLiteral("1 : 1"), page), 0, 2);
  scale->addWidget(screenScale_, 0, 3);
  scale->addWidget(new QLabel(QStringLiteral("3 : 1"), page), 0, 4);
  scale->setColumnMinimumWidth(5, 16);
  scale->addWidget(screenScaleLabel_, 0, 6);
  scale->setColumnStretch(3, 1);
  grid->addLayout(scale, 1, 0, 1, 2);
  screenOnTop_ = options::CheckBox(page, 377, "Screen always on Top", "ScreenOnTop",
                                   QStringLiteral("Die virtuelle Leinwand bleibt über den "
                                                  "anderen Fenstern"));
  grid->addWidget(screenOnTop_, 2, 0, 1, 2);

  grid->addWidget(new QLabel(Text(374, "ScreenMatrix"), page), 3, 0, 1, 2);
  // One row per screen area, TSettings::kScreens of them, and three columns: name, X offset, Y
  // offset.
  screenMatrix_ = Described(new QTableWidget(TSettings::kScreens, 3, page), "ScreenMatrix",
                            Text(374, "ScreenMatrix"),
                            QStringLiteral("Name und Versatz (in Punkten) jeder Bildfläche der "
                                           "virtuellen Leinwand"));
  screenMatrix_->setHorizontalHeaderLabels(
      {QStringLiteral("Name"), QStringLiteral("Offset X"), QStringLiteral("Offset Y")});
  QStringList rows;
  for (int i = 0; i < TSettings::kScreens; ++i) rows << QString::number(i);
  screenMatrix_->setVerticalHeaderLabels(rows);
  const QString tips[] = {QStringLiteral("Name der Bildfläche"),
                          QStringLiteral("Waagrechter Versatz in Punkten (ganze Zahl, auf "
                                         "Vielfache von 4 gerundet)"),
                          QStringLiteral("Senkrechter Versatz in Punkten (ganze Zahl)")};
  // Every cell gets its own item carrying its column's tooltip; the two offset columns are
  // right-aligned like numbers.
  for (int r = 0; r < TSettings::kScreens; ++r)
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem;
      item->setToolTip(tips[c]);
      if (c) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      screenMatrix_->setItem(r, c, item);
    }
  // The name column takes the spare width; each offset column is fixed at the width of "Offset X"
  // plus 24 pixels.
  QHeaderView* h = screenMatrix_->horizontalHeader();
  h->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int c = 1; c < 3; ++c) {
    h->setSectionResizeMode(c, QHeaderView::Fixed);
    h->resizeSection(c, h->fontMetrics().horizontalAdvance(QStringLiteral("Offset X")) + 24);
  }
  QHeaderView* v = screenMatrix_->verticalHeader();
  v->setSectionResizeMode(QHeaderView::Fixed);
  // Rows are fixed at one text line plus 8 pixels, which lets the minimum height below be computed
  // exactly.
  v->setDefaultSectionSize(v->fontMetrics().height() + 8);
  screenMatrix_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  screenMatrix_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Room for about 14 digits of name, both fixed offset columns and 60 more pixels.
  screenMatrix_->setMinimumWidth(h->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 14 +
                                 2 * h->sectionSize(1) + 60);
  // All eight rows stand without scrolling.
  screenMatrix_->setMinimumHeight(h->sizeHint().height() +
                                  TSettings::kScreens * v->defaultSectionSize() +
                                  2 * screenMatrix_->frameWidth());
  grid->addWidget(screenMatrix_, 4, 0, 1, 2);
  // The error label sits right under the table; the stretch on row 6 keeps everything above packed
  // at the top.
  screenMatrixError_ = ReasonLabel("ScreenMatrixError", page);
  grid->addWidget(screenMatrixError_, 5, 0, 1, 2);
  grid->setRowStretch(6, 1);

  // Only the button with id 1 matters: the size box is enabled exactly while that button is
  // checked.
  connect(picMixMode_, &QButtonGroup::idToggled, this, [this](int Id, bool On) {
    if (Id == 1) picSizeBox_->setEnabled(On);
  });
  connect(screenScale_, &QSlider::valueChanged, this, [this](int V) {
    // V = 1234 gives 1234 / 1000 = 1 and 1234 % 1000 / 10 = 23, so "1.23 : 1"; %2.2d pads, so 1050
    // shows "1.05 : 1".
    screenScaleLabel_->setText(QString::asprintf("%d.%2.2d : 1", V / 1000, V % 1000 / 10));
  });
  connect(screenMatrix_, &QTableWidget::itemChanged, this, [this] {
    // Each cell change runs CheckInput at once, except while filling_ is true.
    if (!filling_) CheckInput();
  });
  return page;
}

}  // namespace kadrin
