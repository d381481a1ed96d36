#include "exchange/vcard_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

#include "exchange/field_text.h"
#include "exchange/import_report.h"
#include "platform/text_reader.h"

namespace orbeck {
namespace {

constexpr std::size_t kFoldAt = 75;  // bytes of a line before it is folded (RFC 2426)

// How a byte of a field is written into a text value. Most bytes are plain and are copied in
// runs; the others are rare.
enum class ByteKind : unsigned char { plain, escaped, lineBreak, dropped, blank, high };

constexpr std::array<ByteKind, 256> kByteKinds = [] {
  std::array<ByteKind, 256> kinds{};
  for (char c : {'\\', ',', ';'}) kinds[static_cast<unsigned char>(c)] = ByteKind::escaped;
  kinds['\n'] = ByteKind::lineBreak;
  kinds['\r'] = ByteKind::dropped;
  kinds['\0'] = ByteKind::blank;  // zero bytes and Ctrl-Z, which the screen shows as blanks
  kinds['\x1a'] = ByteKind::blank;
  for (int byte = 128; byte < 256; ++byte) kinds[byte] = ByteKind::high;
  return kinds;
}();

// Appends code page 437 field text as a text value, in one pass: zero bytes and Ctrl-Z as
// blanks, the backslash escapes \\ \, \; and a line break as \n, a CR left out. The runs of
// plain bytes between are appended whole, and only the bytes above 127 go through the code
// page's conversion: the rest is the same in UTF-8.
void AppendTextValue(std::string& out, std::string_view field, const ExchangeText& text) {
  auto kind = [&field](std::size_t i) { return kByteKinds[static_cast<unsigned char>(field[i])]; };
  std::size_t from = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (kind(i) == ByteKind::plain) continue;
    out.append(field, from, i - from);
    switch (kind(i)) {
      case ByteKind::escaped:
        out += '\\';
        out += field[i];
        break;
      case ByteKind::lineBreak:
        out += "\\n";
        break;
      case ByteKind::blank:
        out += ' ';
        break;
      case ByteKind::high: {
        std::size_t end = i + 1;
        while (end < field.size() && kind(end) == ByteKind::high) ++end;
        out += text.ToUtf8(field.substr(i, end - i));
        i = end - 1;
        break;
      }
      case ByteKind::plain:
      case ByteKind::dropped:
        break;
    }
    from = i + 1;
  }
  out.append(field, from);
}

// Ends the content line that starts at out[start] and runs to the end of out: folds it where
// it is longer than kFoldAt bytes (CR LF and a blank go in, never inside a UTF-8 sequence),
// then appends CR LF. Folding is rare, so it is done in place.
void EndLine(std::string& out, std::size_t start) {
  std::size_t limit = kFoldAt;
  while (out.size() - start > limit) {
    std::size_t cut = start + limit;
    while (cut > start + 1 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.insert(cut, "\r\n ");
    start = cut + 3;
    limit = kFoldAt - 1;
  }
  out += "\r\n";
}

// The hash a card's UID is made of: FNV-1a over the values of what the card holds of a record
// (N's family, given and additional names, ADR's street, city, region and code, the HOME and
// the WORK phone, CATEGORIES, NOTE), escapes resolved, each value ended by a byte that UTF-8
// text never holds. The writer hashes each value as it writes it, the reader as it read it.
class ContentHash {
 public:
  void Add(char c) { hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 1099511628211u; }
  void AddValue(std::string_view value) {
    for (char c : value) Add(c);
    EndValue();
  }
  // A value as the writer wrote it: the escapes \\ \, \; and \n, which it alone writes, resolved.
  void AddWritten(std::string_view written) {
    for (std::size_t i = 0; i < written.size(); ++i) {
      if (written[i] == '\\' && i + 1 < written.size()) {
        ++i;
        Add(written[i] == 'n' ? '\n' : written[i]);
      } else {
        Add(written[i]);
      }
    }
    EndValue();
  }
  std::uint64_t value() const { return hash_; }

 private:
  void EndValue() { Add('\xFF'); }
  std::uint64_t hash_ = 14695981039346656037u;
};

constexpr std::string_view kUidPrefix = "orbeck-";
constexpr std::size_t kUidHashDigits = 16;

// Appends "orbeck-<hash as 16 hex digits>", and "-<occurrence>" from the second card of the
// same hash on: nothing in it to escape or fold.
void AppendUid(std::string& out, std::uint64_t hash, int occurrence) {
  out += kUidPrefix;
  for (int shift = 60; shift >= 0; shift -= 4) out += "0123456789abcdef"[(hash >> shift) & 0xF];
  if (occurrence > 1) {
    char digits[16];
    out += '-';
    out.append(digits, std::to_chars(digits, digits + sizeof digits, occurrence).ptr);
  }
}

// The hash of a UID of ORBECK's form ("orbeck-", 16 lower-case hex digits, maybe "-" and an
// occurrence); nothing for any other UID.
std::optional<std::uint64_t> HashOfUid(std::string_view uid) {
  if (!uid.starts_with(kUidPrefix)) return std::nullopt;
  uid.remove_prefix(kUidPrefix.size());
  const std::string_view digits = uid.substr(0, kUidHashDigits);
  std::string_view rest = uid.substr(digits.size());
  auto isDecimal = [](char c) { return c >= '0' && c <= '9'; };
  if (!rest.empty() && (rest.size() < 2 || rest[0] != '-' ||
                        !std::all_of(rest.begin() + 1, rest.end(), isDecimal))) {
    return std::nullopt;
  }
  std::uint64_t hash = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), hash, 16);
  const bool lowerHex = std::all_of(digits.begin(), digits.end(), [&](char c) {
    return isDecimal(c) || (c >= 'a' && c <= 'f');
  });
  if (digits.size() != kUidHashDigits || !lowerHex || error != std::errc() ||
      end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return hash;
}

// A content line as its name (upper case, group removed) and its value, a view into the line.
// "item1.TEL;TYPE=home,voice:+1 305" is TEL with "+1 305"; quoted parameter values may hold ':'
// and ';'.
struct ContentLine {
  std::string_view name;  // in the line, or in the string Parse is given when it had to change
  std::string_view value;
  std::string_view parameters;  // ";TYPE=home,voice", quotes and all
};

// What a byte of a content line's name is to Parse: most are upper-case letters, passed over.
enum class NameByte : unsigned char { other, end, dot, lower };

constexpr std::array<NameByte, 256> kNameBytes = [] {
  std::array<NameByte, 256> kinds{};
  for (char c : {':', ';', '"'}) kinds[static_cast<unsigned char>(c)] = NameByte::end;
  kinds['.'] = NameByte::dot;
  for (char c = 'a'; c <= 'z'; ++c) kinds[static_cast<unsigned char>(c)] = NameByte::lower;
  return kinds;
}();

ContentLine Parse(std::string_view line, std::string& name) {
  ContentLine parsed;
  // The name runs to the first ';' or ':', the parameters to the first ':' outside quotes. The
  // name is looked at in one pass, which also finds its last dot and any lower-case letter.
  std::size_t i = 0;
  std::size_t afterDot = 0;
  bool hasLower = false;
  for (; i < line.size(); ++i) {
    const NameByte kind = kNameBytes[static_cast<unsigned char>(line[i])];
    if (kind == NameByte::other) continue;
    if (kind == NameByte::end) break;
    if (kind == NameByte::dot) {
      afterDot = i + 1;
    } else {
      hasLower = true;
    }
  }
  auto scanTo = [&line](std::size_t at, auto stops) {
    while (at < line.size() && !stops(line[at])) ++at;
    return at;
  };
  bool quotedName = false;
  while (i < line.size() && line[i] == '"') {  // a quoted name, seldom seen
    quotedName = true;
    i = scanTo(scanTo(i + 1, [](char c) { return c == '"'; }) + 1,
               [](char c) { return c == ':' || c == ';' || c == '"'; });
  }
  const std::size_t nameEnd = std::min(i, line.size());  // past the end after an open quote
  while (i < line.size() && line[i] != ':') {
    i = scanTo(i, [](char c) { return c == ':' || c == '"'; });
    if (i < line.size() && line[i] == '"') i = scanTo(i + 1, [](char c) { return c == '"'; }) + 1;
  }
  i = std::min(i, line.size());
  parsed.value = i < line.size() ? line.substr(i + 1) : std::string_view();
  parsed.parameters = line.substr(nameEnd, i - nameEnd);
  // The name is every character before the parameters or value but the quotes, from after
  // the last dot on, upper case: most often the line's own characters, else a copy.
  if (!quotedName && !hasLower) {
    parsed.name = line.substr(afterDot, nameEnd - afterDot);
    return parsed;
  }
  std::string_view written = line.substr(0, nameEnd);
  written.remove_prefix(written.rfind('.') + 1);  // npos + 1 is 0
  name.assign(written);
  std::erase(name, '"');
  name = UpperAscii(name);
  parsed.name = name;
  return parsed;
}

// Whether text is upper, a word of capital letters, in any case (as UpperAscii(text) == upper).
bool SameWordInAnyCase(std::string_view text, std::string_view upper) {
  auto sameLetter = [](char c, char capital) { return c == capital || c == capital - 'A' + 'a'; };
  return text.size() == upper.size() && std::equal(text.begin(), text.end(), upper.begin(), sameLetter);
}

// Whether the line is BEGIN:VCARD or END:VCARD, in any case.
enum class CardBound { none, begin, end };

CardBound BoundOf(const ContentLine& line) {
  const CardBound bound = line.name == "BEGIN" ? CardBound::begin
                          : line.name == "END" ? CardBound::end
                                               : CardBound::none;
  return SameWordInAnyCase(line.value, "VCARD") ? bound : CardBound::none;
}

// Whether a TEL line's parameters hold HOME and WORK among their TYPE values or bare parameters
// (the 2.1 form "TEL;HOME"), in any case: ";TYPE=home,voice", ";TYPE=\"work,voice\"".
struct PhoneTypes {
  bool home = false;
  bool work = false;
};

PhoneTypes PhoneTypesOf(std::string_view parameters) {
  PhoneTypes types;
  auto takeParam = [&types](std::string_view param) {  // one parameter, its quotes removed
    auto equals = param.find('=');
    if (equals != std::string_view::npos) {
      if (!SameWordInAnyCase(param.substr(0, equals), "TYPE")) return;
      param.remove_prefix(equals + 1);
    }
    for (;;) {
      auto comma = param.find(',');
      const std::string_view type = param.substr(0, comma);
      types.home = types.home || SameWordInAnyCase(type, "HOME");
      types.work = types.work || SameWordInAnyCase(type, "WORK");
      if (comma == std::string_view::npos) return;
      param.remove_prefix(comma + 1);
    }
  };
  if (parameters.empty()) return types;
  parameters.remove_prefix(1);  // the ';' before the first
  if (parameters.find('"') == std::string_view::npos) {
    // Most often no quotes: the parameters are the runs between the ';', taken as they stand.
    for (;;) {
      const auto semicolon = parameters.find(';');
      takeParam(parameters.substr(0, semicolon));
      if (semicolon == std::string_view::npos) return types;
      parameters.remove_prefix(semicolon + 1);
    }
  }
  std::string param;
  bool quoted = false;
  for (char c : parameters) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == ';') {
      takeParam(param);
      param.clear();
    } else {
      param += c;
    }
  }
  takeParam(param);
  return types;
}

