/*
 * Builds the header panels shown beside the timeline's tracks, each with a title label. The audio
 * variant adds a mute toggle, a volume slider, and a level meter that takes the title's place
 * while positive peaks arrive. The slide and aux variant adds an inactive toggle and two selection
 * buttons, and renames the track through a dialog on a title click or F2. Changes made with the
 * controls emit OnChange. The Set methods use QSignalBlocker, so changes made in code emit
 * nothing. SetTag resets the panel through the virtual SetDefaults, whose titles are built from
 * the tag.
 */
#include "ui/timeline/statuspanel.h"

#include <QInputDialog>
#include <QKeyEvent>
#include <QMouseEvent>

#include "strings/gettext.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/levelmeter.h"
#include "ui/widgets/logslider.h"
#include "ui/widgets/speedbutton.h"

namespace kadrin {

namespace {

const QColor kDownColor = ColorFromRgb(12632256);

// A numbered text, or the given German fallback when the library lacks it.
QString Text(int N, const char* Fallback) {
  const QString t = GetText(N);
  // When GetText has no text for the number, the fallback is used; a number FallbackOf does not
  // list gives an empty fallback.
  return t.isEmpty() ? QString::fromUtf8(Fallback) : t;
}

const char* FallbackOf(int N) {
  switch (N) {
    case 260:
      return "Spur inaktiv schalten";
    case 261:
      return "Events ab dem Locator auswählen";
    case 262:
      return "Alle Events der Spur auswählen";
    case 263:
      return "Dia-Spur";
    case 264:
      return "Neuer Name der Spur:";
    case 266:
      return "Audio Track";
    case 267:
      return "Projektor";
    case 306:
      return "Aux";
    case 393:
      return "Aux-Spur";
  }
  return "";
}

QString Text(int N) {
  return Text(N, FallbackOf(N));
}

}  // namespace

TStatusPanel::TStatusPanel(QWidget* parent) : TBevelPanel(parent) {
  SetBevelOuter(TBevel::Lowered);
  resize(115, 50);
  title_ = new QLabel(QStringLiteral("untitled"), this);
  title_->setAttribute(Qt::WA_TranslucentBackground);
  QPalette pal = title_->palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  title_->setPalette(pal);
}

void TStatusPanel::SetTag(int V) {
  if (V == tag_) return;
  tag_ = V;
  // SetDefaults is virtual and rebuilds the title from the new tag, so changing the tag discards a
  // renamed title.
  SetDefaults();
}

void TStatusPanel::resizeEvent(QResizeEvent* event) {
  TBevelPanel::resizeEvent(event);
  LayoutControls();
}

TSpeedButton* TStatusPanel::MakeButton(const QString& Caption, const QString& Hint, int W) {
  auto* b = new TSpeedButton(this);
  b->setText(Caption);
  b->setToolTip(Hint);
  b->setAccessibleName(Hint);
  // Every button is 17 pixels high; the hint serves as both tooltip and accessible name.
  b->resize(W, 17);
  return b;
}

// ---------------------------------------------------------------- audio

TAudioStatusPanel::TAudioStatusPanel(QWidget* parent, int Tag) : TStatusPanel(parent) {
  // Set directly rather than through SetTag, because SetDefaults needs the controls built below
  // and is called once they exist.
  tag_ = Tag;
  mute_ = MakeButton(QStringLiteral("M"), QStringLiteral("Spur stummschalten"), 17);
  mute_->SetToggle(true);
  mute_->SetDownColor(kDownColor);
  slider_ = new TLogSlider(this);
  slider_->resize(60, 17);
  slider_->setToolTip(QStringLiteral("Lautstärke der Spur"));
  slider_->setAccessibleName(slider_->toolTip());
  title_->setToolTip(QStringLiteral("Name der Spur; rechte Maustaste: Eigenschaften"));
  // Volume runs 0..32768; 16384 is the default that SetDefaults restores.
  slider_->SetRange(0, 32768);
  slider_->SetPosition(16384);
  meter_ = new TLevelMeter(this);
  meter_->resize(60, 8);
  meter_->hide();
  meter_->setToolTip(QStringLiteral("Pegel der Spur"));
  meter_->setAccessibleName(meter_->toolTip());
  ColorChanged();
  connect(mute_, &QAbstractButton::toggled, this, [this](bool down) {
    muted_ = down;
    emit OnChange(this);
  });
  connect(slider_, &TLogSlider::Changed, this, [this] {
    volume_ = slider_->Position();
    emit OnChange(this);
  });
  SetDefaults();
  LayoutControls();
}

void TAudioStatusPanel::SetDefaults() {
  // The letter comes from the tag clamped to 0..7: tag 2 gives C, and tag 9 also gives H.
  SetTitle(Text(266) + QLatin1Char(' ') + QChar('A' + std::clamp(tag_, 0, 7)));
  SetVolume(16384);
  SetMuted(false);
}

void TAudioStatusPanel::SetEditLocked(bool V) {
  TStatusPanel::SetEditLocked(V);
  mute_->setEnabled(!V);
  slider_->setEnabled(!V);
}

void TAudioStatusPanel::SetVolume(int32_t V) {
  const QSignalBlocker quiet(slider_);
  slider_->SetPosition(std::clamp(V, 0, 32768));
  // Read back from the slider so volume_ holds the position the slider actually took.
  volume_ = slider_->Position();
}

void TAudioStatusPanel::SetMuted(bool V) {
  muted_ = V;
  const QSignalBlocker quiet(mute_);
  mute_->setChecked(V);
}

bool TAudioStatusPanel::MeterShown() const {
  return !meter_->isHidden();
}

void TAudioStatusPanel::SetPeak(int32_t V) {
  peak_ = V;
  // A positive peak shows the meter in place of the title and restarts the hold count.
  if (V > 0) {
    meter_->show();
    title_->hide();
    hold_ = kPeakHold;
    meter_->SetValue(V);
  } else if (hold_ > 0) {
    // Each non-positive peak during the hold counts down; the title comes back when the count
    // reaches zero. A non-positive peak with no hold running only stores the value.
    if (--hold_ == 0) {
      meter_->hide();
      title_->show();
    } else {
      meter_->SetValue(V);
    }
  }
}

void TAudioStatusPanel::ResetPeak() {
  peak_ = 0;
  hold_ = 0;
  meter_->Clear();
  meter_->hide();
  title_->show();
}

void TAudioStatusPanel::ColorChanged() {
  // The slider's bevel and groove follow the header's colour.
  slider_->BevelColor = Color();
  slider_->GrooveColor = Color();
  slider_->update();
}

void TAudioStatusPanel::LayoutControls() {
  const int b = BevelExtent();
  const int W = width();
  const int H = height();
  // rows is how many 20-pixel rows fit inside the bevel, at most 4; e.g. height 50 with bevel 2
  // gives (50 - 4 - 3) / 20 = 2.
  const int rows = std::min((H - 2 * b - 3) / 20, 4);
  mute_->show();
  slider_->show();
  meter_->setVisible(peak_ > 0);
  title_->setVisible(peak_ <= 0);
  // With three or more rows the controls keep the geometry they already have.
  if (rows >= 3) return;
  int y;
  if (rows <= 1) {
    mute_->hide();
    slider_->hide();
    if (rows <= 0 && H - 2 * b < 10) {
      meter_->hide();
      title_->hide();
      return;
    }
    // One row or less: only the meter and title, centred around an 8-pixel meter. Below 10 inner
    // pixels even they are hidden.
    y = (H - 2 * b - 8) / 2 + b;
  } else {
    y = (H - 2 * b - 34) / 2 + b + 3;
  }
  meter_->setGeometry(b + 4, y, std::max(W - 2 * b - 7, 0), 8);
  title_->setGeometry(b + 10, y - 6, std::max(W - 2 * b - 13, 0), fontMetrics().height());
  if (rows == 2) {
    // The slider takes the width the mute button and gaps leave; width 115 with bevel 2 gives 78,
    // with the mute button at x 89.
    const int sw = std::max(W - 2 * b - 33, 0);
    slider_->setGeometry(b + 4, y + 14, sw, 17);
    mute_->setGeometry(b + 4 + sw + 5, y + 14, 17, 17);
  }
}

// ---------------------------------------------------------------- slide and aux

TSelectStatusPanel::TSelectStatusPanel(QWidget* parent, int Tag, int TitleText, int QueryText,
                                       int FirstTrack)
    : TStatusPanel(parent), titleText_(TitleText), queryText_(QueryText), firstTrack_(FirstTrack) {
  tag_ = Tag;
  inactive_ = MakeButton(QStringLiteral("I"), Text(260), 17);
  inactive_->SetToggle(true);
  inactive_->SetDownColor(kDownColor);
  // Pictures where the form had arrows drawn with characters ("|->", "<-->").
  fromLocator_ = MakeButton(QString(), Text(261), 34);
  fromLocator_->setIcon(KadrinIcon(TIconKind::SelectToEnd));
  // The button tags let an OnClick receiver tell the two selection buttons apart.
  fromLocator_->SetTag(1);
  all_ = MakeButton(QString(), Text(262), 34);
  all_->setIcon(KadrinIcon(TIconKind::SelectAll));
  all_->SetTag(2);
  connect(inactive_, &QAbstractButton::toggled, this, [this](bool down) {
    inActive_ = down;
    emit OnChange(this);
  });
  for (TSpeedButton* b : {fromLocator_, all_})
    connect(b, &QAbstractButton::clicked, this, [this, b] { emit OnClick(b, this); });
  title_->installEventFilter(this);
  title_->setCursor(Qt::IBeamCursor);
  title_->setToolTip(QStringLiteral("Name der Spur: klicken oder F2 zum Umbenennen"));
  setFocusPolicy(Qt::TabFocus);
}

void TSelectStatusPanel::SetDefaults() {
  // Tracks are numbered from 1 by subtracting firstTrack_; a slide panel with tag 10 gets number
  // 3.
  SetTitle(QStringLiteral("%1 %2").arg(Text(titleText_)).arg(tag_ - firstTrack_ + 1));
  SetInActive(false);
}

void TSelectStatusPanel::SetInActive(bool V) {
  if (V == inActive_) return;
  inActive_ = V;
  const QSignalBlocker quiet(inactive_);
  inactive_->setChecked(V);
}

void TSelectStatusPanel::SetEditLocked(bool V) {
  // The selection buttons change nothing of the track and stay usable.
  TStatusPanel::SetEditLocked(V);
  inactive_->setEnabled(!V);
}

void TSelectStatusPanel::LayoutControls() {
  const int b = BevelExtent();
  const int W = width();
  // Same vertical placement as the audio panel's two-row layout, so the headers line up.
  const int y = (height() - 2 * b - 34) / 2 + b + 3;
  title_->setGeometry(b + 10, y - 6, std::max(W - 2 * b - 13, 0), fontMetrics().height());
  // The buttons are right-aligned: all_ covers W-b-109..W-b-75, fromLocator_ starts there, and
  // inactive_ ends 7 pixels from the right inner edge.
  all_->move(W - b - 109, y + 14);
  fromLocator_->move(W - b - 75, y + 14);
  inactive_->move(W - b - 24, y + 14);
}

bool TSelectStatusPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == title_ && event->type() == QEvent::MouseButtonRelease &&
      title_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
    Rename();
    return true;
  }
  return TStatusPanel::eventFilter(watched, event);
}

