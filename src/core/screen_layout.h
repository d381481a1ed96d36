#pragma once

#include "ui/color_attr.h"

namespace orbeck {

// A cell of the screen: row 1-25, column 1-80.
struct ScreenPlace {
  int row;
  int col;
};

// A rectangle of the screen, its edges included.
struct ScreenRegion {
  int top;
  int left;
  int bottom;
  int right;
};

// The fixed regions of the main screen. Commands draw in the work area only, and clear it when
// they end.
inline constexpr ScreenRegion kMenuPanel{1, 1, 23, 30};
inline constexpr ScreenRegion kTitleBar{1, 31, 1, 78};
inline constexpr ScreenRegion kWorkArea{2, 31, 18, 80};
inline constexpr ScreenRegion kStatusPanel{19, 31, 23, 78};

// The values of the status panel, drawn black on white.
inline constexpr ScreenPlace kCurrentRecordCounter{20, 48};
inline constexpr ScreenPlace kTotalRecordsCounter{21, 48};
inline constexpr ScreenPlace kDeletedFlag{22, 48};
inline constexpr ScreenPlace kBookName{22, 58};

// Where a command's notice stands in the work area, and its colours on black: what went wrong
// blinks in light red, plain words are bright white.
inline constexpr ScreenPlace kNotice{10, 40};
inline constexpr int kNoticeBlink = 28;
inline constexpr int kNoticePlain = 15;

// The pop-up menus of the work area (the sort fields, the print choices): the row and column
// PopupMenu takes, and its colours.
inline constexpr ScreenPlace kPopupMenu{4, 44};
inline constexpr int kPopupNormalAttr = ColorAttr(0, 3);
inline constexpr int kPopupHotkeyAttr = ColorAttr(0, 0);
inline constexpr int kPopupBarAttr = ColorAttr(12, 0);

}  // namespace orbeck