// Appends a text value with its escapes resolved (\\n or \\N a line break, \\x the x) up to its
// first unescaped separator, or all of it; returns the rest after that separator, or nothing
// when there was none. The backslashes and the separator are found with memchr and the runs
// between appended whole; each byte is looked at once.
std::optional<std::string_view> AppendUnescaped(std::string_view value, std::string& out,
                                                 std::optional<char> separator = std::nullopt) {
  constexpr auto npos = std::string_view::npos;
  std::size_t stop = separator ? value.find(*separator) : npos;
  for (;;) {
    const std::size_t escape = value.substr(0, stop).find('\\');
    if (escape == npos) {
      out.append(value.substr(0, stop));
      return stop == npos ? std::nullopt : std::optional(value.substr(stop + 1));
    }
    if (escape + 1 == value.size()) {  // a backslash at the end stands as it is
      out.append(value);
      return std::nullopt;
    }
    out.append(value.substr(0, escape));
    const char next = value[escape + 1];
    out += next == 'n' || next == 'N' ? '\n' : next;
    value.remove_prefix(escape + 2);
    if (stop != npos) stop = stop == escape + 1 ? value.find(*separator) : stop - (escape + 2);
  }
}

}  // namespace

// A structured value (N, ADR) split at each unescaped ';', escapes resolved; the strings of
// its components are kept from card to card, so that a card needs no allocation.
void VCardRecordReader::Components::Assign(std::string_view value) {
  count = 0;
  // Most values hold no escape: their components are then the runs between the ';', each
  // found with one search.
  const bool escaped = value.find('\\') != std::string_view::npos;
  for (std::optional<std::string_view> rest = value; rest; ++count) {
    if (count == parts.size()) parts.emplace_back();
    if (escaped) {
      parts[count].clear();
      rest = AppendUnescaped(*rest, parts[count], ';');
      continue;
    }
    const std::size_t separator = rest->find(';');
    parts[count].assign(rest->substr(0, separator));
    rest = separator == std::string_view::npos ? std::nullopt : std::optional(rest->substr(separator + 1));
  }
}

