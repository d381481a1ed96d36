#include "exchange/csv_format.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "exchange/field_text.h"
#include "exchange/import_report.h"
#include "platform/files/text_reader.h"

namespace orbeck {
namespace {

// The fields of a CSV line: all but the deletion mark, in the order of kFields.
constexpr std::size_t kExchangedFields = kFields.size() - 1;

bool NeedsQuotes(std::string_view text, char separator) {
  if (text.empty()) return false;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  auto special = [separator](char c) {
    return c == separator || c == '"' || c == '\r' || c == '\n';
  };
  return std::any_of(text.begin(), text.end(), special) || blank(text.front()) ||
         blank(text.back());
}

}  // namespace

void AppendCsvItem(std::string& out, std::string_view text, char separator) {
  if (!NeedsQuotes(text, separator)) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendCsvLine(std::string& out, std::span<const std::string> items, char separator) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    AppendCsvItem(out, items[i], separator);
  }
  out += "\r\n";
}

void AppendCsvHeader(std::string& out, char separator) {
  std::array<std::string, kExchangedFields> names;
  for (std::size_t i = 0; i < kExchangedFields; ++i) names[i] = CsvColumnName(kFields[i + 1].field);
  AppendCsvLine(out, names, separator);
}

std::string CsvFieldText(const AddressRecord& record, Field field) {
  std::string text;
  if (IsPhone(field) || field == Field::zipCode) {
    const std::string shown = ShownText(record.Raw(field));
    if (field == Field::zipCode) {
      text = ZipText(shown);
    } else if (shown.find_first_not_of(' ') != std::string::npos) {
      text = FormatPhone(shown);
    }
    return text;
  }
  AppendShownTrimmed(text, record.Raw(field));
  return text;
}

namespace {

// Appends the line of a record that holds only printable ASCII other than the separator and
// quotes, the most common kind: its fields need no conversion and, unless one begins with a
// blank or is a phone ending in one, no quotes, so each goes out trimmed (a phone or a
// nine-digit zip in its form) in one copy of a fixed size, and the line appended in one step.
// False, with nothing appended, for any other record.
bool AppendPlainCsvRecord(std::string& out, const AddressRecord& record, char separator) {
  // Any byte other than printable ASCII, or the separator or a quote.
  auto special = [separator](unsigned char b) {
    return (b < 32) | (b > 126) | (b == static_cast<unsigned char>(separator)) | (b == '"');
  };
  if (HoldsAnyByte(std::string_view(record.bytes.data(), record.bytes.size())
                       .substr(static_cast<std::size_t>(InfoOf(Field::category).offset)),
                   special)) {
    return false;
  }
  char line[kPlainLineRoom];
  char* p = line;
  const bool plain = ForEachExchangedField([&](auto index) {
    constexpr FieldInfo info = kFields[decltype(index)::value];
    if constexpr (info.field != Field::category) *p++ = separator;
    const std::string_view raw = record.Raw(info.field);
    const std::size_t length = record.TrimmedLength(info.field);
    if constexpr (IsPhone(info.field)) {
      if (length == 0) return true;  // a blank phone is an empty item
      if (raw.back() == ' ') return false;
      p = WriteFormattedPhone(raw, p);
    } else {
      if (length != 0 && raw.front() == ' ') return false;
      if (info.field == Field::zipCode && length == 9 &&
          std::all_of(raw.begin(), raw.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        p = WriteFormattedZip(raw, p);
      } else {
        std::memcpy(p, raw.data(), kWidestField);
        p += length;
      }
    }
    return true;
  });
  if (!plain) return false;
  *p++ = '\r';
  *p++ = '\n';
  out.append(line, p);
  return true;
}

}  // namespace

void AppendCsvRecord(std::string& out, const AddressRecord& record,
                     const Cp437ToCodeset& toCodeset, const TerminalText* toTerminal,
                     char separator) {
  // Two writers of one line: make bench has orbeck export BOOK book.csv at 4.6 times its floor
  // with the general one alone, 1.5 times with the plain one first. Printable ASCII is the same
  // in the codeset and on a terminal, so the plain line holds for both.
  if (toCodeset.KeepsPrintableAscii() && AppendPlainCsvRecord(out, record, separator)) return;
  std::array<std::string, kExchangedFields> items;
  for (std::size_t i = 0; i < kExchangedFields; ++i) {
    items[i] = toCodeset.Convert(CsvFieldText(record, kFields[i + 1].field));
    if (toTerminal != nullptr) items[i] = toTerminal->Shown(items[i]);
  }
  AppendCsvLine(out, items, separator);
}

char SeparatorOfHeader(std::string_view line, char fallback) {
  constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};
  std::array<std::size_t, kSeparators.size()> counts{};
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;  // a doubled quote inside leaves and enters again
    if (quoted) continue;
    for (std::size_t i = 0; i < kSeparators.size(); ++i) counts[i] += c == kSeparators[i];
  }
  char separator = fallback;
  std::size_t most = 0;
  for (std::size_t i = 0; i < kSeparators.size(); ++i) {
    if (kSeparators[i] == fallback) most = counts[i];
  }
  for (std::size_t i = 0; i < kSeparators.size(); ++i) {
    if (counts[i] > most) {
      most = counts[i];
      separator = kSeparators[i];
    }
  }
  return separator;
}

bool ReadCommaSeparatedRow(TextReader& file, TextRow& row, ImportLog& log) {
  if (!file.ReadRow(row)) return false;
  if (row.quoteUnclosed) {
    log.Stop(ImportStop::damagedRecord, "a quoted item runs to the end of the file: record not imported", row.line);
    return false;
  }
  return true;
}

}  // namespace orbeck
