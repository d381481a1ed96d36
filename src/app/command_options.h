#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orbeck {

// One option of a command line, as its reader and its help take it.
struct CommandOption {
  std::string_view name;       // "--format"; kEndOfOptions ends the options
  std::string_view alias;      // a short form ("-h"), or none
  std::string_view valueName;  // the value's name in the help ("F"); none for a switch
  std::string help;            // its text in the help; later lines stand under the first
  // What the value may be, for the message when it is missing; none: the value's name.
  std::string wanted = {};
};

// The option after which every argument is an operand.
inline constexpr std::string_view kEndOfOptions = "--";

// -h, --help, which every command line takes.
CommandOption HelpOption();

// Reads a command line's arguments against its options, one at a time, in order: an option
// (with its value: the next argument, or what follows "=" in the same one) or an operand.
// kEndOfOptions is read and passed over, every argument after it an operand. "-" and the empty
// argument are operands; any other argument that starts with "-" and is no option is a problem.
class OptionReader {
 public:
  OptionReader(const std::vector<std::string>& args, std::span<const CommandOption> options)
      : args_(args), options_(options) {}

  // Reads the next option or operand; false at the end of the arguments, or at a problem (an
  // unknown option, an option without its value), which ends the reading.
  bool Next();
  // Whether what was read is the option of that name; false for an operand.
  bool Is(std::string_view name) const { return option_ != nullptr && option_->name == name; }
  // The option's value, or the operand.
  const std::string& value() const { return value_; }
  // The place in the arguments of what was read (of the option, not of its value).
  std::size_t position() const { return position_; }
  // What was wrong, for the usage message; empty when the arguments were read to their end.
  const std::string& problem() const { return problem_; }

 private:
  const std::vector<std::string>& args_;
  std::span<const CommandOption> options_;
  std::size_t next_ = 0;
  bool optionsEnded_ = false;
  const CommandOption* option_ = nullptr;
  std::string value_;
  std::size_t position_ = 0;
  std::string problem_;
};

// One line of a help table: a label ("--csv", "list", ".asc") and its text, whose later lines
// stand under the first.
struct HelpEntry {
  std::string label;
  std::string text;
};

// The entries, a line each (and a line for each later line of a text): two blanks, the label
// padded to labelWidth, two blanks, the text.
std::string HelpTable(std::span<const HelpEntry> entries, std::size_t labelWidth);

// The help's labels of the options: "--field NAME=TEXT", "-h, --help".
std::vector<HelpEntry> OptionEntries(std::span<const CommandOption> options);

// The width of the widest label.
std::size_t LabelWidth(std::span<const HelpEntry> entries);

// The options as the help lists them, in the order of the table, their texts in one column.
std::string OptionsHelp(std::span<const CommandOption> options);

}  // namespace orbeck
