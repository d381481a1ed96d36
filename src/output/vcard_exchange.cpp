/*
 * Turns address records into vCard 3.0 text and reads vCards back into records. On the way out,
 * each property is escaped into a scratch line, then folded and appended. On the way in, physical
 * lines are unfolded, split into name, parameters and value, and gathered into a whole card before
 * the record is filled. A reader must stay with one file, since it keeps a line read ahead between
 * calls.
 */
#include "output/vcard_exchange.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "output/exchange_line.h"
#include "output/import_log.h"
#include "platform/text_reader.h"

namespace orbeck {
namespace {

constexpr std::size_t kFoldAt = 75;  // bytes of a line before it is folded (RFC 2426)

// Appends one content line, folded: a line longer than kFoldAt bytes goes on after CR LF and a
// blank, never inside a UTF-8 sequence.
void AppendLine(std::string& out, std::string_view line) {
  std::size_t limit = kFoldAt;
  while (line.size() > limit) {
    // A byte of the form 10xxxxxx continues a character, so the cut moves back to that character's
    // first byte. The floor of 1 makes every round take at least one byte, so the loop ends on
    // malformed text too.
    std::size_t cut = limit;
    while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line.substr(0, cut));
    out += "\r\n ";
    line.remove_prefix(cut);
    // The blank that opens a continuation counts towards its length: 200 ASCII bytes go out as 75,
    // 74 and 51.
    limit = kFoldAt - 1;
  }
  out.append(line);
  out += "\r\n";
}

// Appends text with the backslash escapes of a text value: \\ \, \; and a line break as \n.
// The runs between those characters are appended whole.
void AppendEscaped(std::string& out, std::string_view text) {
  auto special = [](char c) { return c == '\\' || c == ',' || c == ';' || c == '\n' || c == '\r'; };
  for (auto from = text.begin();;) {
    const auto stop = std::find_if(from, text.end(), special);
    out.append(from, stop);
    if (stop == text.end()) return;
    // A CR is dropped and only the LF becomes an escape, so CR LF gives one line break.
    if (*stop == '\n') {
      out += "\\n";
    } else if (*stop != '\r') {
      out += '\\';
      out += *stop;
    }
    from = stop + 1;
  }
}

// A content line of a name and its text value's parts, escaped, each followed by its end.
struct Part {
  std::string_view text;
  // Appended without escaping, so separators and a ready-made \n belong here; in text they would
  // gain a backslash.
  std::string_view end = "";
};

void AppendContentLine(std::string& out, std::string& line, std::string_view name,
                       std::initializer_list<Part> parts) {
  line.assign(name);
  for (const Part& part : parts) {
    AppendEscaped(line, part.text);
    line += part.end;
  }
  AppendLine(out, line);
}

// Hashes every byte of the record and then the number's low four bytes, so an unchanged record
// exported under the same number keeps its identifier, while a change to either normally gives
// another.
std::string Uid(const AddressRecord& record, int number) {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 1099511628211u;
  };
  for (char c : record.bytes) mix(static_cast<unsigned char>(c));
  for (int shift = 0; shift < 32; shift += 8) mix(static_cast<unsigned char>(number >> shift));
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return "orbeck-" + std::to_string(number) + "-" + hex;
}

// A content line as its name (upper case, group removed) and its value, a view into the line.
// "item1.TEL;TYPE=home,voice:+1 305" is TEL with "+1 305"; quoted parameter values may hold ':'
// and ';'.
struct ContentLine {
  std::string name;
  std::string_view value;
  std::string_view parameters;  // ";TYPE=home,voice", quotes and all
};

