#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_options.h"

namespace orbeck {

// What the command line asks for. The screen program takes the arguments as its book name
// (joined with blanks, as start-up does); a verb takes the arguments after it, options
// included; help and version take nothing more.
struct CommandLine {
  enum class Action { screen, help, version, verb, badUsage };
  Action action = Action::screen;
  std::vector<std::string> bookWords;  // screen: the words of the book name, may be empty
  std::string verb;                    // verb: its name as typed
  std::vector<std::string> verbArgs;   // verb: every argument after it
  std::string problem;                 // badUsage: what was wrong, for the usage message
};

// The screen program's options, as ParseCommandLine reads them and its help lists them:
// -h/--help, -V/--version, and "--", after which every argument is a book word.
std::vector<CommandOption> ProgramOptions();

// Reads the arguments after the program's name against ProgramOptions. Any other argument that
// starts with "-" is bad usage, so that a mistyped option never names a book. A first argument
// equal to one of verbs (as typed, lower case) is that verb; "orbeck LIST" and "orbeck -- list"
// open the book LIST.ORK.
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             std::span<const std::string_view> verbs);

}  // namespace orbeck
