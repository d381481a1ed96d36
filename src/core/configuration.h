#pragma once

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

// The fatal error screen: the screen cleared in the colours in force, a beep, then at row 10,
// column 10 "ERROR: " in red on black and the message in light cyan on black.
void FatalError(Console& console, std::string_view message);

}  // namespace orbeck
