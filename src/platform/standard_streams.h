#pragma once

namespace orbeck {

// True when the program's standard output is a terminal (the command-line verbs then show
// aligned text rather than CSV).
bool StandardOutputIsTerminal();

}  // namespace orbeck
