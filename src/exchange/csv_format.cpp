#include "exchange/csv_format.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "exchange/field_text.h"
#include "exchange/import_report.h"
#include "platform/files/text_reader.h"

namespace orbeck {
namespace {

struct ColumnNames {
  Field field;
  std::string_view header;  // what an export writes
};

// The twelve exchanged fields in the order of kFields, with the names an export writes.
constexpr std::array<ColumnNames, 12> kColumns = {{
    {Field::category, "Category"},
    {Field::firstName, "First Name"},
    {Field::lastName, "Last Name"},
    {Field::middleInitial, "Middle Initial"},
    {Field::address, "Address"},
    {Field::city, "City"},
    {Field::state, "State"},
    {Field::zipCode, "Zip Code"},
    {Field::phone1, "Home Phone"},
    {Field::phone2, "Work Phone"},
    {Field::comment1, "Comment 1"},
    {Field::comment2, "Comment 2"},
}};
constexpr bool ColumnsFollowTheFields() {
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    if (kColumns[i].field != kFields[i + 1].field) return false;
  }
  return true;
}
static_assert(ColumnsFollowTheFields(), "a plain record's line is built field by field");

using Holds = CsvRecordReader::Holds;
using Place = CsvRecordReader::Place;

// A column name as the alias table holds it, and what such a column holds: a field of its own;
// a part of the address of its place (street lines, city, state, zip); a phone of its place.
struct Alias {
  std::string_view name;  // in the normalized form of NormalizedName
  Holds holds;
  Field field = Field::deleteMark;  // of a field or an address part
  Place place = Place::home;        // of an address part or a phone
};

constexpr Alias Own(std::string_view name, Field field) { return {name, Holds::field, field}; }
constexpr Alias Part(std::string_view name, Field field, Place place) {
  return {name, Holds::addressPart, field, place};
}
constexpr Alias PhoneOf(std::string_view name, Place place) {
  return {name, Holds::phone, Field::deleteMark, place};
}

// The one table of the column names import knows, grouped by the program that writes them
// (a name several write stands once, with the first group that writes it). Names are matched
// without regard to case, blanks and punctuation. Google Contacts' numbered groups ("Phone 1 -
// Label", "Phone 1 - Value", "Address 1 - Street" …) are read by NumberedColumn.
constexpr Alias kAliases[] = {
    // ORBECK's own header, and the spellings of hand-made sheets.
    Own("category", Field::category), Own("firstname", Field::firstName),
    Own("lastname", Field::lastName), Own("middleinitial", Field::middleInitial),
    Part("address", Field::address, Place::home), Part("city", Field::city, Place::home),
    Part("state", Field::state, Place::home), Part("zipcode", Field::zipCode, Place::home),
    PhoneOf("homephone", Place::home), PhoneOf("workphone", Place::work),
    Own("comment1", Field::comment1), Own("comment2", Field::comment2),
    Own("categories", Field::category), Own("group", Field::category),
    Own("groups", Field::category), Own("givenname", Field::firstName),
    Own("forename", Field::firstName), Own("surname", Field::lastName),
    Own("familyname", Field::lastName), Own("middlename", Field::middleInitial),
    Own("initial", Field::middleInitial), Own("mi", Field::middleInitial),
    Own("comment", Field::comment1), Own("comments", Field::comment1),
    {"notes", Holds::notes}, {"note", Holds::notes},
    {"name", Holds::fullName}, {"fullname", Holds::fullName},
    Part("street", Field::address, Place::home), Part("streetaddress", Field::address, Place::home),
    Part("address1", Field::address, Place::home), Part("address2", Field::address, Place::home),
    Part("town", Field::city, Place::home), Part("locality", Field::city, Place::home),
    Part("region", Field::state, Place::home), Part("province", Field::state, Place::home),
    Part("stateprovince", Field::state, Place::home), Part("zip", Field::zipCode, Place::home),
    Part("postalcode", Field::zipCode, Place::home), Part("postcode", Field::zipCode, Place::home),
    Part("zippostalcode", Field::zipCode, Place::home),
    PhoneOf("phone", Place::home), PhoneOf("telephone", Place::home),
    PhoneOf("phone1", Place::home), PhoneOf("phone2", Place::work), PhoneOf("phone3", Place::other),
    PhoneOf("office", Place::work), PhoneOf("officephone", Place::work),
    PhoneOf("cell", Place::other), PhoneOf("cellphone", Place::other),
    // Google Contacts (its current header and the one before, beside the numbered groups).
    Own("additionalname", Field::middleInitial), {"labels", Holds::labels, Field::category},
    {"groupmembership", Holds::labels, Field::category},
    // Outlook.
    Part("homestreet", Field::address, Place::home), Part("homestreet2", Field::address, Place::home),
    Part("homestreet3", Field::address, Place::home), Part("homecity", Field::city, Place::home),
    Part("homestate", Field::state, Place::home), Part("homepostalcode", Field::zipCode, Place::home),
    Part("businessstreet", Field::address, Place::work),
    Part("businessstreet2", Field::address, Place::work),
    Part("businessstreet3", Field::address, Place::work),
    Part("businesscity", Field::city, Place::work), Part("businessstate", Field::state, Place::work),
    Part("businesspostalcode", Field::zipCode, Place::work),
    Part("otherstreet", Field::address, Place::other), Part("otherstreet2", Field::address, Place::other),
    Part("otherstreet3", Field::address, Place::other), Part("othercity", Field::city, Place::other),
    Part("otherstate", Field::state, Place::other),
    Part("otherpostalcode", Field::zipCode, Place::other),
    PhoneOf("homephone2", Place::home), PhoneOf("businessphone", Place::work),
    PhoneOf("businessphone2", Place::work), PhoneOf("mobilephone", Place::other),
    PhoneOf("primaryphone", Place::other), PhoneOf("companymainphone", Place::other),
    PhoneOf("otherphone", Place::other), PhoneOf("carphone", Place::other),
    PhoneOf("radiophone", Place::other), PhoneOf("callback", Place::other),
    PhoneOf("isdn", Place::other), PhoneOf("assistantsphone", Place::other),
    PhoneOf("ttytddphone", Place::other), PhoneOf("pager", Place::fax),
    PhoneOf("homefax", Place::fax), PhoneOf("businessfax", Place::fax),
    PhoneOf("otherfax", Place::fax),
    // Thunderbird.
    {"displayname", Holds::fullName}, Part("homeaddress", Field::address, Place::home),
    Part("homeaddress2", Field::address, Place::home), Part("homezipcode", Field::zipCode, Place::home),
    Part("workaddress", Field::address, Place::work), Part("workaddress2", Field::address, Place::work),
    Part("workcity", Field::city, Place::work), Part("workstate", Field::state, Place::work),
    Part("workzipcode", Field::zipCode, Place::work), PhoneOf("mobilenumber", Place::other),
    PhoneOf("pagernumber", Place::fax), PhoneOf("faxnumber", Place::fax),
    // Apple Contacts, through its CSV exporters.
    Part("homezip", Field::zipCode, Place::home), Part("workstreet", Field::address, Place::work),
    Part("workzip", Field::zipCode, Place::work), PhoneOf("iphone", Place::other),
    PhoneOf("mainphone", Place::other), PhoneOf("workfax", Place::fax),
    // Yahoo.
    Own("first", Field::firstName), Own("middle", Field::middleInitial), Own("last", Field::lastName),
    PhoneOf("home", Place::home), PhoneOf("work", Place::work), PhoneOf("mobile", Place::other),
    PhoneOf("other", Place::other), PhoneOf("primary", Place::other),
    PhoneOf("yahoophone", Place::other), PhoneOf("fax", Place::fax),
    // LinkedIn writes First Name, Last Name and columns of no field.
    // LibreOffice: Base's address book table and Writer's address list.
    Part("stateorprovince", Field::state, Place::home), PhoneOf("phonenumber", Place::home),
    Part("addressline1", Field::address, Place::home),
    Part("addressline2", Field::address, Place::home), PhoneOf("telephoneprivate", Place::home),
    PhoneOf("telephonebusiness", Place::work),
};

const Alias* AliasOf(std::string_view normalized) {
  if (normalized.empty()) return nullptr;  // a name with no letter or digit names nothing
  for (const Alias& alias : kAliases) {
    if (alias.name == normalized) return &alias;
  }
  return nullptr;
}

// Letters a to z (lower-cased) and digits only: "Zip/Postal Code" is "zippostalcode".
std::string NormalizedName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

bool NeedsQuotes(std::string_view text) {
  if (text.empty()) return false;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  auto special = [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; };
  return std::any_of(text.begin(), text.end(), special) || blank(text.front()) ||
         blank(text.back());
}

}  // namespace

