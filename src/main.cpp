#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/exchange_verbs.h"
#include "app/run_program.h"
#include "app/verbs.h"
#include "core/configuration.h"
#include "platform/text/codeset.h"
#include "platform/failure.h"
#include "platform/files/standard_streams.h"
#include "platform/text/terminal_text.h"
#include "platform/files/termination_signals.h"
#include "platform/terminal/terminal_platform.h"

namespace {

// Where `make install` puts the sample ORBECK.CFG.
constexpr const char* kSampleConfiguration = ORBECK_DOC_DIR "/ORBECK.CFG";

// The usage lines: the screen program's, then each verb's.
std::string Usage() {
  std::string usage = "Usage: orbeck [BOOK]\n";
  for (const orbeck::Verb* verb : orbeck::kVerbs) {
    usage += "       orbeck " + std::string(verb->usage) + "\n";
  }
  return usage;
}

// What the program is, the help's first paragraph.
constexpr const char* kAbout =
    "An address book for the text console: one book is a file of 256-byte records, shown\n"
    "one record at a time on an 80 x 25 colour screen. BOOK (at most 8 characters, no\n"
    "period, / or control character) opens BOOK.ORK in place of the book ORBECK.CFG\n"
    "names; a missing book is created empty. A change is written to the book at once.\n"
    "\n";

// The help after the verbs: the keys, ORBECK.CFG, the environment, the files, the exit status.
constexpr const char* kHelpAfterVerbs =
    "Keys: A to Q, or Up, Down, Home, End and Enter, run a command of the main menu;\n"
    "Esc or Q quits. In a form, Enter accepts a field and Esc leaves it; Ins switches\n"
    "insert and overwrite; Ctrl+Home blanks the field. Esc leaves a pop-up menu.\n"
    "\n"
    "ORBECK.CFG, read from the current directory, holds four items, one a line:\n"
    "  305            the area code, exactly 3 characters\n"
    "  COM1:          the modem's serial device, ending in \":\"\n"
    "  FRIENDS        the default book, at most 8 characters, no period, / or control\n"
    "                 character\n"
    "  YES            YES to export and import all twelve fields, NO for nine\n"
    "A sample is installed as " ORBECK_DOC_DIR "/ORBECK.CFG.\n"
    "\n"
    "Environment:\n"
    "  ORBECK_PRINTER where printing goes: a file or device (appended to), |COMMAND\n"
    "                 (piped to it); unset or empty: the spooler, lp -o raw\n"
    "  ORBECK_COM1 .. ORBECK_COM4\n"
    "                 the device of COM1: .. COM4: (else /dev/ttyS0 .. /dev/ttyS3), or\n"
    "                 |COMMAND, run for each dial with the number in ORBECK_DIAL_NUMBER\n"
    "\n"
    "Files: ORBECK.CFG (read), NAME.ORK (the books, read and written, locked while open),\n"
    "NAME.ASC (written by export, read by import), a hidden temporary file beside a book\n"
    "while it is sorted or its marked records removed.\n"
    "\n"
    "Exit status:\n"
    "  0      quit, or a verb that succeeded\n"
    "  1      a failure of a file, printer or serial device, a configuration error, a book\n"
    "         held by another ORBECK, a terminal the screen cannot use, a verb that failed\n"
    "  2      bad usage\n"
    "  128+N  ended by signal N (SIGHUP, SIGINT, SIGQUIT, SIGTERM)\n";

// The program's help after its usage lines: the options and the verbs in one column.
std::string Help() {
  const std::vector<orbeck::HelpEntry> options = orbeck::OptionEntries(orbeck::ProgramOptions());
  std::vector<orbeck::HelpEntry> verbs;
  for (const orbeck::Verb* verb : orbeck::kVerbs) {
    verbs.push_back({std::string(verb->name), std::string(verb->summary)});
  }
  const std::size_t width = std::max(orbeck::LabelWidth(options), orbeck::LabelWidth(verbs));
  return std::string(kAbout) + "Options:\n" + orbeck::HelpTable(options, width) +
         "\nVerbs (each takes --help; FILE is " + orbeck::FormatChoices(".") +
         " by its extension or --format,\n"
         "- for standard input or output, a folder of vCards when it ends in /):\n" +
         orbeck::HelpTable(verbs, width) + "\n" + kHelpAfterVerbs;
}

// Help and version go to standard output; a write that fails (a full disk, a closed pipe)
// is a failure of the command, not a success.
int PrintAndExit(const std::string& text) {
  const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  if (written) return 0;
  std::perror("orbeck: standard output");
  return 1;
}

// The one line of an ending failure, on standard error once the terminal is given back. It may
// quote a name or a file's contents: no byte of it goes to the terminal as a control.
void Report(const char* message) {
  const std::string shown = orbeck::TerminalText(orbeck::UserLocaleCodeset()).Shown(message);
  std::fprintf(stderr, "orbeck: %s\n", shown.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file; with no /dev/null there is nowhere safe to say so.
  const std::optional<orbeck::ClosedStandardStreams> closed = orbeck::OpenClosedStandardStreams();
  if (!closed) return 1;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const orbeck::CommandLine line = orbeck::ParseCommandLine(args, orbeck::VerbNames());
  switch (line.action) {
    case orbeck::CommandLine::Action::help:
      return PrintAndExit(Usage() + Help());
    case orbeck::CommandLine::Action::version:
      return PrintAndExit("ORBECK 6.1\n");
    case orbeck::CommandLine::Action::badUsage:
      Report(line.problem.c_str());
      std::fprintf(stderr, "%sTry 'orbeck --help' for more information.\n", Usage().c_str());
      return 2;
    case orbeck::CommandLine::Action::verb: {
      // The verbs write for scripts: no terminal, data on stdout, messages on stderr.
      orbeck::EndOnTerminationSignals();
      orbeck::VerbStreams streams{orbeck::kStandardInput,
                                  std::cout,
                                  std::cerr,
                                  orbeck::StandardOutputIsTerminal(),
                                  orbeck::UserLocaleCodeset(),
                                  closed->out};
      try {
        return orbeck::RunVerb(line.verb, line.verbArgs, streams);
      } catch (const std::exception& failure) {
        Report(failure.what());
        return 1;
      }
    }
    case orbeck::CommandLine::Action::screen:
      break;
  }
  // Each handler runs after the platform is destroyed: the terminal is restored and the last
  // screen printed (the fatal error screen stays in view), then the message follows on the
  // normal screen. Any other exception ends the program the same way rather than aborting
  // with the terminal still in raw mode. A terminal the screen cannot use fails the
  // platform's construction, before anything is read or written.
  try {
    orbeck::TerminalPlatform platform;
    return orbeck::RunProgram(platform, line.bookWords);
  } catch (const orbeck::ConfigurationMissing& error) {
    Report(error.what());
    std::fprintf(stderr,
                 "orbeck: to make one, copy %s into this directory and edit its four lines\n",
                 kSampleConfiguration);
    return 1;
  } catch (const orbeck::TerminationSignal& signal) {
    Report(signal.what());
    return 128 + signal.signal();
  } catch (const std::exception& failure) {
    Report(failure.what());
    return 1;
  }
}
