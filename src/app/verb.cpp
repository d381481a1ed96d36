/*
 * Shared steps of the command-line verbs: opening the book, wording messages and turning outcomes
 * into exit statuses. Usage and Failed write to the error stream and return the status, so a verb
 * can report and end in one return statement. Text from outside passes through Shown first.
 */
#include "app/verb.h"

#include "core/configuration.h"
#include "platform/failure.h"
#include "platform/text/terminal_text.h"

namespace orbeck {

std::string UsageLine(const Verb& verb) {
  return "Usage: orbeck " + std::string(verb.usage) + "\n";
}

std::string Shown(const VerbStreams& streams, std::string_view text) {
  return TerminalText(streams.codeset).Shown(text);
}

int Usage(VerbStreams& streams, const Verb& verb, const std::string& problem) {
  streams.err << "orbeck " << verb.name << ": " << Shown(streams, problem) << "\n"
              << "Try 'orbeck " << verb.name << " --help'.\n";
  return 2;
}

int Failed(VerbStreams& streams, const std::string& what) {
  streams.err << "orbeck: " << Shown(streams, what) << "\n";
  return 1;
}

int Finish(VerbStreams& streams) {
  // Buffered output may fail only when it is flushed, so the stream is tested afterwards.
  streams.out.flush();
  if (!streams.out) return Failed(streams, "standard output: write failed");
  return 0;
}

int ShowHelp(VerbStreams& streams, std::string_view help) {
  streams.out << help;
  return Finish(streams);
}

std::optional<int> RefuseClosedOutput(VerbStreams& streams) {
  if (!streams.outClosed) return std::nullopt;
  return Failed(streams, "standard output is closed");
}

std::optional<Program> OpenConfiguredBook(const std::string& book, VerbStreams& streams,
                                          bool create) {
  Program program;
  try {
    // The configuration must come first, as it settles the file name that Open uses; the records
    // are counted once the book is open.
    ReadVerbConfiguration(program, book);
    program.book.Open(program.bookFileName, create);
    CountRecords(program);
  } catch (const ConfigurationError& error) {
    Failed(streams, error.what());
    return std::nullopt;
  } catch (const PlatformFailure& failure) {
    Failed(streams, failure.what());
    return std::nullopt;
  }
  return program;
}

}  // namespace orbeck
