#include "app/exchange_verbs.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "core/book_file.h"
#include "core/configuration.h"
#include "core/program.h"
#include "exchange/asc_format.h"
#include "exchange/csv_format.h"
#include "exchange/exchange_file.h"
#include "exchange/field_text.h"
#include "platform/codeset.h"
#include "platform/cp437.h"
#include "platform/failure.h"

namespace orbeck {
namespace {

constexpr std::string_view kListHelp =
    "Usage: orbeck list [BOOK] [--csv] [--field NAME=TEXT]...\n"
    "Writes the records of the address book BOOK.ORK (the one ORBECK.CFG names when BOOK is\n"
    "left out) to standard output, each with its record number first: aligned columns on a\n"
    "terminal, CSV with a header line when the output is not a terminal or with --csv.\n"
    "  --csv              CSV (RFC 4180) on a terminal too\n"
    "  --field NAME=TEXT  only the records whose field NAME holds TEXT, in any letter case;\n"
    "                     phones match on their digits, whatever the punctuation, a leading\n"
    "                     1 or +1 dropped; a zip on its digits. NAME is a\n"
    "                     column name (\"First Name\", lastname, City, \"Home Phone\", ZIP ...).\n"
    "                     Records must match every --field given.\n"
    "  -h, --help         show this help and exit\n"
    "A book open in a running ORBECK is refused. Exit status 0 on success, 1 on a failure,\n"
    "2 on bad usage.\n";

constexpr std::string_view kExportHelp =
    "Usage: orbeck export BOOK FILE\n"
    "Writes every record of the address book BOOK.ORK to FILE in the format its extension\n"
    "names, in any letter case:\n"
    "  .asc  the ASCII exchange file of \"M - Export to ASCII file\": code page 437 (IBM 437),\n"
    "        the field set ORBECK.CFG asks for\n"
    "  .csv  CSV (RFC 4180) in UTF-8, a header line naming the twelve fields\n"
    "  .vcf  vCard 3.0 in UTF-8, one card per record\n"
    "FILE is written beside its place, flushed and renamed over it: an old FILE stays whole\n"
    "until the new one is complete. The book must exist; a book open in a running ORBECK is\n"
    "refused.\n"
    "  -h, --help  show this help and exit\n"
    "Exit status 0 on success, 1 on a failure, 2 on bad usage.\n";

const std::string kImportHelp =
    "Usage: orbeck import BOOK FILE\n"
    "Appends the records of FILE to the address book BOOK.ORK, in the format its extension\n"
    "names (.asc, .csv or .vcf, as for export): one record per line of an .asc or .csv file\n"
    "(the first line of a .csv file names its columns, in any order) or per card of a .vcf\n"
    "file. A file in UTF-8 is converted to code page 437; any other is read as code page 437.\n"
    "Problems are reported on standard error with their line numbers.\n"
    "The import stops when the book holds " + std::to_string(kMaxRecords) +
    " records, or at a damaged record (a quote or a\n"
    "card that the file ends inside), and exits with status 1: the records before it stay in\n"
    "the book. The book must exist; a book open in a running ORBECK is refused.\n"
    "  -h, --help  show this help and exit\n"
    "Exit status 0 on success, 1 on a failure, 2 on bad usage.\n";

int Usage(VerbStreams& streams, std::string_view verb, const std::string& problem) {
  streams.err << "orbeck " << verb << ": " << problem << "\n"
              << "Try 'orbeck " << verb << " --help'.\n";
  return 2;
}

int Failed(VerbStreams& streams, const std::string& what) {
  streams.err << "orbeck: " << what << "\n";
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
// line does), without creating it. Empty when it cannot; the reason is on err.
std::optional<Program> OpenExistingBook(const std::vector<std::string>& bookWords,
                                        VerbStreams& streams) {
  Program program;
  try {
    ReadConfiguration(program, CommandLineText(bookWords));
    program.book.Open(program.bookFileName, false);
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

void WriteAligned(const std::vector<std::vector<std::string>>& rows,
                  const CodesetConverter& toLocale, std::ostream& out) {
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
    out << toLocale.Convert(line) << '\n';
  }
}

}  // namespace

namespace {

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
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (IsHelp(arg)) {
      streams.out << kListHelp;
      return Finish(streams);
    }
    if (arg == "--csv") {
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

// Writes the records of the open book that pass every filter, each with its number first: CSV
// lines as they are walked, or aligned columns once all are read.
int WriteList(const Program& program, const ListRequest& request, VerbStreams& streams) {
  const std::vector<Field> fields = ListedFields();
  const CodesetConverter toLocale(streams.codeset, "IBM437");
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> header{"Record"};
  for (Field field : fields) header.emplace_back(CsvColumnName(field));
  rows.push_back(header);
  std::string line;
  if (request.csv) {
    AppendCsvLine(line, header);
    streams.out << line;
  }
  try {
    WalkBook(program.book, program.totalRecords, [&](int number, const AddressRecord& record) {
      if (!std::all_of(request.filters.begin(), request.filters.end(),
                       [&](const FieldFilter& filter) { return filter.Matches(record); })) {
        return true;
      }
      std::vector<std::string> row{std::to_string(number)};
      for (Field field : fields) row.push_back(CsvFieldText(record, field));
      if (!request.csv) {
        rows.push_back(std::move(row));
        return true;
      }
      for (std::string& item : row) item = toLocale.Convert(item);
      line.clear();
      AppendCsvLine(line, row);
      streams.out << line;
      return true;
    });
  } catch (const PlatformFailure& failure) {
    return Failed(streams, program.bookFileName + ": " + failure.what());
  }
  if (!request.csv) WriteAligned(rows, toLocale, streams.out);
  return Finish(streams);
}

}  // namespace

int ListVerb(const std::vector<std::string>& args, VerbStreams& streams) {
  ListRequest request;
  if (auto status = ReadListArguments(args, streams, request)) return *status;
  std::optional<Program> program = OpenExistingBook(request.bookWords, streams);
  if (!program) return 1;
  return WriteList(*program, request, streams);
}

namespace {

struct ExchangeJob {
  std::string file;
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

// BOOK FILE, or --help; then the book opened and the field set of the file read. The status
// to end with when the verb goes no further.
std::optional<int> StartExchange(std::string_view verb, std::string_view help,
                                 const std::vector<std::string>& args, VerbStreams& streams,
                                 ExchangeJob& job) {
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    if (!optionsEnded && IsHelp(arg)) {
      streams.out << help;
      return Finish(streams);
    }
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      return Usage(streams, verb, "unknown option '" + arg + "'");
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() != 2) return Usage(streams, verb, "BOOK and FILE are needed");
  std::optional<ExchangeFormat> format = FormatOfFileName(operands[1]);
  if (!format) {
    return Usage(streams, verb, "'" + operands[1] + "': the file's extension must be .asc, .csv or .vcf");
  }
  job.file = operands[1];
  job.format = *format;
  job.program = OpenExistingBook({operands[0]}, streams);
  if (!job.program) return 1;
  std::optional<ExchangeForm> form = FormOf(*job.program, job.format, streams);
  if (!form) return 1;
  job.form = *form;
  return std::nullopt;
}

}  // namespace

int ExportVerb(const std::vector<std::string>& args, VerbStreams& streams) {
  ExchangeJob job;
  if (auto status = StartExchange("export", kExportHelp, args, streams, job)) return *status;
  Program& program = *job.program;
  try {
    ExportExchangeFile(program.book, program.totalRecords, job.file, job.format, job.form);
  } catch (const PlatformFailure& failure) {
    return Failed(streams, failure.what());
  }
  return Finish(streams);
}

int ImportVerb(const std::vector<std::string>& args, VerbStreams& streams) {
  ExchangeJob job;
  if (auto status = StartExchange("import", kImportHelp, args, streams, job)) return *status;
  Program& program = *job.program;
  ImportResult result;
  try {
    result = ImportExchangeFile(job.file, job.format, job.form, program.book,
                                program.totalRecords);
  } catch (const PlatformFailure& failure) {
    return Failed(streams, failure.what());
  }
  for (std::size_t i = 0; i < result.messages.size(); ++i) {
    // The failure of an unreadable file names the file itself.
    const bool named = i + 1 == result.messages.size() && result.stop == ImportStop::unreadableFile;
    streams.err << "orbeck: " << (named ? "" : job.file + ": ") << result.messages[i] << "\n";
  }
  streams.err << "orbeck: " << result.imported << " records imported into "
              << program.bookFileName << "\n";
  if (result.stop != ImportStop::none) return 1;
  return Finish(streams);
}

int RunVerb(std::string_view verb, const std::vector<std::string>& args, VerbStreams& streams) {
  if (verb == "list") return ListVerb(args, streams);
  if (verb == "export") return ExportVerb(args, streams);
  return ImportVerb(args, streams);
}

}  // namespace orbeck
