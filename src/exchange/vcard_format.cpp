#include "exchange/vcard_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "exchange/field_text.h"
#include "exchange/import_report.h"
#include "platform/files/text_reader.h"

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

// The hash a card's UID is made of: FNV-1a over the values of what the card holds of a record
// (N's family, given and additional names, ADR's street, city, region and code, the HOME and
// the WORK phone, CATEGORIES, NOTE), escapes resolved, each value ended by a byte that UTF-8
// text never holds. The writer hashes each value as it writes it, the reader as it read it.
class ContentHash {
 public:
  void Add(char c) { hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 1099511628211u; }
  void Add(std::string_view text) {
    for (char c : text) Add(c);
  }
  void AddValue(std::string_view value) {
    Add(value);
    EndValue();
  }
  void EndValue() { Add('\xFF'); }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 14695981039346656037u;
};

// Appends code page 437 field text as a text value, in one pass: zero bytes and Ctrl-Z as
// blanks, the backslash escapes \\ \, \; and a line break as \n, a CR left out. The runs of
// plain bytes between are appended whole, and only the bytes above 127 go through the code
// page's conversion: the rest is the same in UTF-8. A hash, when given, takes the value as a
// reader reads it back (its escapes resolved) in the same pass; the caller ends the value. The
// hash is taken along in a copy of its own, which stays in a register through the pass.
void AppendTextValue(std::string& out, std::string_view field, const ExchangeText& text,
                     ContentHash* hash = nullptr) {
  auto kind = [&field](std::size_t i) { return kByteKinds[static_cast<unsigned char>(field[i])]; };
  ContentHash taken = hash != nullptr ? *hash : ContentHash();
  auto add = [hash, &taken](auto written) {
    if (hash != nullptr) taken.Add(written);
  };
  std::size_t from = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (kind(i) == ByteKind::plain) {
      add(field[i]);
      continue;
    }
    out.append(field, from, i - from);
    switch (kind(i)) {
      case ByteKind::escaped:
        out += '\\';
        out += field[i];
        add(field[i]);
        break;
      case ByteKind::lineBreak:
        out += "\\n";
        add('\n');
        break;
      case ByteKind::blank:
        out += ' ';
        add(' ');
        break;
      case ByteKind::high: {
        std::size_t end = i + 1;
        while (end < field.size() && kind(end) == ByteKind::high) ++end;
        const std::size_t converted = out.size();
        out += text.ToUtf8(field.substr(i, end - i));
        add(std::string_view(out).substr(converted));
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
  if (hash != nullptr) *hash = taken;
}

// Ends the content line that starts at out[start] and runs to the end of out: folds it where
// it is longer than kFoldAt bytes (CR LF and a blank go in, never inside a UTF-8 sequence),
// then appends CR LF. Folding is rare, so it is done in place.
void EndLine(std::string& out, std::size_t start) {
  std::size_t limit = kFoldAt;
  while (out.size() - start > limit) {
    std::size_t cut = start + limit;
    while (cut > start + 1 && IsUtf8Continuation(out[cut])) --cut;
    out.insert(cut, "\r\n ");
    start = cut + 3;
    limit = kFoldAt - 1;
  }
  out += "\r\n";
}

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
  std::string_view group;  // "item1", as written; empty without one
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
    parsed.group = line.substr(0, afterDot == 0 ? 0 : afterDot - 1);
    return parsed;
  }
  std::string_view written = line.substr(0, nameEnd);
  const std::size_t dot = written.rfind('.');
  parsed.group = written.substr(0, dot == std::string_view::npos ? 0 : dot);
  written.remove_prefix(dot + 1);  // npos + 1 is 0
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

// The properties a card is read from, and the two that bound it. Every line's name is looked
// up once, by its length and then the few names of that length.
enum class Property { other, begin, end, n, fn, adr, tel, categories, note, uid, label };

Property PropertyOf(std::string_view name) {
  switch (name.size()) {
    case 1:
      return name[0] == 'N' ? Property::n : Property::other;
    case 2:
      return name == "FN" ? Property::fn : Property::other;
    case 3:
      if (name == "ADR") return Property::adr;
      if (name == "TEL") return Property::tel;
      if (name == "UID") return Property::uid;
      return name == "END" ? Property::end : Property::other;
    case 4:
      return name == "NOTE" ? Property::note : Property::other;
    case 5:
      return name == "BEGIN" ? Property::begin : Property::other;
    case 9:
      return name == "X-ABLABEL" ? Property::label : Property::other;
    case 10:
      return name == "CATEGORIES" ? Property::categories : Property::other;
    default:
      return Property::other;
  }
}

// Whether the line is BEGIN:VCARD or END:VCARD, in any case.
enum class CardBound { none, begin, end };

CardBound BoundOf(const ContentLine& line, Property property) {
  const CardBound bound = property == Property::begin ? CardBound::begin
                          : property == Property::end ? CardBound::end
                                                      : CardBound::none;
  return bound != CardBound::none && SameWordInAnyCase(line.value, "VCARD") ? bound
                                                                            : CardBound::none;
}

using Types = VCardRecordReader::Types;

// Adds what one TYPE value, bare 2.1 parameter or word of a label says, in any case.
void AddType(Types& types, std::string_view word) {
  types.home = types.home || SameWordInAnyCase(word, "HOME");
  types.work = types.work || SameWordInAnyCase(word, "WORK");
  types.fax = types.fax || SameWordInAnyCase(word, "FAX");
  types.pager = types.pager || SameWordInAnyCase(word, "PAGER");
  types.cell = types.cell || SameWordInAnyCase(word, "CELL");
  types.voice = types.voice || SameWordInAnyCase(word, "VOICE");
  if (SameWordInAnyCase(word, "PREF")) types.preference = 1;
}

// What a content line's parameters say: its types, and how its value is encoded.
struct Parameters {
  Types types;
  bool quotedPrintable = false;  // ENCODING=QUOTED-PRINTABLE, or 2.1's bare QUOTED-PRINTABLE
  std::string charset;           // CHARSET=…, as written
};

// The parameters of a content line, in any case, their quotes removed: TYPE values listed with
// commas or in several TYPE parameters (";TYPE=home,voice", ";TYPE=\"work,voice\"",
// ";TYPE=home;TYPE=pref"), 2.1's bare ones (";HOME;VOICE;QUOTED-PRINTABLE"), PREF=n, ENCODING
// and CHARSET.
Parameters ParametersOf(std::string_view parameters) {
  Parameters read;
  auto eachOf = [](std::string_view list, auto take) {  // the items of a comma-separated list
    for (;;) {
      const auto comma = list.find(',');
      take(list.substr(0, comma));
      if (comma == std::string_view::npos) return;
      list.remove_prefix(comma + 1);
    }
  };
  auto takeParam = [&read, &eachOf](std::string_view param) {  // one parameter, unquoted
    const auto equals = param.find('=');
    if (equals == std::string_view::npos) {
      if (SameWordInAnyCase(param, "QUOTED-PRINTABLE")) read.quotedPrintable = true;
      eachOf(param, [&read](std::string_view word) { AddType(read.types, word); });
      return;
    }
    const std::string_view name = param.substr(0, equals);
    const std::string_view value = param.substr(equals + 1);
    if (SameWordInAnyCase(name, "TYPE")) {
      eachOf(value, [&read](std::string_view word) { AddType(read.types, word); });
    } else if (SameWordInAnyCase(name, "ENCODING")) {
      read.quotedPrintable = SameWordInAnyCase(value, "QUOTED-PRINTABLE");
    } else if (SameWordInAnyCase(name, "CHARSET")) {
      read.charset.assign(value);
    } else if (SameWordInAnyCase(name, "PREF")) {
      int preference = Types::kNoPreference;
      std::from_chars(value.data(), value.data() + value.size(), preference);
      read.types.preference = std::min(read.types.preference, std::max(preference, 1));
    }
  };
  if (parameters.empty()) return read;
  parameters.remove_prefix(1);  // the ';' before the first
  if (parameters.find('"') == std::string_view::npos) {
    // Most often no quotes: the parameters are the runs between the ';', taken as they stand.
    for (;;) {
      const auto semicolon = parameters.find(';');
      takeParam(parameters.substr(0, semicolon));
      if (semicolon == std::string_view::npos) return read;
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
  return read;
}

// Adds what an X-ABLabel says of its group's phone or address ("Work Fax", "_$!<HomeFAX>!$_").
void AddLabelTypes(Types& types, std::string_view label) {
  const LabelWords words = WordsOfLabel(label);
  types.home = types.home || words.home;
  types.work = types.work || words.work;
  types.fax = types.fax || words.fax;
  types.pager = types.pager || words.pager;
}

// The name a phone kept in a comment field goes under, as the CSV import names a column's
// phone: its group's X-ABLabel as written (Apple's "_$!<Mobile>!$_" as "Mobile"), else what
// its types say ("Mobile", "Home Fax", "Pager", "Work Phone", "Phone").
std::string PhoneLabel(const Types& types, std::string_view groupLabel) {
  if (groupLabel.starts_with("_$!<") && groupLabel.ends_with(">!$_")) {
    groupLabel = groupLabel.substr(4, groupLabel.size() - 8);
  }
  if (!groupLabel.empty()) return std::string(groupLabel);
  if (types.cell) return "Mobile";
  const std::string place = types.home ? "Home " : types.work ? "Work " : "";
  return place + (types.fax ? "Fax" : types.pager ? "Pager" : "Phone");
}

// Whether a logical line's parameters, before its value, say QUOTED-PRINTABLE, in any case.
bool IsQuotedPrintable(std::string_view line) {
  return UpperAscii(line.substr(0, line.find(':'))).find("QUOTED-PRINTABLE") != std::string::npos;
}

// Decodes a quoted-printable value in place: "=XX" is the byte of two hex digits, any other
// '=' stands as it is. A line break it encodes (CR LF, LF or CR) is a LF, and any other control
// character a blank: no field holds a control character a file encodes.
void DecodeQuotedPrintable(std::string& value) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  auto encodedAt = [&](std::size_t i) -> int {  // the byte "=XX" at i encodes, or -1
    if (i + 2 >= value.size() || value[i] != '=') return -1;
    const int high = hex(value[i + 1]);
    const int low = hex(value[i + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
  };
  std::size_t out = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const int encoded = encodedAt(i);
    if (encoded < 0) {
      value[out++] = value[i];
      continue;
    }
    i += 2;
    if (encoded == '\r' && encodedAt(i + 1) == '\n') continue;  // CR LF: the LF stands for both
    char c = static_cast<char>(encoded);
    if (c == '\r') c = '\n';
    if ((encoded < 0x20 && c != '\n') || encoded == 0x7F) c = ' ';
    value[out++] = c;
  }
  value.resize(out);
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

int& VCardWriter::WrittenOf(std::uint64_t hash) {
  auto slotOf = [this](std::uint64_t of) -> Written& {
    const std::size_t mask = written_.size() - 1;
    std::size_t at = static_cast<std::size_t>(of) & mask;
    while (written_[at].count != 0 && written_[at].hash != of) at = (at + 1) & mask;
    return written_[at];
  };
  if (2 * (hashesWritten_ + 1) > written_.size()) {
    std::vector<Written> old(std::max<std::size_t>(1024, 2 * written_.size()));
    old.swap(written_);
    for (const Written& entry : old) {
      if (entry.count != 0) slotOf(entry.hash) = entry;
    }
  }
  Written& slot = slotOf(hash);
  if (slot.count == 0) {
    slot.hash = hash;
    ++hashesWritten_;
  }
  return slot.count;
}

std::string_view VCardWriter::Append(std::string& out, const AddressRecord& record) {
  // Each content line is written straight into body_, then folded where it must be; each value
  // is hashed as it is written. A field is written without its trailing blanks, zero bytes and
  // Ctrl-Z.
  std::string& body = body_;
  body.clear();
  ContentHash hash;
  // Each field's shown text is found once: its blank padding trimmed with the record's own
  // wide compares, and only a field that then ends in a zero byte or Ctrl-Z looked at again.
  std::array<std::string_view, kFields.size()> shownFields;
  for (const FieldInfo& info : kFields) {
    std::string_view field = record.TrimmedView(info.field);
    if (!field.empty() && ShownAsBlank(field.back())) field = WithoutShownTrailingBlanks(field);
    shownFields[static_cast<std::size_t>(info.field)] = field;
  }
  auto shown = [&](Field field) { return shownFields[static_cast<std::size_t>(field)]; };
  auto blank = [&](Field field) { return shown(field).empty(); };
  auto text = [&](std::string_view value) { AppendTextValue(body, value, text_); };
  auto hashed = [&](std::string_view value) {
    AppendTextValue(body, value, text_, &hash);
    hash.EndValue();
  };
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
    AppendTextValue(body, shown(Field::comment1), text_, &hash);
    if (!blank(Field::comment2)) {
      body += "\\n";
      hash.Add('\n');
      AppendTextValue(body, shown(Field::comment2), text_, &hash);
    }
    hash.EndValue();
    end();
  } else {
    hash.AddValue({});
  }
  body += "END:VCARD\r\n";

  uid_.clear();
  AppendUid(uid_, hash.value(), ++WrittenOf(hash.value()));
  out += "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:";
  out += uid_;
  out += "\r\n";
  out += body;
  return uid_;
}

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

bool VCardRecordReader::NextLine(TextReader& file, std::string_view& line, long& lineNumber) {
  if (havePending_) {
    line = pending_;
    lineNumber = pendingLine_;
    havePending_ = false;
  } else {
    lineNumber = file.line();
    if (!file.ReadLine(line)) return false;
  }
  // A line that starts with a blank or tab continues the one before (folding), and so does
  // the line after one of a quoted-printable value that ends in '=' (a soft line break: the
  // '=' goes, the next line is taken whole). Both are rare, so a line is copied only when
  // another continues it.
  auto folded = [&file] { return file.PeekCharacter() == ' ' || file.PeekCharacter() == '\t'; };
  auto softBreak = [](std::string_view physical, std::string_view logical) {
    return !physical.empty() && physical.back() == '=' && IsQuotedPrintable(logical);
  };
  bool soft = softBreak(line, line);
  if (!soft && !folded()) return true;
  joined_.assign(line);
  for (;;) {
    const bool fold = !soft && folded();
    std::string_view more;
    if ((!soft && !fold) || !file.ReadLine(more)) break;
    if (fold) more.remove_prefix(1);
    if (joined_.size() < TextReader::kMaxKeptLength) {
      if (soft) joined_.pop_back();
      joined_.append(more);
    }
    soft = softBreak(more, joined_);
  }
  line = joined_;
  return true;
}

bool VCardRecordReader::Next(TextReader& file, const ExchangeText& text, AddressRecord& record,
                             ImportLog& log) {
  if (!ReadCard(file, text, log)) return false;
  text_ = &text;
  FindUidPhones();
  ReadContact();
  StoreContact(record, contact_, log);
  return true;
}

const CodesetConverter* VCardRecordReader::ConverterFrom(std::string_view charset) {
  auto known = std::find_if(converters_.begin(), converters_.end(),
                            [&](const CharsetConverter& c) { return c.charset == charset; });
  if (known == converters_.end()) {
    CharsetConverter made{std::string(charset), std::nullopt};
    try {
      made.converter.emplace("IBM437", charset);
    } catch (const std::invalid_argument&) {
      // A code set iconv does not know: the value's is guessed.
    }
    known = converters_.insert(converters_.end(), std::move(made));
  }
  return known->converter ? &*known->converter : nullptr;
}

void VCardRecordReader::ToRecordText(std::string& value, bool quotedPrintable,
                                     std::string_view charset, TextCodeset fileCodeset,
                                     const ExchangeText& text, ImportLog& log) {
  if (!quotedPrintable) {
    const std::string_view converted = text.FromFile(value, fileCodeset, value_);
    if (converted.data() != value.data()) value.assign(converted);
    return;
  }
  DecodeQuotedPrintable(value);
  if (!HoldsAnyByte(value, [](unsigned char c) { return c >= 128; })) return;
  // The bytes are in the CHARSET the line names; without one iconv knows they are taken as
  // UTF-8 when they are valid UTF-8, else as Windows-1252 (which holds Latin-1's letters), and
  // the guess is reported.
  const CodesetConverter* converter = nullptr;
  bool utf8 = IsUtf8Codeset(charset);
  if (!utf8 && !charset.empty()) converter = ConverterFrom(charset);
  if (!utf8 && converter == nullptr) {
    utf8 = IsValidUtf8(value);
    if (!utf8) converter = ConverterFrom("WINDOWS-1252");
    log.Note(std::string("quoted-printable text with no known CHARSET read as ") +
                 (utf8 ? "UTF-8" : "Windows-1252"),
             card_.line);
  }
  if (utf8) {
    const std::string_view converted = text.FromFile(value, TextCodeset::utf8, value_);
    if (converted.data() != value.data()) value.assign(converted);
  } else {
    value = converter->Convert(value);
  }
}

bool VCardRecordReader::ReadCard(TextReader& file, const ExchangeText& text, ImportLog& log) {
  std::string_view line;
  long lineNumber = 0;
  // Up to the next card. A file of nothing but blank lines (the export of an empty book is an
  // empty file) holds no card and is no fault.
  for (;;) {
    if (!NextLine(file, line, lineNumber)) {
      if (!sawCard_ && sawText_) log.Stop(ImportStop::refusedFile, "the file holds no vCard", 0);
      return false;
    }
    sawText_ = sawText_ || !IsBlankText(line);
    const ContentLine parsed = Parse(line, name_);
    if (BoundOf(parsed, PropertyOf(parsed.name)) == CardBound::begin) break;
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
    const Property property = PropertyOf(parsed.name);
    const CardBound bound = BoundOf(parsed, property);
    if (bound == CardBound::begin) ++depth;
    if (bound == CardBound::end) --depth;
    if (depth != 1) continue;
    if (property == Property::other || property == Property::begin || property == Property::end) {
      continue;
    }
    const Parameters parameters = ParametersOf(parsed.parameters);
    auto toRecordText = [&](std::string& value) {
      ToRecordText(value, parameters.quotedPrintable, parameters.charset, file.codeset(), text, log);
    };
    auto unescaped = [&](std::string& value) {
      Unescape(parsed.value, value);
      toRecordText(value);
    };
    auto components = [&](Components& into) {
      into.Assign(parsed.value);
      for (std::size_t i = 0; i < into.count; ++i) toRecordText(into.parts[i]);
    };
    switch (property) {
      case Property::n:
        card.hasName = true;
        components(card.name);
        break;
      case Property::fn:
        unescaped(card.formattedName);
        break;
      case Property::adr: {
        if (card.addressCount == card.addresses.size()) card.addresses.emplace_back();
        Address& address = card.addresses[card.addressCount++];
        components(address.parts);
        address.group = UpperAscii(parsed.group);
        address.types = parameters.types;
        break;
      }
      case Property::tel: {
        if (card.phoneCount == card.phones.size()) card.phones.emplace_back();
        Phone& phone = card.phones[card.phoneCount++];
        unescaped(phone.value);
        phone.value = VCardPhoneText(phone.value);
        phone.group = UpperAscii(parsed.group);
        phone.types = parameters.types;
        break;
      }
      case Property::categories:
        unescaped(card.categories);
        break;
      case Property::note:
        unescaped(card.note);
        break;
      case Property::uid:
        card.uid.assign(parsed.value);
        break;
      case Property::label:
        if (parsed.group.empty()) break;
        {
          Label& label = card.labels.emplace_back();
          label.group = UpperAscii(parsed.group);
          unescaped(label.text);
        }
        break;
      case Property::other:
      case Property::begin:
      case Property::end:
        break;
    }
  }

  pendingLine_ = file.line();
  havePending_ = file.ReadLine(pending_);
  return true;
}

void VCardRecordReader::ReadContact() {
  Card& card = card_;
  for (const Label& label : card.labels) {
    auto labelled = [&label](auto& item) {
      if (item.group == label.group) AddLabelTypes(item.types, label.text);
    };
    std::for_each_n(card.phones.begin(), card.phoneCount, labelled);
    std::for_each_n(card.addresses.begin(), card.addressCount, labelled);
  }
  Contact& contact = contact_;
  contact.Clear();
  contact.line = card.line;
  if (card.hasName) {
    contact.family = card.name[0];
    contact.given = card.name[1];
    contact.middle = card.name[2];
  }
  contact.fullName = card.formattedName;
  contact.categories = card.categories;
  contact.note = card.note;
  auto placeOf = [](const Types& types) {
    return types.home ? Contact::Place::home : types.work ? Contact::Place::work
                                                          : Contact::Place::unplaced;
  };
  for (std::size_t i = 0; i < card.addressCount; ++i) {
    const Address& read = card.addresses[i];
    Contact::Address& address = contact.AddAddress();
    address.place = placeOf(read.types);
    address.preference = read.types.preference;
    address.source = i;
    // The street, then the extended address and the post office box.
    for (std::size_t k : {2, 1, 0}) {
      std::string_view part = read.parts[k];
      address.street.push_back(part.substr(std::min(part.find_first_not_of(' '), part.size())));
    }
    address.city = read.parts[3];
    address.state = read.parts[4];
    address.zip = read.parts[5];
  }
  for (std::size_t i = 0; i < card.phoneCount; ++i) {
    Phone& read = card.phones[i];
    std::string_view groupLabel;
    for (const Label& label : card.labels) {
      if (!read.group.empty() && label.group == read.group) groupLabel = label.text;
    }
    read.label = PhoneLabel(read.types, groupLabel);
    Contact::Phone& phone = contact.phones.emplace_back();
    phone.text = read.value;
    phone.place = placeOf(read.types);
    phone.kind = read.types.IsVoice() ? Contact::PhoneKind::voice
                 : read.types.fax     ? Contact::PhoneKind::fax
                                      : Contact::PhoneKind::pager;
    phone.preference = read.types.preference;
    phone.label = read.label;
    phone.source = i;
  }
}

void VCardRecordReader::FindUidPhones() {
  const Card& card = card_;
  uidPhones_.reset();
  // VCardWriter writes N, at most one ADR, at most one HOME and one WORK phone and no other.
  if (!card.hasName || card.addressCount > 1) return;
  UidPhones phones;
  for (std::size_t i = 0; i < card.phoneCount; ++i) {
    const Phone& phone = card.phones[i];
    if (phone.types.home == phone.types.work) return;
    const Phone*& slot = phone.types.work ? phones.work : phones.home;
    if (slot != nullptr) return;
    slot = &phone;
  }
  uidPhones_ = phones;
}

bool VCardRecordReader::CardKeepsItsUid() const {
  const Card& card = card_;
  const std::optional<std::uint64_t> uidHash = HashOfUid(card.uid);
  if (!uidHash || !uidPhones_) return false;
  // The card's values were read into code page 437; the writer hashed them in UTF-8, which is
  // the same text where every byte is below 128.
  ContentHash hash;
  std::string utf8;
  auto add = [&](std::string_view value) {
    if (!HoldsAnyByte(value, [](unsigned char b) { return b >= 128; })) return hash.AddValue(value);
    utf8.clear();
    text_->Utf8().Append(utf8, value);
    hash.AddValue(utf8);
  };
  for (std::size_t i : {0, 1, 2}) add(card.name[i]);
  for (std::size_t i : {2, 3, 4, 5}) {
    add(card.addressCount == 1 ? card.addresses[0].parts[i] : std::string_view());
  }
  for (const Phone* phone : {uidPhones_->home, uidPhones_->work}) {
    add(phone ? std::string_view(phone->value) : "");
  }
  add(card.categories);
  add(card.note);
  return *uidHash == hash.value();
}

void VCardRecordReader::Card::Clear() {
  hasName = false;
  name.count = 0;
  formattedName.clear();
  addressCount = 0;
  phoneCount = 0;
  labels.clear();
  categories.clear();
  note.clear();
  uid.clear();
  line = 0;
}

}  // namespace orbeck