// Scans for the first colon outside quotes, remembering the first unquoted semicolon before it.
// value and parameters point into line, so they must be used before line is read into again.
ContentLine Parse(std::string_view line) {
  ContentLine parsed;
  bool quoted = false;
  std::size_t i = 0;
  std::size_t nameEnd = std::string_view::npos;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == ':') {
      break;
    } else if (!quoted && c == ';' && nameEnd == std::string_view::npos) {
      nameEnd = i;
    }
  }
  // Without an unquoted colon the value is empty and the whole line counts as name and parameters.
  parsed.value = i < line.size() ? line.substr(i + 1) : std::string_view();
  if (nameEnd != std::string_view::npos) parsed.parameters = line.substr(nameEnd, i - nameEnd);
  // The name is every character before the parameters or value but the quotes.
  std::string& name = parsed.name;
  name.assign(line.substr(0, std::min(i, nameEnd)));
  std::erase(name, '"');
  auto dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(0, dot + 1);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return parsed;
}

// The TYPE values and bare parameters of a content line's parameters, upper case.
std::vector<std::string> TypesOf(std::string_view parameters) {
  // parameters must be empty or start with a semicolon, as Parse yields them: that semicolon
  // creates the part later characters are added to, and back() on an empty vector is undefined.
  std::vector<std::string> parts;
  bool quoted = false;
  for (char c : parameters) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == ';') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  std::vector<std::string> types;
  for (const std::string& part : parts) {
    std::string param = UpperAscii(part);
    auto equals = param.find('=');
    if (equals != std::string::npos) {
      if (param.substr(0, equals) != "TYPE") continue;
      param.erase(0, equals + 1);
    }
    std::size_t from = 0;
    for (;;) {
      auto comma = param.find(',', from);
      // With no comma left the count runs past the end and substr stops there. Quotes are already
      // gone, so TYPE="home,voice" gives HOME and VOICE like the unquoted form.
      types.push_back(param.substr(from, comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }
  return types;
}

// A text value split at each unescaped separator, escapes resolved, into parts (whose
// strings are reused from card to card).
void SplitValue(std::string_view value, char separator, std::vector<std::string>& parts) {
  parts.clear();
  parts.emplace_back();
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    // Taking the next character here keeps an escaped separator from splitting: at ';' the value
    // A\;B;C gives "A;B" and "C". A backslash that ends the value has nothing to escape and stays.
    if (c == '\\' && i + 1 < value.size()) {
      char next = value[++i];
      parts.back() += next == 'n' || next == 'N' ? '\n' : next;
    } else if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
}

// A text value with its escapes resolved, into out.
void Unescape(std::string_view value, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      char next = value[++i];
      out += next == 'n' || next == 'N' ? '\n' : next;
    } else {
      out += c;
    }
  }
}

