#include "exchange/vcard_contact.h"

#include <algorithm>
#include <array>

#include "exchange/field_text.h"

namespace orbeck {
namespace {

// Adds what an X-ABLabel says of its group's phone or address ("Work Fax", "_$!<HomeFAX>!$_").
void AddLabelTypes(VCardTypes& types, std::string_view label) {
  const LabelWords words = WordsOfLabel(label);
  types.home = types.home || words.home;
  types.work = types.work || words.work;
  types.fax = types.fax || words.fax;
  types.pager = types.pager || words.pager;
}

// The name a phone kept in a comment field goes under, as the CSV import names a column's
// phone: its group's X-ABLabel as written (Apple's "_$!<Mobile>!$_" as "Mobile"), else what
// its types say ("Mobile", "Home Fax", "Pager", "Work Phone", "Phone"). A view into the label
// or a constant: no phone's label is a copy.
std::string_view PhoneLabel(const VCardTypes& types, std::string_view groupLabel) {
  if (groupLabel.starts_with("_$!<") && groupLabel.ends_with(">!$_")) {
    groupLabel = groupLabel.substr(4, groupLabel.size() - 8);
  }
  if (!groupLabel.empty()) return groupLabel;
  if (types.cell) return "Mobile";
  // Of each place, its fax, pager and phone.
  static constexpr std::array<std::array<std::string_view, 3>, 3> kNames = {{
      {"Home Fax", "Home Pager", "Home Phone"},
      {"Work Fax", "Work Pager", "Work Phone"},
      {"Fax", "Pager", "Phone"},
  }};
  return kNames[types.home ? 0 : types.work ? 1 : 2][types.fax ? 0 : types.pager ? 1 : 2];
}

}  // namespace

std::string VCardPhoneText(std::string_view value) {
  if (value.size() < 4 || !SameWordInAnyCase(value.substr(0, 4), "TEL:")) return std::string(value);
  value.remove_prefix(4);
  const auto semicolon = value.find(';');
  std::string phone(value.substr(0, semicolon));
  for (std::string_view rest = semicolon == std::string_view::npos ? "" : value.substr(semicolon);
       !rest.empty();) {
    rest.remove_prefix(1);  // the ';' before the parameter
    const std::string_view param = rest.substr(0, rest.find(';'));
    rest.remove_prefix(param.size());
    if (param.size() > 4 && SameWordInAnyCase(param.substr(0, 4), "EXT=")) {
      phone += " x";
      phone += param.substr(4);
    }
  }
  return phone;
}

void ReadContact(CardValues& card, Contact& contact) {
  for (const CardValues::Label& label : card.labels) {
    auto labelled = [&label](auto& item) {
      if (item.group == label.group) AddLabelTypes(item.types, label.text);
    };
    std::for_each_n(card.phones.begin(), card.phoneCount, labelled);
    std::for_each_n(card.addresses.begin(), card.addressCount, labelled);
  }
  contact.Clear();
  contact.line = card.line;
  if (card.hasName) {
    card.family.assign(card.name[0]);
    for (std::size_t i = 5; i < card.name.count; ++i) {
      const std::string_view part = card.name[i];
      if (IsBlankText(part)) continue;
      if (!card.family.empty()) card.family += ' ';
      card.family += part;
    }
    contact.family = card.family;
    contact.given = card.name[1];
    contact.middle = card.name[2];
    contact.titles = {card.name[3], card.name[4]};
  }
  contact.fullName = card.formattedName;
  contact.organisation = {"ORG", card.organisation};
  contact.email = {"EMAIL", card.email};
  contact.company = card.company;
  for (std::size_t i = 0; i < card.otherCount; ++i) {
    contact.others.push_back({card.others[i].name, card.others[i].value});
  }
  contact.categories = card.categories;
  contact.note = card.note;
  auto placeOf = [](const VCardTypes& types) {
    return types.home ? Contact::Place::home : types.work ? Contact::Place::work
                                                          : Contact::Place::unplaced;
  };
  for (std::size_t i = 0; i < card.addressCount; ++i) {
    const CardValues::Address& read = card.addresses[i];
    Contact::Address& address = contact.AddAddress();
    address.place = placeOf(read.types);
    address.preference = read.types.preference;
    address.source = read.property;
    // The street, then the extended address and the post office box.
    for (std::size_t k : {2, 1, 0}) {
      std::string_view part = read.parts[k];
      address.street.push_back(part.substr(std::min(part.find_first_not_of(' '), part.size())));
    }
    address.city = read.parts[3];
    address.state = read.parts[4];
    address.zip = read.parts[5];
    // No field holds a country: it is a value left out.
    contact.others.push_back({"ADR country", read.parts[6]});
  }
  for (std::size_t i = 0; i < card.phoneCount; ++i) {
    CardValues::Phone& read = card.phones[i];
    std::string_view groupLabel;
    for (const CardValues::Label& label : card.labels) {
      if (!read.group.empty() && label.group == read.group) groupLabel = label.text;
    }
    Contact::Phone& phone = contact.phones.emplace_back();
    phone.text = read.value;
    phone.place = placeOf(read.types);
    phone.kind = read.types.IsVoice() ? Contact::PhoneKind::voice
                 : read.types.fax     ? Contact::PhoneKind::fax
                                      : Contact::PhoneKind::pager;
    phone.preference = read.types.preference;
    phone.label = PhoneLabel(read.types, groupLabel);
    phone.source = read.property;
  }
}

void CardValues::AddOther(std::string_view property, std::string_view value) {
  if (otherCount == others.size()) others.emplace_back();
  Other& other = others[otherCount++];
  other.name.assign(property);
  other.value.assign(value);
}

void CardValues::Clear() {
  hasName = false;
  name.count = 0;
  family.clear();
  formattedName.clear();
  organisation.clear();
  email.clear();
  company = false;
  otherCount = 0;
  addressCount = 0;
  phoneCount = 0;
  labels.clear();
  categories.clear();
  note.clear();
  uid.clear();
  line = 0;
}

}  // namespace orbeck
