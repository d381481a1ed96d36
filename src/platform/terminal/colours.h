#pragma once

namespace orbeck {

// The number of colours terminfo gives for TERM on the terminal fd; 8 when it knows none.
int TerminalColours(int fd);

}  // namespace orbeck
