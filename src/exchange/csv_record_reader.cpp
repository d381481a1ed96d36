/*
 * Turns the rows of a CSV file into address records, column by column. ReadHeader makes one
 * CsvColumn for each header item, and the later steps match items to columns by position alone, so
 * it must succeed before Next is called. Next converts a row's items into views, ReadContact sorts
 * these into the one reused contact by what their columns hold, and StoreContact fills the record
 * from it. Rows of empty cells are held back as a count until a row with text shows that they are
 * blank records.
 */
#include "exchange/csv_record_reader.h"

#include <algorithm>
#include <tuple>

#include "exchange/csv_format.h"
#include "exchange/import_report.h"

namespace orbeck {
namespace {

using Holds = CsvColumn::Holds;

// Places a phone as its label says (Google Contacts: "Mobile", "Work", "Home Fax" …).
void PlaceByLabel(Contact::Phone& phone) {
  const LabelWords words = WordsOfLabel(phone.label);
  // Fax is tested before pager, and a label with neither word is a voice phone.
  phone.kind = words.fax     ? Contact::PhoneKind::fax
               : words.pager ? Contact::PhoneKind::pager
                             : Contact::PhoneKind::voice;
  // Only a voice phone gets a place: "Home Fax" gives kind fax and place other, though it holds
  // the word home. Of a label with both words, home wins over work.
  phone.place = phone.kind != Contact::PhoneKind::voice ? Contact::Place::other
                : words.home                            ? Contact::Place::home
                : words.work                            ? Contact::Place::work
                                                        : Contact::Place::other;
}

// Google Contacts' labels ("* myContacts ::: Friends"), the system's own (a '*' first) left
// out, the others joined by ", ".
std::string CategoryOfLabels(std::string_view labels) {
  std::string category;
  // "* myContacts ::: Friends ::: Work" gives "Friends, Work". The last label ends at the text's
  // size, so from becomes size + 3 and the loop stops; an empty text takes one pass and gives an
  // empty category.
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

// Whether every item of the row is empty or blank.
bool IsEmptyRow(const TextRow& row) {
  return std::all_of(row.items.begin(), row.items.end(), IsBlankText);
}

}  // namespace

bool CsvRecordReader::ReadHeader(TextReader& file, ImportLog& log) {
  // The header line shows the separator of the file's items; so does LinkedIn's, after its note.
  auto readHeaderRow = [&](TextRow& header) {
    // The separator must be set before ReadRow splits the line, so it is taken from the line still
    // ahead. It is judged anew for each row tried, since a note's line may show another separator
    // than the header, or none.
    file.SetSeparator(SeparatorOfHeader(file.LineAhead(), separator_));
    return file.ReadRow(header);
  };
  TextRow header;
  if (!readHeaderRow(header)) {
    log.Stop(ImportStop::refusedFile, "the file holds no header line", 0);
    return false;
  }
  // LinkedIn's export starts with a note of one-item lines ("Notes:", then a sentence).
  if (header.items.size() == 1 && header.items[0].ends_with(':')) {
    // The first row of two or more items is taken as the header; a file that ends before one is
    // refused.
    while (header.items.size() <= 1) {
      if (!readHeaderRow(header)) {
        log.Stop(ImportStop::refusedFile, "the file holds no header line", 0);
        return false;
      }
    }
  }
  columns_.clear();
  // What a column holds: a field, or an address part of a place and group.
  std::vector<std::tuple<Holds, Field, Contact::Place, int>> taken;
  std::vector<std::string> ignored;
  bool known = false;
  for (std::size_t i = 0; i < header.items.size(); ++i) {
    const std::string_view name = header.items[i];
    CsvColumn column = ColumnOfName(name);
    // A field, a full name or an address part (other than a street line) named twice: the
    // first column has it.
    if (column.holds == Holds::field || column.holds == Holds::labels ||
        column.holds == Holds::fullName || column.holds == Holds::organisation ||
        column.holds == Holds::email ||
        (column.holds == Holds::addressPart && column.field != Field::address)) {
      const bool part = column.holds == Holds::addressPart;
      // Labels are keyed as a field, so a labels column and a field column with the same field
      // compete for one key. Place and group count only for address parts: the city of home and
      // the city of work are both kept, a second city of the same place and group is not.
      const std::tuple key{column.holds == Holds::labels ? Holds::field : column.holds,
                           column.field, part ? column.place : Contact::Place::home,
                           part ? column.group : -1};
      if (std::find(taken.begin(), taken.end(), key) != taken.end()) {
        // The later column stays in the list as ignored, so it is named in the note below and its
        // values go to the contact's others.
        column.holds = Holds::ignored;
      } else {
        taken.push_back(key);
      }
    }
    if (column.holds == Holds::phone && column.group > 0) {
      // A numbered phone's label is in the column of its group's label.
      for (std::size_t k = 0; k < columns_.size(); ++k) {
        // Only columns already in the list are searched, so the label's column must stand to the
        // left of the number's. The index kept stays right because columns are only added at the
        // end.
        if (columns_[k].holds == Holds::routing && columns_[k].group == column.group &&
            NormalizedColumnName(columns_[k].name).starts_with("phone")) {
          column.labelColumn = k;
        }
      }
    }
    if (column.holds == Holds::ignored) {
      // A column with no name is told by its place, in the header's note and its values'.
      if (NormalizedColumnName(name).empty()) column.name = "column " + std::to_string(i + 1);
      ignored.push_back(column.name);
    } else if (column.holds != Holds::routing) {
      known = true;
    }
    // Ignored and routing columns are kept too, or the items of a row would no longer line up with
    // their columns.
    columns_.push_back(std::move(column));
  }
  // Routing columns alone do not make a header known, since they give a contact no text of their
  // own.
  if (!known) {
    log.Stop(ImportStop::refusedFile, "no column of the header names a field", header.line);
    return false;
  }
  if (!ignored.empty()) log.Note("columns ignored: " + NamesInBrief(ignored), header.line);
  return true;
}

bool CsvRecordReader::ReadRowAfterEmptyRows(TextReader& file, ImportLog& log) {
  while (ReadCommaSeparatedRow(file, row_, log)) {
    if (!IsEmptyRow(row_)) return true;
    if (emptyRowsAhead_++ == 0) emptyRowLine_ = row_.line;
  }
  // After a stop the count is dropped without a note, because the end of the file was not reached
  // in good order.
  if (!log.stopped()) {
    for (; emptyRowsAhead_ > 0; --emptyRowsAhead_) {
      log.Note("a row of empty cells at the end of the file skipped", emptyRowLine_);
    }
  }
  emptyRowsAhead_ = 0;
  return false;
}

bool CsvRecordReader::Next(TextReader& file, const ExchangeText& text, AddressRecord& record,
                           ImportLog& log) {
  if (!rowAhead_) {
    if (!ReadRowAfterEmptyRows(file, log)) return false;
    rowAhead_ = true;
  }
  // With two empty rows before a row of text, one read sets the count to 2. Two calls then give
  // blank records and the third gives the text row, which waits in row_ while rowAhead_ stays
  // true.
  if (emptyRowsAhead_ > 0) {  // a blank record, as an empty row gives one
    --emptyRowsAhead_;
    ++emptyRowLine_;
    items_.assign(columns_.size(), std::string_view());
    ReadContact();
    StoreContact(record, contact_, log);
    return true;
  }
  rowAhead_ = false;
  const TextRow& row = row_;
  if (row.items.size() + row.extraItems > columns_.size()) {
    log.Note("items past the header's columns ignored", row.line);
  }
  const std::size_t count = std::min(row.items.size(), columns_.size());
  // Grown before the loop, since growing later could move strings that items_ already views. It
  // never shrinks, so the strings are reused by later rows.
  if (converted_.size() < count) converted_.resize(count);
  // One view for each column, so that a row shorter than the header leaves its last columns empty.
  items_.assign(columns_.size(), std::string_view());
  for (std::size_t i = 0; i < count; ++i) {
    items_[i] = text.FromFile(row.items[i], file.codeset(), converted_[i], log, row.line);
  }
  ReadContact();
  // Set after ReadContact, which clears the contact first.
  contact_.lineBreaks = row_.mayHoldLineEnd;
  StoreContact(record, contact_, log);
  return true;
}

void CsvRecordReader::ReadContact() {
  Contact& contact = contact_;
  contact.Clear();
  contact.line = row_.line;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const CsvColumn& column = columns_[i];
    const std::string_view item = items_[i];
    switch (column.holds) {
      case Holds::field:
        switch (column.field) {
          case Field::category:
            contact.categories = item;
            break;
          case Field::firstName:
            contact.given = item;
            break;
          case Field::lastName:
            contact.family = item;
            break;
          case Field::middleInitial:
            contact.middle = item;
            break;
          case Field::comment1:
            contact.comments[0] = item;
            break;
          case Field::comment2:
            contact.comments[1] = item;
            break;
          default:
            break;
        }
        break;
      case Holds::labels:
        // Kept in a member because the contact only views the text, which must outlive this call.
        category_ = CategoryOfLabels(item);
        contact.categories = category_;
        break;
      case Holds::fullName:
        contact.fullName = item;
        break;
      case Holds::organisation:
        contact.organisation = {column.name, item};
        break;
      case Holds::email:
        contact.email = {column.name, item};
        break;
      case Holds::notes:
        contact.note = item;
        break;
      case Holds::phone: {
        if (IsBlankText(item)) break;
        Contact::Phone phone;
        phone.place = column.place;
        phone.kind = column.kind;
        phone.label = column.name;
        phone.source = i;
        // A label with text replaces the column's name, place and kind; a blank one leaves what
        // the header gave.
        if (column.labelColumn && !IsBlankText(items_[*column.labelColumn])) {
          phone.label = items_[*column.labelColumn];
          PlaceByLabel(phone);
        }
        // Google Contacts writes a group's several numbers in one item, split by ":::".
        for (std::size_t from = 0; from < item.size();) {
          // Without a further ":::" find gives npos, and min makes the end the item's size. Each
          // number shares the label, place and source column, and blank pieces are dropped.
          std::size_t end = std::min(item.size(), item.find(":::", from));
          phone.text = item.substr(from, end - from);
          if (!IsBlankText(phone.text)) contact.phones.push_back(phone);
          from = end + 3;
        }
        break;
      }
      case Holds::addressPart: {
        if (IsBlankText(item)) break;
        // Parts of one place and group join one address, wherever their columns stand. Blank parts
        // never get here, so an address is added only once a part has text.
        auto address = std::find_if(contact.addresses.begin(), contact.addresses.end(),
                                    [&](const Contact::Address& a) {
                                      return a.place == column.place && a.rank == column.group;
                                    });
        if (address == contact.addresses.end()) {
          Contact::Address& added = contact.AddAddress();
          added.place = column.place;
          added.rank = column.group;
          added.source = i;
          address = contact.addresses.end() - 1;
        }
        // Street columns may repeat, and each with text adds a line in column order; ReadHeader
        // lets the other parts occur once.
        if (column.field == Field::address) address->street.push_back(item);
        if (column.field == Field::city) address->city = item;
        if (column.field == Field::state) address->state = item;
        if (column.field == Field::zipCode) address->zip = item;
        break;
      }
      case Holds::ignored:
        contact.others.push_back({column.name, item});
        break;
      // Nothing to store here: a phone's label is read through labelColumn.
      case Holds::routing:
        break;
    }
  }
}

}  // namespace orbeck
