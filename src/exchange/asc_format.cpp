#include "exchange/asc_format.h"

#include <cstdint>
#include <cstring>

#include "exchange/csv_format.h"
#include "exchange/import_report.h"

namespace orbeck {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// True when one of the eight bytes of word is c: the byte of word ^ (c in every byte) that is
// zero borrows when one is subtracted from each byte.
bool HoldsByte(std::uint64_t word, char c) {
  std::uint64_t matches = word ^ (kOnes * static_cast<unsigned char>(c));
  return ((matches - kOnes) & ~matches & kHighBits) != 0;
}

// How many characters at the start of text go out as they are (no quote, no zero byte, no
// Ctrl-Z): eight at a time, since it runs over every byte of the book.
std::size_t PlainPrefixLength(std::string_view text) {
  std::size_t plain = 0;
  for (std::uint64_t word; plain + 8 <= text.size(); plain += 8) {
    std::memcpy(&word, text.data() + plain, 8);
    if (HoldsByte(word, '"') || HoldsByte(word, '\0') || HoldsByte(word, '\x1a')) break;
  }
  while (plain < text.size() && text[plain] != '"' && !ShownAsBlank(text[plain])) ++plain;
  return plain;
}

// Appends the field's text in the file, quotes doubled, without the surrounding quotes. Zero
// bytes go out as the blanks the screen shows; so does a Ctrl-Z (26), which would end the file
// for the reader and lose every record after it on import. Built in place and scanned by hand:
// it runs for every field of every record.
void AppendExportedText(std::string& out, const AddressRecord& record, Field field) {
  std::string_view text = record.Raw(field);
  std::string phone;
  if (IsPhone(field)) {
    phone = FormatPhone(text);
    text = phone;
  } else {
    text = WithoutShownTrailingBlanks(text);
  }
  std::size_t plain = PlainPrefixLength(text);
  out.append(text.substr(0, plain));
  for (char c : text.substr(plain)) {
    if (ShownAsBlank(c)) c = ' ';
    if (c == '"') out += '"';
    out += c;
  }
}

// The line of a record that holds no quote and no control character, the most common kind: each
// field goes out as it stands without its trailing blanks, so it is copied at a fixed size into
// the line, with no look at its bytes but the trim, and the line appended in one step.
void AppendPlainAscLine(std::string& out, const AddressRecord& record, AscFieldSet fields) {
  char line[kPlainLineRoom];
  char* p = line;
  ForEachExchangedField([&](auto index) {
    constexpr FieldInfo info = kFields[decltype(index)::value];
    if (!Carries(fields, info.field)) return true;
    const std::string_view raw = record.Raw(info.field);
    *p++ = '"';
    if constexpr (IsPhone(info.field)) {
      p = WriteFormattedPhone(raw, p);
    } else {
      std::memcpy(p, raw.data(), kWidestField);
      p += record.TrimmedLength(info.field);
    }
    *p++ = '"';
    *p++ = ',';
    return true;
  });
  p[-1] = '\r';  // in place of the last comma
  *p++ = '\n';
  out.append(line, p);
}

}  // namespace

std::optional<AscFieldSet> AscFieldSetOf(std::string_view exportAllFields) {
  auto first = exportAllFields.find_first_not_of(' ');
  auto last = exportAllFields.find_last_not_of(' ');
  std::string value = first == std::string_view::npos
                          ? std::string()
                          : UpperAscii(exportAllFields.substr(first, last - first + 1));
  if (value == "YES") return AscFieldSet::twelveFields;
  if (value == "NO") return AscFieldSet::nineFields;
  return std::nullopt;
}

void AppendAscLine(std::string& out, const AddressRecord& record, AscFieldSet fields) {
  const std::string_view exchanged =
      std::string_view(record.bytes.data(), record.bytes.size())
          .substr(static_cast<std::size_t>(InfoOf(Field::category).offset));
  // No quote and no control character (below 32: a zero byte, a Ctrl-Z and the others). Two
  // writers of one line: make bench has orbeck export BOOK BOOK.ASC at 2.7 times its floor with
  // the general one alone, 1.4 times with the plain one first.
  if (!HoldsAnyByte(exchanged, [](unsigned char b) { return (b < 32) | (b == '"'); })) {
    AppendPlainAscLine(out, record, fields);
    return;
  }
  bool first = true;
  for (const FieldInfo& info : kFields) {
    if (!Carries(fields, info.field)) continue;
    if (!first) out += ',';
    first = false;
    out += '"';
    AppendExportedText(out, record, info.field);
    out += '"';
  }
  out += "\r\n";
}

bool AscRecordReader::Next(TextReader& file, const ExchangeText& text, AddressRecord& record,
                          ImportLog& log) {
  if (!ReadCommaSeparatedRow(file, row_, log)) return false;
  const TextRow& row = row_;
  // Every field blank, as an empty or missing item leaves it; then the items that hold text.
  // Phones go last, through StorePhoneText, so that one that does not fit finds the comment
  // fields that are empty.
  record.bytes.fill(' ');
  const std::size_t items = row.items.size();
  std::size_t item = 0;
  std::size_t phoneItems[2] = {items, items};
  for (const FieldInfo& info : kFields) {
    if (!Carries(fields_, info.field)) continue;
    if (IsPhone(info.field)) {
      phoneItems[info.field == Field::phone1 ? 0 : 1] = item;
    } else if (item < items && !row.items[item].empty()) {
      StoreExchangeItem(record, info.field,
                        text.FromFile(row.items[item], file.codeset(), converted_, log, row.line));
    }
    ++item;
  }
  for (Field phone : {Field::phone1, Field::phone2}) {
    const std::size_t at = phoneItems[phone == Field::phone1 ? 0 : 1];
    if (at < items && !row.items[at].empty()) {
      StorePhoneText(record, phone,
                     text.FromFile(row.items[at], file.codeset(), converted_, log, row.line), {},
                     log, row.line);
    }
  }
  if (row.items.size() + row.extraItems > item) {
    log.Note("more items than the " + std::to_string(item) + " fields: extra items ignored",
             row.line);
  }
  return true;
}

}  // namespace orbeck
