#include "app/exchange_verbs.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <optional>

#include "core/book_file.h"
#include "core/configuration.h"
#include "core/program.h"
#include "exchange/asc_format.h"
#include "exchange/card_folder.h"
#include "exchange/csv_format.h"
#include "exchange/exchange_file.h"
#include "exchange/field_text.h"
#include "platform/text/codeset.h"
#include "platform/files/directory.h"
#include "platform/text/cp437.h"
#include "platform/failure.h"
#include "platform/text/terminal_text.h"
#include "platform/files/text_reader.h"

namespace orbeck {
namespace {

constexpr std::string_view kListHelp =
    "Usage: orbeck list [--csv] [--field NAME=TEXT]... [--] [BOOK]\n"
    "Writes the records of the address book BOOK.ORK (the one ORBECK.CFG names when BOOK is\n"
    "left out) to standard output, each with its record number first: aligned columns on a\n"
    "terminal, CSV with a header line when the output is not a terminal or with --csv. On a\n"
    "terminal each control byte of a record shows as the screen shows it (in UTF-8 as its\n"
    "code page 437 glyph); piped or written to a file, the records keep their bytes.\n"
    "  --csv              CSV (RFC 4180) on a terminal too\n"
    "  --field NAME=TEXT  only the records whose field NAME holds TEXT, in any letter case;\n"
    "                     phones match on their digits, whatever the punctuation, a leading\n"
    "                     1 or +1 dropped; a zip on its digits. NAME is a\n"
    "                     column name (\"First Name\", lastname, City, \"Home Phone\", ZIP ...).\n"
    "                     Records must match every --field given.\n"
    "  --                 what follows is BOOK, even when it starts with '-'\n"
    "  -h, --help         show this help and exit\n"
    "A book open in a running ORBECK is refused. Exit status 0 on success, 1 on a failure,\n"
    "2 on bad usage.\n";

constexpr std::string_view kExportHelp =
    "Usage: orbeck export [--format F] [--] BOOK FILE\n"
    "Writes every record of the address book BOOK.ORK to FILE in the format its extension\n"
    "names, in any letter case, or --format names:\n"
    "  .asc  the ASCII exchange file of \"M - Export to ASCII file\": code page 437 (IBM 437),\n"
    "        the field set ORBECK.CFG asks for\n"
    "  .csv  CSV (RFC 4180) in UTF-8, a header line naming the twelve fields\n"
    "  .vcf  vCard 3.0 in UTF-8, one card per record\n"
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
    "The book must exist; a book open in a running ORBECK is refused.\n"
    "  --format F  asc, csv or vcf, whatever FILE's extension\n"
    "  --          what follows is BOOK and FILE, even when they start with '-'\n"
    "  -h, --help  show this help and exit\n"
    "Exit status 0 on success, 1 on a failure, 2 on bad usage.\n";

const std::string kImportHelp =
    "Usage: orbeck import [--format F] [--create] [--] BOOK FILE\n"
    "Appends the records of FILE to the address book BOOK.ORK, in the format its extension\n"
    "names (.asc, .csv or .vcf, as for export) or --format names: one record per line of an\n"
    ".asc or .csv file (the first line of a .csv file names its columns, in any order, by\n"
    "ORBECK's names or those mail programs, phones and spreadsheets write) or per card of a\n"
    ".vcf file (vCard 2.1, 3.0 or 4.0).\n"
    "A .csv or .vcf file is read as UTF-8 (with or without a mark), as UTF-16 when it starts\n"
    "with its mark, and otherwise as Windows-1252. An .asc is code page 437, as export writes\n"
    "it, unless it starts with a UTF-8 mark or is plainly UTF-8 (valid, and every character\n"
    "above 127 a letter or sign code page 437 has outside its line, block and shading\n"
    "characters). Every text is converted to code page 437.\n"
    "A phone is never stored as another number: an extension goes to the first empty comment\n"
    "field (Phone 1 ext. 102); an international number, or a phone with no free phone field,\n"
    "goes there whole (Phone 2: +49 170 1234567). Problems, and every value not stored as it\n"
    "stands, are reported on standard error with their line numbers.\n"
    "FILE - is standard input (--format is needed). FILE ending in / or naming a folder is\n"
    "a folder of vCards: the cards of every .vcf file in it, in the order of their names,\n"
    "except ORBECK's own cards that come back unchanged and records the book holds already.\n"
    "An ORBECK card edited elsewhere comes back as a new record beside the old one; a card\n"
    "deleted elsewhere is not deleted from the book.\n"
    "The import stops when the book holds " + std::to_string(kMaxRecords) +
    " records, or at a damaged record (a quote or a\n"
    "card that the file ends inside), and exits with status 1: the records before it stay in\n"
    "the book. The book must exist unless --create is given; a book open in a running ORBECK\n"
    "is refused.\n"
    "  --format F  asc, csv or vcf, whatever FILE's extension\n"
    "  --create    create BOOK.ORK when it does not exist\n"
    "  --          what follows is BOOK and FILE, even when they start with '-'\n"
    "  -h, --help  show this help and exit\n"
    "Exit status 0 on success, 1 on a failure, 2 on bad usage.\n";

// A message quotes names and file contents; it is read on a terminal whatever err is.
std::string Shown(const VerbStreams& streams, std::string_view text) {
  return TerminalText(streams.codeset).Shown(text);
}

int Usage(VerbStreams& streams, std::string_view verb, const std::string& problem) {
  streams.err << "orbeck " << verb << ": " << Shown(streams, problem) << "\n"
              << "Try 'orbeck " << verb << " --help'.\n";
  return 2;
}

int Failed(VerbStreams& streams, const std::string& what) {
  streams.err << "orbeck: " << Shown(streams, what) << "\n";
  return 1;
}

// The data written, or a failure when standard output could not take it.
int Finish(VerbStreams& streams) {
  streams.out.flush();
  if (!streams.out) return Failed(streams, "standard output: write failed");
  return 0;
}

bool IsHelp(const std::string& arg) { return arg == "-h" || arg == "--help"; }

// Reads ORBECK.CFG and opens the book the arguments name (as the screen program's command
// line does), creating it only when create is true. Empty when it cannot; the reason is on err.
std::optional<Program> OpenBook(const std::vector<std::string>& bookWords, VerbStreams& streams,
                                bool create = false) {
  Program program;
  try {
    ReadConfiguration(program, CommandLineText(bookWords));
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

// The digits a phone filter looks for: a leading 1 or +1 (the country code of the numbers a
// phone field holds) dropped.
std::string PhoneDigitsSought(std::string_view text) {
  std::string digits = DigitsOf(text);
  const auto first = text.find_first_not_of(' ');
  const std::string_view written = first == std::string_view::npos ? "" : text.substr(first);
  const bool countryCode =
      written.starts_with("+1") || digits.size() == 11 ||
      (written.size() > 1 && written[0] == '1' && (written[1] < '0' || written[1] > '9'));
  if (countryCode && digits.starts_with('1')) digits.erase(0, 1);
  return digits;
}

// Whether text holds a digit and nothing else but blanks and punctuation: a zip sought by its
// digits ("33135-1234", "331351234").
bool DigitsAndPunctuationOnly(std::string_view text) {
  return !DigitsOf(text).empty() &&
         std::none_of(text.begin(), text.end(), [](char c) {
           const auto byte = static_cast<unsigned char>(c);
           return std::isalpha(byte) || byte > 127;
         });
}

struct FieldFilter {
  Field field;
  std::string text;  // code page 437
  bool Matches(const AddressRecord& record) const {
    const std::string value = CsvFieldText(record, field);
    if (IsPhone(field) && !DigitsOf(text).empty()) {
      return DigitsOf(value).find(PhoneDigitsSought(text)) != std::string::npos;
    }
    if (field == Field::zipCode && DigitsAndPunctuationOnly(text)) {
      return DigitsOf(value).find(DigitsOf(text)) != std::string::npos;
    }
    return UpperCp437(value).find(UpperCp437(text)) != std::string::npos;
  }
};

// The twelve exchanged fields, in the order of kFields.
std::vector<Field> ListedFields() {
  std::vector<Field> fields;
  for (const FieldInfo& info : kFields) {
    if (info.field != Field::deleteMark) fields.push_back(info.field);
  }
  return fields;
}

// toTerminal: the record's control bytes shown as the screen shows them, on a terminal only.
void WriteAligned(const std::vector<std::vector<std::string>>& rows,
                  const Cp437ToCodeset& toLocale,
                  const std::optional<TerminalText>& toTerminal, std::ostream& out) {
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) line += "  ";
      // The record number stands right-aligned; the other columns left-aligned.
      const std::string pad(widths[i] - row[i].size(), ' ');
      line += i == 0 ? pad + row[i] : row[i] + pad;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    line = toLocale.Convert(line);
    out << (toTerminal ? toTerminal->Shown(line) : line) << '\n';
  }
}

// What the list verb's arguments ask for.
struct ListRequest {
  std::vector<std::string> bookWords;
  bool csv = false;
  std::vector<FieldFilter> filters;
};

// The list verb's arguments, or --help. The status to end with when the verb goes no further.
std::optional<int> ReadListArguments(const std::vector<std::string>& args, VerbStreams& streams,
                                     ListRequest& request) {
  request.csv = !streams.outIsTerminal;
  std::vector<std::string> filterTexts;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnded && IsHelp(arg)) {
      streams.out << kListHelp;
      return Finish(streams);
    }
    if (optionsEnded) {
      if (!request.bookWords.empty()) {
        return Usage(streams, "list", "more than one BOOK: '" + arg + "'");
      }
      request.bookWords.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--csv") {
      request.csv = true;
    } else if (arg == "--field") {
      if (i + 1 == args.size()) return Usage(streams, "list", "--field needs NAME=TEXT");
      filterTexts.push_back(args[++i]);
    } else if (arg.starts_with("--field=")) {
      filterTexts.push_back(arg.substr(8));
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage(streams, "list", "unknown option '" + arg + "'");
    } else if (request.bookWords.empty()) {
      request.bookWords.push_back(arg);
    } else {
      return Usage(streams, "list", "more than one BOOK: '" + arg + "'");
    }
  }
  const CodesetConverter fromLocale("IBM437", streams.codeset);
  for (const std::string& text : filterTexts) {
    auto equals = text.find('=');
    std::optional<Field> field =
        equals == std::string::npos ? std::nullopt : FieldOfColumnName(text.substr(0, equals));
    if (!field) return Usage(streams, "list", "--field '" + text + "' names no field");
    request.filters.push_back({*field, fromLocale.Convert(text.substr(equals + 1))});
  }
  return std::nullopt;
}