std::string_view VCardRecordReader::Components::operator[](std::size_t i) const {
  return i < count ? std::string_view(parts[i]) : std::string_view();
}

namespace {

// A text value with its escapes resolved, into out.
void Unescape(std::string_view value, std::string& out) {
  out.clear();
  AppendUnescaped(value, out);
}

}  // namespace

bool IsVCardWriterUid(std::string_view uid) { return HashOfUid(uid).has_value(); }

std::string VCardUidOf(const AddressRecord& record, const ExchangeText& text) {
  VCardWriter writer(text);
  std::string card;
  return std::string(writer.Append(card, record));
}

std::string_view VCardWriter::Append(std::string& out, const AddressRecord& record) {
  // Each content line is written straight into body_, then folded where it must be; each value
  // is hashed as it is written. A field is written without its trailing blanks, zero bytes and
  // Ctrl-Z.
  std::string& body = body_;
  body.clear();
  ContentHash hash;
  auto shown = [&](Field field) { return WithoutShownTrailingBlanks(record.Raw(field)); };
  auto blank = [&](Field field) { return shown(field).empty(); };
  auto text = [&](std::string_view value) {
    const std::size_t from = body.size();
    AppendTextValue(body, value, text_);
    return std::string_view(body).substr(from);
  };
  auto hashed = [&](std::string_view value) { hash.AddWritten(text(value)); };
  std::size_t start = 0;
  auto begin = [&body, &start](std::string_view name) {
    start = body.size();
    body += name;
  };
  auto end = [&body, &start] { EndLine(body, start); };

  begin("N:");
  hashed(shown(Field::lastName));
  body += ';';
  hashed(shown(Field::firstName));
  body += ';';
  hashed(shown(Field::middleInitial));
  body += ";;";
  end();

  // FN: first name, middle initial and a dot, last name, a blank between those there are.
  begin("FN:");
  const std::size_t formatted = body.size();
  text(shown(Field::firstName));
  for (auto [field, after] : {std::pair{Field::middleInitial, "."}, std::pair{Field::lastName, ""}}) {
    if (blank(field)) continue;
    if (body.size() > formatted) body += ' ';
    text(shown(field));
    body += after;
  }
  end();

  const std::string zip = ZipText(ShownText(record.Raw(Field::zipCode)));
  if (!blank(Field::address) || !blank(Field::city) || !blank(Field::state) || !zip.empty()) {
    begin("ADR;TYPE=HOME:;;");
    for (Field field : {Field::address, Field::city, Field::state}) {
      hashed(shown(field));
      body += ';';
    }
    hashed(zip);
    body += ';';
    end();
  } else {
    for (int i = 0; i < 4; ++i) hash.AddValue({});
  }
  for (auto [field, name] : {std::pair{Field::phone1, "TEL;TYPE=HOME:"},
                             std::pair{Field::phone2, "TEL;TYPE=WORK:"}}) {
    if (blank(field)) {
      hash.AddValue({});
      continue;
    }
    begin(name);
    hashed(FormatPhone(ShownText(record.Raw(field))));
    end();
  }
  if (!blank(Field::category)) {
    begin("CATEGORIES:");
    hashed(shown(Field::category));
    end();
  } else {
    hash.AddValue({});
  }
  if (!blank(Field::comment1) || !blank(Field::comment2)) {
    begin("NOTE:");
    const std::size_t note = body.size();
    text(shown(Field::comment1));
    if (!blank(Field::comment2)) {
      body += "\\n";
      text(shown(Field::comment2));
    }
    hash.AddWritten(std::string_view(body).substr(note));
    end();
  } else {
    hash.AddValue({});
  }
  body += "END:VCARD\r\n";

  uid_.clear();
  AppendUid(uid_, hash.value(), ++written_[hash.value()]);
  out += "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:";
  out += uid_;
  out += "\r\n";
  out += body;
  return uid_;
}

