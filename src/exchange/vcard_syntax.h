#pragma once

// The syntax of a vCard file, apart from what its properties mean: a content line's group,
// name, parameters and value; the TYPE, PREF, ENCODING and CHARSET parameters; a text value's
// escapes and a structured value's components; quoted-printable values; and the logical lines
// of a file, folded lines and quoted-printable soft line breaks joined.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/text_reader.h"

namespace orbeck {

// A content line as its name (upper case, group removed) and its value, a view into the line.
// "item1.TEL;TYPE=home,voice:+1 305" is TEL with "+1 305"; quoted parameter values may hold ':'
// and ';'.
struct ContentLine {
  std::string_view name;  // in the line, or in the string ParseContentLine is given to change
  std::string_view group;  // "item1", as written; empty without one
  std::string_view value;
  std::string_view parameters;  // ";TYPE=home,voice", quotes and all
};
ContentLine ParseContentLine(std::string_view line, std::string& name);

// Whether text is upper, a word of capital letters, in any case (as UpperAscii(text) == upper).
bool SameWordInAnyCase(std::string_view text, std::string_view upper);

// What the TYPE parameters (or a group's label) say of a phone or an address.
struct VCardTypes {
  static constexpr int kNoPreference = 101;  // past PREF=100, the least preferred
  bool home = false;
  bool work = false;
  bool fax = false;
  bool pager = false;
  bool cell = false;
  bool voice = false;
  int preference = kNoPreference;  // PREF=n; TYPE=pref and 2.1's PREF are 1
  // A voice number: typed VOICE, or neither FAX nor PAGER (2.1's TEL is VOICE by default).
  bool IsVoice() const { return voice || !(fax || pager); }
};

// Adds what one TYPE value, bare 2.1 parameter or word of a label says, in any case.
void AddType(VCardTypes& types, std::string_view word);

// What a content line's parameters say: its types, and how its value is encoded.
struct ContentParameters {
  VCardTypes types;
  bool quotedPrintable = false;  // ENCODING=QUOTED-PRINTABLE, or 2.1's bare QUOTED-PRINTABLE
  std::string charset;           // CHARSET=…, as written
};

// The parameters of a content line, in any case, their quotes removed: TYPE values listed with
// commas or in several TYPE parameters (";TYPE=home,voice", ";TYPE=\"work,voice\"",
// ";TYPE=home;TYPE=pref"), 2.1's bare ones (";HOME;VOICE;QUOTED-PRINTABLE"), PREF=n, ENCODING
// and CHARSET.
ContentParameters ParametersOf(std::string_view parameters);

// ParametersOf the texts met last, kept: a file's lines repeat a few parameters (";TYPE=HOME",
// ";TYPE=WORK") from card to card, each then read once.
class ParametersMemo {
 public:
  const ContentParameters& Of(std::string_view parameters);

 private:
  struct Read {
    std::string parameters;  // empty: no text read yet
    ContentParameters read;
  };
  std::array<Read, 4> read_;
  std::size_t next_ = 0;  // the one the next text not kept replaces
  ContentParameters none_;  // of a line without parameters
};

// Whether a logical line's parameters, before its value, say QUOTED-PRINTABLE, in any case.
bool IsQuotedPrintable(std::string_view line);

// Decodes a quoted-printable value in place: "=XX" is the byte of two hex digits, any other
// '=' stands as it is. A line break it encodes (CR LF, LF or CR) is a LF, and any other control
// character a blank: no field holds a control character a file encodes.
void DecodeQuotedPrintable(std::string& value);

// Appends a text value with its escapes resolved (\\n or \\N a line break, \\x the x) up to its
// first unescaped separator, or all of it; returns the rest after that separator, or nothing
// when there was none.
std::optional<std::string_view> AppendUnescaped(std::string_view value, std::string& out,
                                                std::optional<char> separator = std::nullopt);

// A text value with its escapes resolved, into out; whether it held an escape. Most hold none,
// and are copied as they stand.
bool UnescapeAny(std::string_view value, std::string& out);
inline bool Unescape(std::string_view value, std::string& out) {
  if (value.find('\\') != std::string_view::npos) return UnescapeAny(value, out);
  out.assign(value);
  return false;
}

// A structured value (N, ADR) split at each unescaped ';', escapes resolved. Its components are
// kept one after another in one string, from value to value, so that a card needs no
// allocation.
struct StructuredValue {
  void Assign(std::string_view value);
  std::string_view operator[](std::size_t i) const {  // empty past the last
    if (i >= count) return {};
    const std::size_t start = i == 0 ? 0 : ends_[i - 1] + 1;
    return std::string_view(text_).substr(start, ends_[i] - start);
  }
  // Replaces each component, in order, by what convert(std::string& component) makes of it.
  template <typename Convert>
  void ConvertEach(Convert convert);
  std::size_t count = 0;
  bool escaped = false;  // the value held an escape

 private:
  void End() {  // ends the component text_ holds last
    if (count == ends_.size()) ends_.emplace_back();
    ends_[count++] = text_.size();
    text_ += ';';
  }
  std::string text_;  // each component followed by a ';' that is no part of it
  std::vector<std::size_t> ends_;  // where each component ends in text_: the first count
};

template <typename Convert>
void StructuredValue::ConvertEach(Convert convert) {
  std::string converted;
  std::string part;
  std::size_t start = 0;  // of the component in text_
  for (std::size_t i = 0; i < count; ++i) {
    part.assign(text_, start, ends_[i] - start);
    start = ends_[i] + 1;
    convert(part);
    converted += part;
    ends_[i] = converted.size();
    converted += ';';
  }
  text_.swap(converted);
}

// Reads a vCard file's logical lines: a line that starts with a blank or tab continues the one
// before (folding), and so does the line after one of a quoted-printable value that ends in
// '=' (a soft line break). Given the text the TextReader reads, it also finds the bytes each
// logical line takes in it, its line ends included.
class ContentLineReader {
 public:
  // Finds each logical line's bytes in source (RawLine), which must be the bytes file reads
  // (not a UTF-16 file's); source must outlive the reader.
  void KeepBytesOf(std::string_view source) {
    source_ = source;
    keepingBytes_ = true;
  }
  // The next logical line, and the line of the file it starts on. The line is valid until the
  // next read from file.
  bool Next(TextReader& file, std::string_view& line, long& lineNumber);
  // Reads the next line now, to hand it back from the next Next: the file then stands past the
  // line after a card once the card is read.
  void ReadAhead(TextReader& file);
  // The bytes of the logical line Next read last, its line ends included, when keeping them.
  std::string_view RawLine() const { return source_.substr(rawStart_, rawEnd_ - rawStart_); }

 private:
  // Reads one line of the file, and finds where it ends in source_.
  bool ReadPhysical(TextReader& file, std::string_view& line) {
    if (!file.ReadLine(line)) return false;
    if (keepingBytes_) FindRawEnd();
    return true;
  }
  void FindRawEnd();

  std::string_view pending_;  // the line ReadAhead read
  long pendingLine_ = 0;
  std::size_t pendingStart_ = 0;
  bool havePending_ = false;
  std::string joined_;  // a line and the lines folded after it
  std::string_view source_;
  bool keepingBytes_ = false;
  std::size_t sourceAt_ = 0;  // where the next line starts in source_
  std::size_t rawStart_ = 0;
  std::size_t rawEnd_ = 0;
};

}  // namespace orbeck