bool Has(const std::vector<std::string>& types, std::string_view type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

// Each field is turned into UTF-8 before it is escaped and folded, because the fold looks for
// UTF-8 character boundaries. UID, N and FN are written even for a blank record.
void AppendVCard(std::string& out, const AddressRecord& record, int number,
                 const ExchangeText& text) {
  auto value = [&](Field field) {
    std::string shown;
    AppendShownTrimmed(shown, record.Raw(field));
    text.ToUtf8(shown);
    return shown;
  };
  const std::string first = value(Field::firstName);
  const std::string last = value(Field::lastName);
  const std::string middle = value(Field::middleInitial);
  std::string formatted = first;
  // Puts a blank only between parts that are present: Ann, B and Lee give "Ann B. Lee", and a last
  // name alone gets no leading blank.
  auto addToFormatted = [&formatted](std::string_view part, std::string_view after) {
    if (part.empty()) return;
    if (!formatted.empty()) formatted += ' ';
    formatted += part;
    formatted += after;
  };
  addToFormatted(middle, ".");
  addToFormatted(last, "");
  std::string line;  // each content line in turn, before it is folded
  AppendLine(out, "BEGIN:VCARD");
  AppendLine(out, "VERSION:3.0");
  AppendContentLine(out, line, "UID:", {{Uid(record, number)}});
  // N has five components; the two semicolons after the middle initial leave prefixes and suffixes
  // empty.
  AppendContentLine(out, line, "N:", {{last, ";"}, {first, ";"}, {middle, ";;"}});
  AppendContentLine(out, line, "FN:", {{formatted}});
  const std::string street = value(Field::address);
  const std::string city = value(Field::city);
  const std::string state = value(Field::state);
  std::string zip = ZipText(ShownText(record.Raw(Field::zipCode)));
  text.ToUtf8(zip);
  if (!street.empty() || !city.empty() || !state.empty() || !zip.empty()) {
    AppendContentLine(out, line, "ADR;TYPE=HOME:;;",
                      {{street, ";"}, {city, ";"}, {state, ";"}, {zip, ";"}});
  }
  for (auto [field, name] : {std::pair{Field::phone1, "TEL;TYPE=HOME:"},
                             std::pair{Field::phone2, "TEL;TYPE=WORK:"}}) {
    const std::string phone = ShownText(record.Raw(field));
    if (phone.find_first_not_of(' ') == std::string::npos) continue;
    AppendContentLine(out, line, name, {{text.ToUtf8(FormatPhone(phone))}});
  }
  const std::string category = value(Field::category);
  if (!category.empty()) AppendContentLine(out, line, "CATEGORIES:", {{category}});
  const std::string comment1 = value(Field::comment1);
  const std::string comment2 = value(Field::comment2);
  if (!comment2.empty()) {
    // The line break is written even when comment1 is empty, so that the reader, which splits the
    // note at its first line break, puts comment2 back in its own field.
    AppendContentLine(out, line, "NOTE:", {{comment1, "\\n"}, {comment2}});
  } else if (!comment1.empty()) {
    AppendContentLine(out, line, "NOTE:", {{comment1}});
  }
  AppendLine(out, "END:VCARD");
}

// Yields one unfolded content line. Only the next physical line shows whether this one is
// complete, so that next line waits in pending_ for the following call. lineNumber is the position
// noted before the first physical line was read.
bool VCardRecordReader::NextLine(TextReader& file, std::string& line, long& lineNumber) {
  if (!havePending_) {
    pendingLine_ = file.line();
    if (!file.ReadLine(pending_)) return false;
    havePending_ = true;
  }
  std::swap(line, pending_);
  lineNumber = pendingLine_;
  havePending_ = false;
  for (;;) {
    const long nextLine = file.line();
    if (!file.ReadLine(pending_)) break;
    if (!pending_.empty() && (pending_[0] == ' ' || pending_[0] == '\t')) {
      // Only the first blank marks the fold; the rest is text. Once the line has reached the
      // limit, further pieces are read but dropped, so a long folded value cannot grow it without
      // end.
      if (line.size() < TextReader::kMaxKeptLength) line.append(pending_, 1);
      continue;
    }
    pendingLine_ = nextLine;
    havePending_ = true;
    break;
  }
  return true;
}

// Reads the next card into record. On false, record is untouched, since it is filled only after
// the card's END has been read.
bool VCardRecordReader::Next(TextReader& file, const ExchangeText& text, AddressRecord& record,
                             ImportLog& log) {
  std::string& line = line_;
  long lineNumber = 0;
  // Up to the next card.
  for (;;) {
    if (!NextLine(file, line, lineNumber)) {
      if (!sawCard_) log.Stop(ImportStop::refusedFile, "the file holds no vCard", 0);
      return false;
    }
    ContentLine parsed = Parse(line);
    if (parsed.name == "BEGIN" && UpperAscii(parsed.value) == "VCARD") break;
  }
  sawCard_ = true;
  Card& card = card_;
  card.Clear();
  card.line = lineNumber;
  int depth = 1;  // a card inside the card (a 2.1 AGENT) is skipped
  while (depth > 0) {
    if (!NextLine(file, line, lineNumber)) {
      log.Stop(ImportStop::damagedRecord, "the file ends inside a card: card not imported", card.line);
      return false;
    }
    ContentLine parsed = Parse(line);
    if (parsed.name == "BEGIN" && UpperAscii(parsed.value) == "VCARD") ++depth;
    if (parsed.name == "END" && UpperAscii(parsed.value) == "VCARD") --depth;
    // An inner BEGIN has already raised depth to 2, so an inner card's N or TEL cannot reach the
    // outer card. The outer END gives 0 and also leaves here.
    if (depth != 1) continue;
    if (parsed.name == "N") {
      card.hasName = true;
      SplitValue(parsed.value, ';', card.name);
    } else if (parsed.name == "FN") {
      Unescape(parsed.value, card.formattedName);
    } else if (parsed.name == "ADR" && !card.hasAddress) {
      card.hasAddress = true;
      SplitValue(parsed.value, ';', card.address);
    } else if (parsed.name == "TEL") {
      const std::vector<std::string> types = TypesOf(parsed.parameters);
      Phone& phone = card.phones.emplace_back();
      phone.work = Has(types, "WORK");
      phone.typed = phone.work || Has(types, "HOME");
      Unescape(parsed.value, phone.value);
    } else if (parsed.name == "CATEGORIES") {
      Unescape(parsed.value, card.categories);
    } else if (parsed.name == "NOTE") {
      Unescape(parsed.value, card.note);
    }
  }

  record.bytes.fill(' ');  // every field blank
  auto store = [&](Field field, std::string_view value) {
    value_.assign(value);
    text.FromFile(value_, file.codeset());
    if (!StoreFieldText(record, field, value_)) {
      log.Note("a value cut to its field's width", card.line);
    }
  };
  auto component = [](const std::vector<std::string>& parts, std::size_t i) {
    return i < parts.size() ? std::string_view(parts[i]) : std::string_view();
  };
  // An N with neither family nor given name gives way to FN, split at its last blank: "Mary Ann
  // Smith" gives last name Smith and first name Mary Ann. A single word becomes the last name.
  if (card.hasName && !(component(card.name, 0).empty() && component(card.name, 1).empty())) {
    store(Field::lastName, component(card.name, 0));
    store(Field::firstName, component(card.name, 1));
    store(Field::middleInitial, component(card.name, 2));
  } else {
    const std::string_view formatted = card.formattedName;
    auto blank = formatted.rfind(' ');
    store(Field::lastName, blank == std::string_view::npos ? formatted : formatted.substr(blank + 1));
    store(Field::firstName,
          blank == std::string_view::npos ? std::string_view() : formatted.substr(0, blank));
  }
  store(Field::address, component(card.address, 2));
  store(Field::city, component(card.address, 3));
  store(Field::state, component(card.address, 4));
  store(Field::zipCode, component(card.address, 5));
  store(Field::category, card.categories);
  auto lineEnd = card.note.find('\n');
  store(Field::comment1, std::string_view(card.note).substr(0, lineEnd));
  if (lineEnd != std::string::npos) {
    std::string& second = card.note;
    second.erase(0, lineEnd + 1);
    std::replace(second.begin(), second.end(), '\n', ' ');
    store(Field::comment2, second);
  }

  // Typed phones first take their own fields, then the rest fill the fields left free.
  std::vector<const Phone*> untyped;
  // Untyped numbers wait until the typed ones are placed, so one listed first cannot take a field
  // a typed one needs. Of two HOME numbers the first takes phone1 and the second gets phone2,
  // unless a WORK number holds it.
  for (const Phone& phone : card.phones) {
    Field own = phone.work ? Field::phone2 : Field::phone1;
    if (phone.typed && record.TrimmedView(own).empty()) {
      store(own, phone.value);
    } else {
      untyped.push_back(&phone);
    }
  }
  for (const Phone* phone : untyped) {
    bool stored = false;
    for (Field slot : {Field::phone1, Field::phone2}) {
      if (!record.TrimmedView(slot).empty()) continue;
      store(slot, phone->value);
      stored = true;
      break;
    }
    if (!stored) log.Note("a phone with no free field left out", card.line);
  }
  return true;
}

// One card_ serves every card read, so anything not reset here would carry over into the next
// record, such as the address into a card with no ADR.
void VCardRecordReader::Card::Clear() {
  hasName = false;
  name.clear();
  formattedName.clear();
  hasAddress = false;
  address.clear();
  phones.clear();
  categories.clear();
  note.clear();
  line = 0;
}

}  // namespace orbeck
