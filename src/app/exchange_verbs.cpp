/*
 * Runs the two exchange verbs, export from a book to FILE and import from FILE into a book. Each
 * verb hands its arguments to StartExchange, which reads the options, settles the place and format
 * of FILE, opens the book and fills an ExchangeJob; a status coming back ends the verb there.
 * Otherwise the verb switches on the job's place to call the file, folder or stream routine, and
 * reports a PlatformFailure as a message. The help texts draw on the same option and format tables
 * as the parsing.
 */
#include "app/exchange_verbs.h"

#include <optional>
#include <span>
#include <vector>

#include "app/command_options.h"
#include "exchange/asc_format.h"
#include "exchange/card_folder.h"
#include "exchange/exchange_file.h"
#include "platform/failure.h"
#include "platform/files/directory.h"
#include "platform/files/text_reader.h"

namespace orbeck {

// Joins the format names for messages and help, with " or " before the last and ", " before the
// others: rows a, b and c with the prefix "." give ".a, .b or .c". A single row would get no
// separator.
std::string FormatChoices(std::string_view prefix) {
  std::string choices;
  for (std::size_t i = 0; i < kExchangeFormats.size(); ++i) {
    if (i > 0) choices += i + 1 == kExchangeFormats.size() ? " or " : ", ";
    choices += std::string(prefix) + std::string(kExchangeFormats[i].name);
  }
  return choices;
}

namespace {

constexpr std::string_view kBookHelp =
    "BOOK is a book's name, as the screen program takes it, or the path of its file\n"
    "(../books/WORK.ORK). Without ORBECK.CFG in the current directory an .asc file holds all\n"
    "twelve fields.\n";

constexpr std::string_view kExitStatusHelp =
    "Exit status 0 on success, 1 on a failure, 2 on bad usage.\n";

// The options of export and import (--create for import alone), in the order of their help.
std::vector<CommandOption> ExchangeOptions(bool takesCreate) {
  // The text serves twice: in the help of --format, and as its wanted text when the value is
  // missing. Both are std::string members that hold their own copy, so the table can be returned
  // after this local is gone.
  const std::string choices = FormatChoices("");
  std::vector<CommandOption> options = {
      {"--format", "", "F", choices + ", whatever FILE's extension", choices}};
  if (takesCreate) {
    options.push_back({"--create", "", "", "create BOOK.ORK when it does not exist"});
  }
  options.push_back(
      {kEndOfOptions, "", "", "what follows is BOOK and FILE, even when they start with '-'"});
  options.push_back(HelpOption());
  return options;
}

// Each format's line: its extension and what a file in it holds.
std::string FormatsHelp() {
  // The width is taken from these labels alone, so this table's text column is independent of the
  // one in the options table.
  std::vector<HelpEntry> entries;
  for (const ExchangeFormatRow& row : kExchangeFormats) {
    entries.push_back({"." + std::string(row.name), std::string(row.help)});
  }
  return HelpTable(entries, LabelWidth(entries));
}

// The usage line, the format table and the options table are generated, so a new row in
// kExchangeFormats shows up here by itself. The prose about files, folders and UIDs is fixed text
// and has to be edited by hand when the export changes.
std::string ExportHelp(std::span<const CommandOption> options) {
  return UsageLine(kExportVerb) +
         "Writes every record of the address book BOOK.ORK to FILE in the format its extension\n"
         "names, in any letter case, or --format names:\n" +
         FormatsHelp() +
         "FILE is written beside its place, flushed and renamed over it: an old FILE stays whole\n"
         "until the new one is complete. FILE - is standard output (--format is needed). A FILE\n"
         "whose name, its links followed, ends in .ORK in any letter case, or that a running\n"
         "ORBECK holds as its book, is refused and nothing is written.\n"
         "FILE ending in / or naming a folder is a folder of vCards, as a CardDAV sync tool keeps\n"
         "it: one file UID.vcf per record. A file that holds its card already is left alone (its\n"
         "bytes and time stamps too); the files of ORBECK's cards that no record gives any more\n"
         "are removed; other files, and a card edited elsewhere, are left alone and reported.\n"
         "A card's UID comes from what the card holds\n"
         "alone: sorting the book or removing a record changes no other card's UID.\n"
         "The book must exist; a book open in a running ORBECK is refused. FILE - fails when\n"
         "standard output is closed.\n" +
         std::string(kBookHelp) + OptionsHelp(options) + std::string(kExitStatusHelp);
}

// Only the usage line, the format names, the record limit and the options table are computed. The
// encodings, the phone rules and the 16 MiB line limit are plain text, to be kept in step with the
// import code by hand.
std::string ImportHelp(std::span<const CommandOption> options) {
  return UsageLine(kImportVerb) +
         "Appends the records of FILE to the address book BOOK.ORK, in the format its extension\n"
         "names (" +
         FormatChoices(".") +
         ", as for export) or --format names: one record per line of an\n"
         ".asc, .csv or .tsv file (the first line of a .csv or .tsv file names its columns, in\n"
         "any order, by ORBECK's names or those mail programs, phones and spreadsheets write, and\n"
         "its items are separated by commas, semicolons or tabs, whichever that line holds most;\n"
         "rows of empty cells at the end are skipped) or per card of a .vcf file (vCard 2.1, 3.0\n"
         "or 4.0).\n"
         "A .csv, .tsv or .vcf file is read as UTF-8 (with or without a mark), as UTF-16 when it starts\n"
         "with its mark, and otherwise as Windows-1252. An .asc is code page 437, as export "
         "writes\n"
         "it, unless it starts with a UTF-8 mark or is plainly UTF-8 (valid, and every character\n"
         "above 127 a letter or sign code page 437 has outside its line, block and shading\n"
         "characters). Every text is converted to code page 437.\n"
         "A phone is never stored as another number: an extension goes to the first empty comment\n"
         "field (Phone 1 ext. 102); an international number, or a phone with no free phone field,\n"
         "goes there whole (Phone 2: +49 170 1234567). Problems, and every value not stored as it\n"
         "stands, are reported on standard error with their line numbers.\n"
         "FILE - is standard input (--format is needed), read in chunks as a file is; a directory\n"
         "there is refused. FILE ending in / or naming a folder is a folder of vCards: the cards\n"
         "of every .vcf file in it, in the order of their names, except ORBECK's own cards that\n"
         "come back unchanged and records the book holds already.\n"
         "An ORBECK card edited elsewhere comes back as a new record beside the old one; a card\n"
         "deleted elsewhere is not deleted from the book.\n"
         "The import stops when the book holds " + std::to_string(kMaxRecords) +
         " records, at a quote that the file ends inside, or\n"
         "at a line longer than 16 MiB, and exits with status 1: the records before it stay in the\n"
         "book. A damaged card (one not ended before the next card or the end of the file) is left\n"
         "out and reported, the cards after it are read, and the status is 1. The book must exist\n"
         "unless --create is given (the book it creates is removed again when the import fails\n"
         "before its first record); a book open in a running ORBECK is refused.\n" +
         std::string(kBookHelp) + OptionsHelp(options) + std::string(kExitStatusHelp);
}

// Where an export goes or an import comes from.
enum class ExchangePlace { file, folder, standardStream };

// StartExchange fills this in step by step. program stays empty until the book is opened, so a
// verb may dereference it only after StartExchange has returned no status.
struct ExchangeJob {
  std::string file;
  ExchangePlace place = ExchangePlace::file;
  ExchangeFormat format = ExchangeFormat::asc;
  std::optional<Program> program;
  AscFieldSet ascFields = AscFieldSet::twelveFields;
};

// The field set of an .asc file, from ORBECK.CFG (all twelve fields without one, and err says
// so); the other formats carry all twelve fields.
std::optional<AscFieldSet> ConfiguredAscFields(const Program& program, ExchangeFormat format,
                                               VerbStreams& streams) {
  // Comes before any look at the configuration, so a bad export setting in ORBECK.CFG does not
  // stop an exchange in the other formats.
  if (format != ExchangeFormat::asc) return AscFieldSet::twelveFields;
  if (program.config.defaults) {
    streams.err << "orbeck: no ORBECK.CFG here: the .asc file holds all twelve fields\n";
  }
  // An empty result means the setting is neither of the two accepted answers; it is reported here,
  // and the caller only has to end the verb.
  std::optional<AscFieldSet> fields = AscFieldSetOf(program.config.exportAllFields);
  if (!fields) Failed(streams, "ORBECK.CFG export setting not YES or NO");
  return fields;
}

// BOOK FILE with the options (--format, and --create when the verb takes it), or --help; then
// the book opened and the field set of the file read. The status to end with when the verb
// goes no further.
std::optional<int> StartExchange(const Verb& verb, bool takesCreate,
                                 std::string (*help)(std::span<const CommandOption>),
                                 const std::vector<std::string>& args, VerbStreams& streams,
                                 ExchangeJob& job) {
  // Must outlive reader, which keeps a span of this table and a reference to args rather than
  // copies.
  const std::vector<CommandOption> options = ExchangeOptions(takesCreate);
  std::vector<std::string> operands;
  std::optional<std::string> formatName;
  bool create = false;
  OptionReader reader(args, options);
  while (reader.Next()) {
    // Help wins over whatever would be read later, and over operands already gathered, but not
    // over a problem met earlier, which ends the loop first.
    if (reader.Is("--help")) return ShowHelp(streams, help(options));
    if (reader.Is("--format")) {
      formatName = reader.value();
    } else if (reader.Is("--create")) {
      create = true;
    } else {
      operands.push_back(reader.value());
    }
  }
  // The usage checks from here on come before the book is opened, so a mistyped command with
  // --create returns without creating a book.
  if (!reader.problem().empty()) return Usage(streams, verb, reader.problem());
  if (operands.size() != 2) return Usage(streams, verb, "BOOK and FILE are needed");
  job.file = operands[1];
  // A format given by --format takes precedence over the extension: "--format csv WORK notes.txt"
  // is read as CSV, though .txt need not be a known extension.
  std::optional<ExchangeFormat> format;
  if (formatName) {
    format = FormatOfName(*formatName);
    if (!format) {
      return Usage(streams, verb, "--format '" + *formatName + "': not " + FormatChoices(""));
    }
  }
  // Tested before the folder and extension cases, because "-" alone has no extension to go by. A
  // file really named "-" can still be given as "./-", with --format.
  if (job.file == "-") {
    job.place = ExchangePlace::standardStream;
    if (!format) return Usage(streams, verb, "FILE '-' needs --format " + FormatChoices(""));
  } else if (job.file.ends_with('/') || IsDirectory(job.file)) {
    // The trailing slash is enough, so a folder that does not exist yet is recognised by its name;
    // IsDirectory catches an existing one written without the slash.
    job.place = ExchangePlace::folder;
    // With no --format, value_or supplies vcf and the test passes; "--format csv cards/" is
    // refused. After it the format is vcf either way.
    if (format.value_or(ExchangeFormat::vcf) != ExchangeFormat::vcf) {
      return Usage(streams, verb, "'" + job.file + "': a folder holds vCards (--format vcf)");
    }
    format = ExchangeFormat::vcf;
  } else if (!format) {
    format = FormatOfFileName(job.file);
    if (!format) {
      return Usage(streams, verb,
                   "'" + job.file + "': the file's extension must be " + FormatChoices("."));
    }
  }
  job.format = *format;
  // Compares addresses, so the verb must be passed as kExportVerb itself and not as a copy. An
  // import from "-" reads streams.in and skips this check.
  if (&verb == &kExportVerb && job.place == ExchangePlace::standardStream) {
    if (auto status = RefuseClosedOutput(streams)) return *status;
  }
  // create can be true only for import, since the export's table has no --create and the reader
  // would report it as an unknown option.
  job.program = OpenConfiguredBook(operands[0], streams, create);
  if (!job.program) return 1;
  // Has to follow the opening, because the configuration it reads is part of the opened Program.
  std::optional<AscFieldSet> fields = ConfiguredAscFields(*job.program, job.format, streams);
  if (!fields) return 1;
  job.ascFields = *fields;
  return std::nullopt;
}

int ExportVerb(const std::vector<std::string>& args, VerbStreams& streams) {
  ExchangeJob job;
  if (auto status = StartExchange(kExportVerb, false, ExportHelp, args, streams, job)) {
    return *status;
  }
  // Refers into job, which therefore has to live, with its program unchanged, until the verb
  // returns.
  Program& program = *job.program;
  try {
    switch (job.place) {
      case ExchangePlace::file:
        ExportExchangeFile(program.book, program.totalRecords, job.file, job.format,
                           job.ascFields);
        break;
      case ExchangePlace::folder:
        // The files left alone: the export went on without them.
        for (const std::string& message :
             ExportCardFolder(program.book, program.totalRecords, job.file).messages) {
          // These messages do not affect the exit status: a card left alone is reported and the
          // verb still ends through Finish.
          streams.err << "orbeck: " << Shown(streams, message) << "\n";
        }
        break;
      case ExchangePlace::standardStream:
        WriteExchange(program.book, program.totalRecords, job.format, job.ascFields,
                      [&streams](std::string_view bytes) {
                        // The length is passed explicitly, as a string_view need not end in a zero
                        // byte, and cast because ostream::write takes a signed count.
                        streams.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                      });
        break;
    }
  } catch (const PlatformFailure& failure) {
    return Failed(streams, failure.what());
  }
  return Finish(streams);
}

// An import that fails before its first record leaves no book that --create made for it.
void DropCreatedBook(Program& program, VerbStreams& streams) {
  // Both failure paths of ImportVerb call this without checking whether --create was given. The
  // book's answer decides, and false prints nothing.
  if (program.book.RemoveIfCreatedEmpty()) {
    streams.err << "orbeck: " << Shown(streams, program.bookFileName)
                << " removed: it was created for the import, which put no record in it\n";
  }
}

int ImportVerb(const std::vector<std::string>& args, VerbStreams& streams) {
  ExchangeJob job;
  if (auto status = StartExchange(kImportVerb, true, ImportHelp, args, streams, job)) {
    return *status;
  }
  Program& program = *job.program;
  // Assigned only when an import routine returns. If it throws, the messages and the count are
  // lost with it, so the catch block below does not use result.
  ImportResult result;
  std::string source = job.file;  // that the messages name
  try {
    switch (job.place) {
      case ExchangePlace::file:
        result = ImportExchangeFile(job.file, job.format, job.ascFields, program.book,
                                    program.totalRecords);
        break;
      case ExchangePlace::folder:
        result = ImportCardFolder(job.file, program.book, program.totalRecords);
        source.clear();  // each message names its file
        break;
      case ExchangePlace::standardStream: {
        // Set before the reader is opened, because the reader is given this name too, and the
        // messages below are prefixed with it.
        source = "standard input";
        TextReader input = TextReader::OpenDescriptor(streams.in, source, CodesetRuleOf(job.format));
        result = ImportExchange(input, job.format, job.ascFields, program.book,
                                program.totalRecords);
        break;
      }
    }
  } catch (const PlatformFailure& failure) {
    // The cause is printed first, so that a note about the removed book reads as its consequence.
    // The record count is unknown here, so the book is left to tell whether it is still empty.
    Failed(streams, failure.what());
    DropCreatedBook(program, streams);
    return 1;
  }
  for (std::size_t i = 0; i < result.messages.size(); ++i) {
    // The failure of an unreadable file names the file itself.
    const bool named = source.empty() || (i + 1 == result.messages.size() &&
                                          result.stop == ImportStop::unreadableFile);
    streams.err << "orbeck: " << Shown(streams, (named ? "" : source + ": ") + result.messages[i])
                << "\n";
  }
  // Printed for failed imports as well, since the records before a stop stay in the book. It goes
  // to the error stream like the other messages; 0 takes the plural.
  streams.err << "orbeck: " << result.imported << (result.imported == 1 ? " record" : " records")
              << " imported into " << Shown(streams, program.bookFileName) << "\n";
  // A damaged record left out is not imported either, though the import went on after it.
  if (result.stop != ImportStop::none || result.leftOut > 0) {
    if (result.imported == 0) DropCreatedBook(program, streams);
    return 1;
  }
  return Finish(streams);
}

}  // namespace

// Both verbs are defined down here because they hold pointers to the functions above, which in
// turn use them by name through an earlier declaration.
constexpr Verb kExportVerb = {"export", "export [--format F] [--] BOOK FILE",
                              "write every record of BOOK to FILE", ExportVerb};
constexpr Verb kImportVerb = {"import", "import [--format F] [--create] [--] BOOK FILE",
                              "append the records of FILE to BOOK", ImportVerb};

}  // namespace orbeck