std::string_view CsvColumnName(Field field) {
  for (const ColumnNames& column : kColumns) {
    if (column.field == field) return column.header;
  }
  return {};
}

std::optional<Field> FieldOfColumnName(std::string_view name) {
  const Alias* alias = AliasOf(NormalizedName(name));
  if (alias == nullptr) return std::nullopt;
  switch (alias->holds) {
    case Holds::field:
    case Holds::labels:
      return alias->field;
    case Holds::addressPart:
      if (alias->place == Place::home) return alias->field;
      break;
    case Holds::phone:
      if (alias->place == Place::home) return Field::phone1;
      if (alias->place == Place::work) return Field::phone2;
      break;
    default:
      break;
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

void AppendCsvRecord(std::string& out, const AddressRecord& record,
                     const Cp437ToCodeset& toCodeset, const TerminalText* toTerminal) {
  // Two writers of one line: make bench has orbeck export BOOK book.csv at 4.6 times its floor
  // with the general one alone, 1.5 times with the plain one first. Printable ASCII is the same
  // in the codeset and on a terminal, so the plain line holds for both.
  if (toCodeset.KeepsPrintableAscii() && AppendPlainCsvRecord(out, record)) return;
  std::array<std::string, kColumns.size()> items;
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    items[i] = toCodeset.Convert(CsvFieldText(record, kColumns[i].field));
    if (toTerminal != nullptr) items[i] = toTerminal->Shown(items[i]);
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

namespace {

// A place's rank among the address groups of a row: the home group (and a group of no place)
// first, then Google Contacts' numbered groups in their order, then work, then other.
int GroupOf(Place place) {
  switch (place) {
    case Place::home:
      return 0;
    case Place::work:
      return 1000;
    default:
      return 2000;
  }
}

// The column of a numbered group of Google Contacts, normalized: "phone1value", "phone1label",
// "address1street" … Nothing for any other name; a group of another kind ("email1value")
// holds no field.
std::optional<CsvRecordReader::Column> NumberedColumn(std::string_view normalized) {
  for (std::string_view kind : {"phone", "address"}) {
    if (!normalized.starts_with(kind)) continue;
    std::string_view rest = normalized.substr(kind.size());
    const std::size_t digits = std::min(rest.size(), rest.find_first_not_of("0123456789"));
    if (digits == 0 || digits == rest.size() || digits > 3) return std::nullopt;
    const int number = std::stoi(std::string(rest.substr(0, digits)));
    const std::string_view part = rest.substr(digits);
    CsvRecordReader::Column column;
    column.group = number;
    if (kind == "phone") {
      if (part == "value") column.holds = Holds::phone;
      if (part == "label" || part == "type") column.holds = Holds::routing;
      column.place = Place::other;
      return column;
    }
    column.holds = Holds::addressPart;
    if (part == "street" || part == "extendedaddress") column.field = Field::address;
    else if (part == "city") column.field = Field::city;
    else if (part == "region") column.field = Field::state;
    else if (part == "postalcode") column.field = Field::zipCode;
    // The formatted address repeats the parts; the label names the group's place.
    else if (part == "formatted" || part == "label" || part == "type") column.holds = Holds::routing;
    else column.holds = Holds::ignored;  // the PO box and the country have no field
    return column;
  }
  return std::nullopt;
}

// The place a phone's label names (Google Contacts: "Mobile", "Work", "Home Fax" …).
Place PlaceOfLabel(std::string_view label) {
  const LabelWords words = WordsOfLabel(label);
  if (words.fax || words.pager) return Place::fax;
  if (words.home) return Place::home;
  return words.work ? Place::work : Place::other;
}

// Google Contacts' labels ("* myContacts ::: Friends"), the system's own (a '*' first) left
// out, the others joined by ", ".
std::string CategoryOfLabels(std::string_view labels) {
  std::string category;
  for (std::size_t from = 0; from <= labels.size();) {
    std::size_t end = labels.find(":::", from);
    if (end == std::string_view::npos) end = labels.size();
    std::string_view label = labels.substr(from, end - from);
    const auto first = label.find_first_not_of(' ');
    label = first == std::string_view::npos
                ? std::string_view()
                : label.substr(first, label.find_last_not_of(' ') - first + 1);
    if (!label.empty() && label[0] != '*') {
      if (!category.empty()) category += ", ";
      category += label;
    }
    from = end + 3;
  }
  return category;
}

bool IsInitial(std::string_view word) {
  const bool letter = !word.empty() && static_cast<unsigned char>(word[0]) > ' ';
  return letter && (word.size() == 1 || (word.size() == 2 && word[1] == '.'));
}

}  // namespace

FullName SplitFullName(std::string_view name) {
  auto words = [](std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t at = 0; at < text.size();) {
      const auto start = text.find_first_not_of(' ', at);
      if (start == std::string_view::npos) break;
      const auto end = std::min(text.size(), text.find(' ', start));
      out.push_back(text.substr(start, end - start));
      at = end;
    }
    return out;
  };
  auto joined = [](const std::vector<std::string_view>& list, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
      if (!out.empty()) out += ' ';
      out += list[i];
    }
    return out;
  };
  FullName split;
  const auto comma = name.find(',');
  // "Last, First M." or "First M. Last"; a word alone is a last name.
  const std::vector<std::string_view> given =
      words(comma == std::string_view::npos ? name : name.substr(comma + 1));
  std::size_t end = given.size();
  if (comma != std::string_view::npos) {
    split.last = joined(words(name.substr(0, comma)), 0, words(name.substr(0, comma)).size());
  } else if (end > 0) {
    split.last = std::string(given[--end]);
  }
  if (end >= 2 && IsInitial(given[end - 1])) split.middle = std::string(1, given[--end][0]);
  split.first = joined(given, 0, end);
  return split;
}

bool CsvRecordReader::ReadHeader(TextReader& file, ImportLog& log) {
  TextRow header;
  if (!file.ReadRow(header)) {
    log.Stop(ImportStop::refusedFile, "the file holds no header line", 0);
    return false;
  }
  // LinkedIn's export starts with a note of one-item lines ("Notes:", then a sentence).
  if (header.items.size() == 1 && header.items[0].ends_with(':')) {
    while (header.items.size() <= 1) {
      if (!file.ReadRow(header)) {
        log.Stop(ImportStop::refusedFile, "the file holds no header line", 0);
        return false;
      }
    }
  }
  columns_.clear();
  std::vector<std::pair<Field, int>> taken;  // a field, or an address part of a group
  std::vector<std::string> ignored;
  bool known = false;
  for (std::size_t i = 0; i < header.items.size(); ++i) {
    const std::string_view name = header.items[i];
    const std::string normalized = NormalizedName(name);
    Column column;
    if (const Alias* alias = AliasOf(normalized)) {
      column.holds = alias->holds;
      column.field = alias->field;
      column.place = alias->place;
      column.group = GroupOf(alias->place);
    } else if (auto numbered = NumberedColumn(normalized)) {
      column = *numbered;
    }
    column.name = name;
    // A field, a full name or an address part (other than a street line) named twice: the
    // first column has it.
    if (column.holds == Holds::field || column.holds == Holds::labels ||
        column.holds == Holds::fullName ||
        (column.holds == Holds::addressPart && column.field != Field::address)) {
      const std::pair<Field, int> key{column.field,
                                      column.holds == Holds::addressPart ? column.group : -1};
      if (std::find(taken.begin(), taken.end(), key) != taken.end()) {
        column.holds = Holds::ignored;
      } else {
        taken.push_back(key);
      }
    }
    if (column.holds == Holds::phone && column.group > 0 && column.place == Place::other) {
      // A numbered phone's label is in the column of its group's label.
      for (std::size_t k = 0; k < columns_.size(); ++k) {
        if (columns_[k].holds == Holds::routing && columns_[k].group == column.group &&
            NormalizedName(columns_[k].name).starts_with("phone")) {
          column.labelColumn = k;
        }
      }
    }
    if (column.holds == Holds::ignored) {
      ignored.push_back(normalized.empty() ? "column " + std::to_string(i + 1) : std::string(name));
    } else if (column.holds != Holds::routing) {
      known = true;
    }
    columns_.push_back(std::move(column));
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
  const long line = row.line;
  if (row.items.size() + row.extraItems > columns_.size()) {
    log.Note("items past the header's columns ignored", line);
  }
  record.bytes.fill(' ');  // every field blank
  const std::size_t count = std::min(row.items.size(), columns_.size());
  if (converted_.size() < count) converted_.resize(count);
  items_.assign(columns_.size(), std::string_view());
  for (std::size_t i = 0; i < count; ++i) {
    items_[i] = text.FromFile(row.items[i], file.codeset(), converted_[i]);
  }

  // The groups and phones of the row, in vectors kept from row to row: a row needs no
  // allocation for them.
  std::vector<AddressGroup>& groups = groups_;
  std::size_t groupCount = 0;  // the groups of this row, the first of groups
  std::vector<PhoneItem>& phones = phones_;
  phones.clear();
  std::string_view fullName;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const Column& column = columns_[i];
    const std::string_view item = items_[i];
    switch (column.holds) {
      case Holds::field:
        StoreFieldText(record, column.field, item, log, line);
        break;
      case Holds::labels:
        StoreFieldText(record, column.field, CategoryOfLabels(item), log, line);
        break;
      case Holds::fullName:
        fullName = item;
        break;
      case Holds::phone: {
        if (IsBlankText(item)) break;
        std::string label(column.name);
        Place place = column.place;
        if (column.labelColumn && !IsBlankText(items_[*column.labelColumn])) {
          label = items_[*column.labelColumn];
          place = PlaceOfLabel(label);
        }
        // Google Contacts writes a group's several numbers in one item, split by ":::".
        for (std::size_t from = 0; from < item.size();) {
          std::size_t end = std::min(item.size(), item.find(":::", from));
          if (!IsBlankText(item.substr(from, end - from))) {
            phones.push_back({item.substr(from, end - from), place, label, std::nullopt});
          }
          from = end + 3;
        }
        break;
      }
      case Holds::addressPart: {
        if (IsBlankText(item)) break;
        const auto end = groups.begin() + static_cast<std::ptrdiff_t>(groupCount);
        auto group = std::find_if(groups.begin(), end,
                                  [&](const AddressGroup& g) { return g.rank == column.group; });
        if (group == end) {
          if (groupCount == groups.size()) groups.emplace_back();
          group = groups.begin() + static_cast<std::ptrdiff_t>(groupCount++);
          group->rank = column.group;
          group->street.clear();
          group->parts = {};
        }
        if (column.field == Field::address) {
          if (!group->street.empty()) group->street += ' ';
          group->street += item;
        } else {
          const std::size_t part = column.field == Field::city ? 0 : column.field == Field::state ? 1 : 2;
          group->parts[part] = item;
        }
        break;
      }
      case Holds::notes: {
        auto lineEnd = item.find_first_of("\r\n");
        StoreFieldText(record, Field::comment1, item.substr(0, lineEnd), log, line);
        if (lineEnd != std::string_view::npos) {
          auto rest = item.find_first_not_of("\r\n", lineEnd);
          std::string second(rest == std::string_view::npos ? "" : item.substr(rest));
          std::replace_if(second.begin(), second.end(),
                          [](char c) { return c == '\r' || c == '\n'; }, ' ');
          StoreFieldText(record, Field::comment2, second, log, line);
        }
        break;
      }
      case Holds::ignored:
        if (!IsBlankText(item)) log.Note("a value of an ignored column left out", line);
        break;
      case Holds::routing:
        break;
    }
  }

  // A row without a first and last name takes them from its whole name.
  if (!IsBlankText(fullName) && record.TrimmedView(Field::firstName).empty() &&
      record.TrimmedView(Field::lastName).empty()) {
    const FullName split = SplitFullName(fullName);
    StoreFieldText(record, Field::firstName, split.first, log, line);
    StoreFieldText(record, Field::lastName, split.last, log, line);
    if (record.TrimmedView(Field::middleInitial).empty()) {
      StoreFieldText(record, Field::middleInitial, split.middle, log, line);
    }
  }

  // The first address group by rank (of equal ranks the first found) is taken whole; any other
  // is reported.
  if (groupCount > 0) {
    const AddressGroup& first = *std::min_element(
        groups.begin(), groups.begin() + static_cast<std::ptrdiff_t>(groupCount),
        [](const AddressGroup& a, const AddressGroup& b) { return a.rank < b.rank; });
    StoreFieldText(record, Field::address, first.street, log, line);
    StoreFieldText(record, Field::city, first.parts[0], log, line);
    StoreFieldText(record, Field::state, first.parts[1], log, line);
    StoreFieldText(record, Field::zipCode, first.parts[2], log, line);
    if (groupCount > 1) log.Note("a second address left out", line);
  }

  // Phones after the comments, so that a phone that does not fit finds the comment fields
  // empty that are: the first home phone to phone 1, the first work phone to phone 2, then the
  // others, voice before fax and pager, to a phone field left free.
  bool free[2] = {true, true};
  auto claim = [&](PhoneItem& phone, int slot) {
    phone.slot = slot == 0 ? Field::phone1 : Field::phone2;
    free[slot] = false;
  };
  for (PhoneItem& phone : phones) {
    const int own = phone.place == Place::home ? 0 : phone.place == Place::work ? 1 : -1;
    if (own >= 0 && free[own]) claim(phone, own);
  }
  for (bool fax : {false, true}) {
    for (PhoneItem& phone : phones) {
      if (phone.slot || (phone.place == Place::fax) != fax) continue;
      if (free[0]) claim(phone, 0);
      else if (free[1]) claim(phone, 1);
    }
  }
  for (const PhoneItem& phone : phones) {
    if (phone.slot) StorePhoneText(record, phone.slot, phone.text, phone.label, log, line);
  }
  for (const PhoneItem& phone : phones) {
    if (!phone.slot) StorePhoneText(record, std::nullopt, phone.text, phone.label, log, line);
  }
  return true;
}

}  // namespace orbeck
