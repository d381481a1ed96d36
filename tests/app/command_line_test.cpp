/*
 * Checks how ParseCommandLine turns program arguments into an action, with the book words or the
 * verb and its arguments beside it. One table pairs argument lists with the whole expected result,
 * and a second test looks at the text that comes with a refusal. Both pass the same short verb
 * list, so what counts as a verb is settled here.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace orbeck {
namespace {

using Action = CommandLine::Action;

// A verb counts only as the first argument and in this exact case: {"list"} is a verb, while
// {"LIST"}, {"friends", "list"} and {"--", "list"} are book words.
constexpr std::string_view kVerbs[] = {"list", "export", "import"};

TEST(CommandLine, ArgumentsAgainstWhatTheyAskFor) {
  const struct {
    std::vector<std::string> args;
    Action action;
    std::vector<std::string> bookWords;
    std::string verb;
    std::vector<std::string> verbArgs;
  } kCases[] = {
      {{}, Action::screen, {}, "", {}},
      {{"friends"}, Action::screen, {"friends"}, "", {}},
      {{"my", "book"}, Action::screen, {"my", "book"}, "", {}},
      {{"-h"}, Action::help, {}, "", {}},
      {{"--help"}, Action::help, {}, "", {}},
      {{"-V"}, Action::version, {}, "", {}},
      {{"--version"}, Action::version, {}, "", {}},
      {{"-x"}, Action::badUsage, {}, "", {}},
      {{"--list"}, Action::badUsage, {}, "", {}},
      {{"friends", "-q"}, Action::badUsage, {}, "", {}},
      {{"-"}, Action::screen, {"-"}, "", {}},
      {{"--", "-h"}, Action::screen, {"-h"}, "", {}},
      {{"--", "list"}, Action::screen, {"list"}, "", {}},
      {{"LIST"}, Action::screen, {"LIST"}, "", {}},
      {{"list"}, Action::verb, {}, "list", {}},
      {{"list", "--csv", "-h"}, Action::verb, {}, "list", {"--csv", "-h"}},
      {{"export", "FRIENDS", "OUT.CSV"}, Action::verb, {}, "export", {"FRIENDS", "OUT.CSV"}},
      {{"friends", "list"}, Action::screen, {"friends", "list"}, "", {}},
      {{"-x", "list"}, Action::badUsage, {}, "", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine line = ParseCommandLine(c.args, kVerbs);
    EXPECT_EQ(line.action, c.action);
    // For a refused line only the presence of a problem text is checked; its book words and verb
    // are not compared.
    if (line.action == Action::badUsage) {
      EXPECT_FALSE(line.problem.empty());
      continue;
    }
    EXPECT_EQ(line.bookWords, c.bookWords);
    EXPECT_EQ(line.verb, c.verb);
    EXPECT_EQ(line.verbArgs, c.verbArgs);
  }
}

TEST(CommandLine, BadUsageNamesTheOption) {
  EXPECT_NE(ParseCommandLine({"--lsit"}, kVerbs).problem.find("--lsit"), std::string::npos);
}

}  // namespace
}  // namespace orbeck
