/*
 * Lets the user place the virtual screen's picture areas with the mouse and size the screen by
 * resizing the window. A TScreenLayout built from the settings holds the areas' positions and
 * which are used; the dialog turns clicks, drags, menu items and combo choices into calls on it
 * and repaints. The panel has no paint code of its own: an event filter on it draws an offscreen
 * Picture and passes presses, moves and releases to MousePress, MouseMove and MouseRelease.
 * selected_ is the area drawn in red and dragged, or -1 for none, and WriteTo hands the layout and
 * the panel's size back to the settings.
 */
#include "ui/shell/screendesigner.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include "ui/shell/optionsform_parts.h"

namespace kadrin {

namespace {

// The label box in each area's lower right corner is 50 by 12 pixels.
constexpr int kLabelWidth = 50;
constexpr int kLabelHeight = 12;

// One area: its outline and the label box in its bottom-right corner.
void PaintDesignerArea(QPainter& P, const QRect& Area, const QString& Caption, const QColor& Face,
                       const QColor& Frame, const QColor& Text) {
  P.setBrush(Qt::NoBrush);
  P.setPen(Face);
  // Shrinking by one pixel keeps the outline inside the area: for a 384-wide area at x 0 the lines
  // fall at x 0 and x 383.
  P.drawRect(Area.adjusted(0, 0, -1, -1));
  // The label's right and bottom edges meet the area's: for an area over x 0 to 383 the label
  // starts at 384 - 50 = 334.
  const QRect label(Area.right() + 1 - kLabelWidth, Area.bottom() + 1 - kLabelHeight, kLabelWidth,
                    kLabelHeight);
  P.fillRect(label, Face);
  P.setPen(Frame);
  P.drawRect(label.adjusted(0, 0, -1, -1));
  P.setPen(Text);
  P.drawText(label, Qt::AlignCenter, Caption);
}

}  // namespace

// Controls first, then the menu checks and the selection, then the panel is sized to the stored
// screen size; only then is the window centred on its parent's monitor, or the primary screen, so
// its final size is the one centred.
TScreenDesigner::TScreenDesigner(const TSettings& Settings, QWidget* Parent)
    : QDialog(Parent), layout_(Settings) {
  setObjectName(QStringLiteral("DesignScreen"));
  setWindowTitle(options::Text(371, "Leinwand-Designer"));
  setAccessibleName(windowTitle());
  CreateControls();
  for (int i = 0; i < TScreenLayout::kAreas; ++i)
    areaItems_[static_cast<size_t>(i)]->setChecked(layout_.Used(i));
  selected_ = layout_.FirstUsed();
  comboSel_->setCurrentIndex(selected_);
  SizePanelTo(layout_.ScreenSize());
  if (const QScreen* monitor = Parent ? Parent->screen() : QGuiApplication::primaryScreen()) {
    QRect r = frameGeometry();
    r.moveCenter(monitor->availableGeometry().center());
    move(r.topLeft());
  }
}

void TScreenDesigner::CreateControls() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  panel_ = options::Described(
      new QWidget(this), "DPanel", QStringLiteral("Leinwand mit den Bildflächen"),
      QStringLiteral("Die Leinwand mit ihren Bildflächen: eine Fläche mit der Maus verschieben, "
                     "das Fenster ziehen, um die Leinwand zu vergrößern; rechte Maustaste für "
                     "das Menü"));
  // Every panel pixel is covered by the drawn image, so Qt need not clear the background first.
  panel_->setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, mouse moves reach the filter only while a button is held.
  panel_->setMouseTracking(false);
  panel_->installEventFilter(this);
  column->addWidget(panel_, 1);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(6, 6, 6, 6);
  comboSel_ = options::Described(new QComboBox(this), "ComboSel", QStringLiteral("Bildfläche"),
                                 QStringLiteral("Die Bildfläche wählen (und einschalten)"));
  for (int i = 0; i < TScreenLayout::kAreas; ++i) comboSel_->addItem(layout_.Caption(i));
  ok_ =
      options::Described(new QPushButton(QStringLiteral("Ok"), this), "BtnOk", QStringLiteral("Ok"),
                         QStringLiteral("Die Lage der Flächen und die Größe der Leinwand "
                                        "übernehmen"));
  ok_->setDefault(true);
  // Both fit below a screen one picture wide.
  comboSel_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  comboSel_->setMinimumContentsLength(4);
  ok_->setMinimumWidth(ok_->fontMetrics().horizontalAdvance(ok_->text()) + 24);
  bar->addWidget(comboSel_);
  bar->addStretch(1);
  bar->addWidget(ok_);
  column->addLayout(bar);

