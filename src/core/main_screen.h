#pragma once

#include <string_view>

namespace orbeck {

class Console;
class Platform;
struct Program;

// The fixed layout of the main screen: menuPanel rows 1-23 columns 1-30, title bar row 1
// columns 31-78, workArea rows 2-18 columns 31-80, statusPanel rows 19-23 columns 31-78.

void DrawMainScreen(Console& console);
// The twelve record labels in black on cyan at column 31.
void DrawRecordLabels(Console& console);
// Blanks rows 2-18, columns 31-80, in bright white on black.
void ClearWorkArea(Console& console);
// The counters, the book name and the current record (read into recordBuffer).
void RefreshMainScreen(Program& program, Console& console);
// A command that could not do its work while the book stays whole: clears the work area, shows
// heading at row 10, column 40 in blinking light red and the reason below it in bright white
// (wrapped at column 80, up to three rows), pauses two seconds and clears the work area.
void ShowCommandFailure(Platform& platform, std::string_view heading, std::string_view reason);
// The full-screen title panel; returns after a key.
void ShowTitlePanel(Platform& platform);

}  // namespace orbeck
