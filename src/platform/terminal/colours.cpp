/*
 * Loads a terminfo entry just long enough to read its colour count.
 */
#include "platform/terminal/colours.h"

#include <curses.h>
#include <term.h>

namespace orbeck {

int TerminalColours(int fd) {
  int error = 0;
  // Given &error, setupterm returns on failure instead of ending the program.
  if (setupterm(nullptr, fd, &error) != OK) return 8;
  int colours = tigetnum(const_cast<char*>("colors"));
  del_curterm(cur_term);
  return colours > 0 ? colours : 8;
}

}  // namespace orbeck