void TSelectStatusPanel::keyPressEvent(QKeyEvent* event) {
  // F2 renames from the keyboard, as in file managers.
  if (event->key() == Qt::Key_F2)
    Rename();
  else
    TStatusPanel::keyPressEvent(event);
}

void TSelectStatusPanel::Rename() {
  // Locked editing blocks renaming from both the click and F2.
  if (editLocked_) return;
  const QString caption = QStringLiteral("%1 %2").arg(Text(queryText_)).arg(tag_ - firstTrack_ + 1);
  bool ok = false;
  const QString text =
      QInputDialog::getText(this, caption, Text(264), QLineEdit::Normal, Title(), &ok);
  // A cancelled dialog or an unchanged name emits no OnChange.
  if (!ok || text == Title()) return;
  SetTitle(text);
  emit OnChange(this);
}

TDiaStatusPanel::TDiaStatusPanel(QWidget* parent, int Tag)
    : TSelectStatusPanel(parent, Tag, 267, 263, 8) {
  // Called here because the base constructor cannot reach the derived SetDefaults and
  // LayoutControls.
  SetDefaults();
  LayoutControls();
}

TAuxStatusPanel::TAuxStatusPanel(QWidget* parent, int Tag)
    : TSelectStatusPanel(parent, Tag, 306, 393, 24) {
  SetDefaults();
  LayoutControls();
}

}  // namespace kadrin
