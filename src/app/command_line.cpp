/*
 * Sorts the program's arguments into one action: help, version and a verb return from inside the
 * reading loop, other operands gather as book words, and a problem is looked for only once the
 * loop ends.
 */
#include "app/command_line.h"

#include <algorithm>

namespace orbeck {

std::vector<CommandOption> ProgramOptions() {
  return {
      HelpOption(),
      {"--version", "-V", "", "show the version and exit"},
      {kEndOfOptions, "", "", "end of the options: every later argument is part of BOOK"},
  };
}

CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             std::span<const std::string_view> verbs) {
  CommandLine line;
  const std::vector<CommandOption> options = ProgramOptions();
  OptionReader reader(args, options);
  while (reader.Next()) {
    // Whichever comes first wins: "--help --bogus" shows the help, as the rest is not read, while
    // "--bogus --help" is bad usage.
    if (reader.Is("--help")) {
      line.action = CommandLine::Action::help;
      return line;
    }
    if (reader.Is("--version")) {
      line.action = CommandLine::Action::version;
      return line;
    }
    // Only the first argument can be a verb: "orbeck -- list" opens LIST.ORK.
    if (reader.position() == 0 && std::ranges::find(verbs, reader.value()) != verbs.end()) {
      line.action = CommandLine::Action::verb;
      line.verb = reader.value();
      line.verbArgs.assign(args.begin() + 1, args.end());
      return line;
    }
    line.bookWords.push_back(reader.value());
  }
  // Next returns false at the end and at a problem alike; problem() tells which.
  if (!reader.problem().empty()) {
    line.action = CommandLine::Action::badUsage;
    line.problem = reader.problem();
  }
  return line;
}

}  // namespace orbeck