bool VCardRecordReader::NextLine(TextReader& file, std::string_view& line, long& lineNumber) {
  if (havePending_) {
    line = pending_;
    lineNumber = pendingLine_;
    havePending_ = false;
  } else {
    lineNumber = file.line();
    if (!file.ReadLine(line)) return false;
  }
  // A line that starts with a blank or tab continues the one before. Folding is rare, so a line
  // is copied only when another is folded after it.
  auto folded = [&file] { return file.PeekCharacter() == ' ' || file.PeekCharacter() == '\t'; };
  if (!folded()) return true;
  joined_.assign(line);
  for (std::string_view more; folded() && file.ReadLine(more);) {
    if (joined_.size() < TextReader::kMaxKeptLength) joined_.append(more.substr(1));
  }
  line = joined_;
  return true;
}

bool VCardRecordReader::Next(TextReader& file, const ExchangeText& text, AddressRecord& record,
                             ImportLog& log) {
  if (!ReadCard(file, log)) return false;
  CheckUid();  // before StoreCard, which takes the note apart
  StoreCard(text, file.codeset(), record, log);
  return true;
}

bool VCardRecordReader::ReadCard(TextReader& file, ImportLog& log) {
  std::string_view line;
  long lineNumber = 0;
  // Up to the next card.
  for (;;) {
    if (!NextLine(file, line, lineNumber)) {
      if (!sawCard_) log.Stop(ImportStop::refusedFile, "the file holds no vCard", 0);
      return false;
    }
    const ContentLine parsed = Parse(line, name_);
    if (BoundOf(parsed) == CardBound::begin) break;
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
    const ContentLine parsed = Parse(line, name_);
    const CardBound bound = BoundOf(parsed);
    if (bound == CardBound::begin) ++depth;
    if (bound == CardBound::end) --depth;
    if (depth != 1) continue;
    const std::string_view name = parsed.name;
    if (name == "N") {
      card.hasName = true;
      card.name.Assign(parsed.value);
    } else if (name == "FN") {
      Unescape(parsed.value, card.formattedName);
    } else if (name == "ADR" && !card.hasAddress) {
      card.hasAddress = true;
      card.address.Assign(parsed.value);
    } else if (name == "TEL") {
      const PhoneTypes types = PhoneTypesOf(parsed.parameters);
      if (card.phoneCount == card.phones.size()) card.phones.emplace_back();
      Phone& phone = card.phones[card.phoneCount++];
      phone.work = types.work;
      phone.typed = types.work || types.home;
      Unescape(parsed.value, phone.value);
    } else if (name == "CATEGORIES") {
      Unescape(parsed.value, card.categories);
    } else if (name == "NOTE") {
      Unescape(parsed.value, card.note);
    } else if (name == "UID") {
      card.uid.assign(parsed.value);
    }
  }

  pendingLine_ = file.line();
  havePending_ = file.ReadLine(pending_);
  return true;
}

