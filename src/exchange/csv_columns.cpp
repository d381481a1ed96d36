#include "exchange/csv_columns.h"

#include <algorithm>
#include <array>
#include <string>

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
static_assert(ColumnsFollowTheFields(), "every exchanged field has its column, in their order");

using Holds = CsvColumn::Holds;

// The place an alias gives its address part or phone; a fax or pager column's phone is of no
// voice.
enum class Place { home, work, other, fax };

// A column name as the alias table holds it, and what such a column holds: a field of its own;
// a part of the address of its place (street lines, city, state, zip); a phone of its place.
struct Alias {
  std::string_view name;  // in the form NormalizedColumnName gives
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
    {"company", Holds::organisation}, {"organization", Holds::organisation},
    {"organisation", Holds::organisation}, {"email", Holds::email},
    {"emailaddress", Holds::email},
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
    {"organizationname", Holds::organisation}, {"organization1name", Holds::organisation},
    {"email1value", Holds::email},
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
    {"displayname", Holds::fullName}, {"primaryemail", Holds::email},
    Part("homeaddress", Field::address, Place::home),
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
    {"companyname", Holds::organisation},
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

// The column of a numbered group of Google Contacts, normalized: "phone1value", "phone1label",
// "address1street" … Nothing for any other name; a group of another kind ("email1value")
// holds no field.
std::optional<CsvColumn> NumberedColumn(std::string_view normalized) {
  for (std::string_view kind : {"phone", "address"}) {
    if (!normalized.starts_with(kind)) continue;
    std::string_view rest = normalized.substr(kind.size());
    const std::size_t digits = std::min(rest.size(), rest.find_first_not_of("0123456789"));
    if (digits == 0 || digits == rest.size() || digits > 3) return std::nullopt;
    const int number = std::stoi(std::string(rest.substr(0, digits)));
    const std::string_view part = rest.substr(digits);
    CsvColumn column;
    column.group = number;
    if (kind == "phone") {
      if (part == "value") column.holds = Holds::phone;
      if (part == "label" || part == "type") column.holds = Holds::routing;
      column.place = Contact::Place::other;
      return column;
    }
    column.holds = Holds::addressPart;
    column.place = Contact::Place::unplaced;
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

}  // namespace

std::string NormalizedColumnName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

std::string_view CsvColumnName(Field field) {
  for (const ColumnNames& column : kColumns) {
    if (column.field == field) return column.header;
  }
  return {};
}

std::optional<Field> FieldOfColumnName(std::string_view name) {
  const Alias* alias = AliasOf(NormalizedColumnName(name));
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

CsvColumn ColumnOfName(std::string_view name) {
  const std::string normalized = NormalizedColumnName(name);
  CsvColumn column;
  if (const Alias* alias = AliasOf(normalized)) {
    column.holds = alias->holds;
    column.field = alias->field;
    switch (alias->place) {
      case Place::home:
        column.place = Contact::Place::home;
        break;
      case Place::work:
        column.place = Contact::Place::work;
        break;
      case Place::other:
        column.place = Contact::Place::other;
        break;
      case Place::fax:
        column.place = Contact::Place::other;
        column.kind = Contact::PhoneKind::fax;
        break;
    }
  } else if (auto numbered = NumberedColumn(normalized)) {
    column = *numbered;
  }
  column.name = name;
  return column;
}

}  // namespace orbeck
