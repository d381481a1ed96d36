#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/address_record.h"
#include "exchange/contact.h"

namespace orbeck {

// The column names of a CSV file: those an export writes, and the names other programs write
// that an import knows them by.

// The column name of each of the twelve exchanged fields in a CSV header ("First Name" …);
// none for the deletion mark.
std::string_view CsvColumnName(Field field);

// The field a column or field name stands for, matched without regard to case, blanks and
// punctuation, with the names other programs use ("Given Name", "Surname", "ZIP", "Home
// Phone", "Group" …). Nothing for a name of no field.
std::optional<Field> FieldOfColumnName(std::string_view name);

// What a column of a CSV file holds, as its name in the header says.
struct CsvColumn {
  enum class Holds {
    field, labels, fullName, organisation, email, phone, addressPart, notes, routing, ignored
  };
  Holds holds = Holds::ignored;
  Field field = Field::deleteMark;  // of a field or an address part
  Contact::Place place = Contact::Place::home;  // of an address part or a phone
  Contact::PhoneKind kind = Contact::PhoneKind::voice;  // of a phone
  int group = 0;  // of a numbered group of Google Contacts ("Phone 1 - Value"): its number
  std::optional<std::size_t> labelColumn;  // of a numbered phone: its label's column
  std::string name;  // as the header writes it
};

// The column a header's name makes: by the names ORBECK and the programs that export contacts
// write, matched as FieldOfColumnName matches them, and Google Contacts' numbered groups
// ("Phone 1 - Label", "Address 1 - Street" …). A name of no field is ignored; so is a name
// with no letter or digit.
CsvColumn ColumnOfName(std::string_view name);

// Letters a to z (lower-cased) and digits only: "Zip/Postal Code" is "zippostalcode".
std::string NormalizedColumnName(std::string_view name);

}  // namespace orbeck