void VCardRecordReader::StoreCard(const ExchangeText& text, TextCodeset codeset,
                                  AddressRecord& record, ImportLog& log) {
  Card& card = card_;
  // Every field blank; each is stored at most once (a phone only into a field still blank).
  record.bytes.fill(' ');
  auto store = [&](Field field, std::string_view value) {
    if (!StoreFieldText(record, field, text.FromFile(value, codeset, value_))) {
      log.Note("a value cut to its field's width", card.line);
    }
  };
  if (card.hasName && !(card.name[0].empty() && card.name[1].empty())) {
    store(Field::lastName, card.name[0]);
    store(Field::firstName, card.name[1]);
    store(Field::middleInitial, card.name[2]);
  } else {
    const std::string_view formatted = card.formattedName;
    auto blank = formatted.rfind(' ');
    store(Field::lastName, blank == std::string_view::npos ? formatted : formatted.substr(blank + 1));
    store(Field::firstName,
          blank == std::string_view::npos ? std::string_view() : formatted.substr(0, blank));
  }
  store(Field::address, card.address[2]);
  store(Field::city, card.address[3]);
  store(Field::state, card.address[4]);
  store(Field::zipCode, card.address[5]);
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
  // Each phone is stored through StorePhoneText, which keeps what does not fit in a comment.
  auto storePhone = [&](std::optional<Field> slot, const Phone& phone) {
    StorePhoneText(record, slot, text.FromFile(phone.value, codeset, value_), "Phone", log,
                   card.line);
  };
  bool free[2] = {true, true};
  for (std::size_t i = 0; i < card.phoneCount; ++i) {
    const Phone& phone = card.phones[i];
    const int own = phone.work ? 1 : 0;
    if (phone.typed && free[own]) {
      free[own] = false;
      storePhone(own == 0 ? Field::phone1 : Field::phone2, phone);
    } else {
      untyped.push_back(&phone);
    }
  }
  for (const Phone* phone : untyped) {
    const int slot = free[0] ? 0 : free[1] ? 1 : -1;
    if (slot >= 0) free[slot] = false;
    storePhone(slot == 0 ? std::optional(Field::phone1)
               : slot == 1 ? std::optional(Field::phone2) : std::nullopt,
               *phone);
  }
}

