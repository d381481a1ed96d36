#include "app/command_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbeck {
namespace {

const std::vector<CommandOption> kOptions = {
    {"--csv", "-c", "", "a switch"},
    {"--field", "", "NAME=TEXT", "a value"},
    {"--format", "", "F", "a value with its own message", "asc or csv"},
    {kEndOfOptions, "", "", "the end"},
    HelpOption(),
};

// What the reader read, one item per Next: "--name=value" for an option (with its place), the
// operand as it stands; then "problem: ..." when it stopped at one.
std::vector<std::string> Read(const std::vector<std::string>& args) {
  std::vector<std::string> items;
  OptionReader reader(args, kOptions);
  while (reader.Next()) {
    std::string item = std::to_string(reader.position()) + " ";
    bool option = false;
    for (const CommandOption& o : kOptions) {
      if (reader.Is(o.name)) {
        item += std::string(o.name) + "=";
        option = true;
      }
    }
    items.push_back(item + (option ? "" : "operand ") + reader.value());
  }
  if (!reader.problem().empty()) items.push_back("problem: " + reader.problem());
  return items;
}

TEST(OptionReader, ReadsOptionsValuesAndOperandsInOrder) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> items;
  } kCases[] = {
      {{}, {}},
      {{"a", "-", ""}, {"0 operand a", "1 operand -", "2 operand "}},
      {{"--csv", "-c"}, {"0 --csv=", "1 --csv="}},
      {{"--field", "x=1", "--field=y=2", "--field="},
       {"0 --field=x=1", "2 --field=y=2", "3 --field="}},
      {{"--field", "--help"}, {"0 --field=--help"}},  // a value, whatever it looks like
      {{"--", "--csv", "--"}, {"1 operand --csv", "2 operand --"}},
      {{"a", "--help", "b"}, {"0 operand a", "1 --help=", "2 operand b"}},
      {{"-h"}, {"0 --help="}},
      {{"--csv=1"}, {"problem: unknown option '--csv=1'"}},
      {{"a", "-x", "b"}, {"0 operand a", "problem: unknown option '-x'"}},
      {{"--fields=a"}, {"problem: unknown option '--fields=a'"}},
      {{"--help=x"}, {"problem: unknown option '--help=x'"}},
      {{"--field"}, {"problem: --field needs NAME=TEXT"}},
      {{"a", "--format"}, {"0 operand a", "problem: --format needs asc or csv"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Read(c.args), c.items) << testing::PrintToString(c.args);
  }
}

// The labels in one column two blanks after the widest, a text's later lines under its first.
TEST(OptionsHelp, ListsTheTableInItsOrder) {
  EXPECT_EQ(OptionsHelp(kOptions),
            "  -c, --csv          a switch\n"
            "  --field NAME=TEXT  a value\n"
            "  --format F         a value with its own message\n"
            "  --                 the end\n"
            "  -h, --help         show this help and exit\n");
  const std::vector<HelpEntry> entries = {{".asc", "two\nlines"}, {".x", "one"}};
  EXPECT_EQ(HelpTable(entries, 6), "  .asc    two\n          lines\n  .x      one\n");
}

}  // namespace
}  // namespace orbeck