// The listing goes out in blocks of this many bytes or more, built with no allocation per record.
constexpr std::size_t kListBlockSize = 1 << 20;

// Writes the records of the open book that pass every filter, each with its number first: CSV
// lines as they are walked, or aligned columns once all are read. On a terminal no byte of a
// record goes out as a control; a pipe or a file gets the record's bytes.
int WriteList(const Program& program, const ListRequest& request, VerbStreams& streams) {
  const std::vector<Field> fields = ListedFields();
  const Cp437ToCodeset toLocale(streams.codeset);
  std::optional<TerminalText> toTerminal;
  if (streams.outIsTerminal) toTerminal.emplace(streams.codeset);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> header{"Record"};
  for (Field field : fields) header.emplace_back(CsvColumnName(field));
  rows.push_back(header);
  std::string block;
  if (request.csv) AppendCsvLine(block, header);
  try {
    WalkBook(program.book, program.totalRecords, [&](int number, const AddressRecord& record) {
      if (!std::all_of(request.filters.begin(), request.filters.end(),
                       [&](const FieldFilter& filter) { return filter.Matches(record); })) {
        return true;
      }
      if (!request.csv) {
        std::vector<std::string> row{std::to_string(number)};
        for (Field field : fields) row.push_back(CsvFieldText(record, field));
        rows.push_back(std::move(row));
        return true;
      }
      // The number needs no quotes; the fields follow as an exported CSV line has them.
      char digits[16];
      block.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
      block += ',';
      AppendCsvRecord(block, record, toLocale, toTerminal ? &*toTerminal : nullptr);
      if (block.size() >= kListBlockSize) {
        streams.out << block;
        block.clear();
      }
      return true;
    });
  } catch (const PlatformFailure& failure) {
    streams.out << block;  // the records listed before it
    return Failed(streams, program.bookFileName + ": " + failure.what());
  }
  streams.out << block;
  if (!request.csv) WriteAligned(rows, toLocale, toTerminal, streams.out);
  return Finish(streams);
}

}  // namespace

