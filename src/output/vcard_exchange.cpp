#include "output/vcard_exchange.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "output/exchange_line.h"
#include "output/import_log.h"
#include "platform/text_reader.h"

namespace orbeck {
namespace {

constexpr std::size_t kFoldAt = 75;  // bytes of a line before it is folded (RFC 2426)

// Backslash escapes of a text value: \\ \, \; and a line break as \n.
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == ',' || c == ';') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

// Appends one content line, folded: a line longer than kFoldAt bytes goes on after CR LF and a
// blank, never inside a UTF-8 sequence.
void AppendLine(std::string& out, std::string_view line) {
  std::size_t limit = kFoldAt;
  while (line.size() > limit) {
    std::size_t cut = limit;
    while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line.substr(0, cut));
    out += "\r\n ";
    line.remove_prefix(cut);
    limit = kFoldAt - 1;
  }
  out.append(line);
  out += "\r\n";
}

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

std::string Upper(std::string_view text) { return UpperAscii(text); }

struct ContentLine {
  std::string name;                // upper case, group removed
  std::vector<std::string> types;  // TYPE values and bare parameters, upper case
  std::string value;
};

// "item1.TEL;TYPE=home,voice:+1 305" as its name, types and value; quoted parameter values may
// hold ':' and ';'.
ContentLine Parse(const std::string& line) {
  ContentLine parsed;
  std::vector<std::string> parts{""};
  bool quoted = false;
  std::size_t i = 0;
  for (; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == ':') {
      break;
    } else if (!quoted && c == ';') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  parsed.value = i < line.size() ? line.substr(i + 1) : "";
  std::string name = parts[0];
  auto dot = name.rfind('.');
  parsed.name = Upper(dot == std::string::npos ? name : name.substr(dot + 1));
  for (std::size_t p = 1; p < parts.size(); ++p) {
    std::string param = Upper(parts[p]);
    auto equals = param.find('=');
    if (equals != std::string::npos) {
      if (param.substr(0, equals) != "TYPE") continue;
      param.erase(0, equals + 1);
    }
    std::size_t from = 0;
    for (;;) {
      auto comma = param.find(',', from);
      parsed.types.push_back(param.substr(from, comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }
  return parsed;
}

// A text value split at each unescaped separator, escapes resolved.
std::vector<std::string> Components(std::string_view value, char separator) {
  std::vector<std::string> parts{""};
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      char next = value[++i];
      parts.back() += next == 'n' || next == 'N' ? '\n' : next;
    } else if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::string Unescaped(std::string_view value) { return Components(value, '\0')[0]; }

bool Has(const std::vector<std::string>& types, std::string_view type) {
  for (const std::string& t : types) {
    if (t == type) return true;
  }
  return false;
}

struct Card {
  bool hasName = false;
  std::vector<std::string> name;      // N: family, given, additional …
  std::string formattedName;          // FN
  bool hasAddress = false;
  std::vector<std::string> address;   // ADR: box, extended, street, city, region, code …
  std::vector<ContentLine> phones;    // TEL
  std::string categories;
  std::string note;
  long line = 0;
};

}  // namespace

void AppendVCard(std::string& out, const AddressRecord& record, int number,
                 const ExchangeText& text) {
  auto value = [&](Field field) {
    return text.ToUtf8(TrimTrailingBlanks(ShownText(record.Raw(field))));
  };
  const std::string first = value(Field::firstName);
  const std::string last = value(Field::lastName);
  const std::string middle = value(Field::middleInitial);
  std::string formatted = first;
  for (const std::string& part : {middle.empty() ? middle : middle + ".", last}) {
    if (part.empty()) continue;
    if (!formatted.empty()) formatted += ' ';
    formatted += part;
  }
  AppendLine(out, "BEGIN:VCARD");
  AppendLine(out, "VERSION:3.0");
  AppendLine(out, "UID:" + Uid(record, number));
  AppendLine(out, "N:" + Escaped(last) + ";" + Escaped(first) + ";" + Escaped(middle) + ";;");
  AppendLine(out, "FN:" + Escaped(formatted));
  const std::string street = value(Field::address);
  const std::string city = value(Field::city);
  const std::string state = value(Field::state);
  const std::string zip = text.ToUtf8(ZipText(ShownText(record.Raw(Field::zipCode))));
  if (!(street + city + state + zip).empty()) {
    AppendLine(out, "ADR;TYPE=HOME:;;" + Escaped(street) + ";" + Escaped(city) + ";" +
                        Escaped(state) + ";" + Escaped(zip) + ";");
  }
  for (auto [field, type] : {std::pair{Field::phone1, "HOME"}, std::pair{Field::phone2, "WORK"}}) {
    const std::string phone = ShownText(record.Raw(field));
    if (phone.find_first_not_of(' ') == std::string::npos) continue;
    AppendLine(out, std::string("TEL;TYPE=") + type + ":" + Escaped(text.ToUtf8(FormatPhone(phone))));
  }
  const std::string category = value(Field::category);
  if (!category.empty()) AppendLine(out, "CATEGORIES:" + Escaped(category));
  const std::string comment1 = value(Field::comment1);
  const std::string comment2 = value(Field::comment2);
  if (!comment2.empty()) {
    AppendLine(out, "NOTE:" + Escaped(comment1 + "\n" + comment2));
  } else if (!comment1.empty()) {
    AppendLine(out, "NOTE:" + Escaped(comment1));
  }
  AppendLine(out, "END:VCARD");
}

bool VCardRecordReader::NextLine(TextReader& file, std::string& line, long& lineNumber) {
  if (!havePending_) {
    pendingLine_ = file.line();
    if (!file.ReadLine(pending_)) return false;
    havePending_ = true;
  }
  line = std::move(pending_);
  lineNumber = pendingLine_;
  havePending_ = false;
  std::string next;
  for (;;) {
    const long nextLine = file.line();
    if (!file.ReadLine(next)) break;
    if (!next.empty() && (next[0] == ' ' || next[0] == '\t')) {
      if (line.size() < TextReader::kMaxKeptLength) line.append(next, 1);
      continue;
    }
    pending_ = std::move(next);
    pendingLine_ = nextLine;
    havePending_ = true;
    break;
  }
  return true;
}

bool VCardRecordReader::Next(TextReader& file, const ExchangeText& text, AddressRecord& record,
                             ImportLog& log) {
  std::string line;
  long lineNumber = 0;
  // Up to the next card.
  for (;;) {
    if (!NextLine(file, line, lineNumber)) {
      if (!sawCard_) log.Stop(ImportStop::refusedFile, "the file holds no vCard", 0);
      return false;
    }
    ContentLine parsed = Parse(line);
    if (parsed.name == "BEGIN" && Upper(parsed.value) == "VCARD") break;
  }
  sawCard_ = true;
  Card card;
  card.line = lineNumber;
  int depth = 1;  // a card inside the card (a 2.1 AGENT) is skipped
  while (depth > 0) {
    if (!NextLine(file, line, lineNumber)) {
      log.Stop(ImportStop::damagedRecord, "the file ends inside a card: card not imported", card.line);
      return false;
    }
    ContentLine parsed = Parse(line);
    if (parsed.name == "BEGIN" && Upper(parsed.value) == "VCARD") ++depth;
    if (parsed.name == "END" && Upper(parsed.value) == "VCARD") --depth;
    if (depth != 1) continue;
    if (parsed.name == "N") {
      card.hasName = true;
      card.name = Components(parsed.value, ';');
    } else if (parsed.name == "FN") {
      card.formattedName = Unescaped(parsed.value);
    } else if (parsed.name == "ADR" && !card.hasAddress) {
      card.hasAddress = true;
      card.address = Components(parsed.value, ';');
    } else if (parsed.name == "TEL") {
      card.phones.push_back(std::move(parsed));
    } else if (parsed.name == "CATEGORIES") {
      card.categories = Unescaped(parsed.value);
    } else if (parsed.name == "NOTE") {
      card.note = Unescaped(parsed.value);
    }
  }

  record = AddressRecord();
  for (const FieldInfo& info : kFields) record.Store(info.field, "");
  auto store = [&](Field field, const std::string& value) {
    if (!StoreFieldText(record, field, text.FromFile(value))) {
      log.Note("a value cut to its field's width", card.line);
    }
  };
  auto component = [](const std::vector<std::string>& parts, std::size_t i) {
    return i < parts.size() ? parts[i] : std::string();
  };
  if (card.hasName && !(component(card.name, 0) + component(card.name, 1)).empty()) {
    store(Field::lastName, component(card.name, 0));
    store(Field::firstName, component(card.name, 1));
    store(Field::middleInitial, component(card.name, 2));
  } else {
    auto blank = card.formattedName.rfind(' ');
    store(Field::lastName, blank == std::string::npos ? card.formattedName
                                                      : card.formattedName.substr(blank + 1));
    store(Field::firstName,
          blank == std::string::npos ? std::string() : card.formattedName.substr(0, blank));
  }
  store(Field::address, component(card.address, 2));
  store(Field::city, component(card.address, 3));
  store(Field::state, component(card.address, 4));
  store(Field::zipCode, component(card.address, 5));
  store(Field::category, card.categories);
  auto lineEnd = card.note.find('\n');
  store(Field::comment1, card.note.substr(0, lineEnd));
  if (lineEnd != std::string::npos) {
    std::string second = card.note.substr(lineEnd + 1);
    std::replace(second.begin(), second.end(), '\n', ' ');
    store(Field::comment2, second);
  }

  // Typed phones first take their own fields, then the rest fill the fields left free.
  std::vector<const ContentLine*> untyped;
  for (const ContentLine& phone : card.phones) {
    Field own = Has(phone.types, "WORK") ? Field::phone2 : Field::phone1;
    bool typed = Has(phone.types, "HOME") || Has(phone.types, "WORK");
    if (typed && record.Trimmed(own).empty()) {
      store(own, Unescaped(phone.value));
    } else {
      untyped.push_back(&phone);
    }
  }
  for (const ContentLine* phone : untyped) {
    bool stored = false;
    for (Field slot : {Field::phone1, Field::phone2}) {
      if (!record.Trimmed(slot).empty()) continue;
      store(slot, Unescaped(phone->value));
      stored = true;
      break;
    }
    if (!stored) log.Note("a phone with no free field left out", card.line);
  }
  return true;
}

}  // namespace orbeck