  auto* status =
      options::Described(new QStatusBar(this), "StatusBar", QStringLiteral("Statuszeile"),
                         QStringLiteral("Lage der verschobenen Fläche und Größe der "
                                        "Leinwand"));
  status->setSizeGripEnabled(true);
  position_ =
      options::Described(new QLabel(status), "StatusPosition", QStringLiteral("Lage der Fläche"),
                         QStringLiteral("Lage der verschobenen Fläche in Punkten"));
  size_ = options::Described(new QLabel(status), "StatusSize", QStringLiteral("Größe der Leinwand"),
                             QStringLiteral("Größe der Leinwand in Punkten"));
  // Their texts never widen the window beyond the screen: on a screen one
  // picture wide both still show whole.
  for (QLabel* l : {position_, size_})
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Stretch factors 4 and 3 split the status bar between position and size.
  status->addWidget(position_, 4);
  status->addWidget(size_, 3);
  column->addWidget(status);

  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("DesignerPopup"));
  popup_->setToolTipsVisible(true);
  for (int i = 0; i < TScreenLayout::kAreas; ++i) {
    QAction* a = popup_->addAction(layout_.Caption(i));
    a->setObjectName(QStringLiteral("Area%1").arg(i));
    a->setCheckable(true);
    a->setToolTip(QStringLiteral("Die Bildfläche %1 zeigen und verschieben lassen").arg(i + 1));
    // SetAreaUsed keeps the item's check and the selection in step with the layout.
    connect(a, &QAction::triggered, this, [this, i](bool On) { SetAreaUsed(i, On); });
    areaItems_[static_cast<size_t>(i)] = a;
  }
  popup_->addSeparator();
  QAction* adjust = popup_->addAction(options::Text(369, "ScreenAdjust"));
  adjust->setObjectName(QStringLiteral("ScreenAdjust"));
  adjust->setToolTip(
      QStringLiteral("Alle Flächen an die linke obere Ecke rücken und die "
                     "Leinwand um sie legen"));
  connect(adjust, &QAction::triggered, this, &TScreenDesigner::AdjustScreen);
  QAction* reset = popup_->addAction(options::Text(370, "ScreenReset"));
  reset->setObjectName(QStringLiteral("ScreenReset"));
  reset->setToolTip(
      QStringLiteral("Alle Flächen nach links oben; die Leinwand wird ein Bild "
                     "groß"));
  connect(reset, &QAction::triggered, this, &TScreenDesigner::ResetScreen);

  // Choosing an area in the combo turns it on and selects it, so a hidden area becomes visible and
  // draggable.
  connect(comboSel_, &QComboBox::activated, this, [this](int I) {
    SetAreaUsed(I, true);
    Select(I);
  });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

