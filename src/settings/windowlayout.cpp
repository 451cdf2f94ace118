/*
 * Reads and writes a window layout through one Bind function that lists every value with its
 * section and key. TBinder walks that list in either direction. The standard store and a layout
 * file share the window values. The "Hardware" widget places and the tray editor rows are bound
 * only for a layout file. Reading binds against Defaults so that missing values fall back; writing
 * binds a copy against itself, since defaults are unused when writing.
 */
#include "settings/windowlayout.h"

#include <QString>

#include "settings/inifile.h"
#include "settings/valuestore.h"

namespace kadrin {

namespace {

QString Hex2(int I) {
  // Two upper-case hex digits: 10 gives "0A" and 27, the last track row, gives "1B".
  return QStringLiteral("%1").arg(I, 2, 16, QLatin1Char('0')).toUpper();
}

void BindPlace(TBinder& B, const QString& Window, TWindowPlace& P, const TWindowPlace& D, bool Size,
               bool Visible) {
  B.Int(Window, "Left", P.Left, D.Left);
  B.Int(Window, "Top", P.Top, D.Top);
  B.Int(Window, "Width", P.Width, D.Width);
  // Height and Visible are bound only when asked; a place without them keeps what it had.
  if (Size) B.Int(Window, "Height", P.Height, D.Height);
  if (Visible) B.Bool(Window, "Visible", P.Visible, D.Visible);
}

void Bind(TWindowLayout& L, const TWindowLayout& D, TBinder& B, bool LayoutFile) {
  const QString main = QStringLiteral("MainWindow");
  B.Int(main, "Left", L.MainLeft, D.MainLeft);
  B.Int(main, "Top", L.MainTop, D.MainTop);
  B.Int(main, "Width", L.MainWidth, D.MainWidth);
  for (int i = 0; i < TWindowLayout::kTrackRows; ++i) {
    const QString row = QStringLiteral("Track") + Hex2(i);
    B.Bool(row, "Active", L.Tracks[i].Active, D.Tracks[i].Active);
    B.Int(row, "Number", L.Tracks[i].Number, D.Tracks[i].Number);
  }
  BindPlace(B, QStringLiteral("FindMarkerWindow"), L.FindMarker, D.FindMarker, true, true);
  BindPlace(B, QStringLiteral("TitleEditor"), L.TitleEditor, D.TitleEditor, true, true);
  const QString status = QStringLiteral("StatusWindow");
  B.Bool(status, "Valid", L.StatusValid, D.StatusValid);
  BindPlace(B, status, L.Status, D.Status, true, true);
  BindPlace(B, QStringLiteral("CutterWindow"), L.Cutter, D.Cutter, true, false);
  const QString arranger = QStringLiteral("ArrangerWindow");
  B.Int(arranger, "Left", L.ArrangerLeft, D.ArrangerLeft);
  B.Int(arranger, "Top", L.ArrangerTop, D.ArrangerTop);
  B.Int(arranger, "Width", L.ArrangerWidth, D.ArrangerWidth);
  B.Int(arranger, "VisibleTracks", L.ArrangerVisibleTracks, D.ArrangerVisibleTracks);
  const QString tray = QStringLiteral("TrayEditor");
  // The tray editor's height is never stored, and its Visible key comes after Rows, bound
  // separately below.
  BindPlace(B, tray, L.TrayEditor, D.TrayEditor, false, false);
  B.Int(tray, "Rows", L.TrayEditorRows, D.TrayEditorRows);
  B.Bool(tray, "Visible", L.TrayEditor.Visible, D.TrayEditor.Visible);
  BindPlace(B, QStringLiteral("SlideSorter"), L.SlideSorter, D.SlideSorter, true, true);
  const QString screen = QStringLiteral("VirtualScreenWindow");
  B.Int(screen, "Left", L.VirtualScreen.Left, D.VirtualScreen.Left);
  B.Int(screen, "Top", L.VirtualScreen.Top, D.VirtualScreen.Top);
  B.Bool(screen, "Visible", L.VirtualScreen.Visible, D.VirtualScreen.Visible);

  if (!LayoutFile) return;
  const QString hardware = QStringLiteral("Hardware");
  // Each key is the prefix plus the index in hex, so relay widget 11 is "RelDisp0B". The loop runs
  // over each array's own size, 16 or 12.
  const auto bindWidgets = [&](const char* Prefix, auto& Values, const auto& Defaults) {
    for (size_t i = 0; i < Values.size(); ++i) {
      const QByteArray name = QByteArray(Prefix) + Hex2(static_cast<int>(i)).toLatin1();
      B.Int(hardware, name.constData(), Values[i], Defaults[i]);
    }
  };
  bindWidgets("ProDisp", L.ProDisp, D.ProDisp);
  bindWidgets("10VDisp", L.DimmerDisp, D.DimmerDisp);
  bindWidgets("RelDisp", L.RelDisp, D.RelDisp);
  for (int i = 0; i < TWindowLayout::kTrayRows; ++i) {
    const QByteArray n = Hex2(i).toLatin1();
    B.Int(tray, (QByteArray("RowTrayNr") + n).constData(), L.TrayRows[i].Tray, D.TrayRows[i].Tray);
    B.Int(tray, (QByteArray("ColOffSet") + n).constData(), L.TrayRows[i].Offset,
          D.TrayRows[i].Offset);
  }
}

const QString kEnvironment = QStringLiteral("Environment");

}  // namespace

TWindowLayout TWindowLayout::Defaults(int ScreenWidth, int MainHeight, bool LayoutFile) {
  TWindowLayout l;
  l.MainWidth = ScreenWidth;
  for (int i = 0; i < kTrackRows; ++i) {
    l.Tracks[i].Number = i;
    // With LayoutFile, only rows 4 to 7 start inactive; for the standard, rows 3 to 7 do. Rows 8
    // to 27 are always active.
    l.Tracks[i].Active = i < (LayoutFile ? 4 : 3) || i > 7;
  }
  l.Status.Visible = true;
  l.ArrangerWidth = ScreenWidth;
  l.TrayEditor.Top = MainHeight;
  l.TrayEditor.Width = ScreenWidth;
  l.ProDisp.fill(TWidgetPos::kAbsent);
  l.DimmerDisp.fill(TWidgetPos::kAbsent);
  l.RelDisp.fill(TWidgetPos::kAbsent);
  // Only the first three projector widgets are present, on the top edge at left 0, 72 and 144;
  // every other widget is absent.
  for (int i = 0; i < 3; ++i) l.ProDisp[i] = TWidgetPos::Pack(72 * i, 0);
  return l;
}

bool TWindowLayout::ReadStandard(int ScreenWidth, int MainHeight) {
  TStandardStore store(QStringLiteral("5.0/Layout"));
  TBinder binder(store, true);
  Bind(*this, Defaults(ScreenWidth, MainHeight, false), binder, false);
  const std::optional<QString> mark = store.Get(QStringLiteral("Magic"), QStringLiteral("Magic"));
  // The values are read whether or not the mark is there, so a store without it still yields the
  // defaults; the result only reports the mark.
  return mark && ParseInt(*mark, false) == kMagic;
}

void TWindowLayout::WriteStandard() const {
  TStandardStore store(QStringLiteral("5.0/Layout"));
  // Bind takes a non-const layout, so a copy serves as both values and defaults.
  TWindowLayout values = *this;
  TBinder binder(store, false);
  Bind(values, values, binder, false);
  store.Set(QStringLiteral("Magic"), QStringLiteral("Magic"), QString::number(kMagic));
}

bool TWindowLayout::Load(const TIniFile& File, int ScreenWidth, int MainHeight) {
  TIniStore store(File);
  const std::optional<QString> valid = store.Get(kEnvironment, QStringLiteral("LayoutValid"));
  // The flag may be decimal or "0x" hex. A missing, unparsable or zero flag returns before
  // anything is read, so this layout keeps its values.
  if (!valid || ParseInt(*valid, true).value_or(0) == 0) return false;
  TBinder binder(store, true);
  Bind(*this, Defaults(ScreenWidth, MainHeight, true), binder, true);
  return true;
}

void TWindowLayout::Store(TIniFile& File) const {
  TIniStore store(File);
  // The flag is set before the values, and Load tests it before reading any of them.
  store.Set(kEnvironment, QStringLiteral("LayoutValid"), QStringLiteral("1"));
  TWindowLayout values = *this;
  TBinder binder(store, false);
  Bind(values, values, binder, true);
}

}  // namespace kadrin
