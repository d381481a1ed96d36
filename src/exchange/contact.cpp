#include "exchange/contact.h"

#include <algorithm>
#include <string>
#include <utility>

#include "exchange/field_text.h"
#include "exchange/import_report.h"

namespace orbeck {
namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Whether the contact gives any value beyond its names: a phone, an address, a category, a
// note or comment, a value no field takes.
bool HoldsAnyValue(const Contact& contact) {
  const auto given = [](std::string_view text) { return !IsBlankText(text); };
  const auto addressGiven = [&](const Contact::Address& address) {
    return std::any_of(address.street.begin(), address.street.end(), given) ||
           given(address.city) || given(address.state) || given(address.zip);
  };
  return std::any_of(contact.phones.begin(), contact.phones.end(),
                     [&](const Contact::Phone& phone) { return given(phone.text); }) ||
         std::any_of(contact.addresses.begin(), contact.addresses.end(), addressGiven) ||
         given(contact.categories) || given(contact.note) || given(contact.comments[0]) ||
         given(contact.comments[1]) ||
         std::any_of(contact.others.begin(), contact.others.end(),
                     [&](const Contact::Other& other) { return given(other.value); });
}

// Text with each CR and LF in it a blank, in scratch when it holds one.
std::string_view LineBreaksAsBlanks(std::string_view text, std::string& scratch) {
  if (!HoldsAnyByte(text, [](unsigned char c) { return c == '\r' || c == '\n'; })) return text;
  scratch.assign(text);
  std::replace_if(scratch.begin(), scratch.end(), IsLineBreak, ' ');
  return scratch;
}

std::vector<std::string_view> WordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < text.size();) {
    const auto start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    const auto end = std::min(text.size(), text.find(' ', start));
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

std::string Joined(const std::vector<std::string_view>& words, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (!out.empty()) out += ' ';
    out += words[i];
  }
  return out;
}

// The word in lower case without the dots after it ("Dr." is "dr", "Ph.D." is "phd").
std::string BareWord(std::string_view word) {
  std::string bare;
  for (char c : word) {
    if (c != '.') bare += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return bare;
}

bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  const std::string bare = BareWord(word);
  return std::find(words.begin(), words.end(), bare) != words.end();
}

// The titles written before a name.
bool IsPrefix(std::string_view word) {
  return IsOneOf(word, {"dr", "mr", "mrs", "ms", "miss", "mx", "prof", "sir", "dame", "rev",
                        "hon"});
}

// The titles written after a name; the Roman numerals in capitals only ("Iv" is a name).
bool IsSuffix(std::string_view word) {
  if (word == "II" || word == "III" || word == "IV") return true;
  return IsOneOf(word, {"jr", "sr", "phd", "md", "esq", "dds", "jnr", "snr"});
}

// The words that stand before a last name as its part ("de la Cruz", "van der Berg").
bool IsParticle(std::string_view word) {
  return IsOneOf(word, {"de", "la", "las", "los", "del", "della", "der", "den", "van", "von",
                        "da", "das", "do", "dos", "di", "du", "des", "le", "ten", "ter", "zu",
                        "bin", "ibn", "al", "el"});
}

bool IsInitial(std::string_view word) {
  const bool letter = !word.empty() && static_cast<unsigned char>(word[0]) > ' ';
  return letter && (word.size() == 1 || (word.size() == 2 && word[1] == '.'));
}