int ListVerb(const std::vector<std::string>& args, VerbStreams& streams) {
  ListRequest request;
  if (auto status = ReadListArguments(args, streams, request)) return *status;
  std::optional<Program> program = OpenBook(request.bookWords, streams);
  if (!program) return 1;
  return WriteList(*program, request, streams);
}

namespace {

// Where an export goes or an import comes from.
enum class ExchangePlace { file, folder, standardStream };

struct ExchangeJob {
  std::string file;
  ExchangePlace place = ExchangePlace::file;
  ExchangeFormat format = ExchangeFormat::asc;
  std::optional<Program> program;
  ExchangeForm form = ExchangeForm::twelveFields;
};

// The field set of an .asc file, from ORBECK.CFG.
std::optional<ExchangeForm> FormOf(const Program& program, ExchangeFormat format,
                                   VerbStreams& streams) {
  if (format != ExchangeFormat::asc) return ExchangeForm::twelveFields;
  std::optional<ExchangeForm> form = ExchangeFormOf(program.config.exportAllFields);
  if (!form) Failed(streams, "ORBECK.CFG export setting not YES or NO");
  return form;
}

// The format --format names: asc, csv or vcf, in any letter case.
std::optional<ExchangeFormat> FormatNamed(const std::string& name) {
  return name.find('.') == std::string::npos ? FormatOfFileName("." + name) : std::nullopt;
}

// BOOK FILE with the options (--format, and --create when the verb takes it), or --help; then
// the book opened and the field set of the file read. The status to end with when the verb
// goes no further.
std::optional<int> StartExchange(std::string_view verb, std::string_view help, bool takesCreate,
                                 const std::vector<std::string>& args, VerbStreams& streams,
                                 ExchangeJob& job) {
  std::vector<std::string> operands;
  std::optional<std::string> formatName;
  bool create = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnded && IsHelp(arg)) {
      streams.out << help;
      return Finish(streams);
    }
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--format") {
      if (i + 1 == args.size()) return Usage(streams, verb, "--format needs asc, csv or vcf");
      formatName = args[++i];
    } else if (arg.starts_with("--format=")) {
      formatName = arg.substr(9);
    } else if (takesCreate && arg == "--create") {
      create = true;
    } else {
      return Usage(streams, verb, "unknown option '" + arg + "'");
    }
  }
  if (operands.size() != 2) return Usage(streams, verb, "BOOK and FILE are needed");
  job.file = operands[1];
  std::optional<ExchangeFormat> format;
  if (formatName) {
    format = FormatNamed(*formatName);
    if (!format) {
      return Usage(streams, verb, "--format '" + *formatName + "': not asc, csv or vcf");
    }
  }
  if (job.file == "-") {
    job.place = ExchangePlace::standardStream;
    if (!format) return Usage(streams, verb, "FILE '-' needs --format asc, csv or vcf");
  } else if (job.file.ends_with('/') || IsDirectory(job.file)) {
    job.place = ExchangePlace::folder;
    if (format.value_or(ExchangeFormat::vcf) != ExchangeFormat::vcf) {
      return Usage(streams, verb, "'" + job.file + "': a folder holds vCards (--format vcf)");
    }
    format = ExchangeFormat::vcf;
  } else if (!format) {
    format = FormatOfFileName(job.file);
    if (!format) {
      return Usage(streams, verb, "'" + job.file + "': the file's extension must be .asc, .csv or .vcf");
    }
  }
  job.format = *format;
  job.program = OpenBook({operands[0]}, streams, create);
  if (!job.program) return 1;
  std::optional<ExchangeForm> form = FormOf(*job.program, job.format, streams);
  if (!form) return 1;
  job.form = *form;
  return std::nullopt;
}

}  // namespace

