#include "exchange/csv_format.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "exchange/field_text.h"
#include "exchange/import_report.h"
#include "platform/text_reader.h"

namespace orbeck {
namespace {

struct ColumnNames {
  Field field;
  std::string_view header;  // what an export writes
  // Other spellings, in the normalized form of NormalizedName.
  std::array<std::string_view, 8> aliases;
};

// The twelve exchanged fields in the order of kFields.
constexpr std::array<ColumnNames, 12> kColumns = {{
    {Field::category, "Category", {"category", "categories", "group", "groups", "groupmembership"}},
    {Field::firstName, "First Name", {"firstname", "givenname", "first", "forename"}},
    {Field::lastName, "Last Name", {"lastname", "surname", "familyname", "last"}},
    {Field::middleInitial, "Middle Initial",
     {"middleinitial", "middlename", "middle", "initial", "mi", "additionalname"}},
    {Field::address, "Address",
     {"address", "street", "streetaddress", "address1", "addressline1", "homestreet",
      "homeaddress"}},
    {Field::city, "City", {"city", "town", "locality", "homecity"}},
    {Field::state, "State", {"state", "region", "province", "stateprovince", "homestate"}},
    {Field::zipCode, "Zip Code",
     {"zipcode", "zip", "postalcode", "postcode", "zippostalcode", "homepostalcode"}},
    {Field::phone1, "Home Phone", {"homephone", "phone1", "phone", "telephone", "home"}},
    {Field::phone2, "Work Phone",
     {"workphone", "phone2", "businessphone", "work", "office", "officephone"}},
    {Field::comment1, "Comment 1", {"comment1", "comment", "comments"}},
    {Field::comment2, "Comment 2", {"comment2"}},
}};
constexpr bool ColumnsFollowTheFields() {
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    if (kColumns[i].field != kFields[i + 1].field) return false;
  }
  return true;
}
static_assert(ColumnsFollowTheFields(), "a plain record's line is built field by field");

constexpr std::array<std::string_view, 6> kOtherPhones = {
    "mobile", "mobilephone", "cell", "cellphone", "otherphone", "phone3"};
constexpr std::array<std::string_view, 2> kNotes = {"notes", "note"};

// Letters a to z (lower-cased) and digits only: "Zip/Postal Code" is "zippostalcode".
std::string NormalizedName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

template <std::size_t N>
bool IsOneOf(const std::string& name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool NeedsQuotes(std::string_view text) {
  if (text.empty()) return false;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  auto special = [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; };
  return std::any_of(text.begin(), text.end(), special) || blank(text.front()) ||
         blank(text.back());
}

// Stores text (code page 437) into the field, noting a cut.
void Store(AddressRecord& record, Field field, std::string_view text, ImportLog& log, long line) {
  if (!StoreFieldText(record, field, text)) log.Note("a value cut to its field's width", line);
}

}  // namespace

std::string_view CsvColumnName(Field field) {
  for (const ColumnNames& column : kColumns) {
    if (column.field == field) return column.header;
  }
  return {};
}

std::optional<Field> FieldOfColumnName(std::string_view name) {
  const std::string normalized = NormalizedName(name);
  for (const ColumnNames& column : kColumns) {
    if (IsOneOf(normalized, column.aliases)) return column.field;
  }
  return std::nullopt;
}

void AppendCsvItem(std::string& out, std::string_view text) {
  if (!NeedsQuotes(text)) {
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

void AppendCsvLine(std::string& out, std::span<const std::string> items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    AppendCsvItem(out, items[i]);
  }
  out += "\r\n";
}

void AppendCsvHeader(std::string& out) {
  std::array<std::string, kColumns.size()> names;
  for (std::size_t i = 0; i < kColumns.size(); ++i) names[i] = kColumns[i].header;
  AppendCsvLine(out, names);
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

// Appends the line of a record that holds only printable ASCII other than commas and quotes,
// the most common kind: its fields need no conversion and, unless one begins with a blank or is
// a phone ending in one, no quotes, so each goes out trimmed (a phone or a nine-digit zip in its
// form) in one copy of a fixed size, and the line appended in one step. False, with nothing
// appended, for any other record.
bool AppendPlainCsvRecord(std::string& out, const AddressRecord& record) {
  // Any byte other than printable ASCII, or a comma or quote.
  auto special = [](unsigned char b) { return (b < 32) | (b > 126) | (b == ',') | (b == '"'); };
  if (HoldsAnyByte(std::string_view(record.bytes.data(), record.bytes.size())
                       .substr(static_cast<std::size_t>(InfoOf(Field::category).offset)),
                   special)) {
    return false;
  }
  char line[kPlainLineRoom];
  char* p = line;
  const bool plain = ForEachExchangedField([&](auto index) {
    constexpr FieldInfo info = kFields[decltype(index)::value];
    if constexpr (info.field != Field::category) *p++ = ',';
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

void AppendCsvRecord(std::string& out, const AddressRecord& record, const ExchangeText& text) {
  // Two writers of one line: make bench has orbeck export BOOK book.csv at 4.6 times its floor
  // with the general one alone, 1.5 times with the plain one first.
  if (AppendPlainCsvRecord(out, record)) return;
  std::array<std::string, kColumns.size()> items;
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    items[i] = CsvFieldText(record, kColumns[i].field);
    text.ToUtf8(items[i]);
  }
  AppendCsvLine(out, items);
}

bool ReadExchangeRow(TextReader& file, TextRow& row, ImportLog& log) {
  if (!file.ReadRow(row)) return false;
  if (row.quoteUnclosed) {
    log.Stop(ImportStop::damagedRecord, "a quoted item runs to the end of the file: record not imported", row.line);
    return false;
  }
  return true;
}

bool CsvRecordReader::ReadHeader(TextReader& file, ImportLog& log) {
  TextRow header;
  if (!file.ReadRow(header)) {
    log.Stop(ImportStop::refusedFile, "the file holds no header line", 0);
    return false;
  }
  columns_.clear();
  std::vector<Field> taken;
  std::vector<std::string_view> ignored;
  bool known = false;
  for (const std::string_view name : header.items) {
    const std::string normalized = NormalizedName(name);
    Column column{Role::ignored, Field::deleteMark};
    if (auto field = FieldOfColumnName(name);
        field && std::find(taken.begin(), taken.end(), *field) == taken.end()) {
      column = {Role::field, *field};
      taken.push_back(*field);
    } else if (IsOneOf(normalized, kOtherPhones)) {
      column.role = Role::otherPhone;
    } else if (IsOneOf(normalized, kNotes)) {
      column.role = Role::notes;
    }
    if (column.role == Role::ignored) {
      ignored.push_back(name);
    } else {
      known = true;
    }
    columns_.push_back(column);
  }
  if (!known) {
    log.Stop(ImportStop::refusedFile, "no column of the header names a field", header.line);
    return false;
  }
  if (!ignored.empty()) log.Note("columns ignored: " + NamesInBrief(ignored), header.line);
  return true;
}

bool CsvRecordReader::Next(TextReader& file, const ExchangeText& text, AddressRecord& record,
                           ImportLog& log) {
  if (!ReadExchangeRow(file, row_, log)) return false;
  const TextRow& row = row_;
  if (row.items.size() + row.extraItems > columns_.size()) {
    log.Note("items past the header's columns ignored", row.line);
  }
  record.bytes.fill(' ');  // every field blank
  std::vector<std::string_view> otherPhones;
  const std::size_t count = std::min(row.items.size(), columns_.size());
  if (converted_.size() < count) converted_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view item = text.FromFile(row.items[i], file.codeset(), converted_[i]);
    switch (columns_[i].role) {
      case Role::field:
        Store(record, columns_[i].field, item, log, row.line);
        break;
      case Role::otherPhone:
        otherPhones.push_back(item);
        break;
      case Role::notes: {
        auto lineEnd = item.find_first_of("\r\n");
        Store(record, Field::comment1, item.substr(0, lineEnd), log, row.line);
        if (lineEnd != std::string_view::npos) {
          auto rest = item.find_first_not_of("\r\n", lineEnd);
          std::string second(rest == std::string_view::npos ? "" : item.substr(rest));
          std::replace_if(second.begin(), second.end(),
                          [](char c) { return c == '\r' || c == '\n'; }, ' ');
          Store(record, Field::comment2, second, log, row.line);
        }
        break;
      }
      case Role::ignored:
        break;
    }
  }
  for (std::string_view phone : otherPhones) {
    if (phone.find_first_not_of(' ') == std::string_view::npos) continue;
    for (Field slot : {Field::phone1, Field::phone2}) {
      if (record.TrimmedView(slot).empty()) {
        record.Store(slot, PhoneFromText(phone));
        break;
      }
    }
  }
  return true;
}

}  // namespace orbeck
