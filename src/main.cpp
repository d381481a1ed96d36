#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/exchange_verbs.h"
#include "app/run_program.h"
#include "platform/codeset.h"
#include "platform/standard_streams.h"
#include "platform/terminal/terminal_platform.h"
#include "platform/terminal/terminfo.h"

namespace {

constexpr const char* kUsage =
    "Usage: orbeck [BOOK]\n"
    "       orbeck list|export|import ARGUMENTS (each with its own --help)\n"
    "A text-console address book for an 80 x 25 colour terminal.\n"
    "BOOK names the address book (BOOK.ORK) to open in place of the one in ORBECK.CFG.\n"
    "  list [BOOK]        the records on standard output, as text or CSV\n"
    "  export BOOK FILE   the book to FILE.asc, FILE.csv or FILE.vcf\n"
    "  import BOOK FILE   the records of such a file appended to the book\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "  --             end of the options: every later argument is part of BOOK\n";

// Help and version go to standard output; a write that fails (a full disk, a closed pipe)
// is a failure of the command, not a success.
int PrintAndExit(const char* text) {
  const bool written = std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
  if (written) return 0;
  std::perror("orbeck: standard output");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const orbeck::CommandLine line = orbeck::ParseCommandLine(args, orbeck::kVerbNames);
  switch (line.action) {
    case orbeck::CommandLine::Action::help:
      return PrintAndExit(kUsage);
    case orbeck::CommandLine::Action::version:
      return PrintAndExit("ORBECK 6.1\n");
    case orbeck::CommandLine::Action::badUsage:
      std::fprintf(stderr, "orbeck: %s\n%s", line.problem.c_str(), kUsage);
      return 2;
    case orbeck::CommandLine::Action::verb: {
      // The verbs write for scripts: no terminal, data on stdout, messages on stderr.
      orbeck::VerbStreams streams{std::cout, std::cerr, orbeck::StandardOutputIsTerminal(),
                                  orbeck::UserLocaleCodeset()};
      try {
        return orbeck::RunVerb(line.verb, line.verbArgs, streams);
      } catch (const std::exception& failure) {
        std::fprintf(stderr, "orbeck: %s\n", failure.what());
        return 1;
      }
    }
    case orbeck::CommandLine::Action::screen:
      break;
  }
  // The screen program needs a terminal it can drive; say so before anything is read.
  if (const std::string problem = orbeck::TerminalProblem(); !problem.empty()) {
    std::fprintf(stderr, "ORBECK: %s\n", problem.c_str());
    return 1;
  }
  // The platform is destroyed before a failure is reported: the terminal is restored and the
  // last screen printed, then the message follows on the normal screen. PlatformFailure is the
  // expected case; any other exception ends the program the same way rather than aborting
  // with the terminal still in raw mode.
  try {
    orbeck::TerminalPlatform platform;
    return orbeck::RunProgram(platform, line.bookWords);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "ORBECK: %s\n", failure.what());
    return 1;
  }
}
