#include "exchange/vcard_syntax.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "core/address_record.h"
#include "platform/files/text_reader.h"

namespace orbeck {
namespace {

// What a byte of a content line's name is to Parse: most are upper-case letters, passed over.
enum class NameByte : unsigned char { other, end, dot, lower };

constexpr std::array<NameByte, 256> kNameBytes = [] {
  std::array<NameByte, 256> kinds{};
  for (char c : {':', ';', '"'}) kinds[static_cast<unsigned char>(c)] = NameByte::end;
  kinds['.'] = NameByte::dot;
  for (char c = 'a'; c <= 'z'; ++c) kinds[static_cast<unsigned char>(c)] = NameByte::lower;
  return kinds;
}();

// Where c first stands in text, or npos: a search of a few bytes, looked at in a loop without
// the call string_view::find makes.
std::size_t ShortFind(std::string_view text, char c) {
  const auto at = std::find(text.begin(), text.end(), c);
  return at == text.end() ? std::string_view::npos : static_cast<std::size_t>(at - text.begin());
}

}  // namespace

ContentLine ParseContentLine(std::string_view line, std::string& name) {
  ContentLine parsed;
  // The name runs to the first ';' or ':', the parameters to the first ':' outside quotes. The
  // name is looked at in one pass, which also finds its last dot and any lower-case letter.
  const std::size_t size = line.size();
  std::size_t i = 0;
  std::size_t afterDot = 0;
  bool hasLower = false;
  for (; i < size; ++i) {
    const NameByte kind = kNameBytes[static_cast<unsigned char>(line[i])];
    if (kind == NameByte::other) continue;
    if (kind == NameByte::end) break;
    if (kind == NameByte::dot) {
      afterDot = i + 1;
    } else {
      hasLower = true;
    }
  }
  auto scanTo = [&line, size](std::size_t at, auto stops) {
    while (at < size && !stops(line[at])) ++at;
    return at;
  };
  bool quotedName = false;
  while (i < size && line[i] == '"') {  // a quoted name, seldom seen
    quotedName = true;
    i = scanTo(scanTo(i + 1, [](char c) { return c == '"'; }) + 1,
               [](char c) { return c == ':' || c == ';' || c == '"'; });
  }
  const std::size_t nameEnd = std::min(i, size);  // past the end after an open quote
  if (i < size && line[i] == ';') {
    // Most parameters hold no quote: they then end at the first ':'.
    const std::size_t colon = std::min(size, line.find(':', i));
    if (line.substr(i, colon - i).find('"') == std::string_view::npos) {
      i = colon;
    } else {
      while (i < size && line[i] != ':') {
        i = scanTo(i, [](char c) { return c == ':' || c == '"'; });
        if (i < size && line[i] == '"') i = scanTo(i + 1, [](char c) { return c == '"'; }) + 1;
      }
      i = std::min(i, size);
    }
  }
  parsed.value = i < size ? std::string_view(line.data() + i + 1, size - i - 1) : std::string_view();
  parsed.parameters = std::string_view(line.data() + nameEnd, i - nameEnd);
  // The name is every character before the parameters or value but the quotes, from after
  // the last dot on, upper case: most often the line's own characters, else a copy.
  if (!quotedName && !hasLower) {
    parsed.name = std::string_view(line.data() + afterDot, nameEnd - afterDot);
    parsed.group = std::string_view(line.data(), afterDot == 0 ? 0 : afterDot - 1);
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

bool SameWordInAnyCase(std::string_view text, std::string_view upper) {
  auto sameLetter = [](char c, char capital) { return c == capital || c == capital - 'A' + 'a'; };
  return text.size() == upper.size() && std::equal(text.begin(), text.end(), upper.begin(), sameLetter);
}

void AddType(VCardTypes& types, std::string_view word) {
  // Looked for among the words of its length only: a line's types are read on every card.
  switch (word.size()) {
    case 3:
      types.fax = types.fax || SameWordInAnyCase(word, "FAX");
      break;
    case 4:
      types.home = types.home || SameWordInAnyCase(word, "HOME");
      types.work = types.work || SameWordInAnyCase(word, "WORK");
      types.cell = types.cell || SameWordInAnyCase(word, "CELL");
      if (SameWordInAnyCase(word, "PREF")) types.preference = 1;
      break;
    case 5:
      types.pager = types.pager || SameWordInAnyCase(word, "PAGER");
      types.voice = types.voice || SameWordInAnyCase(word, "VOICE");
      break;
    default:
      break;
  }
}

ContentParameters ParametersOf(std::string_view parameters) {
  ContentParameters read;
  auto eachOf = [](std::string_view list, auto take) {  // the items of a comma-separated list
    for (;;) {
      const auto comma = ShortFind(list, ',');
      if (comma == std::string_view::npos) return take(list);
      take(list.substr(0, comma));
      list.remove_prefix(comma + 1);
    }
  };
  auto takeParam = [&read, &eachOf](std::string_view param) {  // one parameter, unquoted
    const auto equals = ShortFind(param, '=');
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
      int preference = VCardTypes::kNoPreference;
      std::from_chars(value.data(), value.data() + value.size(), preference);
      read.types.preference = std::min(read.types.preference, std::max(preference, 1));
    }
  };
  if (parameters.empty()) return read;
  parameters.remove_prefix(1);  // the ';' before the first
  if (ShortFind(parameters, '"') == std::string_view::npos) {
    // Most often no quotes: the parameters are the runs between the ';', taken as they stand.
    for (;;) {
      const auto semicolon = ShortFind(parameters, ';');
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

const ContentParameters& ParametersMemo::Of(std::string_view parameters) {
  if (parameters.empty()) return none_;
  for (const Read& kept : read_) {
    if (kept.parameters == parameters) return kept.read;
  }
  Read& replaced = read_[next_];
  next_ = (next_ + 1) % read_.size();
  replaced.parameters.assign(parameters);
  replaced.read = ParametersOf(parameters);
  return replaced.read;
}

bool IsQuotedPrintable(std::string_view line) {
  return UpperAscii(line.substr(0, line.find(':'))).find("QUOTED-PRINTABLE") != std::string::npos;
}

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

// The backslashes and the separator are found with memchr and the runs between appended
// whole; each byte is looked at once.
std::optional<std::string_view> AppendUnescaped(std::string_view value, std::string& out,
                                                std::optional<char> separator) {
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

void StructuredValue::Assign(std::string_view value) {
  count = 0;
  escaped = value.find('\\') != std::string_view::npos;
  if (escaped) {
    text_.clear();
    for (std::optional<std::string_view> rest = value; rest;) {
      rest = AppendUnescaped(*rest, text_, ';');
      End();
    }
    return;
  }
  // Most values hold no escape: their components are then the runs between the ';', the
  // value copied once.
  text_.assign(value);
  for (auto at = std::find(value.begin(), value.end(), ';'); at != value.end();
       at = std::find(at + 1, value.end(), ';')) {
    if (count == ends_.size()) ends_.emplace_back();
    ends_[count++] = static_cast<std::size_t>(at - value.begin());
  }
  End();
}

bool UnescapeAny(std::string_view value, std::string& out) {
  out.clear();
  AppendUnescaped(value, out);
  return out.size() != value.size();  // each escape's two characters are one
}

bool ContentLineReader::Next(TextReader& file, std::string_view& line, long& lineNumber) {
  if (havePending_) {
    line = pending_;
    lineNumber = pendingLine_;
    rawStart_ = pendingStart_;
    havePending_ = false;
  } else {
    lineNumber = file.line();
    rawStart_ = sourceAt_;
    if (!ReadPhysical(file, line)) return false;
  }
  rawEnd_ = sourceAt_;
  // A line that starts with a blank or tab continues the one before (folding), and so does
  // the line after one of a quoted-printable value that ends in '=' (a soft line break: the
  // '=' goes, the next line is taken whole). Both are rare, so a line is copied only when
  // another continues it.
  auto folded = [&file] {
    const int next = file.PeekCharacter();
    return next == ' ' || next == '\t';
  };
  auto softBreak = [](std::string_view physical, std::string_view logical) {
    return !physical.empty() && physical.back() == '=' && IsQuotedPrintable(logical);
  };
  bool soft = softBreak(line, line);
  if (!soft && !folded()) return true;
  joined_.assign(line);
  for (;;) {
    const bool fold = !soft && folded();
    std::string_view more;
    if ((!soft && !fold) || !ReadPhysical(file, more)) break;
    if (fold) more.remove_prefix(1);
    if (joined_.size() < TextReader::kMaxKeptLength) {
      if (soft) joined_.pop_back();
      joined_.append(more);
    }
    soft = softBreak(more, joined_);
  }
  line = joined_;
  rawEnd_ = sourceAt_;
  return true;
}

void ContentLineReader::ReadAhead(TextReader& file) {
  pendingLine_ = file.line();
  pendingStart_ = sourceAt_;
  havePending_ = ReadPhysical(file, pending_);
}

void ContentLineReader::FindRawEnd() {
  // The line runs to the next CR or LF in source_; CR LF ends it as one line end, as it does
  // with zero bytes between them, which the reader drops.
  std::size_t end = std::min(source_.size(), source_.find_first_of("\r\n", sourceAt_));
  if (end < source_.size() && source_[end++] == '\r') {
    const std::size_t next = source_.find_first_not_of('\0', end);
    if (next < source_.size() && source_[next] == '\n') end = next + 1;
  }
  sourceAt_ = end;
}

}  // namespace orbeck