// Used areas other than the selected one are painted from the last index to the first, so lower
// indices end on top; the selected one comes last in red and white, so it is never covered.
QImage TScreenDesigner::Picture() const {
  QImage image(panel_->size(), QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  QFont small = p.font();
  small.setPixelSize(9);
  p.setFont(small);
  const QColor face = palette().color(QPalette::Button);
  for (int i = TScreenLayout::kAreas - 1; i >= 0; --i)
    if (layout_.Used(i) && i != selected_)
      PaintDesignerArea(p, layout_.AreaRect(i), layout_.Caption(i), face, Qt::black, Qt::black);
  if (selected_ >= 0 && layout_.Used(selected_))
    PaintDesignerArea(p, layout_.AreaRect(selected_), layout_.Caption(selected_), Qt::red,
                      Qt::white, Qt::white);
  return image;
}

// The panel's current size is written as the screen size.
void TScreenDesigner::WriteTo(TSettings& Settings) const {
  layout_.WriteTo(Settings, panel_->size());
}

// Both this and ResetScreen rearrange the layout and then fit the panel to its Extent.
void TScreenDesigner::AdjustScreen() {
  layout_.Adjust();
  SizePanelTo(layout_.Extent());
}

void TScreenDesigner::ResetScreen() {
  layout_.Reset();
  SizePanelTo(layout_.Extent());
}

bool TScreenDesigner::eventFilter(QObject* Watched, QEvent* Event) {
  // Events of any other object go to the default filter.
  if (Watched != panel_) return QDialog::eventFilter(Watched, Event);
  switch (Event->type()) {
    case QEvent::Paint: {
      QPainter p(panel_);
      p.drawImage(0, 0, Picture());  // drawn off the screen, shown in one go
      return true;
    }
    case QEvent::MouseButtonPress:
      MousePress(static_cast<QMouseEvent*>(Event));
      return true;
    case QEvent::MouseMove:
      MouseMove(static_cast<QMouseEvent*>(Event));
      return true;
    case QEvent::MouseButtonRelease:
      // A right-button release is ignored: the right press only opened the menu and started no
      // drag.
      if (static_cast<QMouseEvent*>(Event)->button() != Qt::RightButton) MouseRelease();
      return true;
    case QEvent::Resize:
      PanelResized();
      // Returns false so the panel still gets its own resize handling.
      return false;
    default:
      return QDialog::eventFilter(Watched, Event);
  }
}

// Area -1 clears the selection and leaves the combo showing no entry.
void TScreenDesigner::Select(int Area) {
  selected_ = Area;
  comboSel_->setCurrentIndex(Area);
  panel_->update();
}

void TScreenDesigner::SetAreaUsed(int Area, bool Used) {
  layout_.SetUsed(Area, Used);
  areaItems_[static_cast<size_t>(Area)]->setChecked(Used);
  // Turning off the selected area clears the selection, so no hidden area stays draggable.
  if (!Used && selected_ == Area) Select(-1);
  panel_->update();
}

void TScreenDesigner::MousePress(QMouseEvent* Event) {
  const QPoint at = Event->position().toPoint();
  if (Event->button() == Qt::RightButton) {
    popup_->popup(Event->globalPosition().toPoint());
    return;
  }
  // A click inside the selected area keeps it selected even where areas overlap; otherwise the
  // area AreaAt finds under the point becomes selected.
  if (selected_ < 0 || !layout_.AreaRect(selected_).contains(at)) Select(layout_.AreaAt(at));
  if (selected_ < 0) return;
  dragging_ = true;
  // grip_ is the click's offset inside the area, so the area keeps its place under the cursor: a
  // click at (110, 60) on an area at (100, 50) gives (10, 10).
  grip_ = at - layout_.AreaRect(selected_).topLeft();
  ShowPosition();
}

void TScreenDesigner::MouseMove(QMouseEvent* Event) {
  if (!dragging_ || selected_ < 0) return;
  // The new top left keeps that offset; MoveArea is also given the panel's size.
  const QPoint to = Event->position().toPoint() - grip_;
  layout_.MoveArea(selected_, to.x(), to.y(), panel_->size());
  panel_->update();
  ShowPosition();
}

void TScreenDesigner::MouseRelease() {
  if (!dragging_) return;
  dragging_ = false;
  panel_->update();
  // The position text shows only during a drag.
  position_->clear();
}

void TScreenDesigner::ShowPosition() {
  const TScreenValues& a = layout_.Area(selected_);
  position_->setText(QString::asprintf(" X = %d  Y = %d ", a.OffsetX, a.OffsetY));
}

void TScreenDesigner::PanelResized() {
  // The screen's width stays a multiple of four: the window follows.
  const int extra = panel_->width() % 4;
  // fixingWidth_ stops the Resize event that the resize below causes from starting another
  // correction.
  if (extra && !fixingWidth_) {
    fixingWidth_ = true;
    const int wider = 4 - extra;
    // Shrinks by the remainder while the panel stays at its minimum width or above, else grows to
    // the next multiple: 387 has remainder 3 and becomes 384, but if 384 were below the minimum it
    // grows by 1 to 388.
    resize(width() + (panel_->width() - extra >= panel_->minimumWidth() ? -extra : wider),
           height());
    fixingWidth_ = false;
  }
  size_->setText(QString::asprintf(" %d x %d", panel_->width(), panel_->height()));
}

void TScreenDesigner::SizePanelTo(const QSize& Screen) {
  // Fixed for a moment, the panel makes the layout size the window around it.
  panel_->setFixedSize(Screen);
  // Activating the layout applies the fixed size at once, so sizeHint below includes it.
  layout()->activate();
  resize(sizeHint().expandedTo(minimumSizeHint()));
  // Then the fixing is loosened: the panel may not shrink below the areas' Extent but may grow
  // without limit, so the user can resize the window.
  panel_->setMinimumSize(layout_.Extent());
  panel_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  layout()->activate();
  panel_->update();
}

}  // namespace kadrin
