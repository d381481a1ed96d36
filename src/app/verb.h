#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/program.h"

namespace orbeck {

// What a verb reads and writes: data goes to out, messages to err; text is written in codeset
// (the locale's, as iconv names it), converted from the book's code page 437. No verb needs a
// terminal.
struct VerbStreams {
  int in;  // the descriptor import reads FILE "-" from
  std::ostream& out;
  std::ostream& err;
  bool outIsTerminal;
  std::string codeset;
  // Standard output was closed when the program started (/dev/null stands in for it): a verb
  // whose data goes there fails rather than write to nowhere.
  bool outClosed = false;
};

// A command-line verb for scripts. It takes the arguments after its name and returns the exit
// status: 0 on success, 1 on a failure, 2 on bad usage.
struct Verb {
  std::string_view name;     // as typed after "orbeck"
  std::string_view usage;    // its usage line after "orbeck ", its name first
  std::string_view summary;  // its line in orbeck --help
  int (*run)(const std::vector<std::string>& args, VerbStreams& streams);
};

// The first line of the verb's help: "Usage: orbeck " and its usage line.
std::string UsageLine(const Verb& verb);

// A message quotes names and file contents; it is read on a terminal whatever err is.
std::string Shown(const VerbStreams& streams, std::string_view text);

// Says on err what was wrong with the verb's arguments and where its help is; returns 2.
int Usage(VerbStreams& streams, const Verb& verb, const std::string& problem);

// Says on err what failed; returns 1.
int Failed(VerbStreams& streams, const std::string& what);

// The data written: 0, or 1 (and the failure on err) when out could not take it.
int Finish(VerbStreams& streams);

// Writes the help to out; the status as Finish gives it.
int ShowHelp(VerbStreams& streams, std::string_view help);

// 1, and "standard output is closed" on err, when it was; else nothing.
std::optional<int> RefuseClosedOutput(VerbStreams& streams);

// Reads ORBECK.CFG, when there is one, and opens the book BOOK names (a name, as the screen
// program's command line takes it, or a path: ReadVerbConfiguration), the one ORBECK.CFG names
// when book is empty; creates it only when create is true. Empty when it cannot; the reason is
// on err.
std::optional<Program> OpenConfiguredBook(const std::string& book, VerbStreams& streams,
                                          bool create = false);

}  // namespace orbeck
