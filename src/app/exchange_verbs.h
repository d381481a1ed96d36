#pragma once

#include <array>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace orbeck {

// The command-line verbs for scripts. Each takes the arguments after its name and returns the
// exit status: 0 on success, 1 on a failure, 2 on bad usage. Data goes to out, messages to
// err; text is written in codeset (the locale's, as iconv names it), converted from the
// book's code page 437. None of them needs a terminal.
struct VerbStreams {
  std::istream& in;  // what import reads from FILE "-"
  std::ostream& out;
  std::ostream& err;
  bool outIsTerminal;
  std::string codeset;
};

inline constexpr std::array<std::string_view, 3> kVerbNames = {"list", "export", "import"};

// Runs the verb (one of kVerbNames).
int RunVerb(std::string_view verb, const std::vector<std::string>& args, VerbStreams& streams);

// orbeck list [--csv] [--field NAME=TEXT ...] [--] [BOOK]
int ListVerb(const std::vector<std::string>& args, VerbStreams& streams);
// orbeck export [--format F] [--] BOOK FILE (FILE a file, a folder DIR/ or - for stdout)
int ExportVerb(const std::vector<std::string>& args, VerbStreams& streams);
// orbeck import [--format F] [--create] [--] BOOK FILE
int ImportVerb(const std::vector<std::string>& args, VerbStreams& streams);

}  // namespace orbeck
