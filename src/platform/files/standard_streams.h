#pragma once

namespace orbeck {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (a cron job, `>&-` in a
// script), so that no file opened later takes one of their numbers: a book opened on
// descriptor 1 would receive the listing, one on 2 the closing message. False when /dev/null
// cannot be opened; the program must then end at once.
bool OpenClosedStandardStreams();

// True when the program's standard output is a terminal (the command-line verbs then show
// aligned text rather than CSV).
bool StandardOutputIsTerminal();

}  // namespace orbeck
