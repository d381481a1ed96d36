/*
 * Reads the arguments from left to right in one pass and returns at the first one that settles the
 * action; the words that settle nothing are collected as the book name.
 */
#include "app/command_line.h"

#include <algorithm>

namespace orbeck {

CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             std::span<const std::string_view> verbs) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      line.bookWords.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      return line;
    }
    if (arg == "-h" || arg == "--help") {
      line.action = CommandLine::Action::help;
      return line;
    }
    if (arg == "-V" || arg == "--version") {
      line.action = CommandLine::Action::version;
      return line;
    }
    // A lone "-" has size 1, so it passes this test and counts as a book word.
    if (arg.size() > 1 && arg[0] == '-') {
      line.action = CommandLine::Action::badUsage;
      line.problem = "unknown option '" + arg + "'";
      return line;
    }
    // Only the first argument can be a verb: "my list" stays a book name of two words.
    if (i == 0 && std::find(verbs.begin(), verbs.end(), arg) != verbs.end()) {
      line.action = CommandLine::Action::verb;
      line.verb = arg;
      line.verbArgs.assign(args.begin() + 1, args.end());
      return line;
    }
    line.bookWords.push_back(arg);
  }
  return line;
}

}  // namespace orbeck
