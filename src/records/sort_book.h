#pragma once

namespace orbeck {

class Platform;
struct Program;

// "F - Sort address book": the sort-field pop-up, then the sort.
void ShowSortMenu(Program& program, Platform& platform);

}  // namespace orbeck
