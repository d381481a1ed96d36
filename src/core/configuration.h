#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orbeck {

class Console;
struct Program;

// A configuration that cannot be used; the message is shown on the fatal error screen.
class ConfigurationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// There is no ORBECK.CFG at all, so the user is told how to make one.
class ConfigurationMissing : public ConfigurationError {
 public:
  using ConfigurationError::ConfigurationError;
};

// The command-line text from the arguments after the program's name: joined with one blank,
// leading blanks removed, a to z upper-cased, trailing blanks kept.
std::string CommandLineText(const std::vector<std::string>& args);

// Reads the four items of ORBECK.CFG in the current directory, lets a non-empty commandLine
// replace the configured book name, checks the values in order and sets program.config and
// program.bookFileName. Throws ConfigurationMissing when there is no ORBECK.CFG, else
// ConfigurationError with the first failing check's message. A file of fewer than four items
// is the PlatformFailure "Input past end of file: ORBECK.CFG".
void ReadConfiguration(Program& program, const std::string& commandLine);

// The file a verb's BOOK names when it is a path rather than a name: a BOOK that holds a "/" or
// ends in .ORK in any letter case. One that ends in .ORK is the file itself; a last part with no
// period names its book as a name does ("../books/work" is "../books/WORK.ORK"). Nothing for a
// name. Throws ConfigurationError for a path whose last part is empty or has another extension
// ("notes.csv" is no book, so that a CSV file is never written to as one).
std::optional<std::string> BookFileOfPath(const std::string& book);

// For a verb: the configuration and program.bookFileName. ORBECK.CFG is read and checked as
// ReadConfiguration does when it is in the current directory; without it the configuration is
// the defaults (all twelve fields, config.defaults set). book is a name, as the screen
// program's command line takes it, a path (BookFileOfPath), or empty for the book ORBECK.CFG
// names (ConfigurationMissing without one).
void ReadVerbConfiguration(Program& program, const std::string& book);

// The fatal error screen: the screen cleared in the colours in force, a beep, then at row 10,
// column 10 "ERROR: " in red on black and the message in light cyan on black.
void FatalError(Console& console, std::string_view message);

}  // namespace orbeck