// The name part of an e-mail address: "ana.cruz" of "mailto:ana.cruz@example.com".
std::string_view EmailNamePart(std::string_view address) {
  address = address.substr(std::min(address.size(), address.find_first_not_of(' ')));
  if (address.size() > 7 && BareWord(address.substr(0, 7)) == "mailto:") address.remove_prefix(7);
  return address.substr(0, address.find('@'));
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
  const bool named = !IsBlankText(contact_.given) || !IsBlankText(contact_.family);
  const bool hasFullName = !IsBlankText(contact_.fullName);
  const bool hasOrganisation = !IsBlankText(contact_.organisation.value);
  const bool hasEmail = !IsBlankText(contact_.email.value);
  for (std::string_view titles : contact_.titles) {
    // A card's N lists several titles with commas ("Jr.,M.D.").
    for (std::size_t from = 0; from < titles.size();) {
      const std::size_t comma = std::min(titles.size(), titles.find(',', from));
      if (const std::string_view title = titles.substr(from, comma - from); !IsBlankText(title)) {
        log_.NoteNamed("titles left out of names", title, contact_.line);
      }
      from = comma + 1;
    }
  }
  std::string whole;
  bool organisationTaken = false;
  if (contact_.company && (hasOrganisation || hasFullName)) {
    organisationTaken = hasOrganisation;
    Text(Field::lastName, hasOrganisation ? contact_.organisation.value
                                          : Unbroken(contact_.fullName, whole));
    std::string person(contact_.given);
    if (!IsBlankText(contact_.family)) person += (person.empty() ? "" : " ") + std::string(contact_.family);
    Text(Field::firstName, person);
    Text(Field::middleInitial, contact_.middle);
  } else if (named || (!hasFullName && !hasOrganisation && !hasEmail)) {
    Text(Field::firstName, contact_.given);
    Text(Field::lastName, contact_.family);
    Text(Field::middleInitial, contact_.middle);
    // A record of some values but no name cannot be found by one; a contact of no value at all
    // is a blank record, as ORBECK's own export writes one.
    if (!named && HoldsAnyValue(contact_)) {
      log_.Note("a record with no name, organisation or e-mail address to name it by",
                contact_.line);
    }
  } else if (hasFullName) {
    const FullName split = SplitFullName(Unbroken(contact_.fullName, whole));
    Text(Field::firstName, split.first);
    Text(Field::lastName, split.last);
    Text(Field::middleInitial, IsBlankText(contact_.middle) ? split.middle : contact_.middle);
    for (const std::string& title : split.titles) {
      log_.NoteNamed("titles left out of names", title, contact_.line);
    }
  } else if (hasOrganisation) {
    organisationTaken = true;
    Text(Field::lastName, contact_.organisation.value);
    Text(Field::middleInitial, contact_.middle);
  } else {
    Text(Field::lastName, EmailNamePart(contact_.email.value));
    Text(Field::middleInitial, contact_.middle);
    return;  // the e-mail address named the record
  }
  if (hasOrganisation && !organisationTaken) {
    log_.NoteNamed("values left out", contact_.organisation.name, contact_.line);
  }
  if (hasEmail) log_.NoteNamed("values left out", contact_.email.name, contact_.line);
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
  titles = {};
  organisation = email = {};
  company = false;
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
  // The parts between commas; those after the first that hold nothing but suffixes are titles.
  std::vector<std::vector<std::string_view>> parts;
  for (std::size_t from = 0; from <= name.size();) {
    const std::size_t comma = std::min(name.size(), name.find(',', from));
    parts.push_back(WordsOf(name.substr(from, comma - from)));
    from = comma + 1;
  }
  std::size_t kept = parts.size();
  while (kept > 1 && std::all_of(parts[kept - 1].begin(), parts[kept - 1].end(), IsSuffix)) --kept;
  std::vector<std::string_view> family;  // of "Last, First M."
  std::vector<std::string_view> given;
  if (kept > 1) family = parts[0];
  for (std::size_t i = kept > 1 ? 1 : 0; i < kept; ++i) {
    given.insert(given.end(), parts[i].begin(), parts[i].end());
  }
  // The titles at the ends of the words, each end leaving a word.
  FullName split;
  std::size_t start = 0;
  while (given.size() - start > 1 && IsPrefix(given[start])) split.titles.emplace_back(given[start++]);
  std::vector<std::string_view> suffixes;
  for (std::vector<std::string_view>* words : {&family, &given}) {
    const std::size_t least = words == &given ? start + 1 : 1;
    std::size_t end = words->size();
    while (end > least && IsSuffix((*words)[end - 1])) --end;
    suffixes.insert(suffixes.end(), words->begin() + static_cast<std::ptrdiff_t>(end), words->end());
    words->resize(end);
  }
  for (std::size_t i = kept; i < parts.size(); ++i) {
    suffixes.insert(suffixes.end(), parts[i].begin(), parts[i].end());
  }
  split.titles.insert(split.titles.end(), suffixes.begin(), suffixes.end());
  std::size_t end = given.size();
  if (kept > 1) {
    split.last = Joined(family, 0, family.size());
  } else if (end > start) {
    // The last word, and the particles before it, though never the first word.
    std::size_t last = end - 1;
    while (last > start + 1 && IsParticle(given[last - 1])) --last;
    split.last = Joined(given, last, end);
    end = last;
  }
  if (end >= start + 2 && IsInitial(given[end - 1])) split.middle = std::string(1, given[--end][0]);
  split.first = Joined(given, start, end);
  return split;
}

StoredContact StoreContact(AddressRecord& record, const Contact& contact, ImportLog& log) {
  record.bytes.fill(' ');
  ContactStore store(record, contact, log);
  store.Names();
  store.Text(Field::category, contact.categories);
  store.Comments();
  for (const Contact::Other& other : contact.others) {
    if (!IsBlankText(other.value)) log.NoteNamed("values left out", other.name, contact.line);
  }
  StoredContact stored;
  stored.address = store.Address();
  stored.phones = store.Phones();
  return stored;
}

}  // namespace orbeck
