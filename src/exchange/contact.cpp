#include "exchange/contact.h"

#include <algorithm>
#include <string>
#include <utility>

#include "exchange/field_text.h"
#include "exchange/import_report.h"

namespace orbeck {
namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Text with each CR and LF in it a blank, in scratch when it holds one.
std::string_view LineBreaksAsBlanks(std::string_view text, std::string& scratch) {
  if (!HoldsAnyByte(text, [](unsigned char c) { return c == '\r' || c == '\n'; })) return text;
  scratch.assign(text);
  std::replace_if(scratch.begin(), scratch.end(), IsLineBreak, ' ');
  return scratch;
}

bool IsInitial(std::string_view word) {
  const bool letter = !word.empty() && static_cast<unsigned char>(word[0]) > ' ';
  return letter && (word.size() == 1 || (word.size() == 2 && word[1] == '.'));
}

// Stores a contact's values into one record, each line break a blank; a cut is noted.
class ContactStore {
 public:
  ContactStore(AddressRecord& record, const Contact& contact, ImportLog& log)
      : record_(record), contact_(contact), log_(log) {}

  // The record is blank already: an empty text leaves its field as it is. Part of the note
  // may hold a line break whatever the contact says.
  void Text(Field field, std::string_view text, bool ofNote = false) {
    if (text.empty()) return;
    const std::string_view unbroken =
        ofNote ? LineBreaksAsBlanks(text, scratch_) : Unbroken(text, scratch_);
    StoreFieldText(record_, field, unbroken, log_, contact_.line);
  }
  // The text with each line break a blank, in scratch when it may hold one and does.
  std::string_view Unbroken(std::string_view text, std::string& scratch) const {
    return contact_.lineBreaks ? LineBreaksAsBlanks(text, scratch) : text;
  }
  void Names();
  void Comments();
  std::optional<std::size_t> Address();
  std::array<std::optional<std::size_t>, 2> Phones();

 private:
  AddressRecord& record_;
  const Contact& contact_;
  ImportLog& log_;
  std::string scratch_;
};

void ContactStore::Names() {
  if (!IsBlankText(contact_.given) || !IsBlankText(contact_.family) ||
      IsBlankText(contact_.fullName)) {
    Text(Field::firstName, contact_.given);
    Text(Field::lastName, contact_.family);
    Text(Field::middleInitial, contact_.middle);
    return;
  }
  std::string whole;
  const FullName split = SplitFullName(Unbroken(contact_.fullName, whole));
  Text(Field::firstName, split.first);
  Text(Field::lastName, split.last);
  Text(Field::middleInitial, IsBlankText(contact_.middle) ? split.middle : contact_.middle);
}

void ContactStore::Comments() {
  const std::string_view note = contact_.note;
  if (IsBlankText(note)) {
    Text(Field::comment1, contact_.comments[0]);
    Text(Field::comment2, contact_.comments[1]);
    return;
  }
  const auto lineEnd = std::find_if(note.begin(), note.end(), IsLineBreak);
  Text(Field::comment1, note.substr(0, static_cast<std::size_t>(lineEnd - note.begin())));
  const auto rest = static_cast<std::size_t>(std::find_if_not(lineEnd, note.end(), IsLineBreak) -
                                             note.begin());
  if (lineEnd == note.end()) {
    Text(Field::comment2, contact_.comments[1]);
  } else {
    Text(Field::comment2, note.substr(rest), true);
  }
}

std::optional<std::size_t> ContactStore::Address() {
  auto holdsValue = [](const Contact::Address& address) {
    return !IsBlankText(address.city) || !IsBlankText(address.state) || !IsBlankText(address.zip) ||
           std::any_of(address.street.begin(), address.street.end(),
                       [](std::string_view line) { return !IsBlankText(line); });
  };
  auto rank = [](const Contact::Address& address) {
    return std::tuple{address.place, address.rank, address.preference};
  };
  const std::vector<Contact::Address>& addresses = contact_.addresses;
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (!holdsValue(addresses[i])) continue;
    if (best) log_.Note("a second address left out", contact_.line);
    if (!best || rank(addresses[i]) < rank(addresses[*best])) best = i;
  }
  if (!best) return best;
  const Contact::Address& address = addresses[*best];
  // The first line of the street, then each other where it fits whole after a blank. A first
  // line wider than the field is stored alone, and cut.
  constexpr auto kWidth = static_cast<std::size_t>(InfoOf(Field::address).width);
  std::array<char, kWidth> joined;
  std::size_t length = 0;
  std::string_view first;
  bool leftOut = false;
  for (std::string_view line : address.street) {
    line = line.substr(0, LengthWithoutTrailingBlanks(line));
    if (IsBlankText(line)) continue;
    if (first.empty()) {
      first = line;
      if (line.size() <= kWidth) length = line.copy(joined.data(), kWidth);
    } else if (length > 0 && length + 1 + line.size() <= kWidth) {
      joined[length++] = ' ';
      length += line.copy(joined.data() + length, kWidth - length);
    } else {
      leftOut = true;
    }
  }
  Text(Field::address, length > 0 ? std::string_view(joined.data(), length) : first);
  if (leftOut) {
    log_.Note("an extended address or post office box left out: no room beside the street",
              contact_.line);
  }
  Text(Field::city, address.city);
  Text(Field::state, address.state);
  Text(Field::zipCode, address.zip);
  return best;
}

