/*
 * Reads arguments against a table of CommandOption and lays the same table out as help text. A
 * caller loops on OptionReader::Next, asks Is and value after each true result, and looks at
 * problem once it returns false. The help side runs OptionEntries, then LabelWidth, then
 * HelpTable, which OptionsHelp joins into one call.
 */
#include "app/command_options.h"

#include <algorithm>
#include <optional>

namespace orbeck {

CommandOption HelpOption() { return {"--help", "-h", "", "show this help and exit"}; }

namespace {

// The option an argument names ("--format", "-h"), with the value it holds after "=" when it
// gives the option so ("--format=csv"); no option when it names none.
struct NamedOption {
  const CommandOption* option = nullptr;
  std::optional<std::string_view> attachedValue;
};
NamedOption OptionNamed(std::string_view arg, std::span<const CommandOption> options) {
  for (const CommandOption& option : options) {
    if (arg == option.name || (!option.alias.empty() && arg == option.alias)) return {&option, {}};
    // Only the full name of an option that takes a value matches with "=": "--format=csv" gives
    // "csv" and "--format=" an empty value, while a switch or an alias followed by "=" matches
    // nothing.
    if (!option.valueName.empty() && arg.starts_with(option.name) &&
        arg.substr(option.name.size()).starts_with('=')) {
      return {&option, arg.substr(option.name.size() + 1)};
    }
  }
  return {};
}

}  // namespace

bool OptionReader::Next() {
  option_ = nullptr;
  while (next_ < args_.size()) {
    position_ = next_;
    const std::string& arg = args_[next_++];
    // The length test comes before arg[0] and makes "" and "-" operands; optionsEnded_ does the
    // same for "-x" after "--".
    if (optionsEnded_ || arg.size() < 2 || arg[0] != '-') {
      value_ = arg;
      return true;
    }
    const auto [option, attachedValue] = OptionNamed(arg, options_);
    if (option == nullptr) {
      problem_ = "unknown option '" + arg + "'";
      return false;
    }
    if (option->name == kEndOfOptions) {
      optionsEnded_ = true;
      continue;
    }
    if (option->valueName.empty()) {
      value_.clear();
    } else if (attachedValue) {
      value_ = *attachedValue;
    } else if (next_ < args_.size()) {
      // The next argument is taken whatever it looks like, so "--format --help" reads "--help" as
      // the value.
      value_ = args_[next_++];
    } else {
      problem_ = std::string(option->name) + " needs " +
                 (option->wanted.empty() ? std::string(option->valueName) : option->wanted);
      return false;
    }
    option_ = option;
    return true;
  }
  return false;
}

std::string HelpTable(std::span<const HelpEntry> entries, std::size_t labelWidth) {
  const std::string under(2 + labelWidth + 2, ' ');
  std::string help;
  for (const HelpEntry& entry : entries) {
    // labelWidth must be at least the longest label's length: the subtraction is unsigned and
    // would wrap to a huge count.
    help += "  " + entry.label + std::string(labelWidth - entry.label.size(), ' ') + "  ";
    for (char c : entry.text) {
      help += c;
      if (c == '\n') help += under;
    }
    help += '\n';
  }
  return help;
}

std::vector<HelpEntry> OptionEntries(std::span<const CommandOption> options) {
  std::vector<HelpEntry> entries;
  for (const CommandOption& option : options) {
    std::string label = option.alias.empty() ? "" : std::string(option.alias) + ", ";
    label += option.name;
    if (!option.valueName.empty()) label += " " + std::string(option.valueName);
    entries.push_back({std::move(label), option.help});
  }
  return entries;
}

std::size_t LabelWidth(std::span<const HelpEntry> entries) {
  std::size_t width = 0;
  for (const HelpEntry& entry : entries) width = std::max(width, entry.label.size());
  return width;
}

std::string OptionsHelp(std::span<const CommandOption> options) {
  const std::vector<HelpEntry> entries = OptionEntries(options);
  return HelpTable(entries, LabelWidth(entries));
}

}  // namespace orbeck
