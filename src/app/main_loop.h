#pragma once

namespace orbeck {

class Platform;
struct Program;

// Refreshes the main screen, asks the main menu for a command and runs it, until Esc or
// "Q - Quit to DOS", which show the title panel and return.
void RunMainLoop(Program& program, Platform& platform);

}  // namespace orbeck
