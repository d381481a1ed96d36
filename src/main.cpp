#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/run_program.h"
#include "platform/terminal/terminal_platform.h"
#include "platform/terminal/terminfo.h"

namespace {

constexpr const char* kUsage =
    "Usage: orbeck [BOOK]\n"
    "A text-console address book for an 80 x 25 colour terminal.\n"
    "BOOK names the address book (BOOK.ORK) to open in place of the one in ORBECK.CFG.\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!args.empty() && args[0] == "--version") {
    std::puts("ORBECK 6.1");
    return 0;
  }
  // The screen program needs a terminal it can drive; say so before anything is read.
  if (std::string problem = orbeck::TerminalProblem(); !problem.empty()) {
    std::fprintf(stderr, "ORBECK: %s\n", problem.c_str());
    return 1;
  }
  // The platform is destroyed before a failure is reported: the terminal is restored and the
  // last screen printed, then the message follows on the normal screen. PlatformFailure is the
  // expected case; any other exception ends the program the same way rather than aborting
  // with the terminal still in raw mode.
  try {
    orbeck::TerminalPlatform platform;
    return orbeck::RunProgram(platform, args);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "ORBECK: %s\n", failure.what());
    return 1;
  }
}