std::array<std::optional<std::size_t>, 2> ContactStore::Phones() {
  const std::vector<Contact::Phone>& phones = contact_.phones;
  auto voice = [&phones](std::size_t i) { return phones[i].kind == Contact::PhoneKind::voice; };
  std::array<std::optional<std::size_t>, 2> slots;
  for (auto [slot, place] : {std::pair{0, Contact::Place::home}, std::pair{1, Contact::Place::work}}) {
    for (std::size_t i = 0; i < phones.size(); ++i) {
      if (phones[i].place != place || !voice(i)) continue;
      if (!slots[slot] || phones[i].preference < phones[*slots[slot]].preference) slots[slot] = i;
    }
  }
  // The rest in the order they take the fields left free: voice first, then the preferred.
  // A contact of a few phones orders them in place.
  constexpr std::size_t kFew = 16;
  std::array<std::size_t, kFew> few;
  std::vector<std::size_t> many;
  std::size_t* rest = few.data();
  if (phones.size() > kFew) {
    many.resize(phones.size());
    rest = many.data();
  }
  std::size_t restCount = 0;
  for (std::size_t i = 0; i < phones.size(); ++i) {
    if (slots[0] != i && slots[1] != i) rest[restCount++] = i;
  }
  auto before = [&](std::size_t a, std::size_t b) {
    if (voice(a) != voice(b)) return voice(a);
    return phones[a].preference < phones[b].preference;
  };
  if (restCount > kFew) {
    std::stable_sort(rest, rest + restCount, before);
  } else {
    // A stable insertion sort: std::stable_sort asks for a buffer of its own on every call.
    for (std::size_t i = 1; i < restCount; ++i) {
      const std::size_t phone = rest[i];
      std::size_t at = i;
      for (; at > 0 && before(phone, rest[at - 1]); --at) rest[at] = rest[at - 1];
      rest[at] = phone;
    }
  }
  std::size_t next = 0;
  for (auto& slot : slots) {
    if (!slot && next < restCount) slot = rest[next++];
  }
  std::string label;
  auto store = [&](std::optional<Field> field, std::size_t i) {
    StorePhoneText(record_, field, Unbroken(phones[i].text, scratch_),
                   Unbroken(phones[i].label, label), log_, contact_.line);
  };
  if (slots[0]) store(Field::phone1, *slots[0]);
  if (slots[1]) store(Field::phone2, *slots[1]);
  for (; next < restCount; ++next) store(std::nullopt, rest[next]);
  return slots;
}

}  // namespace

void Contact::Clear() {
  given = family = middle = fullName = categories = note = {};
  for (Address& address : addresses) spareAddresses_.push_back(std::move(address));
  addresses.clear();
  phones.clear();
  comments = {};
  others.clear();
  line = 0;
  lineBreaks = true;
}

Contact::Address& Contact::AddAddress() {
  if (spareAddresses_.empty()) return addresses.emplace_back();
  Address& address = addresses.emplace_back(std::move(spareAddresses_.back()));
  spareAddresses_.pop_back();
  std::vector<std::string_view> street = std::move(address.street);
  street.clear();
  address = Address();
  address.street = std::move(street);
  return address;
}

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

StoredContact StoreContact(AddressRecord& record, const Contact& contact, ImportLog& log) {
  record.bytes.fill(' ');
  ContactStore store(record, contact, log);
  store.Names();
  store.Text(Field::category, contact.categories);
  store.Comments();
  for (const Contact::Other& other : contact.others) {
    if (!IsBlankText(other.value)) log.Note("a value of an ignored column left out", contact.line);
  }
  StoredContact stored;
  stored.address = store.Address();
  stored.phones = store.Phones();
  return stored;
}

}  // namespace orbeck
