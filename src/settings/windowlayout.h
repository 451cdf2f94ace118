#pragma once
// Where the windows stand and which are open: the standard below
// "5.0/Layout/" of the user's settings store, a project's own in its layout
// file, together with the controller status widgets of that project.

#include <array>
#include <cstdint>

namespace kadrin {

class TIniFile;

struct TWindowPlace {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = false;
};

// A row of the tray editor: the tray it shows and the position in its first
// column.
struct TTrayRow {
  int Tray = 0;
  int Offset = 0;
};

struct TTrackRow {
  bool Active = true;
  int Number = 0;  // the track shown in the row
};

// A status widget's place: left + 65536 × top, or -1 when the widget is absent.
struct TWidgetPos {
  static constexpr int32_t kAbsent = -1;
  static int32_t Pack(int Left, int Top) {
    return static_cast<int32_t>(static_cast<uint32_t>(Left & 0xFFFF) |
                                (static_cast<uint32_t>(Top & 0xFFFF) << 16));
  }
  static int Left(int32_t Packed) {
    return static_cast<int>(static_cast<uint32_t>(Packed) & 0xFFFF);
  }
  static int Top(int32_t Packed) { return static_cast<int>(static_cast<uint32_t>(Packed) >> 16); }
};

// Default-constructed it is all zero, except that tray editor row i shows
// tray i; Defaults gives the program's defaults.
struct TWindowLayout {
  static constexpr int kTrackRows = 28;
  static constexpr int kTrayRows = 12;
  // In the standard: "Magic"/"Magic".
  static constexpr int kMagic = 3445458;

  static constexpr std::array<TTrayRow, kTrayRows> DefaultTrayRows() {
    std::array<TTrayRow, kTrayRows> rows{};
    for (int i = 0; i < kTrayRows; ++i) rows[static_cast<size_t>(i)].Tray = i;
    return rows;
  }

  // The defaults for a screen ScreenWidth wide and a main window MainHeight
  // high. A layout file lets rows 4 to 7 default to inactive, the standard
  // rows 3 to 7.
  static TWindowLayout Defaults(int ScreenWidth, int MainHeight, bool LayoutFile);

  // Read with the defaults for missing or unreadable values. False when the
  // mark is missing: a first start, whose caller applies a preset and saves
  // that as the standard.
  bool ReadStandard(int ScreenWidth, int MainHeight);
  void WriteStandard() const;
  // False, and nothing read, when "Environment"/"LayoutValid" is not set;
  // the caller then loads the standard.
  bool Load(const TIniFile& File, int ScreenWidth, int MainHeight);
  // The values, the mark and the status widgets.
  void Store(TIniFile& File) const;

  int MainLeft = 0, MainTop = 0, MainWidth = 0;  // its height is fixed
  std::array<TTrackRow, kTrackRows> Tracks;
  TWindowPlace FindMarker, TitleEditor, Cutter, SlideSorter;
  TWindowPlace Status;
  bool StatusValid = false;  // the status window is placed from its values only then
  int ArrangerLeft = 0, ArrangerTop = 0, ArrangerWidth = 0, ArrangerVisibleTracks = 0;
  TWindowPlace TrayEditor;
  int TrayEditorRows = 3;
  // Layout file only ("TrayEditor"/"RowTrayNr.." and "ColOffSet.."): row i
  // shows tray i from position 0 unless the file says otherwise.
  std::array<TTrayRow, kTrayRows> TrayRows = DefaultTrayRows();
  TWindowPlace VirtualScreen;  // Left, Top and Visible only

  // Layout file only ("Hardware"): projector, dimmer and relay widgets.
  std::array<int32_t, 16> ProDisp{};
  std::array<int32_t, 16> DimmerDisp{};
  std::array<int32_t, 12> RelDisp{};
};

}  // namespace kadrin
