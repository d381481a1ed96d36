#include "app/list_verb.h"

#include <algorithm>
#include <charconv>

#include "app/command_options.h"
#include "core/book_file.h"
#include "exchange/csv_format.h"
#include "exchange/field_filter.h"
#include "platform/failure.h"
#include "platform/text/codeset.h"
#include "platform/text/cp437.h"
#include "platform/text/terminal_text.h"

namespace orbeck {
namespace {

std::vector<CommandOption> ListOptions() {
  return {
      {"--csv", "", "", "CSV (RFC 4180) on a terminal too"},
      {"--field", "", "NAME=TEXT",
       "only the records whose field NAME holds TEXT, in any letter case\n"
       "(Unicode's case folding of both); phones match on their digits,\n"
       "whatever the punctuation, a leading 1 or +1 dropped; a zip on its\n"
       "digits. NAME is a column name (\"First Name\", lastname, City,\n"
       "\"Home Phone\", Phone, ZIP ...), or Phones for either phone."},
      {"--any", "", "TEXT", "only the records one of whose fields holds TEXT, as --field\n"
                            "matches it (a phone on its digits only when TEXT is digits\n"
                            "and punctuation alone)"},
      {kEndOfOptions, "", "", "what follows is BOOK, even when it starts with '-'"},
      HelpOption(),
  };
}

std::string ListHelp(std::span<const CommandOption> options) {
  return UsageLine(kListVerb) +
         "Writes the records of the address book BOOK.ORK (the one ORBECK.CFG names when BOOK is\n"
         "left out) to standard output, each with its record number first: aligned columns on a\n"
         "terminal, CSV with a header line when the output is not a terminal or with --csv. On a\n"
         "terminal each control byte of a record shows as the screen shows it (in UTF-8 as its\n"
         "code page 437 glyph); piped or written to a file, the records keep their bytes.\n"
         "BOOK is a book's name, as the screen program takes it, or the path of its file\n"
         "(../books/WORK.ORK). Every --field and --any given must match.\n" +
         OptionsHelp(options) +
         "A book open in a running ORBECK is refused, and so is a closed standard output. Exit\n"
         "status 0 on success (whether or not a record matched), 1 on a failure, 2 on bad usage.\n";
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
  std::string book;  // empty: the one ORBECK.CFG names
  bool csv = false;
  std::vector<FieldFilter> filters;
};

// The list verb's arguments, or --help. The status to end with when the verb goes no further.
std::optional<int> ReadListArguments(const std::vector<std::string>& args, VerbStreams& streams,
                                     ListRequest& request) {
  request.csv = !streams.outIsTerminal;
  std::vector<std::string> fieldTexts;
  std::vector<std::string> anyTexts;
  bool bookGiven = false;
  const std::vector<CommandOption> options = ListOptions();
  OptionReader reader(args, options);
  while (reader.Next()) {
    if (reader.Is("--help")) return ShowHelp(streams, ListHelp(options));
    if (reader.Is("--csv")) {
      request.csv = true;
    } else if (reader.Is("--field")) {
      fieldTexts.push_back(reader.value());
    } else if (reader.Is("--any")) {
      anyTexts.push_back(reader.value());
    } else if (bookGiven) {
      return Usage(streams, kListVerb, "more than one BOOK: '" + reader.value() + "'");
    } else {
      request.book = reader.value();
      bookGiven = true;
    }
  }
  if (!reader.problem().empty()) return Usage(streams, kListVerb, reader.problem());
  // The filters compare Unicode text: the locale's, taken to UTF-8.
  const CodesetConverter toUtf8("UTF-8", streams.codeset);
  for (const std::string& text : fieldTexts) {
    std::optional<FieldFilter> filter = FieldFilterOf(toUtf8.Convert(text));
    if (!filter) return Usage(streams, kListVerb, "--field '" + text + "' names no field");
    request.filters.push_back(std::move(*filter));
  }
  for (const std::string& text : anyTexts) {
    request.filters.push_back(AnyFieldFilter(toUtf8.Convert(text)));
  }
  return std::nullopt;
}

// The listing goes out in blocks of this many bytes or more, built with no allocation per record.
constexpr std::size_t kListBlockSize = 1 << 20;

// Writes the records of the open book that pass every filter, each with its number first: CSV
// lines as they are walked, or aligned columns once all are read. On a terminal no byte of a
// record goes out as a control; a pipe or a file gets the record's bytes.
int WriteList(const Program& program, const ListRequest& request, VerbStreams& streams) {
  const std::vector<Field> fields = ExchangedFields();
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

int ListVerb(const std::vector<std::string>& args, VerbStreams& streams) {
  ListRequest request;
  if (auto status = ReadListArguments(args, streams, request)) return *status;
  if (auto status = RefuseClosedOutput(streams)) return *status;
  std::optional<Program> program = OpenConfiguredBook(request.book, streams);
  if (!program) return 1;
  return WriteList(*program, request, streams);
}

}  // namespace

constexpr Verb kListVerb = {"list",
                            "list [--csv] [--field NAME=TEXT]... [--any TEXT]... [--] [BOOK]",
                            "print the records of BOOK on standard output", ListVerb};

}  // namespace orbeck
