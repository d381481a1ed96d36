/*
 * Runs the sync verb from its arguments to its exit status. The arguments are sorted into switches
 * and operands, the book is opened, and SyncCardFolder does the actual work on book and folder.
 * Its result then decides the output: messages go to the error stream, the closing report to
 * standard output. Bad usage ends the verb before the book is opened.
 */
#include "app/sync_verb.h"

#include <optional>
#include <span>
#include <vector>

#include "app/command_options.h"
#include "exchange/card_sync.h"
#include "platform/failure.h"

namespace orbeck {
namespace {

std::vector<CommandOption> SyncOptions() {
  return {
      {"--dry-run", "", "", "say what the sync would do, and change nothing"},
      {"--force", "", "",
       "carry out a sync that would be refused: a folder another book was synced\n"
       "with, a folder or a book that lost every card or record since the last sync"},
      {kEndOfOptions, "", "", "what follows is BOOK and DIR, even when they start with '-'"},
      HelpOption(),
  };
}

std::string SyncHelp(std::span<const CommandOption> options) {
  return UsageLine(kSyncVerb) +
         "Brings the address book BOOK.ORK and the folder of vCards DIR (one card a file, as a\n"
         "CardDAV sync tool keeps it) into step both ways: a contact made, edited or deleted on\n"
         "either side since the last sync is made, edited in place, or deleted (on the book's\n"
         "side: marked for deletion) on the other. A card keeps all that the book does not carry\n"
         "(e-mail, photo, birthday ...). The same field changed on both sides keeps both\n"
         "versions, reported as a conflict. What the last sync left is kept in DIR's\n"
         ".orbeck-sync.status. The run ends with one line of what it did on each side.\n" +
         OptionsHelp(options) +
         "A book open in a running ORBECK, and a folder another ORBECK uses, are refused.\n"
         "Exit status 0 on success (a conflict is no failure), 1 on a failure or a refusal,\n"
         "2 on bad usage.\n";
}

int SyncVerb(const std::vector<std::string>& args, VerbStreams& streams) {
  // The same list drives the parsing and the help, so an option added there reaches both.
  const std::vector<CommandOption> options = SyncOptions();
  CardSyncOptions sync;
  std::vector<std::string> operands;
  OptionReader reader(args, options);
  while (reader.Next()) {
    if (reader.Is("--help")) return ShowHelp(streams, SyncHelp(options));
    if (reader.Is("--dry-run")) {
      sync.dryRun = true;
    } else if (reader.Is("--force")) {
      sync.force = true;
    } else {
      // Whatever is not one of the options counts as an operand; how many there are is checked
      // after the loop.
      operands.push_back(reader.value());
    }
  }
  // The reader's own problem comes before the operand count, so a mistyped option is reported as
  // such and not as a missing BOOK or DIR.
  if (!reader.problem().empty()) return Usage(streams, kSyncVerb, reader.problem());
  if (operands.size() != 2) return Usage(streams, kSyncVerb, "BOOK and DIR are wanted");
  // create keeps its default, false, so a mistyped BOOK is an error and not a new empty book to
  // sync with.
  std::optional<Program> program = OpenConfiguredBook({operands[0]}, streams);
  if (!program) return 1;
  CardSyncResult result;
  try {
    result = SyncCardFolder(program->book, program->totalRecords, program->bookFileName,
                            operands[1], sync);
  } catch (const PlatformFailure& failure) {
    return Failed(streams, failure.what());
  }
  // Messages are written before the refusal is tested, so they appear for a refused sync too.
  for (const std::string& message : result.messages) {
    streams.err << "orbeck: " << Shown(streams, message) << "\n";
  }
  if (result.refused) return 1;
  // A dry run prints the same report, marked by the prefix as not carried out.
  streams.out << (sync.dryRun ? "would be done: " : "") << SyncReport(result.counts) << "\n";
  // A failed write of the report gives status 1 even though the sync itself is already done.
  return Finish(streams);
}

}  // namespace

constexpr Verb kSyncVerb = {"sync", "sync [--dry-run] [--force] [--] BOOK DIR",
                            "bring BOOK and a folder of vCards into step both ways", SyncVerb};

}  // namespace orbeck
