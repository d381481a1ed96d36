#pragma once

#include <optional>

namespace orbeck {

// The descriptor of standard input.
inline constexpr int kStandardInput = 0;

// Which of the standard descriptors were closed when the program started.
struct ClosedStandardStreams {
  bool in = false;
  bool out = false;
  bool err = false;
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (a cron job, `>&-` in a
// script), so that no file opened later takes one of their numbers: a book opened on
// descriptor 1 would receive the listing, one on 2 the closing message. Says which were;
// nothing when /dev/null cannot be opened, and the program must then end at once.
std::optional<ClosedStandardStreams> OpenClosedStandardStreams();

// True when the program's standard output is a terminal (the command-line verbs then show
// aligned text rather than CSV).
bool StandardOutputIsTerminal();

}  // namespace orbeck