int ExportVerb(const std::vector<std::string>& args, VerbStreams& streams) {
  ExchangeJob job;
  if (auto status = StartExchange("export", kExportHelp, false, args, streams, job)) return *status;
  Program& program = *job.program;
  try {
    switch (job.place) {
      case ExchangePlace::file:
        ExportExchangeFile(program.book, program.totalRecords, job.file, job.format, job.form);
        break;
      case ExchangePlace::folder:
        // The files left alone: the export went on without them.
        for (const std::string& message :
             ExportCardFolder(program.book, program.totalRecords, job.file).messages) {
          streams.err << "orbeck: " << Shown(streams, message) << "\n";
        }
        break;
      case ExchangePlace::standardStream:
        WriteExchange(program.book, program.totalRecords, job.format, job.form,
                      [&streams](std::string_view bytes) {
                        streams.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                      });
        break;
    }
  } catch (const PlatformFailure& failure) {
    return Failed(streams, failure.what());
  }
  return Finish(streams);
}

int ImportVerb(const std::vector<std::string>& args, VerbStreams& streams) {
  ExchangeJob job;
  if (auto status = StartExchange("import", kImportHelp, true, args, streams, job)) return *status;
  Program& program = *job.program;
  ImportResult result;
  std::string source = job.file;  // that the messages name
  try {
    switch (job.place) {
      case ExchangePlace::file:
        result = ImportExchangeFile(job.file, job.format, job.form, program.book,
                                    program.totalRecords);
        break;
      case ExchangePlace::folder:
        result = ImportCardFolder(job.file, program.book, program.totalRecords);
        source.clear();  // each message names its file
        break;
      case ExchangePlace::standardStream: {
        std::string contents((std::istreambuf_iterator<char>(streams.in)),
                             std::istreambuf_iterator<char>());
        if (streams.in.bad()) return Failed(streams, "standard input: read failed");
        TextReader input(std::move(contents), CodesetRuleOf(job.format));
        result = ImportExchange(input, job.format, job.form, program.book, program.totalRecords);
        source = "standard input";
        break;
      }
    }
  } catch (const PlatformFailure& failure) {
    return Failed(streams, failure.what());
  }
  for (std::size_t i = 0; i < result.messages.size(); ++i) {
    // The failure of an unreadable file names the file itself.
    const bool named = source.empty() || (i + 1 == result.messages.size() &&
                                          result.stop == ImportStop::unreadableFile);
    streams.err << "orbeck: " << Shown(streams, (named ? "" : source + ": ") + result.messages[i])
                << "\n";
  }
  streams.err << "orbeck: " << result.imported << (result.imported == 1 ? " record" : " records")
              << " imported into " << Shown(streams, program.bookFileName) << "\n";
  if (result.stop != ImportStop::none) return 1;
  return Finish(streams);
}

int RunVerb(std::string_view verb, const std::vector<std::string>& args, VerbStreams& streams) {
  if (verb == "list") return ListVerb(args, streams);
  if (verb == "export") return ExportVerb(args, streams);
  return ImportVerb(args, streams);
}

}  // namespace orbeck