void VCardRecordReader::CheckUid() {
  const Card& card = card_;
  keepsUid_ = false;
  // The phones as VCardWriter writes them: at most one HOME and one WORK, no other. A card
  // without N, or with other phones, is none that VCardWriter writes.
  const Phone* home = nullptr;
  const Phone* work = nullptr;
  for (std::size_t i = 0; i < card.phoneCount; ++i) {
    const Phone& phone = card.phones[i];
    const Phone*& slot = phone.work ? work : home;
    if (!phone.typed || slot != nullptr) return;
    slot = &phone;
  }
  if (!card.hasName) return;
  ContentHash hash;
  for (std::size_t i : {0, 1, 2}) hash.AddValue(card.name[i]);
  for (std::size_t i : {2, 3, 4, 5}) hash.AddValue(card.address[i]);
  for (const Phone* phone : {home, work}) hash.AddValue(phone ? std::string_view(phone->value) : "");
  hash.AddValue(card.categories);
  hash.AddValue(card.note);
  keepsUid_ = HashOfUid(card.uid) == hash.value();
}

void VCardRecordReader::Card::Clear() {
  hasName = false;
  name.count = 0;
  formattedName.clear();
  hasAddress = false;
  address.count = 0;
  phoneCount = 0;
  categories.clear();
  note.clear();
  uid.clear();
  line = 0;
}

}  // namespace orbeck
