#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/screen_layout.h"

namespace orbeck {

class Console;
class Platform;
struct Program;

// The frame of the main screen, in the regions of core/screen_layout.h.
void DrawMainScreen(Console& console);
// The labels of the record's rows (kRecordRows), black on cyan.
void DrawRecordLabels(Console& console);
// Blanks the work area in bright white on black.
void ClearWorkArea(Console& console);
// Redraws one counter of the status panel (kCurrentRecordCounter, kTotalRecordsCounter) in
// black on white, in the whole-number form. A shorter number leaves the tail of a longer one.
void ShowCounter(Console& console, ScreenPlace counter, int value);
// During long work over the records (a search, an exchange) the counters move every
// kCounterStep records and show the last count at the end: a frame goes out at most every
// 50 ms, far longer than the step takes, and drawing a counter for every record cost as much as
// reading and writing the record.
inline constexpr int kCounterStep = 64;

// One run of a notice's text in its foreground colour, on black.
struct NoticeText {
  int foreground;
  std::string_view text;
};

// A notice in the work area, over what it shows: the texts one after the other from at, and
// below them a reason when there is one, then a closing line when there is one, in the colour
// of the last text. The reason keeps its words whole on as many lines as it needs, broken at
// blanks, down to the work area's last row; a word wider than a line (a file's path) shows its
// last component, and when that is still too wide its start and end around "...". Returns
// after two seconds (a key ends the wait early) and leaves the notice in view: each command
// clears the work area when it is done with it.
void ShowNotice(Platform& platform, ScreenPlace at, std::initializer_list<NoticeText> texts,
                std::string_view reason = {}, std::string_view closing = {});

// The pop-up menu of the work area (PopupMenu's results) at its place and in its colours.
int ShowWorkAreaPopup(Platform& platform, const std::vector<std::string>& items);

// The counters, the book name and the current record (read into recordBuffer).
void RefreshMainScreen(Program& program, Console& console);

}  // namespace orbeck
